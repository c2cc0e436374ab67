#include "app/workbench/core/workbench_step_loads.h"

namespace corvane {

QString toString(StepLoadOutcome outcome) {
    switch (outcome) {
        case StepLoadOutcome::loaded: return QStringLiteral("StepLoadOutcome.loaded");
        case StepLoadOutcome::skipped: return QStringLiteral("StepLoadOutcome.skipped");
        case StepLoadOutcome::failed: return QStringLiteral("StepLoadOutcome.failed");
        case StepLoadOutcome::superseded: return QStringLiteral("StepLoadOutcome.superseded");
    }
    return {};
}

std::set<WorkbenchStep> withCompletedStep(const std::set<WorkbenchStep>& completedSteps, WorkbenchStep step,
                                          bool completed) {
    std::set<WorkbenchStep> next = completedSteps;
    next.erase(step);
    if (completed) next.insert(step);
    return next;
}

}  // namespace corvane
