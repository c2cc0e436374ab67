/*
 * Loads one shot's detail in two stages over the storyboard controller's cache. load first settles
 * which item it can start from: the cached one if its versions agree, else a fresh read through
 * the controller. It then reads the full detail under a command ticket and stores the resulting
 * item back in the controller. loadForItem is the same path entered with a shot instead of a
 * number.
 */
#include "app/workbench/storyboard/storyboard_detail_cache.h"

#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"

#include <algorithm>

namespace corvane {
namespace {

QCoro::Task<StoryboardDetail> readDetail(std::shared_ptr<WorkbenchV2StoryboardRepository> repository,
                                         StoryboardDetailKey key, std::optional<StoryboardItem> known) {
    auto reading = fetchStoryboardDetailWithHistories(std::move(repository), key.projectId, key.scriptCopyId,
                                                      key.storyboardId, std::move(known));
    StoryboardDetail detail = co_await std::move(reading);
    co_return detail;
}

}  // namespace

StoryboardDetailCache::StoryboardDetailCache(std::shared_ptr<WorkbenchStoryboardController> storyboards)
    : m_storyboards(std::move(storyboards)) {}

QCoro::Task<std::optional<StoryboardDetail>> StoryboardDetailCache::load(std::int64_t storyboardId,
                                                                         std::optional<StoryboardItem> item) {
    // From here on only this local copy is used, so the load no longer touches the cache object
    // after it suspends.
    const auto storyboards = m_storyboards;
    const auto target = storyboards->commitTarget();
    const WorkbenchState state = storyboards->currentState();
    // The project, copy and id are fixed into the key here, so a later change of the page's
    // selection does not redirect this load.
    if (!target || !state.projectId || !state.scriptCopyId || storyboardId < 1) co_return std::nullopt;
    const StoryboardDetailKey key{.projectId = *state.projectId,
                                  .scriptCopyId = *state.scriptCopyId,
                                  .storyboardId = storyboardId};
    if (!item) {
        const QString id = QString::number(storyboardId);
        const auto found = std::find_if(state.storyboardShots.begin(), state.storyboardShots.end(),
                                        [&](const StoryboardItem& shot) { return shot.id == id; });
        if (found != state.storyboardShots.end()) item = *found;
    }
    std::optional<StoryboardItem> known = storyboards->cachedDetail(key);
    // A stale entry is erased before the new read, so if that read fails no outdated item stays
    // behind to be used as known.
    if (known && item && !storyboardVersionsAgree(*item, *known)) {
        storyboards->forgetDetail(key);
        known.reset();
    }
    // Without any item there are no versions to compare or refresh, and a cached entry is used as
    // it is. A refresh that yields nothing leaves known empty, and the detail read below goes on
    // without it.
    if (!known && item) {
        // The item of another version is read again first; one read per shot, kept once applied.
        auto refreshing = storyboards->fetchStoryboardItemDetail(*item);
        std::optional<StoryboardItem> refreshed = co_await std::move(refreshing);
        known = std::move(refreshed);
    }
    const auto repository = storyboards->repository();
    const WorkbenchCommandTicket ticket = target->ticketForProject(key.projectId, target->sessionGeneration());
    WorkbenchCommandBody<StoryboardDetail> body = [repository, key, known](std::shared_ptr<WorkbenchCommandContext>) {
        return readDetail(repository, key, known);
    };
    auto running = WorkbenchCommandRunner::runScoped<StoryboardDetail>(ticket, std::move(body));
    const WorkbenchCommandOutcome<StoryboardDetail> outcome = co_await std::move(running);
    // An outcome that was not applied returns before the cache is written, so its item is never
    // remembered.
    if (!outcome.isApplied() || !outcome.value) co_return std::nullopt;
    storyboards->rememberDetail(key, outcome.value->item);
    co_return outcome.value;
}

QCoro::Task<std::optional<StoryboardDetail>> StoryboardDetailCache::loadForItem(StoryboardItem item) {
    const std::optional<std::int64_t> id = storyboardIdOf(item.id);
    if (!id) co_return std::nullopt;
    auto loading = load(*id, std::move(item));
    std::optional<StoryboardDetail> detail = co_await std::move(loading);
    co_return detail;
}

}  // namespace corvane
