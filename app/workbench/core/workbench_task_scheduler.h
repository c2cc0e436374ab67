#pragma once

#include "app/workbench/core/owner_scope.h"
#include "app/workbench/core/workbench_ai_task_types.h"
#include "app/workbench/core/workbench_lane_stall_watchdog.h"
#include "app/workbench/core/workbench_scheduler_diagnostics.h"
#include "app/workbench/core/workbench_task_governor.h"
#include "app/workbench/core/workbench_task_operation.h"

#include <QCoroTask>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace corvane {

// The per-owner queue of the workbench's AI work. Tasks wait in lanes (one task of a lane runs
// at a time, first in first out); lanes take turns round-robin; bodies start through the shared
// governor, and owners take turns through its signal hub. All timing runs on the governor's clock.
class WorkbenchTaskScheduler final {
public:
    using ErasedBody = std::function<QCoro::Task<std::any>(TaskExecutionContext)>;

    // Throws ArgumentError("ownerId", "Must not be blank.") for a blank owner id.
    // The governor must outlive the scheduler.
    WorkbenchTaskScheduler(QString ownerId, std::optional<OwnerScope> ownerScope, WorkbenchTaskGovernor& governor,
                           WorkbenchForegroundProbe foreground = {}, WorkbenchSchedulerDiagnostics diagnostics = {});
    ~WorkbenchTaskScheduler();  // disposes
    WorkbenchTaskScheduler(const WorkbenchTaskScheduler&) = delete;
    WorkbenchTaskScheduler& operator=(const WorkbenchTaskScheduler&) = delete;

    // "<user id>:<session epoch>" for a signed-in owner, else "anonymous:" and a number that
    // tells the builder apart.
    static QString ownerIdFor(const std::optional<OwnerScope>& ownerScope, const void* builder);

    // Admits a task whose body returns QCoro::Task<T>. Nothing is stored unless it is accepted;
    // a payload the freezer refuses throws its ArgumentError.
    template <typename Body>
    auto submit(WorkbenchAiTaskRequest request, Body body) {
        using BodyTask = std::invoke_result_t<Body&, TaskExecutionContext>;
        using T = typename BodyTask::value_type;
        static_assert(!std::is_void_v<T>, "task bodies return a value; use std::monostate for none");
        auto erased = submitErased(std::move(request), eraseBody<T>(std::function<BodyTask(TaskExecutionContext)>(
                                                           std::move(body))));
        TaskSubmitResult<T> typed{.status = erased.status, .operation = std::nullopt};
        if (erased.operation) typed.operation = erased.operation->template as<T>();
        return typed;
    }

    TaskSubmitResult<std::any> submitErased(WorkbenchAiTaskRequest request, ErasedBody body);

    // Cancels every queued and running task with "Workbench task scheduler disposed"; later
    // submissions are rejected. Once only.
    void dispose();

    bool isDisposed() const;
    const QString& ownerId() const;
    const WorkbenchTaskRunPolicy& runPolicy() const;
    // Tasks held (queued and running), in submission order.
    std::vector<WorkbenchAiTaskSnapshot> snapshots() const;
    int taskCount() const;
    bool holdsTurn() const;
    bool waitingInHub() const;

private:
    template <typename T>
    static ErasedBody eraseBody(std::function<QCoro::Task<T>(TaskExecutionContext)> body) {
        return [body = std::move(body)](TaskExecutionContext context) { return runErased<T>(body, std::move(context)); };
    }
    // The body is copied into this frame so its captures outlive every wait of the body.
    template <typename T>
    static QCoro::Task<std::any> runErased(std::function<QCoro::Task<T>(TaskExecutionContext)> body,
                                           TaskExecutionContext context) {
        co_return std::any(co_await body(std::move(context)));
    }

    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace corvane
