/*
 * Runs copy replication, copy switching and script regeneration as coroutines over one shared
 * State, and folds in copies the service announces. Each command checks the workbench state,
 * awaits the repositories or the script task, then looks the commit target up again and writes the
 * result into whatever state it holds by then. Replication is guarded by a flag, regeneration by
 * the busy value of the workbench state, and switches by a counter and a one-place waiting slot.
 * Results that no longer fit the open project are dropped as stale. The free functions at the end
 * prepare, check and submit a regeneration and maintain its conversation list.
 */
#include "app/workbench/script/script_copy_controller.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "app/workbench/script/script_state_folds.h"
#include "app/workbench/script/script_task_port.h"
#include "platform/clock.h"
#include "platform/completer.h"
#include "platform/logger.h"

#include <algorithm>

namespace corvane {
namespace {

using Outcome = WorkbenchCommandOutcome<>;

const QString kDuplicateReplicationText = QStringLiteral("正在复刻剧本副本");
const QString kReplicationMismatchText = QStringLiteral("剧本副本复刻响应不匹配");
// Differs from the text above in when it applies: that one is for a replication reply that names
// another project or source, this one for a new copy that, once loaded, is not the one the reply
// named or not the project's selected copy.
const QString kNewCopyMismatchText = QStringLiteral("新剧本副本数据不匹配");
const QString kReplicatedText = QStringLiteral("副本复刻完成");
const QString kReplicationFailedText = QStringLiteral("副本复刻失败，请重试");
const QString kLockedText = QStringLiteral("当前剧本副本已锁定，只能查看");
const QString kRegenerationIncompleteText = QStringLiteral("重新生成条件不完整");
const QString kBusyText = QStringLiteral("已有任务正在处理中");
const QString kRegeneratingText = QStringLiteral("AI 正在按修改要求重新生成剧本...");
const QString kRegeneratedText = QStringLiteral("剧本重新生成完成");
const QString kRegenerationCancelledText = QStringLiteral("剧本重新生成已取消");

// One switch request: sent once the drain reaches it, or replaced by a newer one first.
struct SwitchRequest {
    std::int64_t projectId = 0;
    std::int64_t scriptCopyId = 0;
    // A third ending is an error: when the send throws, drainSwitches passes the exception on
    // through here.
    platform::Completer<bool> sent;  // true: the service took it; false: replaced before sending
};

}  // namespace

// Every coroutine holds this through its own shared_ptr, so it outlives the controller while a
// command is still suspended.
struct ScriptCopyController::State {
    std::shared_ptr<const ScriptStepCommandContext> context;
    bool replicating = false;
    // The switch coordinator.
    std::int64_t switchCounter = 0;
    // Read by the switch path only. Replication, regeneration and announced copies go by whether
    // the commit target is still live.
    bool disposed = false;
    // Holds only a request that has not been sent yet; drainSwitches empties the slot before it
    // sends, so at most one request waits behind the one in flight.
    std::optional<SwitchRequest> pendingSwitch;
    bool draining = false;
};

namespace {

using State = ScriptCopyController::State;

// Has to be called again after a co_await, since the target may have been disposed in the
// meantime. The lock alone would not show that: a command that keeps its own strong pointer makes
// it succeed, so isDisposed decides.
std::shared_ptr<WorkbenchCommitTarget> liveTarget(const State& self) {
    auto target = self.context->target.lock();
    if (!target || target->isDisposed()) return nullptr;
    return target;
}

// The loaded copy folded in as the current one, with the project at the assets step.
bool commitLoadedCopy(const State& self, std::int64_t projectId, const ScriptCopyDetail& detail,
                      const std::vector<ScriptCopySummary>& copies, std::optional<QString> message) {
    // Returns false without touching the state when the target is gone or another project is open.
    // An empty projectId compares unequal to a number, so a workbench with no project also refuses
    // the copy.
    const auto target = liveTarget(self);
    if (!target) return false;
    const WorkbenchState state = target->currentState();
    if (state.projectId != projectId) return false;
    WorkbenchState next = foldLoadedCopy(state, detail, copies);
    if (message) next = next.copyWith({.notice = *message});
    target->setState(std::move(next));
    return true;
}

struct LoadedCopy {
    ScriptCopyDetail detail;
    std::optional<std::int64_t> selectedCopyId;
    std::vector<ScriptCopySummary> copies;
};

// The context is taken by value so that the repositories stay alive across the three awaits. A
// failure in any of them reaches the caller as an exception, so a partly filled LoadedCopy is
// never returned.
QCoro::Task<LoadedCopy> loadCopyWithSelection(std::shared_ptr<const ScriptStepCommandContext> context,
                                              std::int64_t projectId, std::int64_t scriptCopyId) {
    LoadedCopy loaded;
    loaded.detail = co_await context->copies->fetchCopy(projectId, scriptCopyId);
    const WorkbenchProjectRecord record = co_await context->projects->fetchProjectRecord(projectId);
    loaded.selectedCopyId = record.currentScriptCopyId;
    loaded.copies = co_await context->copies->fetchCopies(projectId);
    co_return loaded;
}

// The selected copy must match as well as the loaded detail: if copy 12 was loaded but the project
// record still names 11, or names none, the result is refused.
bool namesCopy(const LoadedCopy& loaded, std::int64_t projectId, std::int64_t scriptCopyId) {
    return loaded.detail.projectId == projectId && loaded.detail.copy.scriptCopyId == scriptCopyId &&
           loaded.selectedCopyId == scriptCopyId;
}

QCoro::Task<Outcome> replicate(std::shared_ptr<State> self, std::int64_t sourceId) {
    const auto target = liveTarget(*self);
    if (!target) co_return Outcome::cancelled();
    const std::optional<std::int64_t> projectId = target->currentState().projectId;
    if (!projectId || sourceId < 1) co_return Outcome::blocked(WorkbenchCommandReason::validation, ScriptCopyController::kInvalidCopyText);
    // The test and the setting of the flag below both run before the first co_await, so a second
    // call made while the first is suspended is turned away.
    if (self->replicating) co_return Outcome::blocked(WorkbenchCommandReason::duplicate, kDuplicateReplicationText);
    self->replicating = true;
    const auto context = self->context;

    // The result is carried out of the try block in a variable instead of being returned from
    // inside it, so that every ending passes the line that clears the flag. A co_return in the
    // block would leave replication blocked from then on.
    Outcome outcome = Outcome::failed(WorkbenchCommandReason::unknown, kReplicationFailedText);
    try {
        const ScriptCopyReplication result =
            co_await context->copies->replicateCopy(*projectId, sourceId, context->mutationId());
        if (result.projectId != *projectId || result.sourceScriptCopyId != sourceId) {
            outcome = Outcome::failed(WorkbenchCommandReason::malformedResponse, kReplicationMismatchText);
        } else {
            const LoadedCopy loaded = co_await loadCopyWithSelection(context, *projectId, result.scriptCopyId);
            const auto live = liveTarget(*self);
            // Staleness is judged before the content: once the user has left the project, a
            // mismatching copy is no longer reported as a failure.
            if (!live || live->currentState().projectId != projectId) {
                outcome = Outcome::stale();
            } else if (!namesCopy(loaded, *projectId, result.scriptCopyId)) {
                outcome = Outcome::failed(WorkbenchCommandReason::malformedResponse, kNewCopyMismatchText);
            } else {
                // The return value can be ignored, because the target and the project were checked
                // just above with no suspension in between.
                commitLoadedCopy(*self, *projectId, loaded.detail, loaded.copies, kReplicatedText);
                outcome = Outcome::applied();
            }
        }
    } catch (...) {
        outcome = Outcome::failed(WorkbenchCommandReason::unknown, kReplicationFailedText);
    }
    self->replicating = false;
    co_return outcome;
}

// Sends the waiting switch requests one after another; a failed send ends this drain (a newer
// waiting request starts the next one).
QCoro::Task<void> drainSwitches(std::shared_ptr<State> self) {
    // Set before the first suspension, so that a switch arriving during a send only fills the slot
    // and does not start a second drain. This is what keeps the sends in sequence.
    self->draining = true;
    while (self->pendingSwitch && !self->disposed) {
        // Taking the request out and emptying the slot before the await matters: a newer switch
        // completes whatever waits in the slot with false, and that must not hit the request being
        // sent. With copy 5 in flight and 6 waiting, a switch to 7 replaces 6, and the service
        // gets 5, then 7.
        SwitchRequest request = std::move(*self->pendingSwitch);
        self->pendingSwitch.reset();
        std::exception_ptr error;
        try {
            co_await self->context->copies->selectCopy(request.projectId, request.scriptCopyId);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // Only the request that failed gets the error; one that is waiting behind it is still
            // to be tried.
            request.sent.fail(error);
            break;
        }
        request.sent.complete(true);
    }
    self->draining = false;
    // True only after the break above, as the loop otherwise ends with an empty slot or a disposed
    // controller. The flag must be cleared first, since the new drain sets it again for itself.
    if (self->pendingSwitch && !self->disposed) drainSwitches(self);
}

QCoro::Task<Outcome> switchCopy(std::shared_ptr<State> self, std::int64_t copyId) {
    const auto target = liveTarget(*self);
    if (!target) co_return Outcome::cancelled();
    const WorkbenchState state = target->currentState();
    if (!state.projectId || copyId < 1)
        co_return Outcome::blocked(WorkbenchCommandReason::validation, ScriptCopyController::kInvalidCopyText);
    // The copy is already the current one in the state, so nothing is loaded or sent.
    if (state.scriptCopyId == copyId) co_return Outcome::applied();
    const std::int64_t projectId = *state.projectId;

    // Each switch remembers its number, and a later difference from the counter means that a newer
    // one has started. If copies 5, 6 and 7 are asked for in turn as numbers 1, 2 and 3, the first
    // two end as stale, even though 5 may have reached the service.
    const std::int64_t number = ++self->switchCounter;
    // The replaced request has to be completed, or its switchCopy could wait on it without end.
    if (self->pendingSwitch) self->pendingSwitch->sent.complete(false);
    SwitchRequest request{.projectId = projectId, .scriptCopyId = copyId, .sent = {}};
    // A copy is kept for waiting because the request itself moves into the slot and from there
    // into the drain.
    const platform::Completer<bool> sent = request.sent;
    self->pendingSwitch = std::move(request);
    // Not awaited: the send runs alongside the workspace load below. A drain already at work picks
    // the request up from the slot by itself.
    if (!self->draining) drainSwitches(self);

    const auto context = self->context;
    std::optional<ScriptWorkspace> workspace;
    std::exception_ptr loadError;
    try {
        workspace = co_await loadScriptWorkspace(context->copies, context->projects, projectId, copyId);
    } catch (...) {
        // The error is kept rather than answered here, so that the check for a newer switch comes
        // first and a replaced switch ends as stale, not as a failure shown to the user.
        loadError = std::current_exception();
    }
    if (self->disposed || self->switchCounter != number) co_return Outcome::stale();
    if (loadError) co_return Outcome::failed(WorkbenchCommandReason::unknown, ScriptCopyController::kSwitchFailedText);

    // The state follows the service: it takes the copy only once this request went through.
    bool wasSent = false;
    try {
        wasSent = co_await sent.wait();
    } catch (...) {
        // The same order as for the load: a failed send matters only while this is still the
        // latest switch.
        if (self->disposed || self->switchCounter != number) co_return Outcome::stale();
        co_return Outcome::failed(WorkbenchCommandReason::unknown, ScriptCopyController::kSwitchFailedText);
    }
    if (!wasSent || self->disposed || self->switchCounter != number) co_return Outcome::stale();

    const auto live = liveTarget(*self);
    if (!live || live->currentState().projectId != projectId) co_return Outcome::stale();
    // Folds into the state as it is now, not into the one read at the start, which would undo
    // changes made during the awaits.
    live->setState(foldScriptWorkspace(live->currentState(), *workspace));
    co_return Outcome::applied();
}

// A report of the regeneration's task reaches the state only while its copy is still open.
bool isConversationTargetStale(const WorkbenchState& state, std::int64_t projectId, std::int64_t copyId) {
    // With project 3 and copy 10 as the task's target, a workbench now at copy 11 gives true, and
    // so does one with no project or no copy.
    return !(state.projectId == projectId && state.scriptCopyId == copyId);
}

void finishConversationEntry(const State& self, WorkbenchScriptConversationStatus status, const QString& stateMessage,
                             std::optional<std::int64_t> taskId, std::optional<QString> entryMessage,
                             std::optional<std::int64_t> resultCopyId) {
    const auto target = liveTarget(self);
    if (!target) return;
    WorkbenchState state = target->currentState();
    std::vector<ScriptConversationEntry> entries = state.scriptConversation;
    // Without a task id nothing matches, and the list goes back as it was.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return taskId && entry.taskId == *taskId; });
    if (found != entries.end()) {
        // Starts from the held entry, so its prompt, source copy and creation time survive, and
        // with the time its place in the list.
        ScriptConversationEntry finished = *found;
        finished.status = status;
        if (entryMessage) finished.message = entryMessage;
        if (resultCopyId) finished.resultScriptCopyId = resultCopyId;
        entries = upsertConversationEntry(std::move(entries), makeScriptConversationEntry(finished));
    }
    // Done whether or not an entry was found: busy and the blocking task must be released on every
    // ending, or the next regeneration would be refused as a duplicate.
    target->setState(state.copyWith({.busy = WorkbenchBusy::none,
                                     .scriptConversation = std::move(entries),
                                     .notice = stateMessage,
                                     .clearBlockingTask = true,
                                     .clearScriptTask = true}));
}

// For a failure before any task id was recorded, when there is no conversation entry to finish.
void showRegenerationFailure(const State& self) {
    const auto target = liveTarget(self);
    if (!target) return;
    target->setState(target->currentState().copyWith({.busy = WorkbenchBusy::none,
                                                      .notice = ScriptCopyController::kRegenerationFailedText,
                                                      .clearBlockingTask = true,
                                                      .clearScriptTask = true}));
}

QCoro::Task<Outcome> regenerate(std::shared_ptr<State> self, QString prompt) {
    const auto target = liveTarget(*self);
    if (!target) co_return Outcome::cancelled();
    const WorkbenchState state = target->currentState();
    if (state.scriptLocked) co_return Outcome::blocked(WorkbenchCommandReason::validation, kLockedText);
    // Trimming serves the test only: a prompt of nothing but spaces is refused, while an accepted
    // one goes on exactly as typed.
    const bool complete = state.projectId && state.scriptCopyId && state.scriptVersion && *state.scriptVersion >= 1 &&
                          !prompt.trimmed().isEmpty() && state.contextVersion;
    if (!complete) co_return Outcome::blocked(WorkbenchCommandReason::validation, kRegenerationIncompleteText);
    if (state.busy != WorkbenchBusy::none) co_return Outcome::blocked(WorkbenchCommandReason::duplicate, kBusyText);

    // These values are fixed before the first await, so the task is submitted for the copy and
    // versions the user saw when asking, whatever the state holds later.
    const std::int64_t projectId = *state.projectId;
    const std::int64_t copyId = *state.scriptCopyId;
    const std::int64_t version = *state.scriptVersion;
    const std::int64_t contextVersion = *state.contextVersion;
    const auto referenced = state.referencedAssets;
    // Marks the workbench busy before any suspension, which makes the busy check above hold for a
    // second call.
    target->setState(state.copyWith({.busy = WorkbenchBusy::script,
                                     .notice = kRegeneratingText,
                                     .blockingTask = WorkbenchBlockingTask::scriptGeneration}));

    const auto context = self->context;
    // Shared between the report callback, which fills it in, and the catch-all below, which needs
    // it to choose between finishing an entry and only clearing the busy state.
    auto knownTaskId = std::make_shared<std::optional<std::int64_t>>();
    const ScriptTaskReport report = [self, projectId, copyId, prompt, knownTaskId](
                                        std::int64_t taskId, WorkbenchScriptTaskStatus status,
                                        std::optional<std::int64_t> pendingCopyId) {
        const auto live = liveTarget(*self);
        // A report that comes after the user has moved to another copy is dropped whole, the task
        // id included.
        if (!live || isConversationTargetStale(live->currentState(), projectId, copyId)) return;
        *knownTaskId = taskId;
        const WorkbenchState current = live->currentState();
        const ScriptConversationEntry entry = makeScriptConversationEntry(
            {.taskId = taskId,
             .sourceScriptCopyId = copyId,
             .pendingCopyId = pendingCopyId,
             .resultScriptCopyId = std::nullopt,
             .text = prompt,
             .status = WorkbenchScriptConversationStatus::pending,
             .createdAtMs = self->context->clock ? self->context->clock->now() : 0,
             .message = std::nullopt});
        // The entry and the running task's id and status change in one setState, so observers do
        // not see one without the other.
        live->setState(current.copyWith({.scriptConversation = upsertConversationEntry(current.scriptConversation, entry),
                                         .scriptTaskId = taskId,
                                         .scriptTaskStatus = status}));
    };

    try {
        PreparedScriptRegeneration prepared =
            co_await prepareScriptRegeneration(context->projects, projectId, copyId, prompt);
        // The assets referenced in the workbench when the command began take the place of those in
        // the fetched input.
        prepared.input.referencedAssets = referenced;
        const auto live = liveTarget(*self);
        // Last check before submission: if the project or copy changed during preparation, no task
        // is started.
        if (!live || isConversationTargetStale(live->currentState(), projectId, copyId)) co_return Outcome::stale();

        const ScriptRegenerationScope scope{.projectId = projectId, .currentCopyId = copyId, .contextVersion = contextVersion};
        auto running = runScriptRegenerationTask(context->taskPort(), prepared.input, report, context->mutationId(),
                                                 scope, version);
        const ScriptTaskResult result = co_await std::move(running);

        const auto afterTask = liveTarget(*self);
        if (!afterTask || afterTask->currentState().projectId != projectId) co_return Outcome::stale();
        const LoadedCopy loaded = co_await loadCopyWithSelection(context, projectId, result.resultScriptCopyId);
        // The throw lands in the catch-all below, which marks the entry failed with the general
        // text.
        if (!namesCopy(loaded, projectId, result.resultScriptCopyId))
            throw StateError(QStringLiteral("regeneration result copy mismatch"));
        if (!commitLoadedCopy(*self, projectId, loaded.detail, loaded.copies, std::nullopt)) co_return Outcome::stale();
        // Comes after the commit so that it builds on the folded copy. It also sets the notice,
        // which is why the commit was given no message.
        finishConversationEntry(*self, WorkbenchScriptConversationStatus::success, kRegeneratedText, result.taskId,
                                kRegeneratedText, result.resultScriptCopyId);
        co_return Outcome::applied();
    } catch (const ScriptTaskEndedError& ended) {
        // Cancellation has an outcome and entry status of its own; any other ending is a failure
        // that shows the service's text, or the general one when the service gave none.
        if (ended.cancelled()) {
            finishConversationEntry(*self, WorkbenchScriptConversationStatus::cancelled, kRegenerationCancelledText,
                                    ended.task().taskId, kRegenerationCancelledText, std::nullopt);
            co_return Outcome::cancelled();
        }
        const QString text = ended.serviceText().isEmpty() ? ScriptCopyController::kRegenerationFailedText
                                                           : ended.serviceText();
        finishConversationEntry(*self, WorkbenchScriptConversationStatus::failed, text, ended.task().taskId, text,
                                std::nullopt);
        co_return Outcome::failed(WorkbenchCommandReason::unknown, text);
    } catch (...) {
        if (*knownTaskId) {
            finishConversationEntry(*self, WorkbenchScriptConversationStatus::failed,
                                    ScriptCopyController::kRegenerationFailedText, *knownTaskId,
                                    ScriptCopyController::kRegenerationFailedText, std::nullopt);
        } else {
            showRegenerationFailure(*self);
        }
    }
    // Reached only from the catch-all, since the other paths return by themselves.
    co_return Outcome::failed(WorkbenchCommandReason::unknown, ScriptCopyController::kRegenerationFailedText);
}

QCoro::Task<void> takeCopyChange(std::shared_ptr<State> self, std::int64_t projectId, std::int64_t copyId) {
    const auto context = self->context;
    try {
        const ScriptCopyDetail detail = co_await context->copies->fetchCopy(projectId, copyId);
        const std::vector<ScriptCopySummary> copies = co_await context->copies->fetchCopies(projectId);
        // A reply for another project or copy is dropped silently. Whether the announced project
        // is still the open one is left to commitLoadedCopy, which checks it after both loads.
        if (detail.projectId != projectId || detail.copy.scriptCopyId != copyId) co_return;
        commitLoadedCopy(*self, projectId, detail, copies, std::nullopt);
    } catch (...) {
        // The next load of the project brings the copy; the announcement itself asks nothing.
        platform::logWarning(QStringLiteral("ScriptCopyController.onScriptCopyChanged"),
                             QStringLiteral("could not load the announced copy"));
    }
}

}  // namespace

ScriptCopyController::ScriptCopyController(std::shared_ptr<const ScriptStepCommandContext> context)
    : m_state(std::make_shared<State>()) {
    m_state->context = std::move(context);
}

ScriptCopyController::~ScriptCopyController() { dispose(); }

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyController::replicateScriptCopy(std::int64_t sourceScriptCopyId) {
    return replicate(m_state, sourceScriptCopyId);
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyController::switchScriptCopy(std::int64_t scriptCopyId) {
    return switchCopy(m_state, scriptCopyId);
}

QCoro::Task<WorkbenchCommandOutcome<>> ScriptCopyController::regenerateScript(QString prompt) {
    return regenerate(m_state, std::move(prompt));
}

QCoro::Task<void> ScriptCopyController::onScriptCopyChanged(std::int64_t projectId, std::int64_t scriptCopyId) {
    return takeCopyChange(m_state, projectId, scriptCopyId);
}

// May run more than once, as the destructor calls it too: the slot is empty by then. A send
// already in flight is not interrupted, but its switch ends as stale when it resumes.
void ScriptCopyController::dispose() {
    m_state->disposed = true;
    if (m_state->pendingSwitch) {
        m_state->pendingSwitch->sent.complete(false);
        m_state->pendingSwitch.reset();
    }
}

bool ScriptCopyController::isReplicating() const { return m_state->replicating; }

QCoro::Task<PreparedScriptRegeneration> prepareScriptRegeneration(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                                  std::int64_t projectId, std::int64_t scriptCopyId,
                                                                  QString prompt) {
    // This is a coroutine, so the exceptions thrown here and below surface when the task is
    // awaited, not at the call.
    if (projectId < 1 || scriptCopyId < 1) throw ValidationError(QStringLiteral("Project id is required"));
    if (!projects || !projects->api()) throw StateError(QStringLiteral("Workbench V2 project API is unavailable"));
    PreparedScriptRegeneration prepared;
    prepared.project = co_await projects->fetchProjectRecord(projectId);
    // Checked before the input is fetched. A project record with no current copy fails here too,
    // because an empty value differs from any id.
    if (prepared.project.currentScriptCopyId != scriptCopyId)
        throw StateError(QStringLiteral("Workbench V2 regeneration source is not the current copy"));
    prepared.input = co_await projects->fetchProjectInput(projectId, scriptCopyId);
    if (prepared.input.projectId != projectId || prepared.input.scriptCopyId != scriptCopyId)
        throw StateError(QStringLiteral("Workbench V2 copy input identity is invalid"));
    if (prepared.input.ideaText != prompt) prepared.input.ideaText = prompt;
    co_return prepared;
}

std::vector<ScriptConversationEntry> upsertConversationEntry(std::vector<ScriptConversationEntry> entries,
                                                             const ScriptConversationEntry& entry) {
    // Matching is by task id, so a task has one entry however often it reports. With task 7 at
    // 1000 and task 9 at 2000, an entry for task 8 at 1500 is added and sorted to 7, 8, 9.
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& held) { return held.taskId == entry.taskId; });
    if (found != entries.end()) {
        *found = entry;
    } else {
        entries.push_back(entry);
    }
    // Needed after a replacement as well, since the new entry may carry another time. The stable
    // sort keeps entries of equal time in their existing order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.createdAtMs < b.createdAtMs; });
    return entries;
}

