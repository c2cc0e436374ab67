#pragma once

#include "app/workbench/core/video_settings_selection.h"
#include "platform/provider_scope.h"

#include <functional>

class QWidget;

namespace corvane {

struct StoryboardVideoSettingsBody;

// A shot's video settings body on the shot video step's widgets: the model and duration
// selects when ready, else the status line of loading, failure or no usable settings.
QWidget* storyboardVideoSettingsBodyWidget(const StoryboardVideoSettingsBody& body,
                                           StoryboardVideoSettingsControlsLayout layout,
                                           std::function<void(const WorkbenchVideoSelection&)> onChange,
                                           QWidget* parent);

// "编辑详情" opens the shot detail dialog, bound to the page of its session key: its draft, the
// model catalogue, the shot video command and player, and the prompt area.
platform::ProviderOverride storyboardDetailDialogFromSteps();

}  // namespace corvane
