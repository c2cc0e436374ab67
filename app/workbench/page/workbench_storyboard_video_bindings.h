#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/media/video/storyboard_video_request.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace corvane {

class WorkbenchController;

inline constexpr char kShotVideoGenerationUnavailable[] = "分镜视频生成暂不可用";

// What "生视频" runs until the shot-video command is bound: blocked, with
// kShotVideoGenerationUnavailable.
QCoro::Task<WorkbenchCommandOutcome<>> shotVideoGenerationUnavailable(StoryboardItem storyboard,
                                                                      std::optional<StoryboardVideoRequest> request);

// The cards' generate-video action: ShotVideoGenerateAction over the shot's draft in the page's
// state, pressed into shotVideoGenerationUnavailable, its own message told over context.
std::function<StoryboardShotVideoAction(std::optional<std::int64_t>, std::optional<std::int64_t>, StoryboardItem)>
storyboardShotVideoActionBinding(std::weak_ptr<WorkbenchController> page, std::function<QWidget*()> context);

// The narrow layout's shot video: a ShotVideoPreviewTile on the player layer and the page's clock.
std::function<QWidget*(const StoryboardItem&, QWidget*)> storyboardShotVideoTileBinding(platform::ProviderRef ref);

}  // namespace corvane
