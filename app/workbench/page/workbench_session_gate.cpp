/*
 * Chooses what the workbench page shows from a stack of an empty view, a loading or failure view,
 * and the page frame. refresh() is the one place that decides: it checks the route scope, then the
 * session takeover, then the phase of the controller, and the first check that does not pass
 * determines the view. Asynchronous answers store their result in the gate and call refresh()
 * again, guarded by a QPointer and, for the takeover, a generation number. Once the frame is up,
 * header changes arrive through a stream, and other state changes go through
 * onControllerChanged(), which refreshes on a change of phase. Leaving the page first flushes
 * pending edits through a shared guard that the destructor disposes.
 */
#include "app/workbench/page/workbench_session_gate.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/foreground_state.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/workbench/assets/asset_step_controller.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/core/app_lifecycle_watcher.h"
#include "app/workbench/core/pending_script_uploads.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_hydration_failure.h"
#include "app/workbench/core/workbench_project_opening.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_route_scope.h"
#include "app/workbench/core/workbench_step_navigator.h"
#include "app/workbench/core/workbench_trace.h"
#include "app/workbench/page/workbench_page_bindings.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/page/workbench_headers.h"
#include "app/workbench/page/workbench_page_scaffold.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "app/workbench/page/workbench_step_bodies.h"
#include "app/workbench/page/workbench_task_recovery_hook.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_step_controller.h"
#include "platform/logger.h"
#include "platform/router.h"

#include <QEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace corvane {

namespace {

using namespace std::chrono_literals;
using TakeoverKind = WorkbenchSessionTakeoverResult::Kind;

const QString kTitleSaveFailedText = QStringLiteral("项目名称保存失败，请稍后重试");
constexpr auto kToastDuration = 3s;

// A restore that failed on the project itself, because it is gone or not the user's.
std::optional<AppErrorPtr> invalidProjectError(const std::exception_ptr& failure) {
    // No value means the failure is not about the project itself, and refreshSession() then offers
    // a retry. A metadata load that failed with notFound or forbidden yields the error; the same
    // load failing with another kind does not.
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const WorkbenchHydrationException& hydration) {
        // The source is checked first, because a notFound from some other load does not say that
        // the project is gone.
        if (hydration.source() != WorkbenchHydrationFailureSource::projectMetadata || !hydration.cause())
            return std::nullopt;
        try {
            std::rethrow_exception(hydration.cause());
        } catch (const AppError& error) {
            // Cloned because the reference ends with the handler, while the result is used later
            // from a timer.
            if (error.kind() == AppErrorKind::notFound || error.kind() == AppErrorKind::forbidden) return error.clone();
        } catch (...) {
        }
    } catch (...) {
    }
    // Failures of other types are swallowed by the handlers above and end here.
    return std::nullopt;
}

// What the user reads of a failed restore: the user-facing text of the load that failed, never
// the failure's own (internal, English) message.
QString restoreFailureText(const std::exception_ptr& failure) {
    // Starts as the outer failure and is replaced by the cause if a hydration failure carries one,
    // so an exception of another type is described by itself.
    std::exception_ptr shown = failure;
    try {
        std::rethrow_exception(failure);
    } catch (const WorkbenchHydrationException& hydration) {
        if (hydration.cause()) shown = hydration.cause();
    } catch (...) {
    }
    // Falls back to the general unexpected-error text when no user message is known for the
    // failure.
    return userMessageForError(shown).value_or(unexpectedAppError()->userMessage());
}

// The title is passed by value because runStepSwitch() does not wait for this task and its own
// state copy may be gone first.
QCoro::Task<void> recordLocationQuietly(platform::ProviderRef ref, std::int64_t projectId, WorkbenchStep step,
                                        QString title) {
    try {
        auto recording = recordActiveWorkbenchLocation(ref, projectId, step, std::move(title));
        co_await std::move(recording);
    } catch (...) {
        // A location that could not be recorded leaves a trace entry and does not disturb the step
        // switch.
        workbenchTrace(QStringLiteral("page.record_active_location.failed"),
                       {{QStringLiteral("projectId"), QString::number(projectId)},
                        {QStringLiteral("currentStep"), memberName(step)}});
    }
}

