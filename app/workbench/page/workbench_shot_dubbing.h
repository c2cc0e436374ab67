#pragma once

#include "app/workbench/core/workbench_records.h"
#include "app/workbench/media/dubbing/shot_dubbing_panel.h"
#include "platform/provider_scope.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace corvane {

// The dubbing panel over the page of sessionKey: its state, the storyboard edit lock and the
// storyboard detail cache, the player factory of the scope and the shot dialogue command.
ShotDubbingServices shotDubbingServicesFor(platform::ProviderRef ref, std::int64_t sessionKey);

// What the storyboard cards ("配音字幕") and the preview step's dubbing and subtitle rows call;
// each takes the widget over which the panel and its toasts show.
struct ShotDubbingOpeners {
    std::function<void(QWidget* context, QString storyboardId, std::optional<ShotDialogueRecord> dialogue)> open;
    std::function<void(QWidget* context, StoryboardItem item)> openForStoryboard;
};
ShotDubbingOpeners shotDubbingOpeners(platform::ProviderRef ref, std::int64_t sessionKey);

}  // namespace corvane
