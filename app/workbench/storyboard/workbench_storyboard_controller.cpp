/*
 * Runs the storyboard commands of one workbench page: loading the shot list, reading and caching
 * shot details, opening the detail dialog and creating prompt drafts. All working data sits in one
 * Shared block that the coroutines hold on to, so they can finish after the controller object is
 * gone. The page is reached through a weak target that is locked at each use and may be absent.
 * State changes go through commits on tickets from that target, while the detail cache is written
 * directly and is also open to outside callers through rememberDetail and forgetDetail.
 */
#include "app/workbench/storyboard/workbench_storyboard_controller.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_trace.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"
#include "app/workbench/storyboard/records/storyboard_state_folds.h"
#include "app/workbench/storyboard/records/workbench_v2_storyboard_repository.h"
#include "app/workbench/storyboard/records/storyboard_records.h"
#include "platform/logger.h"

#include <algorithm>

namespace corvane {

// Coroutines copy the shared pointer to this block before they first suspend and do not go back to
// the controller afterwards. A new controller can also be built over the same block, and it then
// sees the same cache and the same reads in flight.
struct WorkbenchStoryboardController::Shared {
    Dependencies deps;
    std::shared_ptr<StepLoadTracker> tracker = std::make_shared<StepLoadTracker>();
    std::map<StoryboardDetailKey, StoryboardItem> cache;
    // Reads in flight by shot, so that callers asking for the same shot at once wait on one
    // request.
    platform::SingleFlight<StoryboardDetailKey, std::optional<StoryboardItem>> reads;

