#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>

namespace corvane {

// What a controller's runtime scope is bound to: a page without project (the creation draft of
// key 0, or a page whose project is not hydrated yet) or a hydrated project.
enum class WorkbenchRuntimeScopeKind { draft, project };

QString toString(WorkbenchRuntimeScopeKind kind);  // "WorkbenchRuntimeScopeKind.project"

// The scope a controller's work runs in: its project and the session generation, which grows by
// one each time a project is hydrated.
struct WorkbenchRuntimeScope final {
    std::int64_t projectId = 0;
    std::int64_t sessionGeneration = 0;
    WorkbenchRuntimeScopeKind kind = WorkbenchRuntimeScopeKind::draft;

    // "WorkbenchRuntimeScope(projectId: 12, sessionGeneration: 1, kind: WorkbenchRuntimeScopeKind.project)"
    QString toString() const;

    bool operator==(const WorkbenchRuntimeScope&) const = default;
    std::size_t hash() const { return hashValues(projectId, sessionGeneration, kind); }
};

}  // namespace corvane
