/*
 * Builds the callbacks through which a script task run reaches the workbench: submit, observe,
 * apply the result copy, and ask whether the project is still open. The closures hold copies of
 * the context's pointers instead of the context itself. A submission races a timer, while a result
 * copy is fetched first and only then folded into the target's state. The target is held weakly
 * and checked after the waits, so a closed or switched project ends the apply without a write.
 */
#include "app/workbench/script/script_step_context.h"

#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/copy/workbench_v2_script_copy_repository.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/script/script_state_folds.h"
#include "platform/clock.h"
#include "platform/completer.h"

#include <chrono>

namespace corvane {
namespace {

constexpr std::chrono::seconds kSubmissionTimeout{30};

QCoro::Task<void> settleSubmission(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies, ScriptTaskRequest request,
                                   platform::CancelToken cancel, platform::Completer<ScriptTaskStart> result) {
    // Nobody awaits this coroutine, so an exception has to travel through the completer; if it
    // escaped here, the waiter would hear nothing until the timeout.
    try {
        ScriptTaskStart start = co_await submitScriptTask(std::move(copies), std::move(request), std::move(cancel));
        result.complete(std::move(start));
    } catch (...) {
        result.fail(std::current_exception());
    }
}

// A submission that has no answer after 30 s is aborted and ends the run.
QCoro::Task<ScriptTaskStart> submitWithTimeout(std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies,
                                               std::shared_ptr<platform::Clock> clock, ScriptTaskRequest request) {
    platform::Completer<ScriptTaskStart> result;
    platform::CancelSource timeout;
    platform::ClockTimer timer =
        clock->singleShot(kSubmissionTimeout, nullptr, [timeout]() mutable { timeout.cancel(); });
    // Started without co_await, so that the wait below can end on the timer as well as on the
    // answer. Both sides share the completer's state, and the same token aborts the request.
    settleSubmission(std::move(copies), std::move(request), timeout.token(), result);
    ScriptTaskStart start = co_await result.wait(timeout.token());
    co_return start;
}

// The result copy becomes the open project's current copy, and the project resumes at assets.
QCoro::Task<void> applyResultCopy(std::weak_ptr<WorkbenchCommitTarget> weakTarget,
                                  std::shared_ptr<WorkbenchV2ScriptCopyRepository> copies, std::int64_t projectId,
                                  std::int64_t scriptCopyId) {
    const ScriptCopyDetail detail = co_await copies->fetchCopy(projectId, scriptCopyId);
    const std::vector<ScriptCopySummary> list = co_await copies->fetchCopies(projectId);
    const auto target = weakTarget.lock();
    if (!target || target->isDisposed()) co_return;
    const WorkbenchState state = target->currentState();
    // The user may have opened another project during the two fetches; the copy is then dropped.
    if (state.projectId != projectId || detail.projectId != projectId) co_return;
    WorkbenchState next = foldLoadedCopy(state, detail, list);
    // The fold may choose a step of its own, so the step the user was on is put back.
    target->setState(next.copyWith({.currentStep = state.currentStep}));
}

}  // namespace

ScriptTaskPort ScriptStepCommandContext::taskPort() const {
    const auto copiesRepository = copies;
    const auto clockSource = clock;
    const auto weakTarget = target;
    auto observe = observeTask;
    if (!observe) {
        observe = [](std::int64_t projectId, std::int64_t taskId) {
            return observeScriptTask(nullptr, projectId, taskId);
        };
    }
    return ScriptTaskPort{
        .submit = [copiesRepository, clockSource](ScriptTaskRequest request) {
            return submitWithTimeout(copiesRepository, clockSource, std::move(request));
        },
        .observe = std::move(observe),
        .loadAndApplyResultCopy = [weakTarget, copiesRepository](std::int64_t projectId, std::int64_t copyId) {
            return applyResultCopy(weakTarget, copiesRepository, projectId, copyId);
        },
        .isProjectOpen = [weakTarget](std::int64_t projectId) {
            const auto live = weakTarget.lock();
            return live && !live->isDisposed() && live->currentState().projectId == projectId;
        },
    };
}

}  // namespace corvane
