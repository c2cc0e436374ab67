/*
 * Supplies the shot dubbing panel with what it needs from one workbench session, as a set of
 * callbacks, and offers two ways to open it. Each opening builds a new set of services for the
 * session key and runs the panel's coroutine in the crash report zone. The callbacks reach the
 * storyboard controller and command handler through the provider scope at the time of the call,
 * while the page controller is held weakly.
 */
#include "app/workbench/page/workbench_shot_dubbing.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/media/video/storyboard_command_handler.h"
#include "app/workbench/media/video/storyboard_video_providers.h"
#include "app/workbench/storyboard/storyboard_detail_cache.h"
#include "app/workbench/storyboard/storyboard_providers.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"

#include <QPointer>

namespace corvane {
namespace {

QCoro::Task<std::optional<StoryboardItem>> detailItemOf(std::shared_ptr<WorkbenchStoryboardController> storyboards,
                                                        std::int64_t storyboardId, std::optional<StoryboardItem> item) {
    // The cache lives in this coroutine's frame, so it outlasts the load awaited below and is
    // discarded afterwards; nothing is reused between calls.
    StoryboardDetailCache cache(std::move(storyboards));
    auto loading = cache.load(storyboardId, std::move(item));
    const std::optional<StoryboardDetail> detail = co_await std::move(loading);
    // A load without a detail is passed on as an empty result, which the panel has to expect.
    if (!detail) co_return std::nullopt;
    co_return detail->item;
}

// Holds the handler for the whole command, so a page closed meanwhile cannot free it under the run.
QCoro::Task<WorkbenchCommandOutcome<>> regenerateDialogue(std::shared_ptr<StoryboardCommandHandler> handler,
                                                          StoryboardItem item, QString dialogue) {
    auto running = handler->regenerateShotDialogue(std::move(item), std::move(dialogue));
    WorkbenchCommandOutcome<> outcome = co_await std::move(running);
    co_return outcome;
}

}  // namespace

ShotDubbingServices shotDubbingServicesFor(platform::ProviderRef ref, std::int64_t sessionKey) {
    // Kept weak so that an open panel does not prolong the page controller's life.
    const std::weak_ptr<WorkbenchController> page = ref.read(workbenchControllerProvider, sessionKey);
    // Reads the provider on each call instead of storing the controller, so the callbacks using it
    // hold no reference between calls.
    const auto storyboards = [ref, sessionKey] { return ref.read(workbenchStoryboardControllerProvider, sessionKey); };
    ShotDubbingServices services;
    // Once the page is gone or disposed the panel gets a default-constructed state, so it can go
    // on asking without checking for the page.
    services.state = [page] {
        const auto alive = page.lock();
        return alive && !alive->isDisposed() ? alive->currentState() : WorkbenchState{};
    };
    services.isGenerating = [storyboards](const QString& id) { return storyboards()->isStoryboardGenerating(id); };
    services.loadDetail = [storyboards](std::int64_t id, std::optional<StoryboardItem> item) {
        return detailItemOf(storyboards(), id, std::move(item));
    };
    // The handler is looked up when regeneration starts, and the shared pointer passes straight
    // into the coroutine that keeps it.
    services.regenerate = [ref, sessionKey](StoryboardItem item, QString dialogue) {
        return regenerateDialogue(ref.read(storyboardCommandHandlerProvider, sessionKey), std::move(item),
                                  std::move(dialogue));
    };
    // Read once while the services are built, unlike the lookups inside the callbacks.
    services.players = *ref.read(videoPlayerFactoryProvider);
    return services;
}

ShotDubbingOpeners shotDubbingOpeners(platform::ProviderRef ref, std::int64_t sessionKey) {
    ShotDubbingOpeners openers;
    // The panel's coroutine can outlast this call, so the raw context becomes a QPointer, which
    // turns null if the widget is deleted meanwhile. The dialogue is optional.
    openers.open = [ref, sessionKey](QWidget* context, QString storyboardId, std::optional<ShotDialogueRecord> dialogue) {
        runInZone(openShotDubbingPanel(QPointer<QWidget>(context), shotDubbingServicesFor(ref, sessionKey),
                                       std::move(storyboardId), std::move(dialogue)));
    };
    // For callers that already hold the storyboard item: it is handed over whole in place of an id
    // and dialogue.
    openers.openForStoryboard = [ref, sessionKey](QWidget* context, StoryboardItem item) {
        runInZone(openShotDubbingPanelForStoryboard(QPointer<QWidget>(context), shotDubbingServicesFor(ref, sessionKey),
                                                    std::move(item)));
    };
    return openers;
}

}  // namespace corvane
