#pragma once

#include "app/workbench/core/workbench_task_operation.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvane {

// The scheduler tasks the workbench knows of, by task id: the controller reads which tasks of
// a project are queued or running, and listeners hear every change (a new or removed task,
// and every new snapshot of a registered one).
class WorkbenchTaskSupervisorState final {
public:
    using OperationState = std::shared_ptr<detail::TaskOperationState>;

    WorkbenchTaskSupervisorState() = default;
    ~WorkbenchTaskSupervisorState();
    WorkbenchTaskSupervisorState(const WorkbenchTaskSupervisorState&) = delete;
    WorkbenchTaskSupervisorState& operator=(const WorkbenchTaskSupervisorState&) = delete;

    // Registers the operation under its task id, replacing an older one; ignored once disposed.
    template <typename T>
    void registerOperation(const TaskOperation<T>& operation) {
        put(operation.state());
    }
    void put(const OperationState& operation);
    // Removes the task only while it is still this operation; true when it was removed.
    bool removeIfCurrent(const QString& taskId, const OperationState& operation);

    bool contains(const QString& taskId) const;
    // Cancels the registered task while it still waits in its lane; true when it did.
    bool cancelPendingOperation(const QString& taskId);
    // Snapshots of the registered tasks of the project, in registration order.
    std::vector<WorkbenchAiTaskSnapshot> tasksFor(std::int64_t projectId) const;
    static bool isScheduledTaskActive(const WorkbenchAiTaskSnapshot& snapshot);

    int addChangeListener(std::function<void()> listener);  // 0 once disposed
    void removeChangeListener(int id);
    std::size_t changeListenerCount() const { return m_listeners.size(); }

    // Once: drops every subscription, task and listener.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    struct Entry {
        QString taskId;
        OperationState operation;
        int subscription = 0;
    };

    void drop(Entry& entry);
    void notify();

    std::vector<Entry> m_entries;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListenerId = 1;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Hears every change of the supervisor's tasks for as long as it lives; a screen holds one as a
// member, so nothing reaches it once it is gone.
class WorkbenchTaskListFollower final {
public:
    WorkbenchTaskListFollower(std::weak_ptr<WorkbenchTaskSupervisorState> supervisor, std::function<void()> onChange);
    ~WorkbenchTaskListFollower();
    WorkbenchTaskListFollower(const WorkbenchTaskListFollower&) = delete;
    WorkbenchTaskListFollower& operator=(const WorkbenchTaskListFollower&) = delete;

private:
    std::weak_ptr<WorkbenchTaskSupervisorState> m_supervisor;
    int m_listener = 0;
};

}  // namespace corvane