    // Null once the page is gone; callers check it before each use.
    std::shared_ptr<WorkbenchCommitTarget> target() const { return deps.target.lock(); }
    // The page's state; the default state once the page is gone.
    WorkbenchState state() const {
        const auto alive = target();
        return alive ? alive->currentState() : WorkbenchState{};
    }
};

// Only the versions the card knows are compared: a card without them takes what is cached.
bool storyboardVersionsAgree(const StoryboardItem& requested, const StoryboardItem& cached) {
    // A version below 1 or an empty hash in the request counts as unknown. A request with content
    // version 4, prompt version 0 and no hash agrees with a cached 4 and 7; content version 3
    // against 4 does not. The test is one-sided: a hash the request has but the cached item lacks
    // is a mismatch.
    if (requested.contentVersion >= 1 && requested.contentVersion != cached.contentVersion) return false;
    if (requested.promptVersion >= 1 && requested.promptVersion != cached.promptVersion) return false;
    if (!requested.resolvedReferenceImagesHash.isEmpty() &&
        requested.resolvedReferenceImagesHash != cached.resolvedReferenceImagesHash)
        return false;
    return true;
}

namespace {

using Shared = WorkbenchStoryboardController::Shared;

std::optional<StoryboardItem> itemOfState(const WorkbenchState& state, const QString& id) {
    const auto found = std::find_if(state.storyboardShots.begin(), state.storyboardShots.end(),
                                    [&](const StoryboardItem& item) { return item.id == id; });
    if (found == state.storyboardShots.end()) return std::nullopt;
    return *found;
}

// The repository is taken by value so that the coroutine frame keeps it alive while the request is
// pending.
QCoro::Task<StoryboardList> readList(std::shared_ptr<WorkbenchV2StoryboardRepository> repository, std::int64_t projectId,
                                     std::int64_t scriptCopyId) {
    StoryboardList list = co_await repository->fetchV2Storyboards(projectId, scriptCopyId);
    co_return list;
}

QCoro::Task<std::optional<StoryboardItem>> readDetailBody(std::shared_ptr<WorkbenchV2StoryboardRepository> repository,
                                                          StoryboardDetailKey key) {
    StoryboardItem item = co_await repository->fetchStoryboardDetail(key.projectId, key.scriptCopyId, key.storyboardId);
    co_return std::optional<StoryboardItem>(std::move(item));
}

// One read of the shot under the page's ticket; applied reads fill the cache.
QCoro::Task<std::optional<StoryboardItem>> readDetail(std::shared_ptr<Shared> shared, StoryboardDetailKey key,
                                                      WorkbenchCommandTicket ticket) {
    const auto repository = shared->deps.repository;
    WorkbenchCommandBody<std::optional<StoryboardItem>> body = [repository, key](std::shared_ptr<WorkbenchCommandContext>) {
        return readDetailBody(repository, key);
    };
    // The value is an optional inside an optional: the outer one is the runner's result, the inner
    // one the body's. Both are checked below before the item is taken out.
    WorkbenchCommandOutcome<std::optional<StoryboardItem>> outcome;
    try {
        auto running = WorkbenchCommandRunner::runScoped<std::optional<StoryboardItem>>(ticket, std::move(body));
        outcome = co_await std::move(running);
    } catch (...) {
        // The card keeps what it shows; a later look at the shot reads again.
        platform::logDebug(QStringLiteral("WorkbenchStoryboardController.fetchStoryboardItemDetail"),
                           exceptionText(std::current_exception()));
        co_return std::nullopt;
    }
    if (!outcome.isApplied() || !outcome.value || !*outcome.value) co_return std::nullopt;
    // The entry is written before the waiting callers resume, so their next lookup already finds
    // it.
    shared->cache[key] = **outcome.value;
    co_return *outcome.value;
}

// Errors are not caught here; they reach whoever awaits loadStoryboardDetail.
QCoro::Task<StoryboardDetail> readDetailWithHistories(std::shared_ptr<WorkbenchV2StoryboardRepository> repository,
                                                      StoryboardDetailKey key, std::optional<StoryboardItem> known) {
    auto loading = fetchStoryboardDetailWithHistories(std::move(repository), key.projectId, key.scriptCopyId,
                                                      key.storyboardId, std::move(known));
    StoryboardDetail detail = co_await std::move(loading);
    co_return detail;
}

// The dialog's load: loaded with a detail, failed with none or with an error.
QCoro::Task<void> followDetailLoad(std::shared_ptr<Shared> shared, std::shared_ptr<StoryboardDetailLoad> load,
                                   std::int64_t storyboardId) {
    // Declared outside the try so that an error and an empty result both end in the failed state
    // below, and the dialog does not stay loading.
    std::optional<StoryboardDetail> detail;
    try {
        // A temporary controller over the same block gives access to the load without needing the
        // controller that opened the dialog.
        WorkbenchStoryboardController controller(shared);
        auto loading = controller.loadStoryboardDetail(storyboardId);
        std::optional<StoryboardDetail> loaded = co_await std::move(loading);
        detail = std::move(loaded);
    } catch (...) {
        platform::logDebug(QStringLiteral("WorkbenchStoryboardController.openStoryboardDetailDialog"),
                           exceptionText(std::current_exception()));
    }
    if (detail) {
        load->setState({.status = StoryboardDetailLoadState::Status::loaded, .detail = std::move(detail)});
    } else {
        load->setState({.status = StoryboardDetailLoadState::Status::failed, .detail = std::nullopt});
    }
}

}  // namespace

WorkbenchStoryboardController::WorkbenchStoryboardController(Dependencies dependencies)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->deps = std::move(dependencies);
}

