/*
 * Drives the generation of one asset's main image and holds its progress in a single state value.
 * Callers load the models, choose one, submit, then observe the task until it ends; a failed task
 * goes through reload instead of a new submission. Each step copies the state, edits the copy and
 * hands it to setState, which tells listeners. Task status arrives from the supervisor as text, is
 * parsed into an enum and mapped to the phase that the state carries. After a suspended call the
 * coroutines check that the controller still exists before they touch its members.
 */
#include "app/workbench/assets/library/personal_asset_image_controller.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/assets/library/asset_library_repository.h"
#include "app/workbench/core/workbench_task_observer.h"
#include "platform/clock.h"

#include <QPointer>

#include <algorithm>

namespace corvane {

// The comparison is exact, so a different case or an empty text ends as unknown. Unknown is not
// treated as finished: it maps to awaitingConfirmation and keeps blocking a new submission.
PersonalAssetTaskStatus taskStatusFromText(const QString& status) {
    for (auto known : {PersonalAssetTaskStatus::queued, PersonalAssetTaskStatus::running, PersonalAssetTaskStatus::success,
                       PersonalAssetTaskStatus::failed, PersonalAssetTaskStatus::cancelled}) {
        if (status == wireText(known)) return known;
    }
    return PersonalAssetTaskStatus::unknown;
}

// Several statuses share a phase: queued counts as running, and cancelled counts as failed. Code
// that must tell them apart has to read the task's status, not the phase.
PersonalAssetGenerationPhase phaseOf(PersonalAssetTaskStatus status) {
    switch (status) {
    case PersonalAssetTaskStatus::queued:
    case PersonalAssetTaskStatus::running: return PersonalAssetGenerationPhase::running;
    case PersonalAssetTaskStatus::success: return PersonalAssetGenerationPhase::completed;
    case PersonalAssetTaskStatus::failed:
    case PersonalAssetTaskStatus::cancelled: return PersonalAssetGenerationPhase::failed;
    case PersonalAssetTaskStatus::unknown: return PersonalAssetGenerationPhase::awaitingConfirmation;
    }
    return PersonalAssetGenerationPhase::awaitingConfirmation;
}

namespace {

// Everything by value: the observer's lambda may go (its editor closed) while the task runs.
QCoro::Task<PersonalAssetTaskSnapshot> observeThroughWatch(std::shared_ptr<const SupervisorTaskWatch> watch,
                                                           std::int64_t taskId, PersonalAssetTaskUpdate update) {
    // Both a null pointer and an empty function count as no supervisor. The snapshot leaves status
    // at its default, unknown, so the caller gets an ordinary result and not an exception.
    if (!watch || !*watch) co_return PersonalAssetTaskSnapshot{.code = QStringLiteral("task_supervisor_unavailable")};
    const auto toSnapshot = [](const SupervisedTaskUpdate& seen) {
        return PersonalAssetTaskSnapshot{.status = taskStatusFromText(seen.status), .code = seen.code, .message = seen.message};
    };
    // Named first: GCC 12 miscompiles a capturing lambda written inside a co_await.
    std::function<void(const SupervisedTaskUpdate&)> forward = [update, toSnapshot](const SupervisedTaskUpdate& seen) {
        if (update) update(toSnapshot(seen));
    };
    auto watching = (*watch)(taskId, std::move(forward));
    const SupervisedTaskOutcome outcome = co_await std::move(watching);
    // With no last update the stop reason becomes part of the code: a reason of "timeout" would
    // give "observation_timeout", again with status unknown.
    if (!outcome.last) co_return PersonalAssetTaskSnapshot{.code = QStringLiteral("observation_") + outcome.stopReason};
    co_return toSnapshot(*outcome.last);
}

}  // namespace

PersonalAssetTaskObserver supervisedTaskObserver(std::shared_ptr<const SupervisorTaskWatch> watch) {
    return [watch](std::int64_t taskId, PersonalAssetTaskUpdate update) {
        return observeThroughWatch(watch, taskId, std::move(update));
    };
}

namespace {

// The inverse of taskStatusFromText: the enum travels as text through SupervisedTaskUpdate and is
// parsed back on the other side. Both use wireText, so the two directions stay in step.
QString statusText(WorkbenchPersonalTaskSnapshot::Status status) {
    using S = WorkbenchPersonalTaskSnapshot::Status;
    switch (status) {
    case S::queued: return wireText(PersonalAssetTaskStatus::queued);
    case S::running: return wireText(PersonalAssetTaskStatus::running);
    case S::success: return wireText(PersonalAssetTaskStatus::success);
    case S::failed: return wireText(PersonalAssetTaskStatus::failed);
    case S::cancelled: return wireText(PersonalAssetTaskStatus::cancelled);
    case S::unknown: break;
    }
    return wireText(PersonalAssetTaskStatus::unknown);
}

// The snapshot's stage is what later appears as the update's code.
SupervisedTaskUpdate updateOf(const WorkbenchPersonalTaskSnapshot& snapshot) {
    return {.status = statusText(snapshot.status), .code = snapshot.stage, .message = snapshot.message};
}

}  // namespace

QCoro::Task<SupervisedTaskOutcome> watchThroughSupervisor(std::shared_ptr<const WorkbenchTaskObserver> observer,
                                                          std::int64_t taskId,
                                                          std::function<void(const SupervisedTaskUpdate&)> update) {
    std::function<void(const WorkbenchPersonalTaskSnapshot&)> progress;
    // An empty update leaves progress empty too; wrapping it regardless would throw
    // std::bad_function_call at the first report.
    if (update) progress = [update](const WorkbenchPersonalTaskSnapshot& seen) { update(updateOf(seen)); };
    const WorkbenchPersonalTaskSnapshot last =
        co_await watchPersonalAssetImageTask(std::move(observer), taskId, std::move(progress));
    // A stop (or a missing supervisor) comes as an unknown status with the stop as its code:
    // (unknown, "observation_" + reason), (unknown, "task_supervisor_unavailable").
    co_return SupervisedTaskOutcome{.last = updateOf(last), .stopReason = {}};
}

std::function<QString()> personalAssetKeyMaker(std::weak_ptr<platform::Clock> clock) {
    return [clock] {
        // The clock is held weakly, so the key maker does not keep it alive; once it is gone the
        // system time is used.
        const auto alive = clock.lock();
        // The time is in milliseconds and is scaled to microseconds, so the last three digits are
        // zeros: 1700000000123 becomes 1700000000123000.
        auto micros = [&] { return QString::number((alive ? alive->now() : QDateTime::currentMSecsSinceEpoch()) * 1000); };
        // Read into a variable first because the operands of + have no fixed evaluation order;
        // this way the earlier reading comes first in the key.
        const QString first = micros();
        return QStringLiteral("personal-asset-") + first + u'-' + micros();
    };
}

PersonalAssetImageController::PersonalAssetImageController(std::shared_ptr<AssetLibraryRepository> repository,
                                                           std::int64_t sourceAssetId, std::function<QString()> keyMaker,
                                                           PersonalAssetTaskObserver observer, QObject* parent)
    : QObject(parent),
      m_repository(std::move(repository)),
      m_sourceAssetId(sourceAssetId),
      m_keyMaker(std::move(keyMaker)),
      m_observer(std::move(observer)) {}

// Replaces the whole state before emitting, so a slot that reads state() sees the new values.
// Directly connected slots run before this returns.
void PersonalAssetImageController::setState(PersonalAssetImageGenerationState state) {
    m_state = std::move(state);
    emit stateChanged();
}

// Keeps the options, the selection and the task with its last known status. Blocking therefore
// still depends on the task, not on the failed phase.
void PersonalAssetImageController::fail(std::exception_ptr error) {
    auto next = m_state;
    next.phase = PersonalAssetGenerationPhase::failed;
    next.error = error;
    setState(std::move(next));
}

// Unknown blocks as well, because such a task may still be running and a second one could be
// started beside it.
bool PersonalAssetImageController::taskBlocks() const {
    if (!m_state.task) return false;
    const auto status = m_state.task->taskStatus;
    return isOpenTaskStatus(status) || status == PersonalAssetTaskStatus::unknown;
}

// Without a task id, or with a status other than the three handled, the state stays untouched and
// no signal is sent. An asset with task 7 and status running gives task 7 in phase running.
void PersonalAssetImageController::adoptTask(const PersonalAssetState& asset) {
    if (!asset.currentTaskId) return;
    std::optional<PersonalAssetTaskStatus> status;
    switch (asset.generationStatus) {
    case PersonalAssetGenerationStatus::queued: status = PersonalAssetTaskStatus::queued; break;
    case PersonalAssetGenerationStatus::running: status = PersonalAssetTaskStatus::running; break;
    case PersonalAssetGenerationStatus::failed: status = PersonalAssetTaskStatus::failed; break;
    default: break;
    }
    if (!status) return;
    auto next = m_state;
    next.task = PersonalAssetImageTask{.taskId = *asset.currentTaskId, .sourceAssetId = asset.sourceAssetId, .taskStatus = *status};
    next.phase = phaseOf(*status);
    setState(std::move(next));
}

QCoro::Task<void> PersonalAssetImageController::loadModels() {
    auto next = m_state;
    next.phase = PersonalAssetGenerationPhase::loadingModels;
    next.error = nullptr;
    setState(std::move(next));
    QPointer self(this);
    std::exception_ptr error;
    try {
        auto options = co_await m_repository->fetchImageModelOptions(QStringLiteral("main"), m_sourceAssetId);
        if (!self) co_return;
        // Copied afresh after the wait, since the state may have changed while the request was
        // under way; reusing the earlier copy would undo that.
        auto loaded = m_state;
        loaded.phase = PersonalAssetGenerationPhase::idle;
        loaded.selectedModelId.reset();
        // The first enabled option is preselected: with 4 disabled, 9 and 12 enabled, the choice
        // is 9. With none enabled the selection stays empty and submitGeneration throws.
        for (const auto& option : options) {
            if (option.enabled) {
                loaded.selectedModelId = option.imageModelId;
                break;
            }
        }
        loaded.options = std::move(options);
        setState(std::move(loaded));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) fail(error);
    // The failure is both recorded in the state and passed to the awaiting caller, which has to
    // handle it. If the controller is gone, only the caller learns of it.
    std::rethrow_exception(error);
}

bool PersonalAssetImageController::selectModel(std::int64_t imageModelId) {
    // Choosing the current model succeeds without a signal, even while a task blocks changes.
    if (m_state.selectedModelId == imageModelId) return true;
    if (m_state.phase == PersonalAssetGenerationPhase::submitting || taskBlocks()) return false;
    const auto found = std::find_if(m_state.options.begin(), m_state.options.end(),
                                    [&](const auto& option) { return option.imageModelId == imageModelId; });
    if (found == m_state.options.end() || !found->enabled) return false;
    auto next = m_state;
    next.phase = PersonalAssetGenerationPhase::idle;
    next.selectedModelId = imageModelId;
    next.error = nullptr;
    setState(std::move(next));
    return true;
}

QCoro::Task<void> PersonalAssetImageController::submitGeneration() {
    // A task that succeeded or was cancelled permits a new submission; a failed one must go
    // through reloadTask. These checks come before any state change, so a refusal leaves the state
    // as it was.
    if (m_state.phase == PersonalAssetGenerationPhase::submitting || taskBlocks() ||
        (m_state.task && m_state.task->taskStatus == PersonalAssetTaskStatus::failed))
        throw StateError(QStringLiteral("Personal asset image task is not ready for generation"));
    if (!m_state.selectedModelId) throw StateError(QStringLiteral("No personal asset image model is selected"));
    auto next = m_state;
    // Set before the request is awaited, so a second call made meanwhile is refused by the check
    // above.
    next.phase = PersonalAssetGenerationPhase::submitting;
    next.error = nullptr;
    setState(std::move(next));
    QPointer self(this);
    std::exception_ptr error;
    try {
        const PersonalAssetImageTask task = co_await m_repository->createImageGeneration(m_keyMaker(), m_sourceAssetId);
        if (!self) co_return;
        auto submitted = m_state;
        submitted.task = task;
        submitted.phase = phaseOf(task.taskStatus);
        setState(std::move(submitted));
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) fail(error);
    std::rethrow_exception(error);
}

QCoro::Task<std::optional<PersonalAssetState>> PersonalAssetImageController::observeTask() {
    if (!m_state.task) throw StateError(QStringLiteral("No personal asset image task is available to observe"));
    if (!m_observer) co_return std::nullopt;
    QPointer self(this);
    std::exception_ptr error;
    try {
        // Holds a QPointer because the observer keeps its own copy of this callback and may call
        // it after the controller is destroyed.
        const auto onUpdate = [self](const PersonalAssetTaskSnapshot& snapshot) {
            if (!self || !self->m_state.task) return;
            auto next = self->m_state;
            next.phase = phaseOf(snapshot.status);
            next.task->taskStatus = snapshot.status;
            // A message becomes the error at whatever status it comes with, and an update without
            // one clears the previous error.
            next.error = snapshot.message ? std::make_exception_ptr(PlainException(*snapshot.message)) : nullptr;
            self->setState(std::move(next));
        };
        const PersonalAssetTaskSnapshot last = co_await m_observer(m_state.task->taskId, onUpdate);
        if (!self) co_return std::nullopt;
        // The final snapshot is the observer's result and need not have been reported as an
        // update, so it is applied here. Without this the task could stay at running and go on
        // blocking.
        onUpdate(last);
        if (last.status != PersonalAssetTaskStatus::success) co_return std::nullopt;
        // The phase is already completed at this point, but refreshedAsset is filled only after
        // this fetch. If the fetch throws, the phase turns to failed while the task's status
        // remains success.
        PersonalAssetState asset = co_await m_repository->fetchState(m_sourceAssetId);
        if (!self) co_return asset;
        auto done = m_state;
        done.refreshedAsset = asset;
        done.phase = PersonalAssetGenerationPhase::completed;
        done.error = nullptr;
        setState(std::move(done));
        co_return asset;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) fail(error);
    std::rethrow_exception(error);
}

QCoro::Task<PersonalAssetTaskReload> PersonalAssetImageController::reloadTask() {
    if (!m_state.task || m_state.task->taskStatus != PersonalAssetTaskStatus::failed)
        throw StateError(QStringLiteral("Only a failed personal asset image task can reload"));
    auto next = m_state;
    next.phase = PersonalAssetGenerationPhase::submitting;
    next.error = nullptr;
    setState(std::move(next));
    QPointer self(this);
    std::exception_ptr error;
    try {
        const PersonalAssetTaskReload reload = co_await m_repository->reloadImageTask(m_sourceAssetId, m_state.task->taskId);
        if (!self) co_return reload;
        auto reloaded = m_state;
        // The task keeps its id and only its status changes, so observeTask can follow the same
        // task again. A reload answered with queued puts the phase at running.
        reloaded.task->taskStatus = reload.taskStatus;
        reloaded.phase = phaseOf(reload.taskStatus);
        setState(std::move(reloaded));
        co_return reload;
    } catch (...) {
        error = std::current_exception();
    }
    if (self) fail(error);
    std::rethrow_exception(error);
}

}  // namespace corvane
