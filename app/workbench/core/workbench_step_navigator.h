#pragma once

#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_step_data_loader.h"
#include "app/workbench/core/workbench_v2_project_repository.h"
#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

enum class WorkbenchStepFollowUp { none, generateAssets };
QString toString(WorkbenchStepFollowUp followUp);  // "WorkbenchStepFollowUp.generateAssets"

struct StepSwitchResult final {
    bool switched = false;
    WorkbenchStepFollowUp followUp = WorkbenchStepFollowUp::none;
    // The switch's operation, for a follow-up to start in; none without a follow-up.
    std::optional<WorkbenchCommandTicket> operation;

    static StepSwitchResult notSwitched() { return {}; }
    static StepSwitchResult switchedWithoutFollowUp() { return {.switched = true}; }
};

// The navigator's loads in order: each step switch takes the next number, and a load's result
// counts only while its number is still the newest and the sequence is not disposed. The script
// step's rules name the same record StepSyncState.
struct StepLoadSequence final {
    std::int64_t counter = 0;
    bool disposed = false;

    std::int64_t next() { return ++counter; }
    bool counts(std::int64_t number) const { return counter == number && !disposed; }
};
using StepSyncState = StepLoadSequence;

// Moves an open page from one step to another: checks the step may be entered, loads what it
// needs, folds it in and tells the service the new current step. The newest goToStep wins: an
// older load that answers later is dropped. Refusals and failures go into the state's notice;
// goToStep raises only what went wrong while applying.
class WorkbenchStepNavigator final : public std::enable_shared_from_this<WorkbenchStepNavigator> {
public:
    struct Bindings {
        std::function<WorkbenchState()> readState;
        std::function<void(WorkbenchState)> setState;
        // A new command operation of the controller.
        std::function<WorkbenchCommandTicket()> beginOperation;
        std::function<void(WorkbenchStep)> setProjectionStep;
        std::function<QCoro::Task<StepLoadResult>(StepLoadRequest)> loadStepData;
        // What entering the step loads of the data the state lacks first. May be empty.
        std::function<QCoro::Task<StepEntryPreload>(WorkbenchState, WorkbenchStep, WorkbenchCommandTicket)> loadOnEnter;
        std::function<QCoro::Task<CurrentStepResult>(std::int64_t projectId, WorkbenchStep step,
                                                     platform::CancelToken cancel)>
            switchCurrentStep;
        // Checks the project's repository can be reached; raises when it cannot.
        std::function<void()> checkRepository;
        std::function<void(const QString& text)> rememberScriptText;
        std::function<void(WorkbenchPreviewState)> handOverPreview;
    };

    static std::shared_ptr<WorkbenchStepNavigator> create(Bindings bindings);

    QCoro::Task<StepSwitchResult> goToStep(WorkbenchStep target);
    bool canEnterStep(WorkbenchStep target) const;
    // Tells the service the current step; false (with the notice set) when the service's answer
    // is another project or step, or it failed. The state's step is never rolled back.
    QCoro::Task<bool> persistCurrentStep(WorkbenchStep target, WorkbenchCommandTicket operation);

    // Every load under way is dropped and a step sync on the wire ends.
    void dispose() {
        m_sequence.disposed = true;
        m_disposal.cancel();
    }

private:
    explicit WorkbenchStepNavigator(Bindings bindings) : m_bindings(std::move(bindings)) {}
    static QCoro::Task<void> checkEntry(std::shared_ptr<WorkbenchStepNavigator> self, WorkbenchCommandTicket operation,
                                        std::int64_t projectId, WorkbenchStep target);
    static QCoro::Task<void> persistDetached(std::shared_ptr<WorkbenchStepNavigator> self, WorkbenchStep target,
                                             WorkbenchCommandTicket operation);
    QCoro::Task<StepLoadResult> loadForEntry(WorkbenchStep target, WorkbenchCommandTicket operation);
    void setNotice(const QString& text, const std::optional<WorkbenchCommandTicket>& operation);

    Bindings m_bindings;
    StepLoadSequence m_sequence;
    platform::CancelSource m_disposal;
};

}  // namespace corvane