// Takes over the task and discards its outcome. A command that merely was not applied is not
// logged here; just a standard exception is.
QCoro::Task<void> runQuietly(QCoro::Task<WorkbenchCommandOutcome<>> command, QString what) {
    try {
        co_await std::move(command);
    } catch (const std::exception& error) {
        platform::logWarning(what, QString::fromUtf8(error.what()));
    }
}

// The same for work without an outcome. Catching inside the coroutine matters because the callers
// drop the returned task, so no one would see the exception.
QCoro::Task<void> runDetached(QCoro::Task<void> work, QString what) {
    try {
        co_await std::move(work);
    } catch (const std::exception& error) {
        platform::logWarning(what, QString::fromUtf8(error.what()));
    }
}

}  // namespace

QString toString(WorkbenchSessionPhase phase) {
    switch (phase) {
    case WorkbenchSessionPhase::loading:
        return QStringLiteral("WorkbenchSessionPhase.loading");
    case WorkbenchSessionPhase::error:
        return QStringLiteral("WorkbenchSessionPhase.error");
    case WorkbenchSessionPhase::ready:
        return QStringLiteral("WorkbenchSessionPhase.ready");
    }
    // Reached just by a value outside the enumeration, since each enumerator returns above.
    return QStringLiteral("WorkbenchSessionPhase.loading");
}

WorkbenchSessionPhase workbenchSessionPhaseOf(const WorkbenchControllerValue& value) {
    switch (value.status) {
    case WorkbenchControllerValue::Status::loading:
        return WorkbenchSessionPhase::loading;
    case WorkbenchControllerValue::Status::error:
        return WorkbenchSessionPhase::error;
    case WorkbenchControllerValue::Status::data:
        // Data without a view state still counts as loading. refreshSession() dereferences the
        // view state in the ready phase and relies on this.
        return value.viewState ? WorkbenchSessionPhase::ready : WorkbenchSessionPhase::loading;
    }
    return WorkbenchSessionPhase::loading;
}

QString leaveRefusedMessage(const std::optional<PendingEditFailure>& failure) {
    // The script comes first and uses its fixed text even if the failure brings its own. A failure
    // of another field shows its error text, and an empty or absent one falls back to the title
    // message.
    if (failure && failure->field == PendingEditFailure::Field::scriptText) return ScriptStepController::kSaveFailedText;
    if (failure && failure->errorText && !failure->errorText->isEmpty()) return *failure->errorText;
    return kTitleSaveFailedText;
}

QCoro::Task<bool> WorkbenchLeaveGuard::flush() {
    // A disposed guard answers false, the same as a flush that failed. goHome() therefore asks
    // isDisposed() before it treats false as a refusal.
    if (m_disposed || !m_flush) co_return false;
    auto flushing = m_flush();
    const bool flushed = co_await std::move(flushing);
    co_return flushed;
}

WorkbenchSessionGate::WorkbenchSessionGate(platform::ProviderRef ref, std::optional<std::int64_t> projectId,
                                           WorkbenchGateHost host, QWidget* parent)
    : QWidget(parent), m_ref(ref), m_key(workbenchSessionKeyOf(projectId)), m_host(std::move(host)) {
    setObjectName(QStringLiteral("workbench-session-gate"));
    // Created in this order: the text autosave, the leave guard, then the lifecycle handler.
    m_bindings = createWorkbenchPageBindings(m_ref, m_key);
    // The bindings are shared and may outlive the gate, so the callback holds a QPointer.
    m_bindings->selectStep = [self = QPointer(this)](WorkbenchStep step) {
        if (self) self->selectStep(step);
    };
    m_leaveGuard = std::make_shared<WorkbenchLeaveGuard>(m_bindings->flushDraftIntoSession);
    // The callback owns a reference to the guard and not to the gate. Called after the gate's
    // destructor it meets a disposed guard and gets false.
    m_lifecycle = new AppLifecycleWatcher(this, m_ref.read(foregroundStateProvider),
                                          [guard = m_leaveGuard] { return guard->flush(); });

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Has its own page in the stack, so showEmpty() can switch to it without destroying the frame
    // or the status view.
    m_empty = new QWidget(this);
    m_stack->addWidget(m_empty);
    refresh();
}

