/*
 * Runs the script step's commands: generating the first copy from an idea, saving the edited text,
 * and direct state changes such as settings, notices and the workspace fold. Generation makes a
 * local draft a project when there is no project id, submits a task through the context's port and
 * commits the outcome through a ticket; the resume step and the hook follow an applied run. Saving
 * gathers concurrent callers on one loop. The coroutines share one State by shared_ptr and check
 * their ticket or target again after waits, because the project may have changed meanwhile.
 */
#include "app/workbench/script/script_step_controller.h"

#include "app/core/app_exceptions.h"
#include "app/core/uuid_v4.h"
#include "app/workbench/copy/script_copy_loads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "app/workbench/script/script_copy_controller.h"
#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_state_folds.h"
#include "platform/clock.h"
#include "platform/logger.h"

#include <chrono>

namespace corvane {

// Held by shared_ptr and copied into the running coroutines, so it outlives the controller for as
// long as a command needs it.
struct ScriptStepController::State {
    std::shared_ptr<const ScriptStepCommandContext> context;
    std::shared_ptr<ScriptSaveLoopState> tracker = std::make_shared<ScriptSaveLoopState>();
    // Number of the newest generation run. A run that finds another number here has been
    // superseded and must not write its result.
    std::int64_t generationCounter = 0;
    QString lastAppliedIdea;
};

namespace {

using Outcome = WorkbenchCommandOutcome<>;
using State = ScriptStepController::State;

const QString kEpisodeCountText = QStringLiteral("当前后端接口暂不支持指定生成集数");
const QString kScopeIncompleteText = QStringLiteral("项目数据不完整，请刷新后重试");
const QString kCreateFailedText = QStringLiteral("项目创建失败，请稍后重试");
const QString kInputMismatchText = QStringLiteral("项目输入数据异常，请重试");
const QString kInitFailedText = QStringLiteral("项目初始化失败，请稍后重试");

// A ticket that stays valid when the command itself changes the current copy.
WorkbenchCommandTicket withoutCopy(const WorkbenchCommandTicket& ticket) {
    // The copy id is taken out of the identity because applying the generated copy changes the
    // current copy; a ticket bound to the old one could not commit the final state.
    WorkbenchCommandIdentity identity = ticket.identity();
    identity.scriptCopyId.reset();
    return WorkbenchCommandTicket::withIdentity(ticket, std::move(identity));
}

// Empty while the ticket may still commit; otherwise the outcome the command should end with.
// Callers use it after each long wait, before they touch the state.
std::optional<Outcome> scopeOutcome(const WorkbenchCommandTicket& ticket) {
    return outcomeForCommitStatus(ticket.state());
}

// The stages of making a local draft a project; any failure is logged with its stage.
QCoro::Task<Outcome> materialiseDraft(std::shared_ptr<const ScriptStepCommandContext> context) {
    // Declared outside the try block so that the handler can name the stage that was reached.
    QString stage = QStringLiteral("project_context");
    try {
        // Calling an empty std::function throws, and the handler below would then report a network
        // failure instead of a failed creation.
        if (!context->ensurePersistedProject) co_return Outcome::failed(WorkbenchCommandReason::unknown, kCreateFailedText);
        std::optional<WorkbenchCommandTicket> ticket = co_await context->ensurePersistedProject();
        if (!ticket) co_return Outcome::failed(WorkbenchCommandReason::unknown, kCreateFailedText);
        const std::optional<std::int64_t> projectId = ticket->identity().projectId;
        if (!projectId || *projectId < 1) co_return Outcome::failed(WorkbenchCommandReason::unknown, kCreateFailedText);

        // The draft's settings went with the project's creation; nothing is left to save here.
        stage = QStringLiteral("generation_context");
        if (auto refused = scopeOutcome(*ticket)) co_return *refused;

        stage = QStringLiteral("input");
        const WorkbenchInput input = co_await context->projects->fetchProjectInput(*projectId);
        // The fetch gives the user time to leave the project, so the scope is checked again before
        // the answer is judged or committed.
        if (auto refused = scopeOutcome(*ticket)) co_return *refused;
        // A project just made from a draft has no script copy yet. An input that names one, or
        // that belongs to another project id, is refused as malformed and nothing is committed.
        if (input.projectId != *projectId || input.scriptCopyId)
            co_return Outcome::failed(WorkbenchCommandReason::malformedResponse, kInputMismatchText);
        co_return ticket->commitOutcome([input](const WorkbenchState& state) {
            WorkbenchStateChanges changes{.inputVersion = input.inputVersion};
            // Settings and context version are written only when the input brings a context.
            // Without one the state keeps what it had, and generate() stops at its completeness
            // check if either is still absent.
            if (input.context) {
                changes.generationSettings = input.context->settings();
                changes.contextVersion = input.context->contextVersion;
            }
            return state.copyWith(changes);
        });
    } catch (...) {
        platform::logWarning(QStringLiteral("script_generation.draft_materialization_failed"),
                             QStringLiteral("stage=") + stage);
    }
    co_return Outcome::failed(WorkbenchCommandReason::network, kInitFailedText);
}

// After an applied generation the project reopens at the assets step; a failure only logs.
QCoro::Task<void> persistResumeStep(std::shared_ptr<const ScriptStepCommandContext> context, std::int64_t projectId) {
    try {
        const CurrentStepResult result =
            co_await context->projects->switchCurrentStep(projectId, workbenchStepNumber(WorkbenchStep::assets));
        // An answer for another project or step counts as a failure: the throw lands in the
        // handler below, so the location is not recorded either.
        if (result.projectId != projectId || result.step != WorkbenchStep::assets)
            throw StateError(QStringLiteral("current step switch returned another step"));
        if (context->recordActiveLocation) {
            auto recording = context->recordActiveLocation(projectId, WorkbenchStep::assets);
            co_await std::move(recording);
        }
    } catch (...) {
        platform::logWarning(QStringLiteral("script_generation.current_step_persist_failed"),
                             QStringLiteral("projectId=") + QString::number(projectId) + QStringLiteral(" step=assets"));
    }
}

QCoro::Task<void> runAfterGeneration(std::shared_ptr<const ScriptStepCommandContext> context, std::int64_t projectId) {
    if (!context->afterGeneration) co_return;
    try {
        auto running = context->afterGeneration(projectId);
        co_await std::move(running);
    } catch (const std::exception& error) {
        platform::logWarning(QStringLiteral("script_generation.after_generation_failed"), QString::fromUtf8(error.what()));
    }
}

// Both marks must match, so a script step that is busy with something other than a generation does
// not count as one.
bool isRunningGeneration(const WorkbenchState& state) {
    return state.busy == WorkbenchBusy::script && state.blockingTask == WorkbenchBlockingTask::scriptGeneration;
}

QCoro::Task<Outcome> runGeneration(std::shared_ptr<State> self, WorkbenchCommandTicket ticket, ScriptTaskRun run) {
    if (auto refused = scopeOutcome(ticket)) co_return *refused;
    // If run 1 is still waiting when run 2 gets here, the counter becomes 2: run 1's later reports
    // are ignored and its result ends as stale.
    const std::int64_t number = ++self->generationCounter;
    // Copied now because run is moved into runScriptTask, while the final commit still needs the
    // idea.
    const QString idea = run.input.ideaText;

    // Marks the step busy and clears the task id and status of an earlier run, so that what the
    // state shows from here on comes from this run's reports.
    const Outcome running = ticket.commitOutcome([](const WorkbenchState& state) {
        return state.copyWith({.busy = WorkbenchBusy::script,
                               .notice = ScriptStepController::kRunningText,
                               .blockingTask = WorkbenchBlockingTask::scriptGeneration,
                               .clearScriptTask = true});
    });
    if (!running.isApplied()) co_return running;

    const ScriptTaskReport report = [self, ticket, number](std::int64_t taskId, WorkbenchScriptTaskStatus status,
                                                           std::optional<std::int64_t>) {
        if (self->generationCounter != number) return;
        ticket.commit([taskId, status](const WorkbenchState& state) {
            // A report can arrive after the generation was ended in the state. Returning the state
            // unchanged keeps it from bringing the task id back.
            if (!isRunningGeneration(state)) return state;
            return state.copyWith({.scriptTaskId = taskId, .scriptTaskStatus = status});
        });
    };

    // Kept instead of handled at once, so that the scope and number checks below come first. A
    // superseded run that fails then ends as stale and does not put its failure notice over the
    // newer run.
    std::exception_ptr error;
    try {
        const ScriptTaskPort port = self->context->taskPort();
        co_await runScriptTask(port, std::move(run), report);
    } catch (...) {
        error = std::current_exception();
    }
    if (auto refused = scopeOutcome(ticket)) co_return *refused;
    if (self->generationCounter != number) co_return Outcome::stale();

    if (error) {
        const Outcome shown = ticket.commitOutcome([](const WorkbenchState& state) {
            // A cancellation is recognised by its notice text, which is kept instead of being
            // replaced by the failure text. The returned outcome is failed in both cases. Code
            // that cancels a run must therefore set exactly kCancelledText.
            const bool userCancelled = state.notice == ScriptStepController::kCancelledText;
            return state.copyWith({.busy = WorkbenchBusy::none,
                                   .notice = userCancelled ? ScriptStepController::kCancelledText
                                                           : ScriptStepController::kFailureText,
                                   .clearBlockingTask = true,
                                   .clearScriptTask = true});
        });
        if (!shown.isApplied()) co_return shown;
        co_return Outcome::failed(WorkbenchCommandReason::unknown, ScriptStepController::kFailureText);
    }

    // The generated script's text fields take the idea it was written from.
    const Outcome done = ticket.commitOutcome([idea](const WorkbenchState& state) {
        return state.copyWith({.completedSteps = withContentStep(state.completedSteps, WorkbenchStep::script, true),
                               .busy = WorkbenchBusy::none,
                               .pastedScriptText = idea,
                               .scriptContent = idea,
                               .notice = ScriptStepController::kDoneText,
                               .clearBlockingTask = true,
                               .clearScriptTask = true});
    });
    if (done.isApplied()) self->lastAppliedIdea = idea;
    co_return done;
}

QCoro::Task<Outcome> generate(std::shared_ptr<State> self, QString ideaText, std::vector<nlohmann::json> referencedAssets) {
    const auto context = self->context;
    auto target = context->target.lock();
    if (!target || target->isDisposed()) co_return Outcome::cancelled();

    WorkbenchState state = target->currentState();
    // Checked before the draft is made a project, so a refused request creates nothing on the
    // service.
    if (state.episodeLimit.count) {
        target->setState(state.copyWith({.notice = kEpisodeCountText}));
        co_return Outcome::blocked(WorkbenchCommandReason::validation, kEpisodeCountText);
    }
    if (!state.projectId) {
        const Outcome made = co_await materialiseDraft(context);
        if (!made.isApplied()) co_return made;
        // The target may have gone away during the wait, and the earlier snapshot lacks what
        // materialiseDraft committed, such as the input version. Both are taken anew.
        target = context->target.lock();
        if (!target || target->isDisposed()) co_return Outcome::cancelled();
        state = target->currentState();
    }

    // The optionals dereferenced below rely on this check. Versions start at 1 here: a context
    // version of 0 blocks the command just as a missing one does.
    const bool complete = state.projectId && *state.projectId >= 1 && state.contextVersion &&
                          *state.contextVersion >= 1 && state.inputVersion && *state.inputVersion >= 1 &&
                          state.generationSettings;
    if (!complete) co_return Outcome::blocked(WorkbenchCommandReason::validation, kScopeIncompleteText);

    const std::int64_t projectId = *state.projectId;
    // The run describes a first copy, so it names neither a script copy nor a source version. The
    // context version travels beside the input, whose own context stays empty.
    ScriptTaskRun run{.projectId = projectId,
                      .projectContextVersion = *state.contextVersion,
                      .input = WorkbenchInput{.projectId = projectId,
                                              .scriptCopyId = std::nullopt,
                                              .inputVersion = *state.inputVersion,
                                              .ideaText = ideaText,
                                              .referencedAssets = std::move(referencedAssets),
                                              .canUploadNewFile = state.canUploadNewFile,
                                              .file = state.inputFile,
                                              .context = std::nullopt},
                      .mode = WorkbenchV2ScriptTaskMode::create,
                      .kind = ScriptTaskKind::scriptGeneration,
                      .sourceScriptVersion = std::nullopt,
                      .operationId = context->mutationId(),
                      .apply = true,
                      .episodeCount = std::nullopt};
    // The logged payload tells the source type but does not contain the idea text.
    platform::logInfo(QStringLiteral("script_generation.submit"),
                      QString::fromStdString(scriptGenerationTaskPayload(run.input, run.projectContextVersion).dump()));
    const WorkbenchCommandTicket ticket = withoutCopy(target->newCommandTicket());
    // Releases this coroutine's own strong reference before the long wait; from here on the state
    // is reached through the ticket.
    target.reset();

    const Outcome outcome = co_await runGeneration(self, ticket, std::move(run));
    if (!outcome.isApplied()) co_return outcome;
    // These run only after an applied generation, and the outcome returned is the one settled
    // before them.
    co_await persistResumeStep(context, projectId);
    co_await runAfterGeneration(context, projectId);
    co_return outcome;
}

// A blank text, or any text, always lands in the state's script text first.
QCoro::Task<WorkbenchCommandOutcome<bool>> save(std::shared_ptr<State> self, QString text) {
    using BoolOutcome = WorkbenchCommandOutcome<bool>;
    const auto context = self->context;
    const auto target = context->target.lock();
    if (!target || target->isDisposed()) co_return BoolOutcome::cancelled();
    // Comes before the busy check, so the text reaches the state even when the save itself is then
    // refused as a duplicate.
    target->newCommandTicket().commitScriptText(text);

    const WorkbenchState state = target->currentState();
    if (state.busy != WorkbenchBusy::none) co_return BoolOutcome::blocked(WorkbenchCommandReason::duplicate);
    // Before the first save lastSavedText is empty and equals no text, so that save goes on. An
    // unchanged text, and on the next line a blank one, answers true without a request.
    if (self->tracker->lastSavedText == state.scriptContent) co_return appliedWithTrue();
    if (state.scriptContent.trimmed().isEmpty()) co_return appliedWithTrue();
    if (!state.projectId) {
        // A local draft carries its text with it; nothing is sent until the project exists.
        self->tracker->lastSavedText = state.scriptContent;
        co_return appliedWithTrue();
    }

    const std::int64_t projectId = *state.projectId;
    const WorkbenchCommandTicket ticket =
        withoutCopy(target->ticketForProject(projectId, target->sessionGeneration()));
    // Shared with writeFailure, which runs inside the save loop. It stays empty when nothing
    // failed, and also when this caller joins a loop already running, because that loop uses the
    // callbacks of the caller that started it.
    auto recorded = std::make_shared<std::optional<WorkbenchCommitStatus>>();
    const auto persistStep = context->persistScriptDraft;
    // The project exists already, so the materialise step never fails here.
    std::function<QCoro::Task<bool>()> materialise = []() -> QCoro::Task<bool> { co_return true; };
    std::function<QCoro::Task<void>()> persist = [persistStep, projectId]() -> QCoro::Task<void> {
        if (persistStep) co_await persistStep(projectId);
    };
    std::function<std::optional<WorkbenchState>()> readState = [ticket] { return ticket.committer().currentState(); };
    // The state passed in is ignored: commit hands the lambda the state it is about to change, so
    // newer edits are not overwritten by an older snapshot.
    std::function<void(const WorkbenchState&)> writeFailure = [ticket, recorded](const WorkbenchState&) {
        *recorded = ticket.commit([](const WorkbenchState& current) {
            return current.copyWith({.notice = ScriptStepController::kSaveFailedText});
        });
    };
    const bool saved = co_await saveScriptOnce(self->tracker, std::move(materialise), std::move(persist),
                                                 std::move(readState), std::move(writeFailure));
    // When even the failure notice could not be committed, the scope is gone, and the caller gets
    // that outcome instead of a save failure.
    if (*recorded && **recorded != WorkbenchCommitStatus::applied)
        co_return outcomeForCommitStatus<bool>(**recorded).value_or(BoolOutcome::stale());
    if (auto refused = outcomeForCommitStatus<bool>(ticket.state())) co_return *refused;
    if (saved) co_return appliedWithTrue();
    co_return BoolOutcome::failed(WorkbenchCommandReason::unknown, ScriptStepController::kSaveFailedText);
}

// Everything is taken by value because the loop runs detached and must own its arguments. Failures
// become false in the completer, since no caller awaits this task directly.
QCoro::Task<void> runScriptSaveLoop(std::shared_ptr<ScriptSaveLoopState> tracker, platform::Completer<bool> result,
                              std::function<QCoro::Task<bool>()> materialise, std::function<QCoro::Task<void>()> persist,
                              std::function<std::optional<WorkbenchState>()> readState,
                              std::function<void(const WorkbenchState&)> writeFailure) {
    bool ok = true;
    try {
        while (true) {
            // Read anew on each turn. If "ab" is being saved while the user types "abc", the next
            // turn finds "abc" different from the saved "ab" and saves again; the turn after that
            // finds them equal and stops.
            const std::optional<WorkbenchState> state = readState();
            if (!state) break;
            const QString text = state->scriptContent;
            if (tracker->lastSavedText == text || text.trimmed().isEmpty()) break;
            const bool made = co_await materialise();
            // Ends the loop with false but without writeFailure, which is called only for
            // exceptions.
            if (!made) {
                ok = false;
                break;
            }
            co_await persist();
            // Records the text read before the waits, not the current one; otherwise text typed
            // during the save would pass for saved. If persist throws, this line is skipped and a
            // later save tries again.
            tracker->lastSavedText = text;
        }
    } catch (...) {
        ok = false;
        if (const auto state = readState()) writeFailure(*state);
    }
    // Must come before complete(): a waiter that resumes and saves again would otherwise join this
    // finished loop. The comparison makes sure the loop removes only its own entry.
    if (tracker->runningLoop && tracker->runningLoop->sharesStateWith(result)) tracker->runningLoop.reset();
    result.complete(ok);
}

}  // namespace

QCoro::Task<bool> saveScriptOnce(std::shared_ptr<ScriptSaveLoopState> tracker,
                                 std::function<QCoro::Task<bool>()> materialise,
                                 std::function<QCoro::Task<void>()> persist,
                                 std::function<std::optional<WorkbenchState>()> readState,
                                 std::function<void(const WorkbenchState&)> writeFailure) {
    // A caller that finds a loop here only waits for its result, and its own four callbacks are
    // never called.
    std::optional<platform::Completer<bool>> running = tracker->runningLoop;
    if (!running) {
        platform::Completer<bool> result;
        // Registered before the loop starts, because the loop may finish without suspending and
        // clear the entry itself. Set afterwards, the entry would stay and later callers would
        // join a loop that is already over.
        tracker->runningLoop = result;
        running = result;
        runScriptSaveLoop(tracker, result, std::move(materialise), std::move(persist), std::move(readState),
                    std::move(writeFailure));
    }
    const bool saved = co_await running->wait();
    co_return saved;
}

QString scriptGenerationSourceType(const QString& ideaText, bool hasUploadedFile) {
    if (!hasUploadedFile) return QStringLiteral("idea");
    return ideaText.trimmed().isEmpty() ? QStringLiteral("upload") : QStringLiteral("idea_upload");
}

nlohmann::json scriptGenerationTaskPayload(const WorkbenchInput& input, std::int64_t projectContextVersion) {
    // Each inner pair starts with a string, which is what makes nlohmann::json build an object
    // from this list; one entry of another shape would turn the whole payload into an array.
    return {{"type", "script_create"},
            {"projectContextVersion", projectContextVersion},
            {"sourceType", scriptGenerationSourceType(input.ideaText, input.file.has_value()).toStdString()},
            {"uploadFileId", input.file ? nlohmann::json(input.file->id) : nlohmann::json(nullptr)},
            {"referencedAssets", input.referencedAssets}};
}

QString ScriptStepCommandContext::mutationId() const { return newMutationId ? newMutationId() : generateUuidV4(); }

ScriptStepController::ScriptStepController(std::shared_ptr<const ScriptStepCommandContext> context)
    : m_state(std::make_shared<State>()) {
    // Set first, since both helpers below are constructed from this same context.
    m_state->context = std::move(context);
    m_copies = std::make_unique<ScriptCopyController>(m_state->context);
    m_files = std::make_unique<ScriptFileCommands>(m_state->context);
}

// Defined here and not in the header, where the two helper classes are only declared: unique_ptr
// needs the complete types to delete them.
ScriptStepController::~ScriptStepController() = default;

QCoro::Task<WorkbenchCommandOutcome<>> ScriptStepController::generateScript(QString ideaText,
                                                                            std::vector<nlohmann::json> referencedAssets) {
    return generate(m_state, std::move(ideaText), std::move(referencedAssets));
}

WorkbenchCommandOutcome<> ScriptStepController::polishScript(const QString& text) {
    const QString message = text.trimmed().isEmpty() ? QStringLiteral("请先输入剧本内容")
                                                     : QStringLiteral("新版接口暂不支持剧本润色");
    // The notice needs a live target, but the command is blocked with the same message even
    // without one.
    if (const auto target = m_state->context->target.lock(); target && !target->isDisposed())
        target->setState(target->currentState().copyWith({.notice = message}));
    return Outcome::blocked(WorkbenchCommandReason::validation, message);
}

WorkbenchCommandOutcome<> ScriptStepController::applyScriptGenerationSettings(
    const WorkbenchProjectGenerationSettings& settings) {
    const auto target = m_state->context->target.lock();
    if (!target || target->isDisposed()) return Outcome::cancelled();
    // The settings are captured by value, so the change does not depend on the caller's reference.
    // generate() refuses to run while the state has no settings.
    return target->newCommandTicket().commitIfLive(
        [settings](const WorkbenchState& state) { return state.copyWith({.generationSettings = settings}); });
}

QCoro::Task<WorkbenchCommandOutcome<bool>> ScriptStepController::saveScriptDraft(QString text) {
    return save(m_state, std::move(text));
}

void ScriptStepController::applyScriptWorkspace(const ScriptWorkspace& workspace) {
    const auto target = m_state->context->target.lock();
    if (!target || target->isDisposed()) return;
    const WorkbenchState state = target->currentState();
    // A workspace that was loaded for a project no longer open is dropped without a notice.
    if (state.projectId != workspace.detail.projectId) return;
    target->setState(foldScriptWorkspace(state, workspace));
}

const ScriptStepCommandContext& ScriptStepController::context() const { return *m_state->context; }
// For holders that may outlive the controller; the references returned by the neighbouring
// accessors are valid only while the object behind them exists.
std::shared_ptr<const ScriptStepCommandContext> ScriptStepController::sharedContext() const { return m_state->context; }
ScriptCopyController& ScriptStepController::copies() { return *m_copies; }
ScriptFileCommands& ScriptStepController::files() { return *m_files; }
const ScriptSaveLoopState& ScriptStepController::saveLoopState() const { return *m_state->tracker; }
std::int64_t ScriptStepController::generationCounter() const { return m_state->generationCounter; }

}  // namespace corvane
