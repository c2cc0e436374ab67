/*
 * Writes a runtime scope and its kind as readable text, the scope's text containing that of its
 * kind.
 */
#include "app/workbench/core/workbench_runtime_scope.h"

namespace corvane {

QString toString(WorkbenchRuntimeScopeKind kind) {
    switch (kind) {
        case WorkbenchRuntimeScopeKind::draft: return QStringLiteral("WorkbenchRuntimeScopeKind.draft");
        case WorkbenchRuntimeScopeKind::project: return QStringLiteral("WorkbenchRuntimeScopeKind.project");
    }
    return {};
}

// Each arg() fills the lowest-numbered marker left, so the calls must keep the order of the
// markers. The qualified corvane::toString is needed because the member of the same name hides the
// free function.
QString WorkbenchRuntimeScope::toString() const {
    return QStringLiteral("WorkbenchRuntimeScope(projectId: %1, sessionGeneration: %2, kind: %3)")
        .arg(projectId)
        .arg(sessionGeneration)
        .arg(corvane::toString(kind));
}

}  // namespace corvane