WorkbenchSessionGate::~WorkbenchSessionGate() {
    // No toast of the page stays or shows later; a running flush completes on its own, nothing
    // is flushed here.
    AppToast::reset();
    // From here on the guard refuses new flushes, and a goHome() still waiting on its own copy of
    // the guard stops without navigating.
    m_leaveGuard->dispose();
    m_bindings->dispose();
    // The listener and the connections below call into this object. They are cut here because
    // QObject would drop its connections in its own destructor, after the members of this class
    // are gone.
    m_headerSubscription.reset();
    QObject::disconnect(m_controllerConnection);
    QObject::disconnect(m_sessionConnection);
    QObject::disconnect(m_routeScopeConnection);
}

std::shared_ptr<WorkbenchController> WorkbenchSessionGate::controller() const {
    // Read from the provider on each call, so after an invalidation the result can be another
    // instance than m_controller; followController() handles that.
    return m_ref.read(workbenchControllerProvider, m_key);
}

bool WorkbenchSessionGate::event(QEvent* event) {
    // Qt sends ParentChange just to the widget that was moved. Listening to Show as well catches a
    // scope that changed because an ancestor was moved.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) followRouteScope();
    return QWidget::event(event);
}

void WorkbenchSessionGate::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), appColor(AppPalette::kBackground));
}

void WorkbenchSessionGate::followRouteScope() {
    WorkbenchRouteScope* scope = nullptr;
    // Walks up from the parent and stops at the nearest scope.
    for (QWidget* widget = parentWidget(); widget && !scope; widget = widget->parentWidget())
        scope = qobject_cast<WorkbenchRouteScope*>(widget);
    // Repeated Show events under the same scope end here and cause no refresh.
    if (scope == m_routeScope) return;
    QObject::disconnect(m_routeScopeConnection);
    m_routeScope = scope;
    // Without a scope there is nothing to listen to, but the refresh below still runs, as losing
    // the scope can change the view.
    if (scope) m_routeScopeConnection = connect(scope, &WorkbenchRouteScope::changed, this, [this] { refresh(); });
    refresh();
}

void WorkbenchSessionGate::refresh() {
    // A view change may publish synchronously; one pass at a time.
    if (m_refreshing) return;
    m_refreshing = true;
    // The order matters: refreshSession() attaches to the controller, so it must wait until the
    // takeover has been granted.
    if (!lookupScopeFromContext(this)) {
        showEmpty();
    } else if (refreshTakeover()) {
        refreshSession();
    }
    m_refreshing = false;
}

bool WorkbenchSessionGate::refreshTakeover() {
    // Returning true means the session may be shown; on false a view for the reason has normally
    // been put up already. Keys of 0 and below have no project to take over.
    if (m_key <= 0) return true;
    const QString userId = signedInWorkbenchUserId(m_ref);
    if (userId.isEmpty()) {
        // Without a user there is nothing to take over; the retry has nothing to run again.
        showFailure(kRouteIncompleteText, [] {});
        return false;
    }
    const std::pair<QString, std::int64_t> key{userId, m_key};
    // The user is part of the key, so project 7 opened by another user starts a new takeover
    // instead of reusing the first answer.
    if (m_takeoverKey != key) {
        m_takeoverKey = key;
        m_takeoverAnswered = false;
        m_takeoverResult.reset();
        // Makes answers to earlier requests stale. If request 1 is still running when request 2
        // starts, its answer finds the number 2 and is dropped.
        const std::uint64_t generation = ++m_takeoverGeneration;
        // The flags are reset before this call because the coroutine may finish without
        // suspending. Its nested refresh() then returns at once, and the checks below read the
        // answer it has just stored.
        awaitTakeover(QPointer(this), generation, m_ref.read(workbenchSessionTakeoverProvider, key));
    }
    if (!m_takeoverAnswered) {
        showLoading(kTakingOverText, View::takingOver);
        return false;
    }
    // Both steps are needed: the invalidation discards the old answer in the provider, and the
    // reset key makes the next pass ask again. The key is captured by value, as the button
    // outlives this call.
    const auto retry = [this, key] {
        m_ref.invalidate(workbenchSessionTakeoverProvider, key);
        m_takeoverKey.reset();
        refresh();
    };
    // Answered but without a result means that waiting for the takeover threw.
    if (!m_takeoverResult) {
        showFailure(kTakeoverErrorText, retry);
        return false;
    }
    switch (m_takeoverResult->kind) {
    case TakeoverKind::takenOver:
        return true;
    case TakeoverKind::projectInvalid:
        // The empty function leaves out the retry button; the user can still go home.
        showFailure(kProjectInvalidText, {});
        return false;
    case TakeoverKind::failed:
        // The takeover's own message is preferred, with the general text if it carries no error.
        showFailure(m_takeoverResult->error ? m_takeoverResult->error->userMessage() : kTakeoverErrorText, retry);
        return false;
    case TakeoverKind::superseded:
        showFailure(kSupersededText, retry);
        return false;
    }
    return false;
}

