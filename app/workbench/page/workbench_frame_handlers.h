#pragma once

#include "app/workbench/core/workbench_step.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvane {

// What the workbench frame asks of its page. Every member may be absent; the control that would
// run it then does nothing.
struct WorkbenchFrameHandlers {
    // A step control was pressed (the wide list skips the current step, the chips do not).
    std::function<void(WorkbenchStep)> onStepSelected;
    std::function<void()> onGoHome;
    // Every edit of a title input; the page debounces the save.
    std::function<void(const QString&)> onTitleChanged;
    // The export-success dialog was closed.
    std::function<void()> onCloseExportSuccess;
    // Builds a step's body the first time the step is shown; the frame takes it over.
    std::function<QWidget*(WorkbenchStep)> buildStepBody;
};

}  // namespace corvane
