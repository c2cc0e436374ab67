/*
 * Sends shot edits of the page's script copy and folds the returned copy into the page. The public
 * methods each wrap one API call in a ShotMutationRequest and hand it to runShotMutation, which
 * passes it through the command queue to mutationEntry and mutateShots, then commits the resulting
 * detail with the ticket taken at the start. The expected copy version reaches the API call only
 * when mutateShots calls the body. For a copy with generated storyboards the storyboard list is
 * read again after the commit.
 */
#include "app/workbench/storyboard/controller/script_copy_content_controller.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_result.h"
#include "app/core/uuid_v4.h"
#include "app/workbench/copy/script_copy_content.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/storyboard/records/shot_mutations.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "platform/logger.h"

#include <QStringList>

namespace corvane {

namespace {

using Deps = ScriptCopyContentController::Dependencies;

QCoro::Task<AppResult<ScriptCopyDetail>> mutationEntry(std::shared_ptr<Deps> deps, std::int64_t knownVersion,
                                                       ShotMutationRequest mutation, std::int64_t projectId,
                                                       std::int64_t scriptCopyId) {
    // Made once, outside the body, so each call of the body sends the same id while the version is
    // its argument. It is drawn when the queue runs the entry, not when the command is queued.
    const QString clientMutationId = generateUuidV4();
    ShotMutationBody body = [mutation, clientMutationId, projectId, scriptCopyId](std::int64_t expectedVersion) {
        return mutation(ShotMutationCall{.expectedVersion = expectedVersion,
                                         .clientMutationId = clientMutationId,
                                         .projectId = projectId,
                                         .scriptCopyId = scriptCopyId});
    };
    auto running = mutateShots(deps->copies, knownVersion, std::move(body), projectId, scriptCopyId);
    AppResult<ScriptCopyDetail> result = co_await std::move(running);
    co_return result;
}

QCoro::Task<AppResult<ScriptCopyDetail>> queuedMutation(std::shared_ptr<Deps> deps, QString key,
                                                        std::int64_t knownVersion, ShotMutationRequest mutation,
                                                        std::int64_t projectId, std::int64_t scriptCopyId) {
    // A plain function that returns mutationEntry's task. The coroutine has its own copies of the
    // arguments, so it doesn't depend on these captures once started.
    std::function<QCoro::Task<AppResult<ScriptCopyDetail>>(ProjectCommandHandle)> entry =
        [deps, knownVersion, mutation, projectId, scriptCopyId](ProjectCommandHandle) {
            return mutationEntry(deps, knownVersion, mutation, projectId, scriptCopyId);
        };
    auto queued = deps->queue->enqueue<AppResult<ScriptCopyDetail>>(std::move(entry), key, projectId, key);
    AppResult<ScriptCopyDetail> result = co_await std::move(queued);
    co_return result;
}

// Two versions go with the update: the shot's own, fixed by the caller of saveShot, and the
// copy's, which arrives in the call. The answer is the copy's new version.
QCoro::Task<std::int64_t> savedVersion(std::shared_ptr<ApiClient> api, ShotMutationCall call, std::int64_t shotId,
                                       std::int64_t expectedShotVersion, nlohmann::json changedFields) {
    auto sending = updateShot(std::move(api), call.clientMutationId, shotId, expectedShotVersion,
                              std::move(changedFields), call.expectedVersion, call.projectId, call.scriptCopyId);
    const ShotMutationResult result = co_await std::move(sending);
    co_return result.scriptVersion;
}

// The copy's version a sent mutation answers.
QCoro::Task<std::int64_t> newVersion(QCoro::Task<ShotMutationResult> sending) {
    const ShotMutationResult result = co_await std::move(sending);
    co_return result.scriptVersion;
}

// The copy's selection and content; its shots become the items only while it has no
// storyboards, since a generated copy's items carry covers, videos and statuses that only the
// storyboard list knows (the list is read again instead).
WorkbenchState foldedDetail(const Deps& deps, const WorkbenchState& state, const ScriptCopyDetail& detail,
                            const QString& notice) {
    // Without a fold the state passes through unchanged, but the notice is still set. The
    // storyboard step comes second so that it works on the folded state.
    WorkbenchState next = deps.fold ? deps.fold(state, detail) : state;
    if (!detail.copy.storyboardGenerated) next = withStoryboardStep(next, storyboardItemsFromScriptCopy(detail));
    return next.copyWith({.notice = notice});
}

}  // namespace

// Held by shared pointer because queued entries and commit closures keep using the dependencies
// after a method has suspended, possibly beyond the controller's life.
ScriptCopyContentController::ScriptCopyContentController(Dependencies dependencies)
    : m_deps(std::make_shared<Dependencies>(std::move(dependencies))) {}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyContentController::runShotMutation(QString commandKey,
                                                                                    ShotMutationRequest mutation,
                                                                                    QString successNotice) {
    using Outcome = WorkbenchCommandOutcome<>;
    // Copied before the first suspension; from there on the coroutine uses this copy and no
    // member.
    const auto deps = m_deps;
    const auto target = deps->target.lock();
    if (!target) co_return Outcome::cancelled();
    // Ticket and state are taken together before any wait. The project id comes from the ticket,
    // the copy id and version from the state, and all three must be there before anything is
    // queued.
    const WorkbenchCommandTicket ticket = target->newCommandTicket();
    const WorkbenchState state = target->currentState();
    const auto projectId = ticket.identity().projectId;
    if (!projectId || !state.scriptCopyId || !state.scriptVersion) co_return Outcome::blockedWithoutCause();
    const std::int64_t copyId = *state.scriptCopyId;

    // Stays empty only when the command was superseded, which returns before the result is read.
    std::optional<AppResult<ScriptCopyDetail>> result;
    bool superseded = false;
    try {
        auto running = queuedMutation(deps, commandKey, *state.scriptVersion, std::move(mutation), *projectId, copyId);
        AppResult<ScriptCopyDetail> finished = co_await std::move(running);
        result = std::move(finished);
    } catch (const ProjectCommandSuperseded&) {
        // Only noted here, so that the ticket is asked first: if the page has moved on, that
        // outcome is returned instead of stale.
        superseded = true;
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        platform::logDebug(QStringLiteral("ScriptCopyContentController.runShotMutation"), text);
        // Other exceptions end the command at once as an unknown failure with their own text,
        // without asking the ticket.
        co_return Outcome::failed(WorkbenchCommandReason::unknown, text);
    }
    if (auto early = outcomeForCommitStatus<std::monostate>(ticket.state())) co_return *early;
    if (superseded) co_return Outcome::stale();
    // A failure that comes back as a value leaves the page untouched; its kind is mapped to a
    // reason and its user message is passed on.
    if (result->isFailure()) {
        const AppError& error = result->error();
        co_return Outcome::failed(taskFailureReason(error.kind()), error.userMessage());
    }
    const ScriptCopyDetail detail = result->value();
    // The fold works on the state at commit time, not on the one read at the start, so changes
    // made to the page during the wait are kept.
    const auto status = ticket.commit([deps, detail, successNotice](const WorkbenchState& current) {
        return foldedDetail(*deps, current, detail, successNotice);
    });
    // A commit that did not go through ends the command here, before the storyboard reload.
    if (auto early = outcomeForCommitStatus<std::monostate>(status)) co_return *early;
    // foldedDetail leaves the items alone for such a copy, so they are still the old ones until
    // this reload. It uses the same ticket and comes after the commit, on top of the new content.
    if (detail.copy.storyboardGenerated && deps->storyboards) {
        const StepLoadOutcome reloaded = co_await deps->storyboards->loadStoryboardsForCopy(*projectId, ticket, copyId);
        (void)reloaded;  // a failed reload keeps the items the page had; the mutation itself stands
    }
    co_return Outcome::applied();
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyContentController::saveShot(nlohmann::json changedFields,
                                                                             std::int64_t expectedShotVersion,
                                                                             std::int64_t shotId) {
    const auto api = m_deps->copies->api();
    // Captures by value, since the request runs later from the queue, when this method's arguments
    // may be gone.
    ShotMutationRequest mutation = [api, changedFields, expectedShotVersion, shotId](ShotMutationCall call) {
        return savedVersion(api, std::move(call), shotId, expectedShotVersion, changedFields);
    };
    // The key names the operation and the shot: saves of shot 42 share "update-shot-42", while
    // deleting it uses "delete-shot-42".
    auto running = runShotMutation(QStringLiteral("update-shot-") + QString::number(shotId), std::move(mutation),
                                   QString::fromUtf8(kShotSavedNotice));
    WorkbenchCommandOutcome<> outcome = co_await std::move(running);
    co_return outcome;
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyContentController::addShot(std::int64_t episodeId,
                                                                            std::int64_t durationSeconds) {
    // The new shot gets no id here; it reaches the page with the detail that runShotMutation
    // commits.
    ShotMutationRequest mutation = [api = m_deps->copies->api(), episodeId, durationSeconds](ShotMutationCall call) {
        return newVersion(createShot(api, call.clientMutationId, episodeId, durationSeconds, call.expectedVersion,
                                     call.projectId, call.scriptCopyId));
    };
    return runShotMutation(QStringLiteral("add-shot-") + QString::number(episodeId), std::move(mutation),
                           QString::fromUtf8(kShotAddedNotice));
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyContentController::reorderShots(
    std::int64_t episodeId, std::vector<std::int64_t> orderedShotIds) {
    ShotMutationRequest mutation = [api = m_deps->copies->api(), episodeId, orderedShotIds](ShotMutationCall call) {
        // The qualified name is needed: inside the class, plain reorderShots finds the member and
        // hides the free function that sends the request.
        return newVersion(corvane::reorderShots(api, call.clientMutationId, episodeId, orderedShotIds,
                                                call.expectedVersion, call.projectId, call.scriptCopyId));
    };
    // The key carries the episode but not the order, so two different orders for episode 5 both
    // use "reorder-shots-5".
    return runShotMutation(QStringLiteral("reorder-shots-") + QString::number(episodeId), std::move(mutation),
                           QString::fromUtf8(kShotsReorderedNotice));
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyContentController::deleteShot(std::int64_t shotId) {
    ShotMutationRequest mutation = [api = m_deps->copies->api(), shotId](ShotMutationCall call) {
        // Qualified for the same reason as in reorderShots: the member of this name would be found
        // first.
        return newVersion(corvane::deleteShot(api, call.clientMutationId, shotId, call.expectedVersion, call.projectId,
                                              call.scriptCopyId));
    };
    return runShotMutation(QStringLiteral("delete-shot-") + QString::number(shotId), std::move(mutation),
                           QString::fromUtf8(kShotDeletedNotice));
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyContentController::deleteShots(std::vector<std::int64_t> shotIds) {
    // The ids enter the key in the given order: 3 and 8 make "batch-delete-shots-3-8", 8 and 3
    // another key. An empty list leaves the bare prefix and is passed on like the others.
    QStringList ids;
    for (const std::int64_t id : shotIds) ids << QString::number(id);
    ShotMutationRequest mutation = [api = m_deps->copies->api(), shotIds](ShotMutationCall call) {
        // The whole list goes out in one request with one mutation id and one expected version,
        // not shot by shot.
        return newVersion(batchDeleteShots(api, call.clientMutationId, shotIds, call.expectedVersion, call.projectId,
                                           call.scriptCopyId));
    };
    return runShotMutation(QStringLiteral("batch-delete-shots-") + ids.join(u'-'), std::move(mutation),
                           QString::fromUtf8(kShotsDeletedNotice));
}

}  // namespace corvane