QCoro::Task<void> WorkbenchSessionGate::awaitTakeover(QPointer<WorkbenchSessionGate> self, std::uint64_t generation,
                                                      std::shared_ptr<const WorkbenchSessionTakeover> takeover) {
    // Stays empty if the wait throws, which refreshTakeover() reads as a failure that can be
    // retried.
    std::optional<WorkbenchSessionTakeoverResult> result;
    try {
        auto answer = takeover->result();
        WorkbenchSessionTakeoverResult answered = co_await std::move(answer);
        result = std::move(answered);
    } catch (const std::exception& error) {
        platform::logWarning(QStringLiteral("workbench.session_gate.takeover_failed"), QString::fromUtf8(error.what()));
    }
    // The gate may have been destroyed, or have asked for another takeover, during the wait. The
    // null check must come first.
    if (!self || self->m_takeoverGeneration != generation) co_return;
    self->m_takeoverAnswered = true;
    self->m_takeoverResult = std::move(result);
    self->refresh();
}

void WorkbenchSessionGate::followController() {
    const auto current = controller();
    // The same instance keeps its connection and its remembered view state.
    if (current == m_controller) return;
    QObject::disconnect(m_controllerConnection);
    m_controller = current;
    // Gives the first change something to compare with, so a notice already present when the gate
    // attaches does not count as new.
    m_lastViewState = current->publishedViewState();
    m_controllerConnection =
        connect(current.get(), &platform::NotifierBase::changed, this, [this] { onControllerChanged(); });
}

void WorkbenchSessionGate::onControllerChanged() {
    if (!m_controller) return;
    const std::optional<WorkbenchPageViewState> next = m_controller->publishedViewState();
    // The remembered state moves on before the handler runs, so a publication made from inside the
    // handler is compared with this state and not with the one before.
    const std::optional<WorkbenchPageViewState> previous = std::exchange(m_lastViewState, next);
    // Needs two states and the visible frame. The first data after loading has no predecessor, so
    // it goes just to the phase check.
    if (previous && next && m_view == View::frame) onViewStateChanged(*previous, *next);
    // The gate rebuilds on a change of phase only; headers reach the frame through their stream.
    if (workbenchSessionPhaseOf(m_controller->state()) != m_phase) refresh();
}

void WorkbenchSessionGate::refreshSession() {
    followController();
    const auto phase = workbenchSessionPhaseOf(m_controller->state());
    // Stored before the view is built, so onControllerChanged() measures later publications
    // against the phase now being shown.
    m_phase = phase;
    switch (phase) {
    case WorkbenchSessionPhase::loading:
        showLoading(kRestoringText, View::restoring);
        return;
    case WorkbenchSessionPhase::error: {
        const std::exception_ptr failure = m_controller->state().error;
        // Retrying cannot bring back a project that is gone or forbidden, so this branch releases
        // it and offers no retry.
        if (invalidProjectError(failure)) {
            handOverInvalidProject(failure);
            showFailure(kProjectInvalidText, {});
            return;
        }
        showFailure(kRestoreFailedPrefix + restoreFailureText(failure), [this] {
            // The refresh that follows reads the provider again, and followController() attaches
            // to the instance it then returns.
            m_ref.invalidate(workbenchControllerProvider, m_key);
            refresh();
        });
        return;
    }
    case WorkbenchSessionPhase::ready:
        showReady(*m_controller->state().viewState);
        return;
    }
}

