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

// The cards' generate-video action: ShotVideoGenerateAction over the shot's draft in the page's
// state, pressed into the page's shot-video command of sessionKey, its failure told over context.
std::function<StoryboardShotVideoAction(std::optional<std::int64_t>, std::optional<std::int64_t>, StoryboardItem)>
storyboardShotVideoActionBinding(platform::ProviderRef ref, std::int64_t sessionKey,
                                 std::weak_ptr<WorkbenchController> page, std::function<QWidget*()> context);

// The narrow layout's shot video: a ShotVideoPreviewTile on the player layer and the page's clock.
std::function<QWidget*(const StoryboardItem&, QWidget*)> storyboardShotVideoTileBinding(platform::ProviderRef ref);

}  // namespace corvane
