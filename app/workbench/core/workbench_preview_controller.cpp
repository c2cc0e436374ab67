/*
 * Loads an episode's preview and publishes it through the WorkbenchController, under a ticket that
 * a later load supersedes. loadEpisode issues the ticket, checks it, marks the preview as loading,
 * runs the loader through the command runner and passes the answer to applyLoadOutcome, which
 * commits through the ticket before it publishes. Each way out of loadEpisode after the ticket is
 * issued and checked releases it. The controller may vanish during a wait, so a resumed load
 * relies on weak references and values in its own frame.
 */
#include "app/workbench/core/workbench_preview_controller.h"

#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_controller.h"

#include <exception>
#include <utility>

namespace corvane {

namespace {

// The loader and everything it needs by value: the command body that calls it is a plain
// lambda, so nothing it captured has to outlive its call.
QCoro::Task<WorkbenchPreviewState> callPreviewLoader(std::shared_ptr<const WorkbenchPreviewLoader> loader,
                                                     WorkbenchCancellationToken cancel, std::int64_t episodeId,
                                                     std::int64_t projectId, std::int64_t scriptCopyId) {
    // The loader pointer is a parameter and so lives in this coroutine's frame, which keeps the
    // callable alive until the load has ended.
    auto load = (*loader)(std::move(cancel), episodeId, projectId, scriptCopyId);
    WorkbenchPreviewState loaded = co_await std::move(load);
    co_return loaded;
}

// The episode is not part of the key, so all preview loads of one project and session generation
// compete for one ticket: loading episode 8 makes a running load of episode 7 stale.
WorkbenchOperationKey previewKeyOf(const WorkbenchController& controller) {
    return {.projectId = controller.currentState().projectId,
            .sessionGeneration = controller.sessionGeneration(),
            .scope = QStringLiteral("project-preview"),
            .kind = WorkbenchOperationKind::previewLoad,
            .extra = std::nullopt};
}

void releaseOperation(const std::weak_ptr<WorkbenchCommitTarget>& target, const WorkbenchOperationTicket& operation) {
    // The target may be gone after a wait, and then there is nothing to free. A superseded ticket
    // is ignored by release, so a late load cannot free the key of a newer one.
    if (const auto alive = target.lock()) alive->operations().release(operation);
}

}  // namespace

QCoro::Task<WorkbenchCommandOutcome<WorkbenchPreviewState>> runScopedRequestRejectingStale(
    WorkbenchCommandBody<WorkbenchPreviewState> request, WorkbenchCommandTicket ticket) {
    auto run = WorkbenchCommandRunner::runScoped<WorkbenchPreviewState>(std::move(ticket), std::move(request));
    WorkbenchCommandOutcome<WorkbenchPreviewState> outcome = co_await std::move(run);
    // The runner only knows that the request ended well; the loader reports being overtaken inside
    // the loaded state, so that case is turned into an outcome here.
    if (outcome.isApplied() && outcome.value && outcome.value->loadStatus == WorkbenchPreviewLoadStatus::stale)
        co_return WorkbenchCommandOutcome<WorkbenchPreviewState>::stale();
    co_return outcome;
}

WorkbenchPreviewController::WorkbenchPreviewController(WorkbenchController& controller, ContainerRef containerRef)
    : m_controller(controller), m_containerRef(std::move(containerRef)) {}

// Once the members are destroyed too, m_lifetime is released and the weak pointer held by a
// suspended loadEpisode expires.
WorkbenchPreviewController::~WorkbenchPreviewController() { m_running.cancel(); }

WorkbenchPreviewState WorkbenchPreviewController::previewState() const {
    // The controller's view state holds the preview; this class keeps no copy that could drift
    // from it.
    return m_controller.currentViewState().previewState;
}

void WorkbenchPreviewController::setPreviewState(WorkbenchPreviewState state) {
    m_controller.setPreviewState(std::move(state));
}

void WorkbenchPreviewController::markLoading(std::int64_t projectId, std::int64_t episodeId, bool clearClips,
                                             bool clearEpisode) {
    WorkbenchPreviewStateChanges changes;
    changes.projectId = projectId;
    changes.episodeId = episodeId;
    changes.loadStatus = WorkbenchPreviewLoadStatus::loading;
    changes.clearMessage = true;
    if (clearClips) {
        changes.clips = std::vector<WorkbenchPreviewClip>{};
        changes.clearTimeline = true;
        changes.clearEpisodeContext = true;
    }
    changes.clearEpisode = clearEpisode;
    setPreviewState(previewState().copyWith(changes));
}

QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchPreviewController::loadEpisode(std::int64_t episodeId) {
    using Outcome = WorkbenchCommandOutcome<>;
    // Issuing comes before the checks, so even a call that ends up blocked makes an earlier load
    // under the same key stale.
    const WorkbenchOperationTicket operation = m_controller.issueOperation(previewKeyOf(m_controller));
    const WorkbenchCommandTicket ticket = m_controller.ticketForScope(operation);
    // Taken before the wait, because m_controller must not be used afterwards until the page is
    // known to exist.
    const std::weak_ptr<WorkbenchCommitTarget> target = m_controller.commitTarget().weak_from_this();

    const auto& identity = ticket.identity();
    if (!identity.projectId) {
        releaseOperation(target, operation);
        co_return Outcome::blockedWithoutCause();
    }
    // A script copy id of 0 or below counts as missing; 1 is the smallest that passes.
    if (!identity.scriptCopyId || *identity.scriptCopyId < 1) {
        releaseOperation(target, operation);
        co_return Outcome::blockedByValidation();
    }
    const auto ref = m_containerRef();
    // A ticket that can no longer commit decides the outcome; a missing container reference gives
    // cancelled only when the ticket had no objection.
    auto early = outcomeForCommitStatus<>(ticket.state());
    if (!early && !ref) early = Outcome::cancelled();
    if (early) {
        releaseOperation(target, operation);
        co_return *early;
    }

    const std::int64_t projectId = *identity.projectId;
    const std::int64_t scriptCopyId = *identity.scriptCopyId;
    // With the default clearClips, the clips, timeline and context of the episode shown before are
    // gone before the new load begins.
    markLoading(projectId, episodeId);
    // A newer load replaces the running one; the older load's ticket is stale already.
    const WorkbenchCancellationToken cancel;
    m_running.cancel();
    ++m_generation;
    // m_running and the request hold copies of one token, so cancelling m_running later reaches
    // this load.
    m_running = cancel;
    const auto loader = ref->read(workbenchPreviewLoaderProvider);
    const WorkbenchCommandBody<WorkbenchPreviewState> request =
        [loader, cancel, episodeId, projectId, scriptCopyId](std::shared_ptr<WorkbenchCommandContext>) {
            return callPreviewLoader(loader, cancel, episodeId, projectId, scriptCopyId);
        };

    // Expires together with this object; it is the one way to learn after the wait whether members
    // may still be touched.
    const std::weak_ptr<int> alive = m_lifetime;
    std::optional<WorkbenchCommandOutcome<WorkbenchPreviewState>> loaded;
    std::exception_ptr failure;
    try {
        auto run = runScopedRequestRejectingStale(request, ticket);
        WorkbenchCommandOutcome<WorkbenchPreviewState> result = co_await std::move(run);
        loaded = std::move(result);
    } catch (...) {
        // Kept instead of rethrown on the spot, so that the ticket is released on this path as
        // well.
        failure = std::current_exception();  // an app error, for the caller's guard
    }
    std::optional<Outcome> outcome;
    if (!failure) {
        // Without its preview controller the page is gone: nothing may be published.
        outcome = alive.expired() ? Outcome::cancelled() : applyLoadOutcome(ticket, *loaded);
    }
    // Releasing must follow applyLoadOutcome, whose commit needs the ticket to be current. It goes
    // through the weak target and so works without this object.
    releaseOperation(target, operation);
    if (failure) std::rethrow_exception(failure);
    co_return *outcome;
}

WorkbenchCommandOutcome<> WorkbenchPreviewController::applyLoadOutcome(
    const WorkbenchCommandTicket& ticket, const WorkbenchCommandOutcome<WorkbenchPreviewState>& outcome,
    bool clearMessage) {
    using Outcome = WorkbenchCommandOutcome<>;
    switch (outcome.status) {
        case WorkbenchCommandStatus::applied: {
            // An applied outcome without a preview publishes nothing and still counts as applied.
            if (!outcome.value) return Outcome::applied();
            WorkbenchPreviewState loaded = *outcome.value;
            const auto rows = loaded.exportEpisodes;
            // The commit runs even when there are no rows, because it also tests the ticket: three
            // rows replace the state's export episodes, none leaves them, and a refused commit
            // returns before the preview is published.
            const Outcome committed = ticket.commitOutcome<>([rows](const WorkbenchState& state) {
                WorkbenchState next = state;
                if (!rows.empty()) next.exportEpisodes = rows;
                return next;
            });
            if (!committed.isApplied()) return committed;
            if (clearMessage) loaded.message.reset();
            setPreviewState(std::move(loaded));
            return Outcome::applied();
        }
        case WorkbenchCommandStatus::blocked:
            // The reason is optional in the outcome, so a missing one is passed on as unknown,
            // together with the message.
            return Outcome::blocked(outcome.reason.value_or(WorkbenchCommandReason::unknown), outcome.message);
        case WorkbenchCommandStatus::failed:
            return Outcome::failed(outcome.reason.value_or(WorkbenchCommandReason::unknown), outcome.message);
        case WorkbenchCommandStatus::stale: return Outcome::stale();
        case WorkbenchCommandStatus::cancelled: return Outcome::cancelled();
    }
    return Outcome::failedWithoutCause();
}

QCoro::Task<std::optional<WorkbenchCommandOutcome<>>> WorkbenchPreviewController::refreshAfterShotVideoChange(
    std::int64_t projectId, std::int64_t episodeId, PreviewShotVideoChange change) {
    // The hand-off comes before the check below, so the change is passed on even when the page
    // shows another episode or step.
    if (const auto ref = m_containerRef()) (*ref->read(previewShotVideoHandoffProvider))(projectId, change);
    const WorkbenchState state = m_controller.currentState();
    // A draft has no project id, and an empty optional never equals a number, so a draft never
    // reloads here.
    const bool showsEpisode = state.currentStep == WorkbenchStep::preview && state.projectId == projectId &&
                              previewState().episodeId == episodeId;
    if (!showsEpisode) co_return std::nullopt;
    auto load = loadEpisode(episodeId);
    WorkbenchCommandOutcome<> outcome = co_await std::move(load);
    co_return outcome;
}

void WorkbenchPreviewController::cancelRunningLoad() {
    // The cancelled token stays in place until the next loadEpisode installs a new one.
    m_running.cancel();
    ++m_generation;
}

}  // namespace corvane