void WorkbenchSessionGate::handOverInvalidProject(std::exception_ptr failure) {
    // The key is recorded before the timer is set, so further refreshes with the same failure do
    // not queue a second hand-over.
    if (m_invalidProjectKeys.contains(m_key)) return;
    m_invalidProjectKeys.insert(m_key);
    const auto error = invalidProjectError(failure);
    // After the frame, so that a rebuild of the failure view never repeats it.
    QTimer::singleShot(0, this, [this, error] {
        // Read when the timer fires, since the user may have signed out since the failure was
        // shown.
        const QString userId = signedInWorkbenchUserId(m_ref);
        if (userId.isEmpty() || !error) return;
        runInvalidProjectHandOff(QPointer(this), m_ref, userId, *error, m_key);
    });
}

QCoro::Task<void> WorkbenchSessionGate::runInvalidProjectHandOff(QPointer<WorkbenchSessionGate> self,
                                                                 platform::ProviderRef ref, QString userId,
                                                                 AppErrorPtr failure, std::int64_t projectId) {
    std::optional<WorkbenchSessionTakeoverResult> result;
    try {
        const auto store = ref.read(activeWorkbenchSessionStoreProvider);
        auto releasing = store->releaseInvalidProject(userId, failure, projectId);
        WorkbenchSessionTakeoverResult answered = co_await std::move(releasing);
        result = std::move(answered);
    } catch (const std::exception& error) {
        platform::logWarning(QStringLiteral("workbench.session_gate.release_invalid_failed"),
                             QString::fromUtf8(error.what()));
    }
    // The page goes home just if the store confirms the project as invalid. An exception or
    // another answer leaves the failure view with its home button.
    if (!self || !result || result->kind != TakeoverKind::projectInvalid) co_return;
    self->navigateHome();
}

void WorkbenchSessionGate::showReady(const WorkbenchPageViewState& viewState) {
    // Runs again each time refresh() reaches the ready phase, so the steps below have to tolerate
    // repetition: recovery, import and the header stream each check whether they have already been
    // started.
    seedPageDrafts(m_ref, viewState);
    startRecovery();
    startPendingImport();
    // Must come before the scaffold is touched, because both branches below read the header from
    // m_headerStore.
    followHeaderStream();
    // The scaffold is built once and stays in the stack while a loading or failure view covers it.
    // When the frame returns it just needs the current header.
    if (!m_scaffold) {
        WorkbenchFrameHandlers handlers{
            .onStepSelected = [this](WorkbenchStep step) { selectStep(step); },
            .onGoHome = [this] { auto leaving = goHome(); Q_UNUSED(leaving); },
            .onTitleChanged = [this](const QString& title) { titleChanged(title); },
            .onCloseExportSuccess = [this] { closeExportSuccess(); },
            .buildStepBody = [this](WorkbenchStep step) -> QWidget* {
                // A builder given by the host replaces the standard step bodies.
                return m_host.buildStepBody ? m_host.buildStepBody(step) : buildWorkbenchStepBody(m_ref, m_key, step, m_bindings);
            }};
        m_scaffold = new WorkbenchPageScaffold(std::move(handlers), m_headerStore->header(),
                                               m_ref.read(workbenchClockProvider).get(), this);
        m_stack->addWidget(m_scaffold);
    } else {
        m_scaffold->setHeader(m_headerStore->header());
    }
    // Set after the scaffold exists; the header listener and the session listener both test this
    // value before they act.
    m_view = View::frame;
    m_message.clear();
    m_failureRetry = false;
    m_stack->setCurrentWidget(m_scaffold);
}

void WorkbenchSessionGate::followHeaderStream() {
    const auto store = m_controller->projectionStore();
    // A ready controller is expected to have a store. Without one there would be no header to
    // build the frame from.
    if (!store) throw StateError(QStringLiteral("Workbench projection store is not initialized"));
    // Listens anew if the controller brought another store or the subscription has ended, so
    // repeated refreshes do not add listeners.
    if (store == m_headerStore && m_headerSubscription.isActive()) return;
    m_headerStore = store;
    m_headerSubscription = store->headerStream().listen([this](const WorkbenchPageHeader& header) {
        if (m_scaffold && m_view == View::frame) m_scaffold->setHeader(header);
    });
}

