#include "app/shell/navigation/workbench_entry.h"

#include "app/core/app_exceptions.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/routes.h"
#include "app/ui/toast/app_toast.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_trace.h"
#include "platform/completer.h"
#include "platform/router.h"

#include <QPointer>

namespace corvane {

namespace {

QCoro::Task<WorkbenchSessionTakeoverResult> readyDraft(QString) { co_return WorkbenchSessionTakeoverResult::takenOver(); }
QCoro::Task<std::optional<qint64>> noProject(PickedScriptFile) { co_return std::nullopt; }

}  // namespace

WorkbenchEntryHooks inertWorkbenchEntryHooks() {
    return {.openEntry = readyDraft,
            .startNewEntry = readyDraft,
            .activeProjectId = [] { return std::optional<qint64>(); },
            .onWorkbenchLeft = [](std::optional<qint64>) {},
            .resetForIdentityChange = [](std::optional<qint64>) {},
            .createProjectForImportedScript = noProject};
}

const platform::Provider<const WorkbenchEntryHooks> workbenchEntryHooksProvider{
    QStringLiteral("workbenchEntryHooks"),
    [](platform::ProviderRef&) { return std::make_shared<const WorkbenchEntryHooks>(inertWorkbenchEntryHooks()); }};

const platform::Provider<const ToastPresenter> shellToastPresenterProvider{
    QStringLiteral("shellToastPresenter"), [](platform::ProviderRef&) {
        return std::make_shared<const ToastPresenter>(
            [](QWidget* context, AppToastMessage toast) { AppToast::show(context, std::move(toast)); });
    }};

QString requireWorkbenchUserId(const platform::ProviderRef& ref) {
    const auto reader = ref.read(workbenchUserIdProvider);
    const auto userId = (*reader)().value_or(QString()).trimmed();
    if (userId.isEmpty()) throw StateError(QStringLiteral("Workbench entry requires an authenticated user."));
    return userId;
}

QString draftOpenedAfterFailureMessage(const AppError& error) {
    return error.userMessage() + QStringLiteral("，已为你开启新的创作草稿");
}

void navigateToWorkbenchProject(platform::Router& router, std::optional<qint64> projectId, bool replace) {
    const WorkbenchRoute route{.projectId = projectId};
    if (replace) {
        route.go(router);
    } else {
        route.push(router);
    }
}

bool openWorkbenchEntry(QWidget* context, platform::Router& router, const ToastPresenter& toast,
                        const WorkbenchSessionTakeoverResult& result, bool replace) {
    const auto& fallback = unexpectedAppError();
    const AppError& error = result.error ? *result.error : *fallback;
    switch (result.kind) {
    case WorkbenchSessionTakeoverResult::Kind::superseded:
        return false;
    case WorkbenchSessionTakeoverResult::Kind::failed:
        toast(context, {.tone = AppFeedbackTone::error, .message = error.userMessage()});
        return false;
    case WorkbenchSessionTakeoverResult::Kind::projectInvalid:
        toast(context, {.tone = AppFeedbackTone::warning, .message = draftOpenedAfterFailureMessage(error)});
        break;
    case WorkbenchSessionTakeoverResult::Kind::takenOver:
        break;
    }
    navigateToWorkbenchProject(router, result.projectId, replace);
    return true;
}

namespace {

// One for the process: identical open requests share one run.
struct WorkbenchEntryCoordinator {
    std::optional<WorkbenchOpenProjectRequest> pendingRequest;
    std::optional<platform::Completer<void>> pending;
    std::int64_t runs = 0;

    static WorkbenchEntryCoordinator& instance() {
        static WorkbenchEntryCoordinator coordinator;
        return coordinator;
    }
};

QCoro::Task<void> runOpenProject(QPointer<QWidget> page, WorkbenchOpenProjectRequest request, platform::ProviderRef ref) {
    const auto store = ref.read(activeWorkbenchSessionStoreProvider);
    WorkbenchSessionTakeoverResult result;
    try {
        auto opening = store->openProject(request.userId, request.projectId, request.step, request.fallbackTitle);
        result = co_await std::move(opening);
    } catch (...) {
        workbenchTrace(QStringLiteral("entry_action.open_project.error"),
                       {{QStringLiteral("projectId"), QString::number(request.projectId)},
                        {QStringLiteral("step"), QString::number(request.step)}});
        throw;
    }
    if (!page) co_return;
    auto* router = platform::Router::of(page);
    if (!router) co_return;
    openWorkbenchEntry(page, *router, *ref.read(shellToastPresenterProvider), result, request.replace);
}

QCoro::Task<void> settleOpenProject(std::int64_t run, platform::Completer<void> done, QPointer<QWidget> page,
                                    WorkbenchOpenProjectRequest request, platform::ProviderRef ref) {
    std::exception_ptr failure;
    try {
        auto opening = runOpenProject(page, std::move(request), ref);
        co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    auto& coordinator = WorkbenchEntryCoordinator::instance();
    if (coordinator.runs == run && coordinator.pending && coordinator.pending->sharesStateWith(done)) {
        coordinator.pending.reset();
        coordinator.pendingRequest.reset();
    }
    if (failure) {
        done.fail(failure);
    } else {
        done.complete();
    }
}

}  // namespace

QCoro::Task<void> openProjectInWorkbench(QWidget* page, QString fallbackTitle, std::int64_t projectId,
                                         platform::ProviderRef ref, int step, bool replace) {
    WorkbenchOpenProjectRequest request{.userId = requireWorkbenchUserId(ref),
                                        .projectId = projectId,
                                        .step = step,
                                        .fallbackTitle = fallbackTitle.trimmed(),
                                        .replace = replace};
    auto& coordinator = WorkbenchEntryCoordinator::instance();
    std::optional<platform::Completer<void>> running;
    if (coordinator.pending && coordinator.pendingRequest == request) {
        running = coordinator.pending;
    } else {
        platform::Completer<void> done;
        const std::int64_t run = ++coordinator.runs;
        coordinator.pending = done;
        coordinator.pendingRequest = request;
        running = done;
        settleOpenProject(run, done, QPointer<QWidget>(page), std::move(request), ref);
    }
    co_await running->wait();
}

}  // namespace corvane
