/*
 * Submits a page's video export as a scheduled task and serves its export records, downloads and
 * file saves. An operation that speaks for the page takes a fresh command ticket from the
 * controller, which ties its result to the project and session it started in. An export passes
 * through three layers: the task scheduler runs the task body, that body commits page state
 * through its ticket, and the repository call waits its turn in the project's command queue. The
 * coroutines share one dependency block by shared pointer. Downloads skip the queue and either
 * throw a user-facing text or return nothing when the page, project or repository is absent.
 */
#include "app/workbench/export/workbench_export_port.h"

#include "app/core/app_exceptions.h"
#include "app/core/uuid_v4.h"
#include "app/workbench/core/project_command_queue.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_scheduled_task_command.h"
#include "app/workbench/core/workbench_task_scheduler.h"
#include "app/workbench/export/workbench_export_service.h"
#include "app/workbench/export/workbench_v2_download_repository.h"
#include "app/workbench/export/workbench_v2_export_repository.h"

#include <set>

namespace corvane {

// Held by shared pointer and passed to the coroutines by value, so a suspended call keeps its
// dependencies even after the port object itself is destroyed.
struct WorkbenchExportPort::Shared {
    Dependencies deps;
};

namespace {

using Outcome = WorkbenchCommandOutcome<>;
using Shared = WorkbenchExportPort::Shared;

// What one submission carries from its checks to its run.
struct ExportRun {
    std::int64_t projectId = 0;
    // Compared with the ticket's epoch after each long wait. The generation below is not part of
    // that comparison; it is only handed back when the task is settled.
    std::int64_t sessionEpoch = 0;
    std::int64_t sessionGeneration = 0;
    std::vector<ExportEpisodeCandidate> rows;
    // Chosen once per submission and copied with the run, so the repository call sends the same id
    // whichever copy of the run it is made from.
    QString clientMutationId;
    // Set by the run once its success reached the state through a current ticket.
    std::shared_ptr<bool> completed = std::make_shared<bool>(false);
};

// False for an empty list too, so a caller that wants a separate text for "no rows" has to test
// for that first.
bool anySelected(const std::vector<ExportEpisodeCandidate>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ExportEpisodeCandidate& row) { return row.selected; });
}

// What the notice says after a failed run: the export's own texts, else the table's message.
QString failureNotice(const std::exception_ptr& error) {
    // Rethrowing is how a stored exception is sorted by type. The pointer must not be null, which
    // runExport ensures by returning early when nothing failed.
    try {
        std::rethrow_exception(error);
    } catch (const WorkbenchValidationError& failure) {
        return failure.message();
    } catch (const WorkbenchOperationError& failure) {
        return failure.message();
    } catch (const AppError& failure) {
        return failure.userMessage();
    } catch (...) {
        return unexpectedAppError()->userMessage();
    }
}

// Resets all three export marks together, including exportCompleted. A caller that reports success
// must therefore set exportCompleted after this call, not before it. The rows and the notice are
// left as they were.
WorkbenchState withExportClosed(const WorkbenchState& state) {
    WorkbenchState next = state;
    next.exportCompleted = false;
    next.exporting = false;
    next.busy = WorkbenchBusy::none;
    return next;
}

// An absent state counts as not showing the project.
bool showsProject(const std::optional<WorkbenchState>& state, std::int64_t projectId) {
    return state && state->projectId == projectId;
}

// The ticket still speaks for the run's project and session epoch.
bool ticketMatches(const WorkbenchCommandTicket& ticket, const ExportRun& run) {
    // All three parts are needed: a live ticket, the same project, and the same epoch. Reopening
    // the same project in a new session changes the epoch, so the project id alone would not tell
    // the two sessions apart.
    return ticket.state() == WorkbenchCommitStatus::applied && ticket.identity().projectId == run.projectId &&
           ticket.identity().epoch == run.sessionEpoch;
}

