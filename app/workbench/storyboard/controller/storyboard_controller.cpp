/*
 * Every command first locks the weakly held page target, so a page that is already gone ends it
 * before anything is sent. State changes go through a ticket's commit, and the ticket's status
 * becomes the outcome. Only deleteStoryboard suspends: it deletes through the gateway, drops the
 * cached detail, reloads the list and then decides between success, an outdated page and a failure
 * notice. The other commands finish within the call, using the functions in Dependencies, which
 * may be empty and are tested before use.
 */
#include "app/workbench/storyboard/controller/storyboard_controller.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_commit_target.h"
#include "app/workbench/storyboard/controller/storyboard_task_gateway.h"
#include "app/workbench/storyboard/workbench_storyboard_controller.h"
#include "app/workbench/storyboard/records/storyboard_records.h"
#include "platform/logger.h"

#include <algorithm>

namespace corvane {

namespace {

using Deps = StoryboardController::Dependencies;

WorkbenchStateUpdate noticeOf(QString notice) {
    return [notice](const WorkbenchState& state) { return state.copyWith({.notice = notice}); };
}

// The parameters are taken by value because the coroutine outlives the call expression and needs
// its own copies after each suspension. An exception from the gateway passes through to
// deleteStoryboard.
QCoro::Task<bool> deleteAndReload(std::shared_ptr<Deps> deps, StoryboardDetailKey key, WorkbenchCommandTicket ticket) {
    co_await deps->gateway->deleteStoryboard(key.projectId, key.scriptCopyId, key.storyboardId);
    // The page may have moved on during the deletion; then neither the detail cache nor the list
    // is touched. The caller reads the ticket itself, so false needs no further handling there.
    if (ticket.state() != WorkbenchCommitStatus::applied) co_return false;
    // Forgotten before the reload, so the deleted storyboard's detail does not stay in the cache,
    // whatever the reload answers.
    deps->storyboards->forgetDetail(key);
    const StepLoadOutcome reloaded = co_await deps->storyboards->loadStoryboardsForCopy(key.projectId, ticket);
    // Turns a failed outcome into an exception, so it ends in the same catch as a failed deletion.
    if (reloaded == StepLoadOutcome::failed) throw StateError(QStringLiteral("Storyboard list reload failed"));
    co_return true;
}

}  // namespace

StoryboardController::StoryboardController(Dependencies dependencies)
    : m_deps(std::make_shared<Dependencies>(std::move(dependencies))) {}

QCoro::Task<WorkbenchCommandOutcome<>> StoryboardController::deleteStoryboard(StoryboardItem item) {
    using Outcome = WorkbenchCommandOutcome<>;
    const auto deps = m_deps;
    const auto target = deps->target.lock();
    if (!target) co_return Outcome::cancelled();
    const WorkbenchCommandTicket ticket = target->newCommandTicket();
    // The project comes from the ticket and the copy from the current state; both are read before
    // the first suspension and kept in the key, so a later change of page cannot redirect the
    // deletion.
    const auto projectId = ticket.identity().projectId;
    const auto copyId = target->currentState().scriptCopyId;
    const auto storyboardId = storyboardIdOf(item.id);
    if (!projectId || !copyId || *copyId < 1 || !storyboardId) co_return Outcome::blockedByValidation();

    const StoryboardDetailKey key{.projectId = *projectId, .scriptCopyId = *copyId, .storyboardId = *storyboardId};
    bool failed = false;
    try {
        auto running = deleteAndReload(deps, key, ticket);
        co_await std::move(running);
    } catch (...) {
        platform::logDebug(QStringLiteral("StoryboardController.deleteStoryboard"),
                           exceptionText(std::current_exception()));
        failed = true;
    }
    // Checked before the failure flag: a page that has moved on gets its commit status as the
    // outcome and no failure notice, even when the deletion threw.
    if (auto early = outcomeForCommitStatus<std::monostate>(ticket.state())) co_return *early;
    if (!failed) co_return Outcome::applied();
    ticket.commit(noticeOf(QString::fromUtf8(kStoryboardDeleteFailedNotice)));
    co_return Outcome::failedWithoutCause();
}

WorkbenchCommandOutcome<> StoryboardController::cancelQueuedRegeneration(const QString& taskId) {
    using Outcome = WorkbenchCommandOutcome<>;
    const auto target = m_deps->target.lock();
    if (!target) return Outcome::cancelled();
    const auto projectId = target->currentState().projectId;
    // Calling an empty std::function would throw, so a projectTasks that is not set blocks the
    // command instead.
    if (!projectId || taskId.isEmpty() || !m_deps->projectTasks) return Outcome::blockedWithoutCause();
    const auto tasks = m_deps->projectTasks(*projectId);
    const auto found = std::find_if(tasks.begin(), tasks.end(), [&](const auto& task) { return task.taskId == taskId; });
    // A regeneration the service already runs cannot be withdrawn from here.
    if (found == tasks.end() || found->status != WorkbenchAiTaskStatus::queued ||
        found->taskType != WorkbenchAiTaskType::storyboardRegeneration ||
        found->targetType != WorkbenchAiTaskTargetType::storyboard) {
        return Outcome::blockedWithoutCause();
    }
    // The scheduler has the last word: the task list above is a snapshot, and a task that has left
    // the queue since then makes this answer false.
    if (!m_deps->cancelQueuedTask || !m_deps->cancelQueuedTask(taskId)) return Outcome::blockedWithoutCause();
    // Taken only after the withdrawal succeeded, so a refused one leaves the current notice
    // standing.
    const auto ticket = target->newCommandTicket();
    return ticket.commitIfLive(noticeOf(QString::fromUtf8(kStoryboardRegenerationWithdrawnNotice)));
}

WorkbenchCommandOutcome<> StoryboardController::cancelGeneration(const StoryboardItem& item) {
    using Outcome = WorkbenchCommandOutcome<>;
    const auto target = m_deps->target.lock();
    if (!target) return Outcome::blockedWithoutCause();
    const auto ticket = target->newCommandTicket();
    // An item without a usable storyboard id, or a page without project or copy, gets the same
    // blocked outcome but no notice.
    if (ticket.identity().projectId && target->currentState().scriptCopyId && storyboardIdOf(item.id)) {
        ticket.commitIfLive(noticeOf(QString::fromUtf8(kStoryboardCancelUnsupportedNotice)));
    }
    return Outcome::blockedWithoutCause();
}

StoryboardItem StoryboardController::restoreStoryboardVersion(const StoryboardItem& current, const StoryboardItem&) {
    if (const auto target = m_deps->target.lock()) {
        target->newCommandTicket().commitIfLive(noticeOf(QString::fromUtf8(kStoryboardRestoreUnsupportedNotice)));
    }
    return current;
}

WorkbenchCommandOutcome<> StoryboardController::selectStoryboardStyle(const WorkbenchVisualStyle& style) {
    const auto target = m_deps->target.lock();
    if (!target) return WorkbenchCommandOutcome<>::cancelled();
    // The style is captured by value because the parameter is only a reference. Selection and
    // notice change in one commit, so the state never shows one without the other.
    return target->newCommandTicket().commitIfLive([style](const WorkbenchState& state) {
        return state.copyWith({.selectedStyle = style, .notice = QStringLiteral("已选择") + style.name});
    });
}

void StoryboardController::refreshStoryboardProject() {
    const auto target = m_deps->target.lock();
    if (!target || !m_deps->refreshProject) return;
    const auto projectId = target->currentState().projectId;
    // An id below 1, such as 0, is treated like no project.
    if (projectId && *projectId >= 1) m_deps->refreshProject(*projectId);
}

}  // namespace corvane
