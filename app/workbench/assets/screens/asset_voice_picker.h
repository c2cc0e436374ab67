#pragma once

#include "app/ui/media/video_player_factory.h"
#include "app/workbench/assets/asset_step_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// Loads the voices (the fallback on any failure), then, while context is still shown, opens the
// voice picker over it; the confirmed voice, none when closed without one or once context is gone.
QCoro::Task<std::optional<VoiceOption>> chooseVoice(QWidget* context, std::shared_ptr<AssetStepController> assets,
                                                    std::vector<VoiceOption> fallback,
                                                    VideoPlayerFactory players = VideoPlayerFactory());

}  // namespace corvane