void WorkbenchSessionGate::startRecovery() {
    if (m_key <= 0) return;
    const auto holder = m_ref.read(activeWorkbenchSessionStateProvider);
    // Connected once, and before the checks below can return, so a session record that arrives
    // later still leads to a recovery.
    if (!m_sessionConnection) {
        m_sessionConnection = connect(holder.get(), &platform::NotifierBase::changed, this, [this] {
            if (m_view == View::frame) startRecovery();
        });
    }
    const std::optional<WorkbenchActiveSession>& session = holder->state();
    // The active session may belong to another project, or have no tasks to pick up.
    if (!session || session->projectId != m_key || session->taskRefs.empty()) return;
    // Once per session record, as a provider keyed by the record would run once.
    if (m_recoveredSession == session) return;
    // Stored before the hook runs, so a change of the session holder during the recovery does not
    // start it again for an equal record.
    m_recoveredSession = session;
    const auto hook = m_ref.read(workbenchTaskRecoveryHookProvider);
    if (hook->recover) hook->recover(m_ref, *session);
}

void WorkbenchSessionGate::startPendingImport() {
    // The key stays in the set from the scheduling until runPendingImport() has finished, so
    // refreshes in between do not schedule it twice.
    if (m_key <= 0 || m_importsStarted.contains(m_key)) return;
    // Just looks; the entry is taken out when the timer fires.
    if (!m_ref.read(pendingScriptImportsProvider)->find(m_key)) return;
    m_importsStarted.insert(m_key);
    // After the frame: a gate gone by then leaves the file in the map for the next one.
    QTimer::singleShot(0, this, [this] { runPendingImport(QPointer(this), m_ref, m_key); });
}

QCoro::Task<void> WorkbenchSessionGate::runPendingImport(QPointer<WorkbenchSessionGate> self, platform::ProviderRef ref,
                                                         std::int64_t key) {
    // The entry leaves the map before the upload starts, so a second frame finds nothing.
    const std::optional<PendingScriptUpload> upload = ref.read(pendingScriptImportsProvider)->take(key);
    if (upload && self && self->m_key == key) {
        try {
            const auto script = ref.read(scriptStepControllerProvider, key);
            // The upload record lives in the coroutine frame, so its bytes stay valid until the
            // upload is done, even without the gate.
            auto uploading = script->files().uploadScriptFile(upload->bytes, upload->fileName);
            const WorkbenchCommandOutcome<> outcome = co_await std::move(uploading);
            // Checked again, because the gate may have gone during the upload. The result is then
            // not announced.
            if (self) {
                if (const auto text = commandOutcomeMessage(outcome))
                    self->showToast({.tone = AppFeedbackTone::error, .message = *text});
            }
        } catch (const std::exception& error) {
            platform::logWarning(QStringLiteral("workbench.session_gate.pending_import_failed"),
                                 QString::fromUtf8(error.what()));
        }
    }
    // Reached after a finished upload and after a logged failure alike, so another file left for
    // this key can be imported later.
    if (self) self->m_importsStarted.erase(key);
}

void WorkbenchSessionGate::onViewStateChanged(const WorkbenchPageViewState& previous,
                                              const WorkbenchPageViewState& next) {
    const WorkbenchState& state = next.state;
    // Without a project id the texts exist just as a local draft, so the session record must be
    // given each change.
    if (!state.projectId) {
        const WorkbenchLocalDraft before = localDraftOfState(previous.state);
        const WorkbenchLocalDraft after = localDraftOfState(state);
        // While editing the draft goes to the save scheduler, not at once.
        if (after != before) runDetached(saveLocalDraftToSession(m_ref, after, false), QStringLiteral("workbench.session_gate.draft_record_failed"));
    }
    // A notice written while an export runs (its failure) is shown once the export has ended.
    const bool exportEnded = previous.state.exporting && !state.exporting;
    // A completed export shows its own success view, so its notice gets no toast. A notice that is
    // merely published again is not repeated either.
    if (!state.notice.isEmpty() && (state.notice != previous.state.notice || exportEnded) && !state.exporting &&
        !state.exportCompleted) {
        showToast({.tone = AppFeedbackTone::info, .message = state.notice});
        // Right after this listener: the notice is cleared through the controller.
        QTimer::singleShot(0, this, [this, notice = state.notice] {
            // The controller may have been replaced or disposed before the timer fires.
            if (!m_controller || m_controller->isDisposed()) return;
            WorkbenchState current = m_controller->currentState();
            // A newer notice must stay until it has been shown itself.
            if (current.notice != notice) return;
            // Clearing lets the same text count as new when it is written again. The publication
            // this causes has an empty notice and shows nothing.
            current.notice.clear();
            m_controller->setWorkbenchState(std::move(current));
        });
    }
}

