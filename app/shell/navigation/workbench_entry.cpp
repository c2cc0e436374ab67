/*
 * Opens projects and imports scripts into the workbench on behalf of a page.
 * openProjectInWorkbench joins an identical open that is already running or starts
 * settleOpenProject, which awaits runOpenProject and then settles the completer its callers wait
 * on. openWorkbenchEntry turns the session answer into a toast, a navigation or nothing. The
 * import path picks a file, makes sure a project exists, stores the file under its id, warms the
 * project up and only then navigates. Pages are held in a QPointer across awaits, since a widget
 * can be destroyed while a coroutine is suspended.
 */
#include "app/shell/navigation/workbench_entry.h"

#include "app/core/app_exceptions.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/routes.h"
#include "app/ui/toast/app_toast.h"
#include "app/shell/home/script_import.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/pending_script_uploads.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_file_commands.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/core/workbench_trace.h"
#include "platform/completer.h"
#include "platform/router.h"

#include <QPointer>

namespace corvane {

namespace {

// Answers takenOver at once, a kind on which openWorkbenchEntry navigates without a toast.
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

// The provider yields a function, so each call here asks it for the id anew. An id of only spaces
// trims to empty and throws like a missing one.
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
    // The fallback covers a result that carries no error, so the failed and projectInvalid cases
    // still have a message to show.
    const AppError& error = result.error ? *result.error : *fallback;
    switch (result.kind) {
    case WorkbenchSessionTakeoverResult::Kind::superseded:
        return false;
    case WorkbenchSessionTakeoverResult::Kind::failed:
        toast(context, {.tone = AppFeedbackTone::error, .message = error.userMessage()});
        return false;
    case WorkbenchSessionTakeoverResult::Kind::projectInvalid:
        toast(context, {.tone = AppFeedbackTone::warning, .message = draftOpenedAfterFailureMessage(error)});
        // Leaves the switch instead of returning: a draft was opened despite the failure, so the
        // warning is followed by the navigation below.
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
    // Set and cleared together with pending. The two describe the newest run only; an older one
    // may still be going.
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
    // The page may have been destroyed during the open. The store has answered by then, so only
    // the toast and the navigation are dropped.
    if (!page) co_return;
    auto* router = platform::Router::of(page);
    if (!router) co_return;
    openWorkbenchEntry(page, *router, *ref.read(shellToastPresenterProvider), result, request.replace);
}

QCoro::Task<void> settleOpenProject(std::int64_t run, platform::Completer<void> done, QPointer<QWidget> page,
                                    WorkbenchOpenProjectRequest request, platform::ProviderRef ref) {
    // Holds the error until the coordinator is cleared, so success and failure both reach the
    // waiters after that. A waiter that then repeats the request starts a new run instead of
    // joining a finished one.
    std::exception_ptr failure;
    try {
        auto opening = runOpenProject(page, std::move(request), ref);
        co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    auto& coordinator = WorkbenchEntryCoordinator::instance();
    // Example: request A is run 1, then a different request B becomes run 2. When A ends, 1 is not
    // 2 and B's entry stays; when B ends, it clears its own.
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
    // The user check comes first, so without a user neither the coordinator nor the store is
    // touched. Requests match on all five fields: the same project at another step is a separate
    // run, while titles that differ only in outer spaces are the same.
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
        // Registered before the run starts, because settleOpenProject may finish without
        // suspending. Registered afterwards, a finished request would stay in place and later
        // identical calls would join it.
        coordinator.pending = done;
        coordinator.pendingRequest = request;
        running = done;
        // The returned task is not kept: a QCoro task starts at the call and runs on without an
        // awaiter. A failed open reaches the callers through done.
        settleOpenProject(run, done, QPointer<QWidget>(page), std::move(request), ref);
    }
    co_await running->wait();
}

namespace {

// Builds the new project's session and controller before the page asks for them, so the page
// opens on work already done. Its failures are the page's to meet again.
QCoro::Task<void> warmUpProject(platform::ProviderRef ref, std::int64_t projectId) {
    try {
        const QString userId = ref.read(workbenchUserIdProvider)->operator()().value_or(QString()).trimmed();
        if (userId.isEmpty()) co_return;
        const auto takeover = ref.read(workbenchSessionTakeoverProvider, WorkbenchSessionTakeoverKey{userId, projectId});
        auto taking = takeover->result();
        const WorkbenchSessionTakeoverResult result = co_await std::move(taking);
        // The controller is built only after a successful takeover, and only if ref is still
        // mounted after the wait.
        if (result.kind != WorkbenchSessionTakeoverResult::Kind::takenOver || !ref.mounted()) co_return;
        const auto controller = ref.read(workbenchControllerProvider, projectId);
        auto building = controller->ready();
        co_await std::move(building);
    } catch (...) {
    }
}

}  // namespace

QCoro::Task<WorkbenchCommandOutcome<>> createProjectFromScriptUpload(QWidget* page, platform::ProviderRef ref,
                                                                     std::int64_t sessionKey, QString fileName,
                                                                     QByteArray bytes) {
    QPointer<QWidget> mounted(page);
    const auto controller = ref.read(workbenchControllerProvider, sessionKey);
    // A session that already has a project takes the file directly; nothing is stored for later
    // and the page stays where it is.
    if (controller->currentState().projectId) {
        const auto script = ref.read(scriptStepControllerProvider, sessionKey);
        auto uploading = script->files().uploadScriptFile(bytes, fileName);
        WorkbenchCommandOutcome<> uploaded = co_await std::move(uploading);
        co_return uploaded;
    }
    auto ensuring = controller->ensureWorkbenchProject(WorkbenchProjectCreateSource::upload,
                                                       controller->currentState().projectTitle);
    const std::optional<std::int64_t> projectId = co_await std::move(ensuring);
    if (!projectId) {
        co_return WorkbenchCommandOutcome<>::failed(WorkbenchCommandReason::unknown,
                                                    QStringLiteral("项目创建失败，请稍后重试"));
    }
    // Stored before the warm-up and the navigation, so that the file is already waiting when the
    // project's workbench opens.
    ref.read(pendingScriptImportsProvider)->put(*projectId, {.fileName = fileName, .bytes = bytes});
    auto warming = warmUpProject(ref, *projectId);
    // The navigation waits for the warm-up to end but not for it to succeed, since warmUpProject
    // swallows its exceptions.
    co_await std::move(warming);
    if (!mounted) co_return WorkbenchCommandOutcome<>::cancelled();
    if (auto* router = platform::Router::of(mounted)) navigateToWorkbenchProject(*router, projectId, true);
    co_return WorkbenchCommandOutcome<>::applied();
}

QCoro::Task<std::optional<WorkbenchCommandOutcome<>>> importScriptFileAsProject(QWidget* page, platform::ProviderRef ref,
                                                                                std::int64_t sessionKey) {
    QPointer<QWidget> mounted(page);
    auto picking = pickScriptFile(ref.read(scriptFilePickerProvider), page);
    const std::optional<PickedScriptFile> picked = co_await std::move(picking);
    // Covers both no file picked and a page destroyed while the picker was open; neither creates a
    // project.
    if (!picked || !mounted) co_return std::nullopt;
    auto creating = createProjectFromScriptUpload(mounted, ref, sessionKey, picked->fileName, picked->bytes);
    WorkbenchCommandOutcome<> outcome = co_await std::move(creating);
    co_return outcome;
}

}  // namespace corvane