// The arguments are taken by value because the coroutine frame outlives the caller's statement;
// references could dangle while the export waits in the queue.
QCoro::Task<ExportBatchResult> exportInQueue(std::shared_ptr<Shared> shared, ExportRun run,
                                             WorkbenchCancellationToken cancellation, std::optional<QDateTime> deadline) {
    // Either provider may be unset or may return null, and both cases end in the same StateError
    // before anything is queued.
    const auto queue = shared->deps.projectQueue ? shared->deps.projectQueue() : nullptr;
    const auto repository = shared->deps.repository ? shared->deps.repository() : nullptr;
    if (!queue || !repository) throw StateError(QStringLiteral("Workbench export is unavailable"));
    // The body owns copies of all it needs, since the queue may start it well after this point.
    // The repository pointer is resolved now, so a later change of provider does not affect an
    // export that is already queued.
    std::function<QCoro::Task<ExportBatchResult>(ProjectCommandHandle)> body =
        [repository, run, cancellation, deadline](ProjectCommandHandle) {
            return repository->exportVideo(cancellation, run.rows, run.clientMutationId, run.projectId, deadline);
        };
    auto queued = queue->enqueue<ExportBatchResult>(std::move(body), QString::fromLatin1(kExportQueueEntry),
                                                    run.projectId, QString::fromLatin1(kExportQueueEntry));
    ExportBatchResult result = co_await std::move(queued);
    co_return result;
}

