/*
 * Supplies the storyboard cards with two factories, one for the generate-video action and one for
 * the video tile. The action is worked out anew from the page's current draft each time the
 * factory is called, and its press function starts the command only when it is invoked.
 * Controllers, player factory and clock are looked up at use, so the bindings hold just ref, the
 * session key and a weak page.
 */
#include "app/workbench/page/workbench_storyboard_video_bindings.h"

#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/kit/workbench_command_feedback.h"
#include "app/workbench/media/video/shot_video_generate_action.h"
#include "app/workbench/media/video/shot_video_preview_tile.h"
#include "app/workbench/media/video/storyboard_video_providers.h"

#include <QPointer>

namespace corvane {

namespace {

const QString kShotVideoFailed = QStringLiteral("分镜视频生成失败，请稍后重试");

// Owns press for the whole run: its captures must outlive the command that it starts, even if the
// card has dropped its action by then.
QCoro::Task<WorkbenchCommandOutcome<>> toldOver(std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> press,
                                                QPointer<QWidget> context) {
    auto told = toldCommandOutcome(press(), context, kShotVideoFailed);
    WorkbenchCommandOutcome<> outcome = co_await std::move(told);
    co_return outcome;
}

}  // namespace

std::function<StoryboardShotVideoAction(std::optional<std::int64_t>, std::optional<std::int64_t>, StoryboardItem)>
storyboardShotVideoActionBinding(platform::ProviderRef ref, std::int64_t sessionKey,
                                 std::weak_ptr<WorkbenchController> page, std::function<QWidget*()> context) {
    // Runs at the press, not when a card is drawn, so drawing cards does not read the command
    // handler.
    const ShotVideoGenerateAction::Callback generate = [ref, sessionKey](StoryboardItem storyboard,
                                                                         std::optional<StoryboardVideoRequest> request) {
        return ref.read(storyboardCommandHandlerProvider, sessionKey)->generateShotVideo(std::move(storyboard),
                                                                                         std::move(request));
    };
    return [page, context, generate](std::optional<std::int64_t> projectId, std::optional<std::int64_t> copyId,
                                     StoryboardItem detail) {
        // Stays empty when the page is gone or the shot has no draft; the action is then made from
        // the item alone.
        std::optional<ShotPromptDraft> draft;
        if (const auto alive = page.lock(); alive && !alive->isDisposed()) {
            const auto drafts = alive->currentState().storyboardDrafts;
            // Drafts are looked up by the trimmed id, so \" 42 \" finds the entry \"42\". This
            // must come before detail is moved into the action below.
            if (const auto found = drafts.find(detail.id.trimmed()); found != drafts.end()) draft = found->second;
        }
        const ShotVideoGenerateAction action = ShotVideoGenerateAction::of(projectId, copyId, std::move(detail), draft);
        auto press = action.onPressed(generate);
        StoryboardShotVideoAction shown{.enabled = action.isEnabled(), .label = QStringLiteral("生视频")};
        // An action without a handler leaves press empty, so callers have to test it before
        // calling. The context is asked for at the press and may be null.
        if (press)
            shown.press = [press, context] { return toldOver(press, context ? context() : nullptr); };
        return shown;
    };
}

// Each call makes a new tile under the given parent. The clock is passed by dereferencing the
// provider's value, which therefore must not be null.
std::function<QWidget*(const StoryboardItem&, QWidget*)> storyboardShotVideoTileBinding(platform::ProviderRef ref) {
    return [ref](const StoryboardItem& item, QWidget* parent) -> QWidget* {
        return new ShotVideoPreviewTile(item, ref.read(videoPlayerFactoryProvider), ref.read(mediaUrlResolverProvider),
                                        *ref.read(workbenchClockProvider), parent);
    };
}

}  // namespace corvane
