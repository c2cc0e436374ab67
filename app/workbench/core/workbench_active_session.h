#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_step.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvane {

// The signed-in user's active workbench session: a project with its step, or a draft without
// one. Holds the fields that opening a project reads; the session store adds the rest (content
// version, update time, local draft, task references) with its persisted form.
struct WorkbenchActiveSession final {
    QString sessionId;
    std::optional<std::int64_t> projectId;  // none for a draft session
    QString projectTitle;
    WorkbenchStep currentStep = WorkbenchStep::script;

    bool operator==(const WorkbenchActiveSession&) const = default;
    std::size_t hash() const { return hashValues(sessionId, projectId, projectTitle, currentStep); }
};

}  // namespace corvane