void WorkbenchSessionGate::titleChanged(const QString& title) {
    // Title edits can still arrive after the bindings were disposed; they are dropped before
    // reaching the draft or the autosave.
    if (m_bindings->autosave->isDisposed()) return;
    m_bindings->updateDraftField(WorkbenchDraftKind::projectTitle, title);
    m_bindings->autosave->titleChanged(title);
}

void WorkbenchSessionGate::selectStep(WorkbenchStep step) { runStepSwitch(QPointer(this), m_ref, m_key, step); }

QCoro::Task<void> WorkbenchSessionGate::runStepSwitch(QPointer<WorkbenchSessionGate> self, platform::ProviderRef ref,
                                                      std::int64_t key, WorkbenchStep step) {
    // Held in the coroutine frame, so the controller stays valid through the wait even if the
    // provider lets go of it.
    const auto controller = ref.read(workbenchControllerProvider, key);
    const auto navigator = controller->stepNavigator();
    StepSwitchResult result;
    try {
        auto switching = navigator->goToStep(step);
        StepSwitchResult switched = co_await std::move(switching);
        result = std::move(switched);
    } catch (const std::exception& error) {
        platform::logWarning(QStringLiteral("workbench.session_gate.step_switch_failed"), QString::fromUtf8(error.what()));
        co_return;
    }
    // Nothing follows a refused switch, and nothing is recorded for a page that has closed
    // meanwhile.
    if (!self || !result.switched || controller->isDisposed()) co_return;
    const WorkbenchState state = controller->currentState();
    // Another switch may have landed during the wait. Its step is then the one to record, and this
    // one ends here.
    if (state.currentStep != step) co_return;
    // Not awaited, so a slow or failing record does not delay the follow-up.
    if (state.projectId) recordLocationQuietly(ref, *state.projectId, step, state.projectTitle);
    if (result.followUp == WorkbenchStepFollowUp::generateAssets && result.operation) {
        // Only while the switch's operation is still the controller's current one.
        const WorkbenchCommandTicket current = controller->commitTarget().newCommandTicket();
        const auto sameContext = [](const WorkbenchCommandIdentity& identity) {
            // Each ticket can have its own sequence, so it is set to 0 on both sides: identities
            // that differ just in sequence 4 and 5 compare equal, while a difference in another
            // field still blocks the follow-up.
            return identity.copyWith({.sequence = 0});
        };
        if (sameContext(current.identity()) == sameContext(result.operation->identity())) {
            const auto assets = ref.read(assetStepControllerProvider, key);
            // Started and left running; the step switch does not wait for the assets.
            runQuietly(assets->generateAssetsFromScript(), QStringLiteral("workbench.session_gate.asset_extraction_failed"));
        }
    }
}

void WorkbenchSessionGate::closeExportSuccess() {
    if (!m_controller || m_controller->isDisposed()) return;
    WorkbenchState state = m_controller->currentState();
    state.exportCompleted = false;
    // The notice goes together with the flag. Left in place, the same text written later would not
    // count as a change in onViewStateChanged().
    state.notice.clear();
    m_controller->setWorkbenchState(std::move(state));
}

QCoro::Task<bool> WorkbenchSessionGate::flushLeaveGuard() {
    // The gate is read here, before the wait, and not afterwards, so it may be destroyed while the
    // flush runs.
    auto flushing = m_leaveGuard->flush();
    const bool flushed = co_await std::move(flushing);
    co_return flushed;
}

