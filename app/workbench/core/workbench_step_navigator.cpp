/*
 * Carries a page from one workbench step to the next. goToStep refuses what the state forbids,
 * opens a command operation, lets loadForEntry fetch the step's data, commits data and step
 * together and has the new step reported in the background. After a wait, two things decide
 * whether a load still matters: m_sequence, which a newer switch or dispose outdates, and the
 * operation ticket, whose state must still be applied. The projection step usually moves ahead of
 * the committed currentStep while a load runs and is set back when that load fails.
 */
#include "app/workbench/core/workbench_step_navigator.h"

#include "app/core/app_error.h"
#include "app/workbench/core/workbench_step_rules.h"
#include "app/workbench/core/workbench_trace.h"

namespace corvane {

namespace {

// The entry loader's signal that the step turned out not to be enterable; goToStep then answers
// not switched without a message of its own.
struct StepNotEnterable {};

WorkbenchTraceFields traceFields(const std::optional<std::int64_t>& projectId, WorkbenchStep step) {
    return {{QStringLiteral("projectId"), projectId ? std::optional(QString::number(*projectId)) : std::nullopt},
            {QStringLiteral("step"), toString(step)}};
}

bool isLive(const WorkbenchCommandTicket& operation) { return operation.state() == WorkbenchCommitStatus::applied; }

}  // namespace

QString toString(WorkbenchStepFollowUp followUp) {
    switch (followUp) {
        case WorkbenchStepFollowUp::none: return QStringLiteral("WorkbenchStepFollowUp.none");
        case WorkbenchStepFollowUp::generateAssets: return QStringLiteral("WorkbenchStepFollowUp.generateAssets");
    }
    return {};
}

// The constructor is private, which rules out std::make_shared, and the coroutines call
// shared_from_this, which needs an object already owned by a shared_ptr.
std::shared_ptr<WorkbenchStepNavigator> WorkbenchStepNavigator::create(Bindings bindings) {
    return std::shared_ptr<WorkbenchStepNavigator>(new WorkbenchStepNavigator(std::move(bindings)));
}

bool WorkbenchStepNavigator::canEnterStep(WorkbenchStep target) const {
    return corvane::canEnterStep(m_bindings.readState(), target);
}

// With an operation the text goes through the ticket, whose commit can turn it down; without one
// it is written over the state just read. Refusals made before beginOperation have no ticket and
// take the second way.
void WorkbenchStepNavigator::setNotice(const QString& text, const std::optional<WorkbenchCommandTicket>& operation) {
    const WorkbenchStateUpdate update = [text](const WorkbenchState& state) { return state.copyWith({.notice = text}); };
    if (operation) {
        operation->commit(update);
    } else if (m_bindings.setState) {
        m_bindings.setState(update(m_bindings.readState()));
    }
}

// Never stops the switch: a raising checkRepository only leaves a trace and, while the operation
// is live, a notice. It contains no co_await and a QCoro task starts at once, so the check is over
// before goToStep begins the load.
QCoro::Task<void> WorkbenchStepNavigator::checkEntry(std::shared_ptr<WorkbenchStepNavigator> self,
                                                     WorkbenchCommandTicket operation, std::int64_t projectId,
                                                     WorkbenchStep target) {
    try {
        if (self->m_bindings.checkRepository) self->m_bindings.checkRepository();
    } catch (...) {
        workbenchTrace(QStringLiteral("session_controller.go_to_step.enter_error"), traceFields(projectId, target));
        if (isLive(operation)) self->setNotice(kStepSyncFailedNotice, operation);
    }
    co_return;
}

// Takes no shared_ptr of its own because goToStep awaits it and holds one. StepNotEnterable means
// that the refusal was already put to the ticket as a notice, or that the operation is no longer
// live.
QCoro::Task<StepLoadResult> WorkbenchStepNavigator::loadForEntry(WorkbenchStep target, WorkbenchCommandTicket operation) {
    StepEntryPreload preloaded;
    if (m_bindings.loadOnEnter) {
        auto preloading = m_bindings.loadOnEnter(m_bindings.readState(), target, operation);
        preloaded = co_await std::move(preloading);
    }
    if (!isLive(operation)) throw StepNotEnterable{};
    const WorkbenchState state = m_bindings.readState();
    // The same guard as before the load, over what the pre-load may have changed: a page with a
    // project enters the assets step even before its script text arrives.
    if (!corvane::canEnterStep(state, target)) {
        setNotice(blockedStepMessage(target), operation);
        throw StepNotEnterable{};
    }
    // Read anew, never what an earlier visit kept: the step's data may have changed since, on
    // another step of this page or elsewhere. What the pre-load of this switch read is new enough.
    StepLoadRequest request = stepLoadRequestOf(state, state.scriptCopyId, target);
    // True only with no shots in the state and no preview from the pre-load; either one leaves the
    // storyboard out of the request.
    request.withStoryboard = state.storyboardShots.empty() && !preloaded.preview;
    request.reload = !preloaded.copyData;
    auto loading = m_bindings.loadStepData(std::move(request));
    StepLoadResult loaded = co_await std::move(loading);
    co_return loaded;
}

QCoro::Task<StepSwitchResult> WorkbenchStepNavigator::goToStep(WorkbenchStep target) {
    const auto self = shared_from_this();
    const WorkbenchState state = m_bindings.readState();
    const std::optional<std::int64_t> projectId = state.projectId;
    // Tested before the busy guard, so returning to the current step works during a running task.
    // If the pending load took number 5, next() makes the counter 6 and counts(5) turns false.
    if (state.currentStep == target) {
        // Back to the step the page shows while another step still loads: that load no longer counts.
        m_sequence.next();
        m_bindings.setProjectionStep(target);
        co_return StepSwitchResult::switchedWithoutFollowUp();
    }
    if (state.busy != WorkbenchBusy::none || state.blockingTask) {
        setNotice(kWorkbenchBusyNotice, std::nullopt);
        co_return StepSwitchResult::notSwitched();
    }
    if (!corvane::canEnterStep(state, target)) {
        setNotice(blockedStepMessage(target), std::nullopt);
        co_return StepSwitchResult::notSwitched();
    }

    std::exception_ptr unexpected;
    StepSwitchResult answer;
    try {
        const WorkbenchCommandTicket operation = m_bindings.beginOperation();
        // Only an entry past furthestStep is checked: with furthestStep already at storyboard,
        // going to storyboard starts no check.
        if (projectId && target != WorkbenchStep::assets && state.furthestStep < target)
            checkEntry(self, operation, *projectId, target);

        std::optional<StepLoadResult> loaded;
        bool goOn = true;
        if (projectId) {
            const std::int64_t number = m_sequence.next();
            if (target != WorkbenchStep::assets) m_bindings.setProjectionStep(target);
            std::exception_ptr failure;
            try {
                auto loading = loadForEntry(target, operation);
                StepLoadResult result = co_await std::move(loading);
                loaded = std::move(result);
            } catch (...) {
                // Held back instead of handled here, because whether the failure matters depends
                // on the sequence check that follows.
                failure = std::current_exception();
            }
            // Comes before the failure: an outdated load ends without notice, load trace or
            // projection change, since the projection now belongs to the newer switch. With loads
            // 4 and 5 started, counts(4) is false however load 4 ended.
            if (!m_sequence.counts(number)) {
                goOn = false;
            } else if (failure) {
                goOn = false;
                m_bindings.setProjectionStep(m_bindings.readState().currentStep);
                bool signalled = false;
                try {
                    std::rethrow_exception(failure);
                } catch (const StepNotEnterable&) {
                    signalled = true;
                } catch (...) {
                }
                if (!signalled) {
                    workbenchTrace(QStringLiteral("session_controller.go_to_step.load_error"), traceFields(projectId, target));
                    setNotice(stepLoadFailureMessage(target, failure), operation);
                }
            } else if (!isLive(operation)) {
                goOn = false;
            }
        } else {
            m_bindings.setProjectionStep(target);
        }

        if (goOn) {
            WorkbenchStepFollowUp followUp = WorkbenchStepFollowUp::none;
            if (loaded && loaded->step == WorkbenchStep::assets && loaded->generateAssets)
                followUp = WorkbenchStepFollowUp::generateAssets;
            if (loaded && loaded->step == WorkbenchStep::script && m_bindings.rememberScriptText)
                m_bindings.rememberScriptText(loaded->scriptText);
            // The update works on the state at commit time, not on the copy read at the start, so
            // changes made during the load are kept. The step moves first, so applyStepLoadResult
            // already sees the target as current.
            const WorkbenchCommitStatus status = operation.commit([target, loaded](const WorkbenchState& current) {
                const WorkbenchState moved = current.copyWith({.currentStep = target});
                return loaded ? applyStepLoadResult(moved, *loaded) : moved;
            });
            // Only a step that took hold in the state is reported to the service, and the answer
            // does not wait for that report. For another status the default answer, not switched,
            // stands.
            if (status == WorkbenchCommitStatus::applied) {
                persistDetached(self, target, operation);
                if (loaded && loaded->previewState && m_bindings.handOverPreview)
                    m_bindings.handOverPreview(*loaded->previewState);
                answer = {.switched = true, .followUp = followUp};
                if (followUp != WorkbenchStepFollowUp::none) answer.operation = operation;
            }
        }
    } catch (...) {
        unexpected = std::current_exception();
    }
    if (unexpected) {
        workbenchTrace(QStringLiteral("session_controller.go_to_step.error"), traceFields(projectId, target));
        std::rethrow_exception(unexpected);
    }
    co_return answer;
}

// goToStep does not await this task, so the self parameter, stored in the coroutine frame, keeps
// the navigator alive until the sync ends.
QCoro::Task<void> WorkbenchStepNavigator::persistDetached(std::shared_ptr<WorkbenchStepNavigator> self,
                                                          WorkbenchStep target, WorkbenchCommandTicket operation) {
    auto persisting = self->persistCurrentStep(target, operation);
    co_await std::move(persisting);
}

QCoro::Task<bool> WorkbenchStepNavigator::persistCurrentStep(WorkbenchStep target, WorkbenchCommandTicket operation) {
    const auto self = shared_from_this();
    const std::optional<std::int64_t> projectId = m_bindings.readState().projectId;
    if (!projectId) co_return true;
    std::optional<CurrentStepResult> answer;
    std::optional<QString> failureNotice;
    try {
        auto switching = m_bindings.switchCurrentStep(*projectId, target, m_disposal.token());
        CurrentStepResult result = co_await std::move(switching);
        answer = result;
    } catch (const BusinessRuleError&) {
        failureNotice = stepLoadFailureMessage(target, std::current_exception());
    } catch (...) {
        failureNotice = kStepSyncFailedNotice;
    }
    if (m_sequence.disposed || !isLive(operation)) co_return false;
    // Both must match: an answer for the same project but another step counts as a failure, and as
    // failureNotice is then empty the general sync text is used.
    if (answer && answer->projectId == *projectId && answer->step == target) co_return true;
    setNotice(failureNotice.value_or(kStepSyncFailedNotice), operation);
    co_return false;
}

}  // namespace corvane
