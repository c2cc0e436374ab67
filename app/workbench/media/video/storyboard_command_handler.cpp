/*
 * Checks a shot against the page's current state and runs its video generation as a scheduled
 * task. generateShotVideo() takes one snapshot of the page, builds or verifies the request, and
 * hands schedule() a body. That body goes through runVideoTask() and videoBody(), which wires the
 * submission and the cache and reload hooks into runStoryboardGeneration().
 * regenerateShotDialogue() takes the same road, but its body just leaves a notice. The coroutines
 * share the dependencies through one shared pointer, so they can go on after the handler is gone.
 */
#include "app/workbench/media/video/storyboard_command_handler.h"

#include "app/core/uuid_v4.h"
#include "app/workbench/core/workbench_command_runner.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/core/workbench_task_kinds.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "app/workbench/media/video/storyboard_video_generation.h"

namespace corvane {

namespace {

using Deps = StoryboardCommandHandler::Dependencies;
using Outcome = WorkbenchCommandOutcome<>;

// The shot as the page holds it now; the given record when the page has none of that id.
StoryboardItem currentShot(const WorkbenchState& state, const StoryboardItem& given) {
    // Ids are compared trimmed on both sides. The page's record wins, so a caller holding an older
    // copy of the shot is still checked against the current versions.
    const QString id = given.id.trimmed();
    for (const auto& shot : state.storyboardShots) {
        if (shot.id.trimmed() == id) return shot;
    }
    return given;
}

std::optional<ShotPromptDraft> draftOf(const WorkbenchState& state, const StoryboardItem& shot) {
    const auto found = state.storyboardDrafts.find(shot.id.trimmed());
    if (found == state.storyboardDrafts.end()) return std::nullopt;
    return found->second;
}

// Says whether the shot has what a submission must carry: a copy id and versions from 1 up, and a
// hash of exactly 64 characters. Just the length is checked, not the characters.
bool sendable(const WorkbenchState& state, const StoryboardItem& shot) {
    return state.scriptCopyId.value_or(0) >= 1 && shot.contentVersion >= 1 && shot.promptVersion >= 1 &&
           shot.resolvedReferenceImagesHash.size() == 64;
}

// Guards against a request made from an older shot: with prompt version 3 in the request and 4 on
// the page the answer is false, and nothing is scheduled.
bool matches(const StoryboardVideoRequest& request, std::int64_t scriptCopyId, const StoryboardItem& shot) {
    return request.scriptCopyId == scriptCopyId && request.contentVersion == shot.contentVersion &&
           request.promptVersion == shot.promptVersion &&
           request.resolvedReferenceImagesHash == shot.resolvedReferenceImagesHash;
}

StoryboardVideoSubmission submissionOf(const StoryboardVideoRequest& request, std::int64_t projectId,
                                       std::int64_t storyboardId) {
    // The draft hash is made here from the draft itself, so the two cannot disagree; without a
    // draft both stay empty.
    return {.projectId = projectId,
            .scriptCopyId = request.scriptCopyId,
            .storyboardId = storyboardId,
            .contentVersion = request.contentVersion,
            .promptVersion = request.promptVersion,
            .resolvedReferenceImagesHash = request.resolvedReferenceImagesHash,
            .draftHash = request.draft ? std::optional<QString>(storyboardVideoDraftHash(*request.draft)) : std::nullopt,
            .videoConfigTouched = request.videoConfigTouched,
            .storyboardVideoConfigVersion = request.storyboardVideoConfigVersion,
            .draft = request.draft};
}

// What the scheduler records with the task.
nlohmann::json videoTaskSummary(const StoryboardVideoSubmission& submission) {
    nlohmann::json summary = {{"storyboard_id", submission.storyboardId},
                              {"content_version", submission.contentVersion},
                              {"prompt_version", submission.promptVersion},
                              {"resolved_reference_images_hash", submission.resolvedReferenceImagesHash.toStdString()}};
    // Without a draft the key is left out rather than written as null.
    if (submission.draftHash) summary["draft_hash"] = submission.draftHash->toStdString();
    return summary;
}

WorkbenchAiTaskRequest shotTaskRequest(std::int64_t projectId, std::optional<std::int64_t> scriptCopyId,
                                       std::int64_t storyboardId,
                                       const StoryboardItem& shot, nlohmann::json summary, WorkbenchAiTaskQueueLane lane,
                                       std::optional<QString> kind) {
    return {.projectId = projectId,
            .scriptCopyId = scriptCopyId,
            .taskType = WorkbenchAiTaskType::storyboardRegeneration,
            .targetType = WorkbenchAiTaskTargetType::storyboard,
            .targetId = QString::number(storyboardId),
            .step = WorkbenchStep::storyboard,
            .payload = WorkbenchTaskPayload(std::move(summary)),
            .kind = std::move(kind),
            .callerTag = std::nullopt,
            .callerNote = std::nullopt,
            .gridIndex = std::nullopt,
            .episodeId = shot.episodeNo,
            .lane = lane};
}

// Stands in when no reload hook is set, as the port has to return a task that can be awaited.
QCoro::Task<void> noReload() { co_return; }

QCoro::Task<std::int64_t> submitVideo(std::shared_ptr<Deps> deps, StoryboardVideoSubmission submission,
                                      QString clientMutationId) {
    auto sending = generateStoryboardVideo(deps->api, std::move(submission), std::move(clientMutationId));
    const std::int64_t taskId = co_await std::move(sending);
    co_return taskId;
}

QCoro::Task<void> videoBody(std::shared_ptr<Deps> deps, StoryboardVideoSubmission submission, QString clientMutationId,
                            std::shared_ptr<WorkbenchCommandContext> context, TaskExecutionContext task) {
    const WorkbenchCommandTicket ticket = context->ticket;
    const std::int64_t projectId = submission.projectId;
    const std::int64_t copyId = submission.scriptCopyId;
    const std::int64_t storyboardId = submission.storyboardId;
    // The callables capture copies, so they do not depend on this function's locals. The ticket
    // counts as current just while its state is applied.
    StoryboardGenerationPort port{
        .submit = [deps, submission, clientMutationId] { return submitVideo(deps, submission, clientMutationId); },
        .dropCachedEntry =
            [deps, projectId, copyId, storyboardId] {
                if (deps->hooks.forgetDetail) deps->hooks.forgetDetail(projectId, copyId, storyboardId);
            },
        .reloadStoryboards = [deps, projectId, copyId, ticket]() -> QCoro::Task<void> {
            if (!deps->hooks.reloadStoryboards) return noReload();
            return deps->hooks.reloadStoryboards(projectId, ticket, copyId);
        },
        .ticketCurrent = [ticket] { return ticket.state() == WorkbenchCommitStatus::applied; },
        .progress = {},
    };
    auto running = runStoryboardGeneration(std::move(port), deps->observer, task.cancellation, projectId, copyId,
                                           task.deadline);
    co_await std::move(running);
}

QCoro::Task<Outcome> runVideoTask(std::shared_ptr<Deps> deps, StoryboardVideoSubmission submission,
                                  TaskExecutionContext task, std::shared_ptr<WorkbenchTicketHolder> holder) {
    // Checked again when the body runs, because the page may have changed since
    // generateShotVideo() took its snapshot; no state or no copy id ends the task before anything
    // is sent.
    const auto scope = WorkbenchCommandTicket::currentState(*holder);
    if (!scope || scope->scriptCopyId.value_or(0) < 1) co_return Outcome::blockedByValidation();
    // Made once per task, outside the body: should the body or the submit step be called again,
    // the same id goes out.
    const QString clientMutationId = generateUuidV4();
    WorkbenchCommandBody<void> body = [deps, submission, clientMutationId,
                                       task](std::shared_ptr<WorkbenchCommandContext> context) {
        return videoBody(deps, submission, clientMutationId, std::move(context), task);
    };
    auto running = WorkbenchCommandRunner::runVoidOptionalCommit(holder->ticket, std::move(body), false);
    Outcome outcome = co_await std::move(running);
    co_return outcome;
}

QCoro::Task<Outcome> recordUnsupportedDialogue(std::shared_ptr<WorkbenchTicketHolder> holder) {
    // Nothing is sent for the dialogue; the body's one effect is this notice on the page. If the
    // commit is not applied its own status is returned, otherwise the command reports blocked, so
    // callers do not take it for a success.
    const auto committed = holder->ticket.commitIfLive([](const WorkbenchState& state) {
        return state.copyWith({.notice = QString::fromUtf8(kShotDialogueRegenerationUnsupportedNotice)});
    });
    if (!committed.isApplied()) co_return committed;
    co_return Outcome::blockedWithoutCause();
}

QCoro::Task<Outcome> schedule(std::shared_ptr<Deps> deps, WorkbenchAiTaskRequest request, WorkbenchCommandTicket ticket,
                              ScheduledTaskCommandBody<std::monostate> body) {
    // The environment and deps live in this coroutine's frame, and the command is awaited here, so
    // what it refers to stays alive until it finishes.
    ScheduledTaskCommandEnvironment environment{
        .scheduler = *deps->scheduler, .supervisorState = deps->supervisor, .nextCommandStamp = {}};
    auto running = runScheduledTaskCommand<std::monostate>(environment, std::move(request), std::move(ticket),
                                                           std::move(body));
    Outcome outcome = co_await std::move(running);
    co_return outcome;
}

}  // namespace

StoryboardCommandHandler::StoryboardCommandHandler(Dependencies dependencies)
    : m_deps(std::make_shared<Dependencies>(std::move(dependencies))) {}

QCoro::Task<WorkbenchCommandOutcome<>> StoryboardCommandHandler::generateShotVideo(
    StoryboardItem storyboard, std::optional<StoryboardVideoRequest> request) {
    // Copied to a local, as the handler may be gone after a co_await; nothing below reads a member
    // again.
    const auto deps = m_deps;
    const auto target = deps->target.lock();
    // The target is held weakly, so it may be gone by now; that, like a disposed target or no
    // scheduler, counts as cancelled and not as an error.
    if (!target || target->isDisposed() || !deps->scheduler) co_return Outcome::cancelled();
    // One snapshot serves the checks and the submission, so the ids, versions and draft belong to
    // the same moment.
    const WorkbenchState state = target->currentState();
    const StoryboardItem shot = currentShot(state, storyboard);
    if (!sendable(state, shot)) co_return Outcome::blockedByValidation();
    const std::int64_t scriptCopyId = *state.scriptCopyId;
    // Without a request, one is made from the page's draft of this shot. A StateError from the
    // builder becomes a blocked outcome with its own message instead of leaving the coroutine.
    if (!request) {
        try {
            request = buildStoryboardVideoRequest(draftOf(state, shot), shot, scriptCopyId);
        } catch (const StateError&) {
            co_return Outcome::blocked(WorkbenchCommandReason::validation,
                                       QString::fromUtf8(kShotVideoConfigIncompleteMessage));
        }
    }
    if (!matches(*request, scriptCopyId, shot)) co_return Outcome::blockedByValidation();
    const auto storyboardId = storyboardIdOf(shot);
    if (!state.projectId || !storyboardId) co_return Outcome::blockedWithoutCause();

    const StoryboardVideoSubmission submission = submissionOf(*request, *state.projectId, *storyboardId);
    // The ticket is taken after the checks, so a refused command takes none.
    const WorkbenchCommandTicket ticket = target->newCommandTicket();
    ScheduledTaskCommandBody<std::monostate> body = [deps, submission](TaskExecutionContext task,
                                                                       std::shared_ptr<WorkbenchTicketHolder> holder) {
        return runVideoTask(deps, submission, std::move(task), std::move(holder));
    };
    // The summary and the body come from the same submission, so what the scheduler records is
    // what the body goes on to send.
    auto running = schedule(deps,
                            shotTaskRequest(submission.projectId, scriptCopyId, *storyboardId, shot,
                                            videoTaskSummary(submission), WorkbenchAiTaskQueueLane::storyboardVideo,
                                            QString::fromLatin1(workbench_task_kind::kStoryboardVideo)),
                            ticket, std::move(body));
    Outcome outcome = co_await std::move(running);
    co_return outcome;
}

QCoro::Task<WorkbenchCommandOutcome<>> StoryboardCommandHandler::regenerateShotDialogue(StoryboardItem storyboard,
                                                                                      QString dialogue) {
    const auto deps = m_deps;
    const auto target = deps->target.lock();
    if (!target || target->isDisposed() || !deps->scheduler) co_return Outcome::cancelled();
    const WorkbenchState state = target->currentState();
    // Unlike generateShotVideo() this takes the shot as given and asks for neither versions nor a
    // copy id; the project and storyboard ids are enough to schedule the task.
    const auto storyboardId = storyboardIdOf(storyboard);
    if (!state.projectId || !storyboardId) co_return Outcome::blockedWithoutCause();
    const nlohmann::json summary = {{"storyboard_id", *storyboardId}, {"dialogue", dialogue.toStdString()}};
    const WorkbenchCommandTicket ticket = target->newCommandTicket();
    // The dialogue travels in the task summary alone; the body captures nothing and ignores the
    // task context.
    ScheduledTaskCommandBody<std::monostate> body = [](TaskExecutionContext, std::shared_ptr<WorkbenchTicketHolder> holder) {
        return recordUnsupportedDialogue(std::move(holder));
    };
    // Goes out with no kind and in the default lane, apart from the lane the video tasks use.
    auto running = schedule(deps,
                            shotTaskRequest(*state.projectId, state.scriptCopyId, *storyboardId,
                                            storyboard, summary, WorkbenchAiTaskQueueLane::defaultLane, std::nullopt),
                            ticket, std::move(body));
    Outcome outcome = co_await std::move(running);
    co_return outcome;
}

}  // namespace corvane
