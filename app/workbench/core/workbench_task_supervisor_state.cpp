/*
 * Keeps the registered task operations in a list, listens to each one that is still open, and
 * passes every change on to its own listeners. Registering, removing and new snapshots all end in
 * the same notification, which says only that something changed; listeners read the tasks again.
 * Disposal is final: it unsubscribes from the operations first and then forgets tasks and
 * listeners.
 */
#include "app/workbench/core/workbench_task_supervisor_state.h"

#include <algorithm>

namespace corvane {

WorkbenchTaskSupervisorState::~WorkbenchTaskSupervisorState() {
    dispose();
    *m_alive = false;
}

void WorkbenchTaskSupervisorState::put(const OperationState& operation) {
    if (m_disposed || !operation) return;
    const QString taskId = operation->snapshot.taskId;
    const auto existing = std::find_if(m_entries.begin(), m_entries.end(),
                                       [&](const Entry& entry) { return entry.taskId == taskId; });
    if (existing != m_entries.end()) {
        // The old operation may live on elsewhere, so it is unsubscribed before its entry goes.
        // The new entry is appended, which moves a replaced task to the end of the order.
        drop(*existing);
        m_entries.erase(existing);
    }

    Entry entry{.taskId = taskId, .operation = operation, .subscription = 0};
    // A closed operation gets no subscription, and its entry keeps 0.
    if (!operation->closed) {
        const int id = operation->nextListenerId++;
        std::weak_ptr<bool> alive = m_alive;
        // Held weakly because the operation owns this listener; a strong pointer would make it own
        // itself.
        std::weak_ptr<detail::TaskOperationState> weakOperation = operation;
        operation->listeners.emplace(id, [this, alive, weakOperation, taskId](const WorkbenchAiTaskSnapshot&) {
            if (alive.expired()) return;
            const auto current = std::find_if(m_entries.begin(), m_entries.end(),
                                              [&](const Entry& e) { return e.taskId == taskId; });
            // An operation that was replaced under the same task id no longer causes a
            // notification.
            if (current != m_entries.end() && current->operation == weakOperation.lock()) notify();
        });
        entry.subscription = id;
    }
    m_entries.push_back(std::move(entry));
    notify();
}

bool WorkbenchTaskSupervisorState::removeIfCurrent(const QString& taskId, const OperationState& operation) {
    // If "a" was registered with one operation and then with a second, removing "a" for the first
    // returns false and keeps the second.
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.taskId == taskId && entry.operation == operation;
    });
    if (it == m_entries.end()) return false;
    drop(*it);
    m_entries.erase(it);
    notify();
    return true;
}

bool WorkbenchTaskSupervisorState::contains(const QString& taskId) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.taskId == taskId; });
}

bool WorkbenchTaskSupervisorState::cancelPendingOperation(const QString& taskId) {
    for (const auto& entry : m_entries) {
        if (entry.taskId != taskId) continue;
        const auto& operation = entry.operation;
        if (operation->snapshot.status != WorkbenchAiTaskStatus::queued || !operation->cancelAction) return false;
        // Called through a copy, and the loop is left right after, because cancelling may remove
        // the entry and invalidate the iteration.
        const auto cancel = operation->cancelAction;
        cancel();
        return true;
    }
    return false;
}

std::vector<WorkbenchAiTaskSnapshot> WorkbenchTaskSupervisorState::tasksFor(std::int64_t projectId) const {
    std::vector<WorkbenchAiTaskSnapshot> result;
    for (const auto& entry : m_entries)
        if (entry.operation->snapshot.projectId == projectId) result.push_back(entry.operation->snapshot);
    return result;
}

bool WorkbenchTaskSupervisorState::isScheduledTaskActive(const WorkbenchAiTaskSnapshot& snapshot) {
    return snapshot.status == WorkbenchAiTaskStatus::queued || snapshot.status == WorkbenchAiTaskStatus::running;
}

int WorkbenchTaskSupervisorState::addChangeListener(std::function<void()> listener) {
    if (m_disposed) return 0;
    const int id = m_nextListenerId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void WorkbenchTaskSupervisorState::removeChangeListener(int id) { m_listeners.erase(id); }

void WorkbenchTaskSupervisorState::dispose() {
    if (m_disposed) return;
    // Set first, so a nested call returns at once and nothing can be registered during the
    // teardown.
    m_disposed = true;
    for (auto& entry : m_entries) drop(entry);
    m_entries.clear();
    m_listeners.clear();
}

void WorkbenchTaskSupervisorState::drop(Entry& entry) {
    if (entry.subscription != 0) entry.operation->listeners.erase(entry.subscription);
    entry.subscription = 0;
}

void WorkbenchTaskSupervisorState::notify() {
    // A listener may add or remove listeners while we go through them.
    std::vector<int> ids;
    for (const auto& [id, listener] : m_listeners) ids.push_back(id);
    for (const int id : ids) {
        const auto it = m_listeners.find(id);
        // A listener removed during the round is skipped; one added during it waits for the next
        // change.
        if (it == m_listeners.end()) continue;
        // The copy lets a listener remove itself without destroying the function that is running.
        const auto listener = it->second;
        listener();
    }
}

WorkbenchTaskListFollower::WorkbenchTaskListFollower(std::weak_ptr<WorkbenchTaskSupervisorState> supervisor,
                                                     std::function<void()> onChange)
    : m_supervisor(std::move(supervisor)) {
    if (const auto state = m_supervisor.lock()) m_listener = state->addChangeListener(std::move(onChange));
}

WorkbenchTaskListFollower::~WorkbenchTaskListFollower() {
    // A listener id of 0 means none was registered, as real ids start at 1.
    if (const auto state = m_supervisor.lock(); state && m_listener) state->removeChangeListener(m_listener);
}

}  // namespace corvane