QCoro::Task<ScriptTaskResult> runScriptRegenerationTask(ScriptTaskPort port, WorkbenchInput input,
                                                        ScriptTaskReport report, QString operationId,
                                                        ScriptRegenerationScope scope,
                                                        std::int64_t sourceScriptVersion) {
    // The test for a missing copy id is not redundant: if the input and the scope both had none,
    // the two empty values would compare equal and pass.
    if (input.projectId != scope.projectId || !input.scriptCopyId || input.scriptCopyId != scope.currentCopyId ||
        sourceScriptVersion < 1)
        throw ArgumentError(QStringLiteral("input"), QStringLiteral("Regeneration input must belong to the current copy"));
    ScriptTaskRun run{.projectId = scope.projectId,
                      .projectContextVersion = scope.contextVersion,
                      .input = std::move(input),
                      .mode = WorkbenchV2ScriptTaskMode::regenerate,
                      .kind = ScriptTaskKind::scriptRegeneration,
                      .sourceScriptVersion = sourceScriptVersion,
                      .operationId = std::move(operationId),
                      .apply = false,
                      .episodeCount = std::nullopt};
    auto running = runScriptTask(std::move(port), std::move(run), std::move(report));
    ScriptTaskResult result = co_await std::move(running);
    co_return result;
}

ScriptConversationEntry makeScriptConversationEntry(ScriptConversationEntry entry) {
    // Zero counts as invalid, not as absent: an optional id that is not known has to be left
    // empty, because a 0 in it throws below.
    if (entry.taskId < 1 || entry.sourceScriptCopyId < 1)
        throw ArgumentError(QString(), QStringLiteral("Conversation task and source copy must be positive"));
    if (entry.pendingCopyId && *entry.pendingCopyId < 1)
        throw ArgumentError(QStringLiteral("pendingCopyId"), QStringLiteral("must be positive"), QVariant::fromValue(*entry.pendingCopyId));
    if (entry.resultScriptCopyId && *entry.resultScriptCopyId < 1)
        throw ArgumentError(QStringLiteral("resultScriptCopyId"), QStringLiteral("must be positive"),
                            QVariant::fromValue(*entry.resultScriptCopyId));
    return entry;
}

}  // namespace corvane
