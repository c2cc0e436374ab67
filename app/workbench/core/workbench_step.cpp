/*
 * Converts workbench steps to and from their stored numbers and gives their qualified and bare
 * names.
 */
#include "app/workbench/core/workbench_step.h"

namespace corvane {

// Relies on the declaration order of the enum: script is 0 and gives 1, preview is 3 and gives 4.
int workbenchStepNumber(WorkbenchStep step) { return static_cast<int>(step) + 1; }

std::optional<WorkbenchStep> workbenchStepFromNumber(int number) {
    // Keeps the array index within 0 to 3; 0 or 5 gives nullopt.
    if (number < 1 || number > 4) return std::nullopt;
    return kWorkbenchSteps[number - 1];
}

QString toString(WorkbenchStep step) {
    switch (step) {
        case WorkbenchStep::script: return QStringLiteral("WorkbenchStep.script");
        case WorkbenchStep::assets: return QStringLiteral("WorkbenchStep.assets");
        case WorkbenchStep::storyboard: return QStringLiteral("WorkbenchStep.storyboard");
        case WorkbenchStep::preview: return QStringLiteral("WorkbenchStep.preview");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

QString memberName(WorkbenchStep step) {
    switch (step) {
        case WorkbenchStep::script: return QStringLiteral("script");
        case WorkbenchStep::assets: return QStringLiteral("assets");
        case WorkbenchStep::storyboard: return QStringLiteral("storyboard");
        case WorkbenchStep::preview: return QStringLiteral("preview");
    }
    return {};
}

}  // namespace corvane
