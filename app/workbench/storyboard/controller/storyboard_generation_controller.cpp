/*
 * Turns a trigger into a scheduler request, and once the scheduler starts it, submits the
 * generation, waits for its end and folds the result into the page. generate takes the ticket and
 * a snapshot of the run, generationBody sets and clears the busy mark, and followTask does the
 * service calls between. The page can change during any suspension, so followTask compares project
 * and session generation after submitting, after waiting and after reading the copy. A run whose
 * session is over no longer commits through its ticket and at most clears a leftover busy mark.
 */
#include "app/workbench/storyboard/controller/storyboard_generation_controller.h"

#include "app/core/uuid_v4.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/core/workbench_task_kinds.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"

namespace corvane {

namespace {

using Deps = StoryboardGenerationController::Dependencies;
using Outcome = WorkbenchCommandOutcome<>;

// Either sign is enough: the flag can be set while no shots are loaded, and shots can be loaded
// before the flag is set.
bool hasStoryboards(const WorkbenchState& state) {
    return state.storyboardGenerated || !state.storyboardShots.empty();
}

// What one run remembers of the state it started from.
struct GenerationRun {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    // Both versions stay 0 until generationBody fills them from the state at the time the task
    // starts, not when it was queued.
    std::int64_t scriptVersion = 0;
    std::int64_t contextVersion = 0;
    // Tells apart two sessions of the same project, which the project id alone cannot.
    std::int64_t sessionGeneration = 0;
    // True when the request payload has the create type: for the next trigger, or for a copy
    // without storyboards.
    bool created = false;
    bool regenerate = false;
    bool follow = true;
};

// Clears the busy mark and the pending request in any case, but the blocking task only when it is
// the storyboard generation, so another task's overlay stays up. The notice is kept.
WorkbenchState released(const WorkbenchState& state) {
    WorkbenchState next = state;
    next.busy = WorkbenchBusy::none;
    next.pendingStoryboardRequest.reset();
    if (next.blockingTask == WorkbenchBlockingTask::storyboardGeneration) next.blockingTask.reset();
    return next;
}

// An unset project id compares unequal to the run's. A run of project 7 in session generation 3 no
// longer matches once the target reports project 7 in generation 4.
bool sameSession(const Deps& deps, const GenerationRun& run) {
    const auto target = deps.target.lock();
    return target && !target->isDisposed() && target->currentState().projectId == run.projectId &&
           target->sessionGeneration() == run.sessionGeneration;
}

// A run of an earlier session only takes back a busy mark that is still its own.
void releaseOwnBusyMark(const Deps& deps, const GenerationRun& run) {
    const auto target = deps.target.lock();
    if (!target || target->isDisposed()) return;
    const WorkbenchState state = target->currentState();
    // Written straight to the target instead of through the run's ticket, which belongs to the
    // earlier session. The project must still match, so another project's state is left alone.
    if (state.projectId == run.projectId && state.busy == WorkbenchBusy::storyboard) target->setState(released(state));
}

// Only the failed outcome is ignored; an exception from the load still reaches the awaiting caller
// and ends the run as failed.
QCoro::Task<void> reload(std::shared_ptr<Deps> deps, GenerationRun run, WorkbenchCommandTicket ticket) {
    const StepLoadOutcome loaded = co_await deps->storyboards->loadStoryboardsForCopy(run.projectId, ticket, run.scriptCopyId);
    (void)loaded;  // a failed read leaves the list as it was; the next load shows the storyboards
}

QCoro::Task<void> followTask(std::shared_ptr<Deps> deps, GenerationRun run, std::shared_ptr<WorkbenchCommandContext> context,
                             TaskExecutionContext task) {
    const WorkbenchCommandTicket ticket = context->ticket;
    const std::int64_t clientVersion = run.scriptVersion;
    // The versions are those generationBody has just read from the state. A new UUID is generated
    // for each submission.
    auto submitting = deps->gateway->submitStoryboardGeneration(
        run.created ? StoryboardGenerationIntent::nextEpisode
                    : (run.regenerate ? StoryboardGenerationIntent::regenerate : StoryboardGenerationIntent::create),
        run.projectId, run.scriptCopyId, clientVersion, run.contextVersion, generateUuidV4());
    const StoryboardTaskSubmission submission = co_await std::move(submitting);
    // Returns without an exception: a change of session is not a failure of the generation.
    if (!sameSession(*deps, run)) {
        releaseOwnBusyMark(*deps, run);
        co_return;
    }
    // Stays in the state until released resets it at the end of the run, whether that succeeds or
    // fails.
    context->commit([submission](const WorkbenchState& state) {
        return state.copyWith({.pendingStoryboardRequest = submission.kind});
    });
    // Without follow the list is first read after the task has ended.
    if (run.follow) co_await reload(deps, run, ticket);

    std::function<void()> progress;
    if (run.follow) {
        // The lambda is not a coroutine itself: reload copies the arguments into its own frame, so
        // they outlive the callback. The session is checked first because a report can arrive
        // after the page has changed.
        progress = [deps, run, ticket] {
            if (sameSession(*deps, run)) reload(deps, run, ticket);  // detached: the next report reads again
        };
    }
    // Cancellation and deadline come from the scheduler's task, so the wait ends with it. Without
    // follow, progress is an empty function.
    auto waiting = awaitStoryboardGeneration(deps->observer, task.cancellation, run.projectId, run.scriptCopyId,
                                             submission.taskId, progress, task.deadline);
    co_await std::move(waiting);
    if (!sameSession(*deps, run)) {
        releaseOwnBusyMark(*deps, run);
        co_return;
    }
    // Read once more even with follow, because the last progress report may have come before the
    // final storyboards. The busy mark stays up until this and the copy read are done.
    co_await reload(deps, run, ticket);
    // The step rules admit the storyboard step once a copy read says its storyboards exist.
    const ScriptCopyDetail detail = co_await deps->copies->fetchCopy(run.projectId, run.scriptCopyId);
    if (!sameSession(*deps, run)) {
        releaseOwnBusyMark(*deps, run);
        co_return;
    }
    const auto fold = deps->fold;
    // Without a fold only the generated flag is taken from the copy. The flag is never lowered
    // here: true in the state and false in the copy stays true. released runs last, so the result
    // and the end of the busy mark arrive in one commit.
    context->commit([fold, detail](const WorkbenchState& state) {
        WorkbenchState next = fold ? fold(state, detail) : state;
        next.storyboardGenerated = next.storyboardGenerated || detail.copy.storyboardGenerated;
        return released(next);
    });
}

QCoro::Task<void> generationBody(std::shared_ptr<Deps> deps, GenerationRun run,
                                 std::shared_ptr<WorkbenchCommandContext> context, TaskExecutionContext task) {
    const auto current = WorkbenchCommandTicket::currentState(WorkbenchTicketHolder{context->ticket});
    // The task may have waited in the queue while the user moved on. A run queued for copy 12 that
    // starts while the page shows copy 15 returns here, before it submits anything or sets the
    // busy mark.
    if (!current || current->projectId != run.projectId || current->scriptCopyId != run.scriptCopyId ||
        !current->scriptVersion || !current->contextVersion) {
        co_return;
    }
    run.scriptVersion = *current->scriptVersion;
    run.contextVersion = *current->contextVersion;
    const QString notice = run.created ? QStringLiteral("分镜生成任务已提交") : QStringLiteral("分镜重新生成任务已提交");
    // Set before the submission, so the overlay already covers the time the service takes to
    // accept the task.
    context->commit([notice](const WorkbenchState& state) {
        WorkbenchState next = state.copyWith({.busy = WorkbenchBusy::storyboard, .notice = notice});
        next.blockingTask = WorkbenchBlockingTask::storyboardGeneration;
        return next;
    });
    std::exception_ptr failure;
    // The exception is held so the busy mark can be taken back first; without that the page would
    // stay blocked after a failed, cancelled or timed out task.
    try {
        auto following = followTask(deps, run, context, std::move(task));
        co_await std::move(following);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (sameSession(*deps, run)) {
        context->commit(released);
    } else {
        releaseOwnBusyMark(*deps, run);
    }
    // Passed on after the cleanup, so the runner that called this body still learns of the
    // failure.
    std::rethrow_exception(failure);
}

}  // namespace

std::optional<WorkbenchAiTaskRequest> buildStoryboardGenerationRequest(const WorkbenchState& state,
                                                                       std::optional<std::int64_t> projectId,
                                                                       StoryboardGenerationTrigger trigger) {
    // The project id is a parameter because generate takes it from its ticket, not from the state.
    // Ids and versions below 1 count as missing.
    if (!projectId || *projectId < 1) return std::nullopt;
    if (!state.scriptCopyId || *state.scriptCopyId < 1 || !state.scriptVersion || *state.scriptVersion < 1) {
        return std::nullopt;
    }
    // The next trigger creates even when storyboards exist; the primary trigger creates only for a
    // copy without any. Primary on a copy with three shots therefore gives storyboard_retry.
    const bool create = trigger == StoryboardGenerationTrigger::next || !hasStoryboards(state);
    const nlohmann::json payload = {{"type", create ? kStoryboardCreateType : kStoryboardRetryType},
                                    {"scriptCopyId", *state.scriptCopyId},
                                    {"scriptVersion", *state.scriptVersion}};
    // The target id is the copy id as text, so copy 12 becomes "12". The context version is not
    // part of the request; generationBody checks it when the task starts.
    return WorkbenchAiTaskRequest{
        .projectId = *projectId,
        .scriptCopyId = state.scriptCopyId,
        .taskType = WorkbenchAiTaskType::storyboardGeneration,
        .targetType = WorkbenchAiTaskTargetType::episode,
        .targetId = QString::number(*state.scriptCopyId),
        .step = WorkbenchStep::storyboard,
        .payload = WorkbenchTaskPayload(payload),
        .kind = QString::fromLatin1(workbench_task_kind::kStoryboardGen),
        .lane = WorkbenchAiTaskQueueLane::defaultLane,
    };
}

StoryboardGenerationController::StoryboardGenerationController(Dependencies dependencies)
    : m_deps(std::make_shared<Dependencies>(std::move(dependencies))) {}

// Everything up to the scheduler call runs without a suspension, so the ticket, the state snapshot
// and the session generation belong to the same moment.
QCoro::Task<WorkbenchCommandOutcome<>> StoryboardGenerationController::generate(StoryboardGenerationTrigger trigger,
                                                                                bool follow) {
    const auto deps = m_deps;
    const auto target = deps->target.lock();
    if (!target || !deps->scheduler) co_return Outcome::cancelled();
    const WorkbenchCommandTicket ticket = target->newCommandTicket();
    const WorkbenchState state = target->currentState();
    auto request = buildStoryboardGenerationRequest(state, ticket.identity().projectId, trigger);
    if (!request) {
        // Without a copy there is no episode this client can name to the service.
        if (ticket.identity().projectId) ticket.commitIfLive([](const WorkbenchState& s) {
            return s.copyWith({.notice = QString::fromUtf8(kStoryboardEpisodeUnknownNotice)});
        });
        co_return Outcome::blockedWithoutCause();
    }
    // A ticket that no longer applies ends here, before anything is queued.
    if (auto early = outcomeForCommitStatus<std::monostate>(ticket.state())) co_return *early;

    // Copied out before the request is moved into the scheduler call below. The script and context
    // versions are left at 0 on purpose of being read later by generationBody.
    const GenerationRun run{
        .projectId = request->projectId,
        .scriptCopyId = *state.scriptCopyId,
        .sessionGeneration = target->sessionGeneration(),
        .created = request->payload.json().value("type", std::string()) == kStoryboardCreateType,
        .regenerate = hasStoryboards(state),
        .follow = follow,
    };
    // Neither lambda is a coroutine: generationBody receives its arguments by value, so it does
    // not depend on the captures once it is suspended. The ticket is taken from the holder handed
    // in when the task runs, not from the one captured at the call.
    ScheduledTaskCommandBody<std::monostate> taskBody =
        [deps, run](TaskExecutionContext task, std::shared_ptr<WorkbenchTicketHolder> holder) -> QCoro::Task<Outcome> {
        WorkbenchCommandBody<void> body = [deps, run, task](std::shared_ptr<WorkbenchCommandContext> context) {
            return generationBody(deps, run, std::move(context), task);
        };
        return WorkbenchCommandRunner::runVoidOptionalCommit(holder->ticket, std::move(body), true);
    };
    // The scheduler was checked for null at the start of generate, which this dereference relies
    // on.
    ScheduledTaskCommandEnvironment environment{
        .scheduler = *deps->scheduler, .supervisorState = deps->supervisor, .nextCommandStamp = {}};
    auto running = runScheduledTaskCommand<std::monostate>(environment, std::move(*request), ticket, std::move(taskBody));
    Outcome outcome = co_await std::move(running);
    co_return outcome;
}

}  // namespace corvane