// The export task's body, committing through the context of its admission's ticket.
QCoro::Task<void> runExport(std::shared_ptr<Shared> shared, ExportRun run, std::shared_ptr<WorkbenchCommandContext> context,
                            TaskExecutionContext task) {
    const auto state = context->ticket.committer().currentState();
    // Another operation already holds the page, so the export leaves without touching its state or
    // notice.
    if (!state || state->busy != WorkbenchBusy::none) co_return;
    context->commit([](const WorkbenchState& current) { return current; });
    if (run.rows.empty()) {
        context->commit([](const WorkbenchState& s) { return s.copyWith({.notice = QString::fromUtf8(kExportNoRows)}); });
        co_return;
    }
    // Rows exist but none is ticked, which gets its own notice, distinct from the empty list
    // above. Both checks come before the busy mark, so these exits have nothing to undo.
    if (!anySelected(run.rows)) {
        context->commit(
            [](const WorkbenchState& s) { return s.copyWith({.notice = QString::fromUtf8(kExportNoneSelected)}); });
        co_return;
    }
    const auto rows = run.rows;
    // From here the page shows a running export. Later exits have to close it through
    // withExportClosed or resetExportProgress, except when the page has moved on to another
    // project and its state is no longer this run's to change.
    context->commit([rows](const WorkbenchState& s) {
        return s.copyWith({.busy = WorkbenchBusy::export_,
                           .exportEpisodes = rows,
                           .notice = QString::fromUtf8(kExportComposing),
                           .exporting = true});
    });

    // The exception is kept rather than handled in the catch block, so that the state can be
    // closed first and the same exception rethrown at the end.
    std::exception_ptr failure;
    try {
        if (!context->ticket.identity().projectId) {
            context->commit([](const WorkbenchState& s) {
                return withExportClosed(s).copyWith({.notice = QString::fromUtf8(kExportFailedNoProject)});
            });
            co_return;
        }
        // The task's own cancellation token and deadline travel down to the repository call, so
        // cancelling the scheduled task reaches the export itself.
        auto exporting = exportInQueue(shared, run, task.cancellation, task.deadline);
        const ExportBatchResult result = co_await std::move(exporting);
        // Both tests must fail before the result is dropped. Say the run is for project 7: if the
        // page now shows 9, the ticket no longer matches and showsProject is false, so nothing is
        // written. If the page still shows 7 in a newer session, the code goes on and lets the
        // commit's status decide.
        if (!ticketMatches(context->ticket, run) && !showsProject(context->ticket.committer().currentState(), run.projectId))
            co_return;  // the page shows another project now; its state is not this export's
        const QString message = result.message;
        const auto status = context->commit([message](const WorkbenchState& s) {
            // The order matters: withExportClosed clears exportCompleted, and copyWith then sets
            // it to true on the result.
            return withExportClosed(s).copyWith({.notice = message, .exportCompleted = true});
        });
        // The flag is a shared pointer because the run was copied on its way here. Writing through
        // this copy is what submitExportBody sees in its own copy once the task has ended.
        if (status == WorkbenchCommitStatus::applied && ticketMatches(context->ticket, run)) *run.completed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Read afresh, because the page may have changed project or session while the export was
    // awaited.
    const auto current = context->ticket.committer().currentState();
    const auto target = shared->deps.controller.lock();
    if (!ticketMatches(context->ticket, run)) {
        // Another session of the page: only take back a running mark still shown for this project.
        if (target && showsProject(current, run.projectId)) {
            // The run's ticket no longer matches, so the reset reads and writes through the
            // controller directly. No failure notice is shown here, as it would appear in a
            // session that did not start this export.
            resetExportProgress(run.projectId, [target] { return target->currentState(); },
                                [target](WorkbenchState next) { target->setWorkbenchState(std::move(next)); });
        }
    } else {
        const QString notice = failureNotice(failure);
        context->commit([notice](const WorkbenchState& s) { return withExportClosed(s).copyWith({.notice = notice}); });
    }
    // Rethrown after either branch, so that closing the page state does not make a failed export
    // look like a success to the command that runs it.
    std::rethrow_exception(failure);
}

// Describes the export to the scheduler. The operation key's text is the target id, so two
// submissions for the same project and the same set of episodes name the same target, whatever
// order their rows were in.
WorkbenchAiTaskRequest exportTaskRequest(const ExportOperationKey& key, std::optional<std::int64_t> scriptCopyId) {
    // The ids come from the key rather than the rows, so they are already sorted, positive and
    // free of duplicates. The false flag corresponds to the ":publish:0" ending of the key text;
    // the two should change together.
    const nlohmann::json payload = {{"episode_ids", key.episodeIds}, {"publish_to_square", false}};
    return WorkbenchAiTaskRequest{
        .projectId = key.projectId,
        .scriptCopyId = scriptCopyId,
        .taskType = WorkbenchAiTaskType::videoExport,
        .targetType = WorkbenchAiTaskTargetType::export_,
        .targetId = key.keyText,
        .step = WorkbenchStep::preview,
        .payload = WorkbenchTaskPayload(payload),
        .lane = WorkbenchAiTaskQueueLane::defaultLane,
    };
}

// The notice is committed only while the ticket is live, but the blocked outcome carries the same
// text either way, so the caller learns the reason even if the page has moved on.
Outcome blockedWithNotice(const WorkbenchCommandTicket& ticket, WorkbenchCommandReason reason, const QString& text) {
    ticket.commitIfLive([text](const WorkbenchState& s) { return s.copyWith({.notice = text}); });
    return Outcome::blocked(reason, text);
}

// Checks the request, builds the run, awaits the scheduled task and then tidies up. Refusals come
// back as outcomes: cancelled without a page or scheduler, blocked with a notice without a valid
// project or episode.
QCoro::Task<Outcome> submitExportBody(std::shared_ptr<Shared> shared, std::optional<ExportDialogResult> request) {
    const auto controller = shared->deps.controller.lock();
    if (!controller || controller->isDisposed() || !shared->deps.scheduler) co_return Outcome::cancelled();
    // Taken before the checks, so that the project, the epoch and the notices all refer to one
    // moment of the page.
    const WorkbenchCommandTicket ticket = controller->commitTarget().newCommandTicket();
    const auto projectId = ticket.identity().projectId;
    if (!projectId || *projectId < 1) {
        co_return blockedWithNotice(ticket, WorkbenchCommandReason::unknown, QString::fromUtf8(kExportNeedsProject));
    }
    // A dialog result brings its own rows; without one, the rows last stored in the page state are
    // exported.
    const auto rows = request ? request->episodes : controller->currentState().exportEpisodes;
    std::optional<ExportOperationKey> key;
    try {
        // The project id was checked above, so an ArgumentError here can only mean that no
        // selected row has a positive episode id. That is why the catch can give the episodes text
        // without looking further.
        key = buildExportOperationKey(*projectId, rows);
    } catch (const ArgumentError&) {
        co_return blockedWithNotice(ticket, WorkbenchCommandReason::validation, QString::fromUtf8(kExportNeedsEpisodes));
    }
    // Stops before a mutation id is made or a task is scheduled if the ticket has already lost its
    // standing.
    if (auto early = outcomeForCommitStatus(ticket.state())) co_return *early;

    const ExportRun run{
        .projectId = *projectId,
        .sessionEpoch = ticket.identity().epoch,
        .sessionGeneration = controller->sessionGeneration(),
        .rows = rows,
        .clientMutationId = shared->deps.newClientMutationId ? shared->deps.newClientMutationId() : generateUuidV4(),
    };
    // Picked up before the wait, so that settling later refers to the store this export was
    // submitted against.
    const auto store = controller->projectionStore();
    // There are two nested bodies: the outer receives the task's cancellation and deadline, the
    // inner a context for commits. The ticket is read from the holder when the task runs, so
    // runExport commits under that ticket and not directly under the one created above.
    ScheduledTaskCommandBody<std::monostate> taskBody =
        [shared, run](TaskExecutionContext task, std::shared_ptr<WorkbenchTicketHolder> holder) {
            WorkbenchCommandBody<void> body = [shared, run, task](std::shared_ptr<WorkbenchCommandContext> context) {
                return runExport(shared, run, std::move(context), task);
            };
            return runCommittingPortBody(holder->ticket, std::move(body));
        };
    ScheduledTaskCommandEnvironment environment{
        .scheduler = *shared->deps.scheduler, .supervisorState = shared->deps.supervisor, .nextCommandStamp = {}};
    auto running = runScheduledTaskCommand<std::monostate>(environment, exportTaskRequest(*key, ticket.identity().scriptCopyId),
                                                           ticket, std::move(taskBody));
    const Outcome outcome = co_await std::move(running);

    const auto after = shared->deps.controller.lock();
    // A stale or cancelled task may have ended without closing its marks, so the controller is
    // told to settle it. This is done only within the same session epoch; a newer session has its
    // own state.
    if ((outcome.status == WorkbenchCommandStatus::stale || outcome.status == WorkbenchCommandStatus::cancelled) && after &&
        after->sessionEpoch() == run.sessionEpoch) {
        after->onExportTaskSettled(run.projectId, store, run.sessionGeneration);
    }
    // An applied outcome alone is not enough: runExport also returns normally when it drops a
    // result for another project or finds the page busy. The completed flag singles out a success
    // that really reached the state.
    if (outcome.isApplied() && *run.completed && shared->deps.refreshAfterExport) {
        try {
            auto refreshing = shared->deps.refreshAfterExport(false);
            co_await std::move(refreshing);
        } catch (...) {
            // The lists catch up at their next load; the export itself is done.
        }
    }
    co_return outcome;
}

// Returns an empty list for a closed page, an absent project or repository, and a call that yields
// no value, so an empty result does not prove that the project has no exports.
QCoro::Task<std::vector<ExportRecord>> fetchRecordsBody(std::shared_ptr<Shared> shared) {
    const auto controller = shared->deps.controller.lock();
    if (!controller || controller->isDisposed()) co_return std::vector<ExportRecord>{};
    const WorkbenchCommandTicket ticket = controller->commitTarget().newCommandTicket();
    const auto projectId = ticket.identity().projectId;
    const auto repository = shared->deps.repository ? shared->deps.repository() : nullptr;
    if (!projectId || *projectId < 1 || !repository) co_return std::vector<ExportRecord>{};
    const std::int64_t id = *projectId;
    std::function<QCoro::Task<std::vector<ExportRecord>>()> body = [repository, id] {
        return repository->fetchExportRecords(id);
    };
    auto calling = runExportPortCall<std::vector<ExportRecord>>(std::move(body), ticket);
    const WorkbenchCommandOutcome<std::vector<ExportRecord>> outcome = co_await std::move(calling);
    co_return outcome.value.value_or(std::vector<ExportRecord>{});
}

// A download call under a new ticket of the page, with the project and the current copy it
// speaks for; none once the page is gone.
struct DownloadCall {
    WorkbenchCommandTicket ticket;
    std::optional<std::int64_t> projectId;
    // Taken from the controller's current state, while the project id comes from the ticket's
    // identity.
    std::optional<std::int64_t> scriptCopyId;

    // Id 0 and negative ids count as absent. Calls that need only a project test projectId
    // themselves instead of using this.
    bool hasProjectAndCopy() const { return projectId && *projectId > 0 && scriptCopyId && *scriptCopyId > 0; }
};

std::optional<DownloadCall> openDownloadCall(const Shared& shared) {
    const auto controller = shared.deps.controller.lock();
    if (!controller || controller->isDisposed()) return std::nullopt;
    WorkbenchCommandTicket ticket = controller->commitTarget().newCommandTicket();
    // Read before the ticket is moved into the result below; the moved-from ticket must not be
    // asked for its identity.
    const auto projectId = ticket.identity().projectId;
    return DownloadCall{.ticket = std::move(ticket), .projectId = projectId, .scriptCopyId = controller->currentState().scriptCopyId};
}

// The body's value under the call's ticket; none when the ticket went stale or the page closed.
template <typename T>
QCoro::Task<std::optional<T>> valueUnderTicket(WorkbenchCommandTicket ticket, std::function<QCoro::Task<T>()> body) {
    auto calling = runExportPortCall<T>(std::move(body), std::move(ticket));
    WorkbenchCommandOutcome<T> outcome = co_await std::move(calling);
    // The outcome's status and reason are dropped here. Callers see only whether there is a value,
    // and supply their own text or an empty result when there is none.
    co_return std::move(outcome.value);
}

// Null both when no provider is set and when the provider has nothing to give, so one null check
// covers the two cases.
std::shared_ptr<WorkbenchV2DownloadRepository> downloadsOf(const Shared& shared) {
    return shared.deps.downloads ? shared.deps.downloads() : nullptr;
}

// A call on the page's current copy: failureText without the page or the download repository,
// "请先创建项目" without a project or a copy.
std::pair<DownloadCall, std::shared_ptr<WorkbenchV2DownloadRepository>> callOnCopy(const Shared& shared,
                                                                                  const char* failureText) {
    auto call = openDownloadCall(shared);
    auto repository = downloadsOf(shared);
    // Tested before the project and copy, so an absent page or repository gives the caller's own
    // failure text rather than the request to create a project.
    if (!call || !repository) throw WorkbenchOperationError(QString::fromUtf8(failureText));
    if (!call->hasProjectAndCopy()) throw WorkbenchValidationError(QString::fromUtf8(kExportNeedsProject));
    return {std::move(*call), std::move(repository)};
}

// Needs no ticket: a file already fetched can still be saved after the page has switched project.
// An absent saver throws, while an empty path from the saver is passed on unchanged.
QCoro::Task<std::optional<QString>> saveThroughPort(std::shared_ptr<Shared> shared, platform::DownloadedFile file,
                                                    QString fileName, QPointer<QWidget> parent) {
    const auto saver = shared->deps.saver ? shared->deps.saver() : nullptr;
    if (!saver) throw StateError(QString::fromUtf8(kVideoSaveFailed));
    // The guarded pointer is read only now, so a widget destroyed in the meantime arrives as a
    // null parent rather than a dangling one.
    auto saving = saver->saveExportBytes(std::move(file), std::move(fileName), parent.data());
    std::optional<QString> path = co_await std::move(saving);
    co_return path;
}

QCoro::Task<platform::DownloadedFile> resolveTokenBody(std::shared_ptr<Shared> shared, QString token,
                                                       WorkbenchCancellationToken cancel) {
    const auto repository = downloadsOf(*shared);
    // Checked ahead of the page, so an absent repository reports token downloads as unsupported
    // even when the page is gone as well. No project or copy is required, since the token alone
    // names the file.
    if (!repository) throw WorkbenchOperationError(QString::fromUtf8(kTokenDownloadUnsupported));
    const auto call = openDownloadCall(*shared);
    if (!call) throw WorkbenchOperationError(QString::fromUtf8(kDownloadFileUnavailable));
    std::function<QCoro::Task<platform::DownloadedFile>()> body = [repository, cancel, token] {
        return repository->resolveDownloadToken(cancel, token);
    };
    auto calling = valueUnderTicket<platform::DownloadedFile>(call->ticket, std::move(body));
    const std::optional<platform::DownloadedFile> file = co_await std::move(calling);
    // A null file is treated like no file at all, so a caller that gets a result can rely on it
    // not being null.
    if (!file || file->isNull()) throw WorkbenchOperationError(QString::fromUtf8(kDownloadFileUnavailable));
    co_return platform::DownloadedFile(*file);
}

QCoro::Task<EpisodeDownloadBatch> batchBody(std::shared_ptr<Shared> shared, QString clientMutationId,
                                            std::vector<EpisodeDownloadRequestItem> items, std::optional<QString> quality,
                                            WorkbenchCancellationToken cancel) {
    // Throws if the page, repository, project or copy is absent, so the two ids dereferenced below
    // are known to hold positive values. Inside a coroutine the exception reaches the caller when
    // it awaits the task.
    const auto onCopy = callOnCopy(*shared, kBatchDownloadFailed);
    const DownloadCall call = onCopy.first;
    const std::shared_ptr<WorkbenchV2DownloadRepository> repository = onCopy.second;
    const std::int64_t projectId = *call.projectId;
    const std::int64_t scriptCopyId = *call.scriptCopyId;
    std::function<QCoro::Task<EpisodeDownloadBatch>()> body = [=] {
        return repository->batchDownloadEpisodes(cancel, clientMutationId, items, projectId, quality, scriptCopyId);
    };
    auto calling = valueUnderTicket<EpisodeDownloadBatch>(call.ticket, std::move(body));
    const std::optional<EpisodeDownloadBatch> batch = co_await std::move(calling);
    if (!batch) throw WorkbenchOperationError(QString::fromUtf8(kBatchDownloadFailed));
    co_return EpisodeDownloadBatch(*batch);
}

// Follows the same steps as batchBody but with its own failure text, and it takes no cancellation
// token.
QCoro::Task<EpisodeDownloadList> listBody(std::shared_ptr<Shared> shared) {
    const auto onCopy = callOnCopy(*shared, kEpisodeDownloadListFailed);
    const DownloadCall call = onCopy.first;
    const std::shared_ptr<WorkbenchV2DownloadRepository> repository = onCopy.second;
    const std::int64_t projectId = *call.projectId;
    const std::int64_t scriptCopyId = *call.scriptCopyId;
    std::function<QCoro::Task<EpisodeDownloadList>()> body = [=] {
        return repository->fetchEpisodeDownloadList(projectId, scriptCopyId);
    };
    auto calling = valueUnderTicket<EpisodeDownloadList>(call.ticket, std::move(body));
    const std::optional<EpisodeDownloadList> list = co_await std::move(calling);
    if (!list) throw WorkbenchOperationError(QString::fromUtf8(kEpisodeDownloadListFailed));
    co_return EpisodeDownloadList(*list);
}

QCoro::Task<std::optional<platform::DownloadedFile>> exportBytesBody(std::shared_ptr<Shared> shared,
                                                                     std::int64_t exportId) {
    const auto call = openDownloadCall(*shared);
    const auto repository = downloadsOf(*shared);
    // Unlike the batch and list calls, absent parts give an empty result instead of an exception,
    // and a script copy is not required.
    if (!call || !repository || !call->projectId || *call->projectId < 1) co_return std::nullopt;
    const std::int64_t projectId = *call->projectId;
    std::function<QCoro::Task<platform::DownloadedFile>()> body = [repository, exportId, projectId] {
        // A fresh token is passed because this operation accepts none from its caller, who
        // therefore cannot cancel the download through it.
        return repository->downloadExportBytes(WorkbenchCancellationToken{}, exportId, projectId);
    };
    auto calling = valueUnderTicket<platform::DownloadedFile>(call->ticket, std::move(body));
    std::optional<platform::DownloadedFile> file = co_await std::move(calling);
    co_return file;
}

QCoro::Task<std::optional<QString>> exportFileTokenBody(std::shared_ptr<Shared> shared, std::int64_t exportId) {
    const auto call = openDownloadCall(*shared);
    const auto repository = downloadsOf(*shared);
    if (!call || !repository || !call->projectId || *call->projectId < 1) co_return std::nullopt;
    const std::int64_t projectId = *call->projectId;
    std::function<QCoro::Task<std::optional<ExportFileRecord>>()> body = [repository, exportId, projectId] {
        return repository->fetchExportFile(exportId, projectId);
    };
    auto calling = valueUnderTicket<std::optional<ExportFileRecord>>(call->ticket, std::move(body));
    // The two optionals mean different things: the outer is empty when the call gave no value
    // under its ticket, the inner when the repository has no record for this export. Both become
    // an empty result.
    const std::optional<std::optional<ExportFileRecord>> record = co_await std::move(calling);
    if (!record || !*record) co_return std::nullopt;
    co_return QString((*record)->downloadToken);
}

}  // namespace

