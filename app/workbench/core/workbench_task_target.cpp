/*
 * Builds the targets that name a project or a script copy, and refuses ids below 1 before a target
 * exists.
 */
#include "app/workbench/core/workbench_task_target.h"

#include "app/core/app_exceptions.h"

namespace corvane {
namespace {

void requirePositive(std::int64_t value, const char* name) {
    // Zero is refused like a negative id, and the exception carries the rejected value.
    if (value <= 0)
        throw ArgumentError(QLatin1String(name), QStringLiteral("must be a positive integer"), QVariant::fromValue(value));
}

}  // namespace

WorkbenchTaskTarget WorkbenchTaskTarget::project(std::int64_t projectId) {
    requirePositive(projectId, "projectId");
    WorkbenchTaskTarget target;
    target.m_kind = WorkbenchTaskScopeKind::project;
    target.m_projectId = projectId;
    return target;
}

WorkbenchTaskTarget WorkbenchTaskTarget::copy(std::int64_t projectId, std::int64_t scriptCopyId) {
    // The project id is checked first, so copy(0, 0) reports "projectId".
    requirePositive(projectId, "projectId");
    requirePositive(scriptCopyId, "scriptCopyId");
    WorkbenchTaskTarget target;
    target.m_kind = WorkbenchTaskScopeKind::copy;
    target.m_projectId = projectId;
    target.m_scriptCopyId = scriptCopyId;
    return target;
}

}  // namespace corvane
