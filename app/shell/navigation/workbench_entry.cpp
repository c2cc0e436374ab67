#include "app/shell/navigation/workbench_entry.h"

#include "app/core/app_exceptions.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/routes.h"
#include "app/ui/toast/app_toast.h"
#include "platform/router.h"

namespace corvane {

namespace {

QCoro::Task<WorkbenchEntryResult> readyDraft(QString) { co_return WorkbenchEntryResult::ready(); }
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
    const auto location = WorkbenchRouteData{.projectId = projectId}.location();
    if (replace) {
        router.go(location);
    } else {
        router.push(location);
    }
}

bool openWorkbenchEntry(QWidget* context, platform::Router& router, const ToastPresenter& toast,
                        const WorkbenchEntryResult& result, bool replace) {
    const auto& fallback = unexpectedAppError();
    const AppError& error = result.error ? *result.error : *fallback;
    switch (result.kind) {
    case WorkbenchEntryResult::Kind::superseded:
        return false;
    case WorkbenchEntryResult::Kind::failed:
        toast(context, {.tone = AppFeedbackTone::error, .message = error.userMessage()});
        return false;
    case WorkbenchEntryResult::Kind::readyAfterFailure:
        toast(context, {.tone = AppFeedbackTone::warning, .message = draftOpenedAfterFailureMessage(error)});
        break;
    case WorkbenchEntryResult::Kind::ready:
        break;
    }
    navigateToWorkbenchProject(router, result.projectId, replace);
    return true;
}

}  // namespace corvane