// Shares an existing block instead of making one; used where work goes on after a suspension.
WorkbenchStoryboardController::WorkbenchStoryboardController(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

WorkbenchStoryboardController::~WorkbenchStoryboardController() = default;

QCoro::Task<StepLoadOutcome> WorkbenchStoryboardController::loadStoryboardsForCopy(
    std::int64_t projectId, std::optional<WorkbenchCommandTicket> scope, std::optional<std::int64_t> scriptCopyId) {
    auto shared = m_shared;
    const auto target = shared->target();
    if (!target) co_return StepLoadOutcome::skipped;
    // An explicit copy id wins over the page's. The apply step still compares it with the page's
    // copy, so a list for a copy that is not open is read but not applied.
    const std::optional<std::int64_t> copyId = scriptCopyId ? scriptCopyId : target->currentState().scriptCopyId;
    if (!copyId || *copyId < 1) co_return StepLoadOutcome::skipped;
    // With a scope given, the generation comes from that ticket and not from the page, so the
    // currency check and the commit refer to the same session.
    const std::int64_t generation = scope ? scope->identity().sessionGeneration : target->sessionGeneration();
    const WorkbenchCommandTicket ticket = scope ? *scope : target->ticketForProject(projectId, generation);

    const std::weak_ptr<WorkbenchCommitTarget> weakTarget = target;
    const auto repository = shared->deps.repository;
    const std::int64_t copy = *copyId;
    std::function<QCoro::Task<StoryboardList>()> loader = [repository, projectId, copy] {
        return readList(repository, projectId, copy);
    };
    // Checks the page, its session and its project, but not the copy; the apply step covers that.
    std::function<bool(std::int64_t, std::int64_t)> isCurrent = [weakTarget](std::int64_t project, std::int64_t gen) {
        const auto alive = weakTarget.lock();
        return alive && !alive->isDisposed() && alive->sessionGeneration() == gen &&
               alive->currentState().projectId == project;
    };
    std::function<bool(const StoryboardList&)> apply = [weakTarget, ticket, projectId, copy](const StoryboardList& list) {
        const auto alive = weakTarget.lock();
        if (!alive) return false;
        const WorkbenchState now = alive->currentState();
        // Repeats the project check and adds the copy. If the page moves from copy 4 to copy 5
        // while the list of copy 4 loads, isCurrent still holds, and this line is what keeps the
        // old list out.
        if (now.projectId != projectId || now.scriptCopyId != copy) return false;
        // The fold runs on the state handed in by the commit, not on the snapshot read above, so
        // changes made in between are not overwritten by it.
        const auto status = ticket.commit([list](const WorkbenchState& state) { return applyStoryboardList(state, list); });
        if (status != WorkbenchCommitStatus::applied) return false;
        workbenchTrace(QStringLiteral("storyboard.list.applied"),
                       {{QStringLiteral("projectId"), QString::number(projectId)},
                        {QStringLiteral("count"), QString::number(qulonglong(list.items.size()))},
                        {QStringLiteral("activeTaskCount"), QStringLiteral("0")}});
        return true;
    };
    // The last argument separates loads by copy: copy 7 gives "storyboards:7". The tracker is
    // shared by all list loads of this controller.
    auto running = runLatestStepLoad<StoryboardList>(shared->tracker, std::move(loader), std::move(isCurrent), projectId,
                                                     generation, std::move(apply),
                                                     QStringLiteral("storyboards:") + QString::number(copy));
    const StepLoadOutcome outcome = co_await std::move(running);
    co_return outcome;
}

QCoro::Task<std::optional<StoryboardItem>> WorkbenchStoryboardController::fetchStoryboardItemDetail(StoryboardItem item) {
    auto shared = m_shared;
    const auto target = shared->target();
    if (!target) co_return std::nullopt;
    const WorkbenchState state = target->currentState();
    const std::optional<std::int64_t> storyboardId = storyboardIdOf(item.id);
    // A shot without a numeric service id, such as a grid placeholder, has nothing to read and
    // ends here.
    if (!storyboardId || !state.projectId || *state.projectId < 1 || !state.scriptCopyId || *state.scriptCopyId < 1)
        co_return std::nullopt;
    const StoryboardDetailKey key{.projectId = *state.projectId,
                                  .scriptCopyId = *state.scriptCopyId,
                                  .storyboardId = *storyboardId};
    // An entry with other versions is passed over but not erased; it stays until an applied read
    // replaces it.
    if (const auto cached = shared->cache.find(key); cached != shared->cache.end() && storyboardVersionsAgree(item, cached->second))
        co_return std::optional<StoryboardItem>(cached->second);  // a copy: co_return would move the entry out
    const WorkbenchCommandTicket ticket = target->ticketForProject(key.projectId, target->sessionGeneration());
    // The key carries no versions, so a caller with a newer card joins a read that is already
    // running for the shot. The read fills the cache itself, and a failed one gives none to
    // everyone who waits on it.
    auto start = [shared, key, ticket] { return readDetail(shared, key, ticket); };
    auto sharing = shared->reads.run(key, std::move(start));
    std::optional<StoryboardItem> read = co_await std::move(sharing);
    co_return read;
}

// Reads on every call, without a ticket and without looking at or filling the detail cache. The
// state's item of that id, if there is one, is handed on as the known item. None comes back only
// without a project or a copy; a failed read throws.
QCoro::Task<std::optional<StoryboardDetail>> WorkbenchStoryboardController::loadStoryboardDetail(std::int64_t storyboardId) {
    auto shared = m_shared;
    const WorkbenchState state = shared->state();
    if (!state.projectId || !state.scriptCopyId) co_return std::nullopt;
    const StoryboardDetailKey key{.projectId = *state.projectId,
                                  .scriptCopyId = *state.scriptCopyId,
                                  .storyboardId = storyboardId};
    auto loading = readDetailWithHistories(shared->deps.repository, key, itemOfState(state, QString::number(storyboardId)));
    StoryboardDetail detail = co_await std::move(loading);
    co_return detail;
}

QCoro::Task<void> WorkbenchStoryboardController::openStoryboardDetail(QPointer<QWidget> context, QString storyboardId) {
    // Taken before the first suspension, because the dialog is opened after the load, when this
    // controller may no longer exist.
    auto shared = m_shared;
    const std::optional<std::int64_t> number = storyboardIdOf(storyboardId);
    const QString failed = QString::fromUtf8(kStoryboardDetailLoadFailedMessage);
    if (!number) {
        if (context) showErrorToast(context, failed);
        co_return;
    }
    // The parsed number is written back as text so that the lookup by id uses the same plain form
    // as loadStoryboardDetail.
    const QString id = QString::number(*number);
    // Tested before the load, so a shot that is being generated costs no request and opens no
    // dialog.
    if (isStoryboardGenerating(id)) {
        if (context) showInfoToast(context, QString::fromUtf8(kStoryboardGeneratingMessage));
        co_return;
    }
    std::optional<StoryboardDetail> detail;
    bool raised = false;
    try {
        auto loading = loadStoryboardDetail(*number);
        std::optional<StoryboardDetail> loaded = co_await std::move(loading);
        detail = std::move(loaded);
    } catch (...) {
        raised = true;
        platform::logDebug(QStringLiteral("WorkbenchStoryboardController.openStoryboardDetail"),
                           exceptionText(std::current_exception()));
    }
    // The pointer turns null if the widget was destroyed during the load; then there is nowhere to
    // show a toast or a dialog.
    if (!context) co_return;
    if (raised || !detail) {
        showErrorToast(context, failed);
        co_return;
    }
    // Passing the detail along puts the dialog in the loaded state from the start, so it does not
    // read a second time.
    WorkbenchStoryboardController(shared).openStoryboardDetailDialog(context, detail->item, detail);
}

AppDialogRoute* WorkbenchStoryboardController::openStoryboardDetailDialog(QWidget* context, StoryboardItem item,
                                                                        std::optional<StoryboardDetail> detail) {
    auto shared = m_shared;
    if (!context || !shared->deps.dialogContent) return nullptr;
    auto load = std::make_shared<StoryboardDetailLoad>();
    // The load is filled before the content is built, so the content finds the detail at once. The
    // cover URLs must be copied first, because the next line moves the detail away.
    if (detail) {
        item.historyCoverUrls = detail->historyCoverUrls;
        load->setState({.status = StoryboardDetailLoadState::Status::loaded, .detail = std::move(detail)});
    }
    QWidget* content = shared->deps.dialogContent({.item = item, .state = shared->state(), .load = load});
    if (!content) return nullptr;
    AppDialogRouteOptions options;
    // 0.85 × 255 is 216.75, rounded to an alpha of 217.
    options.barrierColor = QColor(0, 0, 0, qRound(0.85 * 255));
    AppDialogRoute* route = AppDialogRoute::push(context, content, options);
    // Reading starts only after the dialog was pushed, so a refused dialog causes no request. A
    // detail given by the caller has already set the status to loaded and skips this.
    if (route && load->state().status == StoryboardDetailLoadState::Status::loading) {
        if (const auto number = storyboardIdOf(item.id)) {
            followDetailLoad(shared, load, *number);  // the content follows the load
        } else {
            // An id that cannot be read as a number would never finish loading, so the dialog is
            // told of the failure right away.
            load->setState({.status = StoryboardDetailLoadState::Status::failed, .detail = std::nullopt});
        }
    }
    return route;
}

ShotPromptDraft WorkbenchStoryboardController::ensureStoryboardDraft(const StoryboardItem& item) {
    const auto target = m_shared->target();
    // Without a page the draft is worked out from a default state and returned, but stored
    // nowhere.
    const WorkbenchState state = target ? target->currentState() : WorkbenchState{};
    const EnsuredStoryboardDraft ensured = ensureStoryboardDraftIn(state, item);
    if (ensured.changed && target) {
        const QString key = item.id.trimmed();
        const ShotPromptDraft draft = ensured.draft;
        (void)target->newCommandTicket().commit([key, draft](const WorkbenchState& current) {
            // The state may differ from the snapshot the draft was made from, so a draft already
            // stored under the trimmed id is kept. The caller still gets the draft made from the
            // snapshot.
            if (current.storyboardDrafts.contains(key)) return current;
            WorkbenchState next = current;
            next.storyboardDrafts.emplace(key, draft);
            return next;
        });
    }
    return ensured.draft;
}

bool WorkbenchStoryboardController::isStoryboardGenerating(const QString& storyboardId) const {
    const WorkbenchState state = m_shared->state();
    // A bound predicate decides alone, and the shot's status is then not consulted. Without one,
    // an id that is not in the state counts as not generating.
    if (m_shared->deps.isGenerating) return m_shared->deps.isGenerating(state, storyboardId);
    const auto item = itemOfState(state, storyboardId);
    return item && item->status == StoryboardStatus::generating;
}

// Forgetting a key that is not cached does nothing, and a read already in flight will still fill
// the entry when it is applied.
void WorkbenchStoryboardController::forgetDetail(const StoryboardDetailKey& key) { m_shared->cache.erase(key); }

void WorkbenchStoryboardController::rememberDetail(const StoryboardDetailKey& key, const StoryboardItem& item) {
    // Replaces any earlier entry without comparing versions, so the last writer wins.
    m_shared->cache[key] = item;
}

WorkbenchState WorkbenchStoryboardController::currentState() const { return m_shared->state(); }

std::shared_ptr<WorkbenchCommitTarget> WorkbenchStoryboardController::commitTarget() const { return m_shared->target(); }

std::shared_ptr<WorkbenchV2StoryboardRepository> WorkbenchStoryboardController::repository() const {
    return m_shared->deps.repository;
}

std::optional<StoryboardItem> WorkbenchStoryboardController::cachedDetail(const StoryboardDetailKey& key) const {
    const auto found = m_shared->cache.find(key);
    if (found == m_shared->cache.end()) return std::nullopt;
    // Returns a copy that stays valid after forgetDetail. Versions are not checked here; the
    // caller compares them with storyboardVersionsAgree.
    return found->second;
}

}  // namespace corvane
