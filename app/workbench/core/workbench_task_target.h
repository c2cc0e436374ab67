#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_task_kinds.h"

#include <cstdint>
#include <optional>

namespace corvane {

// What a followed task belongs to: the user, a project, or one script copy of a project.
// Built only through the factories, which check the ids.
class WorkbenchTaskTarget final {
public:
    static WorkbenchTaskTarget user() { return {}; }
    // Throws ArgumentError("projectId", "must be a positive integer") for an id below 1.
    static WorkbenchTaskTarget project(std::int64_t projectId);
    // Throws ArgumentError naming "projectId" or "scriptCopyId" for an id below 1.
    static WorkbenchTaskTarget copy(std::int64_t projectId, std::int64_t scriptCopyId);

    WorkbenchTaskScopeKind scopeKind() const { return m_kind; }
    std::optional<std::int64_t> projectId() const { return m_projectId; }
    std::optional<std::int64_t> scriptCopyId() const { return m_scriptCopyId; }

    bool operator==(const WorkbenchTaskTarget&) const = default;
    std::size_t hash() const { return hashValues(m_kind, m_projectId, m_scriptCopyId); }

private:
    WorkbenchTaskTarget() = default;

    WorkbenchTaskScopeKind m_kind = WorkbenchTaskScopeKind::user;
    std::optional<std::int64_t> m_projectId;
    std::optional<std::int64_t> m_scriptCopyId;
};

// The owner of an observation: what the task belongs to and what kind of work it is.
struct WorkbenchTaskKey final {
    WorkbenchTaskTarget target;
    WorkbenchRecoverableTaskType type = WorkbenchRecoverableTaskType::scriptGeneration;

    bool operator==(const WorkbenchTaskKey&) const = default;
    std::size_t hash() const { return hashValues(target, type); }
};

}  // namespace corvane