// Builds the identity of an export from its project and selected episodes. With rows 12, 3 and 12
// selected, 5 unselected and 0 selected, the ids become 3 and 12 and the text
// "episodes:3,12:publish:0". Throws ArgumentError for a project below 1 or when no id is left.
ExportOperationKey buildExportOperationKey(std::int64_t projectId, const std::vector<ExportEpisodeCandidate>& rows) {
    if (projectId < 1) throw ArgumentError(QStringLiteral("projectId"), QStringLiteral("must be positive"));
    // The set removes duplicates and sorts by number, so 3 comes before 12 and the order of the
    // rows cannot change the key.
    std::set<std::int64_t> ids;
    for (const auto& row : rows)
        if (row.selected && row.episodeId > 0) ids.insert(row.episodeId);
    if (ids.empty()) throw ArgumentError(QStringLiteral("episodeIds"), QStringLiteral("must contain positive ids"));
    ExportOperationKey key{.projectId = projectId, .episodeIds = {ids.begin(), ids.end()}};
    QStringList texts;
    for (const auto id : key.episodeIds) texts.push_back(QString::number(id));
    key.keyText = QStringLiteral("episodes:") + texts.join(u',') + QStringLiteral(":publish:0");
    return key;
}

// The form for callers that only ask whether a key exists: invalid input gives an empty result.
// Exceptions other than ArgumentError still pass through.
std::optional<ExportOperationKey> exportOperationKeyFor(std::optional<std::int64_t> projectId,
                                                        const std::vector<ExportEpisodeCandidate>& rows) {
    if (!projectId || *projectId < 1) return std::nullopt;
    try {
        return buildExportOperationKey(*projectId, rows);
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

QCoro::Task<WorkbenchCommandOutcome<>> runCommittingPortBody(WorkbenchCommandTicket ticket,
                                                            WorkbenchCommandBody<void> body) {
    return WorkbenchCommandRunner::runVoid(std::move(ticket), std::move(body));
}

WorkbenchExportPort::WorkbenchExportPort(Dependencies dependencies)
    : m_shared(std::make_shared<Shared>(Shared{std::move(dependencies)})) {}

// The public methods hand a copy of the shared pointer to a free coroutine, so no suspended frame
// refers to the port object. Keep it so when adding methods; a member coroutine would depend on
// the port staying alive.
QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchExportPort::submitExport(std::optional<ExportDialogResult> request) {
    return submitExportBody(m_shared, std::move(request));
}

QCoro::Task<std::vector<ExportRecord>> WorkbenchExportPort::fetchExportRecords() { return fetchRecordsBody(m_shared); }

QCoro::Task<platform::DownloadedFile> WorkbenchExportPort::resolveDownloadToken(QString downloadToken,
                                                                                WorkbenchCancellationToken cancel) {
    return resolveTokenBody(m_shared, std::move(downloadToken), std::move(cancel));
}

QCoro::Task<EpisodeDownloadBatch> WorkbenchExportPort::batchDownloadEpisodes(QString clientMutationId,
                                                                             std::vector<EpisodeDownloadRequestItem> items,
                                                                             std::optional<QString> quality,
                                                                             WorkbenchCancellationToken cancel) {
    return batchBody(m_shared, std::move(clientMutationId), std::move(items), std::move(quality), std::move(cancel));
}

QCoro::Task<EpisodeDownloadList> WorkbenchExportPort::loadEpisodeDownloads() { return listBody(m_shared); }

QCoro::Task<std::optional<platform::DownloadedFile>> WorkbenchExportPort::downloadExportBytes(std::int64_t exportId) {
    return exportBytesBody(m_shared, exportId);
}

QCoro::Task<std::optional<QString>> WorkbenchExportPort::fetchExportFileToken(std::int64_t exportId) {
    return exportFileTokenBody(m_shared, exportId);
}

// Bundles the three steps of an episode download as plain functions. They capture the shared
// block, not the port, and the parent as a guarded pointer, so the bundle may be kept beyond both.
EpisodeDownloadOperations WorkbenchExportPort::episodeDownloadOperations(QPointer<QWidget> parent) {
    // The port lives as long as its page; the runner keeps it while it works.
    const std::shared_ptr<Shared> shared = m_shared;
    EpisodeDownloadOperations operations;
    operations.batch = [shared](WorkbenchCancellationToken cancel, QString clientMutationId,
                                std::vector<EpisodeDownloadRequestItem> items) {
        // No quality is chosen on this route; only batchDownloadEpisodes lets a caller pass one.
        // The token comes first in this signature but last in batchBody.
        return batchBody(shared, std::move(clientMutationId), std::move(items), std::nullopt, std::move(cancel));
    };
    operations.resolve = [shared](WorkbenchCancellationToken cancel, QString token) {
        return resolveTokenBody(shared, std::move(token), std::move(cancel));
    };
    operations.save = [shared, parent](platform::DownloadedFile file, QString fileName) {
        return saveThroughPort(shared, std::move(file), std::move(fileName), parent);
    };
    return operations;
}

}  // namespace corvane