QCoro::Task<void> WorkbenchSessionGate::goHome() {
    QPointer self(this);
    // Held locally, as the gate may be gone when the flush returns.
    const auto flusher = m_bindings->autosave->flusher();
    // Told once why the page stayed: asking again without typing since leaves as it is.
    if (m_refusedLeaveAt && *m_refusedLeaveAt == flusher->editCount()) {
        m_refusedLeaveAt.reset();
        navigateHome();
        co_return;
    }
    const auto guard = m_leaveGuard;
    auto flushing = guard->flush();
    const bool flushed = co_await std::move(flushing);
    // A destroyed gate also disposes the guard, which makes its false answer mean nothing; no
    // toast may follow then.
    if (!self || guard->isDisposed()) co_return;
    if (flushed) {
        m_refusedLeaveAt.reset();
        navigateHome();
        co_return;
    }
    // Read after the flush, so edits made while it ran belong to this refusal.
    m_refusedLeaveAt = flusher->editCount();
    showToast({.tone = AppFeedbackTone::warning, .message = leaveRefusedMessage(flusher->lastFailure())});
}

void WorkbenchSessionGate::navigateHome() {
    // A hook from the host takes the place of the router. With neither present the page stays
    // where it is.
    if (m_host.navigateHome) {
        m_host.navigateHome(this);
        return;
    }
    if (auto* router = platform::Router::of(this)) router->go(QStringLiteral("/"));
}

void WorkbenchSessionGate::showToast(AppToastMessage toast) {
    if (m_host.showToast) {
        m_host.showToast(this, std::move(toast));
        return;
    }
    AppToast::show(this, std::move(toast));
}

void WorkbenchSessionGate::replaceStatusView(QWidget* view) {
    if (m_status) {
        m_stack->removeWidget(m_status);
        // Deleted later because this can run inside a click on the old view: the retry button's
        // callback calls refresh(), which lands here while that button is still on the stack.
        m_status->deleteLater();
    }
    m_status = view;
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
}

void WorkbenchSessionGate::showLoading(const QString& message, View view) {
    // Keeps the running indicator if neither kind nor text changed, so repeated refreshes do not
    // restart it.
    if (m_view == view && m_message == message && m_status) return;
    m_view = view;
    m_message = message;
    m_failureRetry = false;
    auto* loading = new AppLoadingIndicator(message, 40);
    loading->setObjectName(QString::fromLatin1(kLoadingKey));
    replaceStatusView(loading);
}

void WorkbenchSessionGate::showFailure(const QString& message, std::function<void()> retry) {
    // Taken before retry is moved into the error widget. An empty lambda counts as a retry and
    // gives a button; a default function does not.
    const bool hasRetry = static_cast<bool>(retry);
    // Functions cannot be compared, so two failures count as equal by message and by having a
    // retry or not. The existing panel then keeps its first callback.
    if (m_view == View::failure && m_message == message && m_failureRetry == hasRetry && m_status) return;
    m_view = View::failure;
    m_message = message;
    m_failureRetry = hasRetry;
    auto* panel = new QWidget;
    panel->setObjectName(QString::fromLatin1(kFailureKey));
    auto* column = new QVBoxLayout(panel);
    column->addStretch(1);
    auto* error = hasRetry ? new AppErrorState(message, kRetryLabel, std::move(retry)) : new AppErrorState(message);
    // Limits the widget to its preferred height, so the two stretches take the remaining space and
    // centre the group.
    error->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(error, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* home = new AppButton(kGoHomeLabel, AppButtonVariant::text);
    home->setObjectName(QString::fromLatin1(kFailureHomeKey));
    connect(home, &AppButton::clicked, this, [this] {
        // Uses the same way out as the frame, so pending edits are flushed from a failure view
        // too.
        auto leaving = goHome();
        Q_UNUSED(leaving);
    });
    column->addWidget(home, 0, Qt::AlignHCenter);
    column->addStretch(1);
    replaceStatusView(panel);
}

void WorkbenchSessionGate::showEmpty() {
    // The frame and the last status view stay in the stack. The changed m_view makes the next
    // showLoading() or showFailure() build its view anew.
    m_view = View::empty;
    m_message.clear();
    m_failureRetry = false;
    m_stack->setCurrentWidget(m_empty);
}

}  // namespace corvane
