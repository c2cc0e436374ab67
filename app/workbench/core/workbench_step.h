#pragma once

#include <QString>

#include <optional>

namespace corvane {

// The four steps of the workbench, in order; the service stores the step number (1 to 4).
enum class WorkbenchStep { script, assets, storyboard, preview };

inline constexpr WorkbenchStep kWorkbenchSteps[] = {WorkbenchStep::script, WorkbenchStep::assets,
                                                    WorkbenchStep::storyboard, WorkbenchStep::preview};

int workbenchStepNumber(WorkbenchStep step);
std::optional<WorkbenchStep> workbenchStepFromNumber(int number);
QString toString(WorkbenchStep step);  // "WorkbenchStep.script"
QString memberName(WorkbenchStep step);  // "script"

}  // namespace corvane
