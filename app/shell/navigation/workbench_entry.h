#pragma once

#include "app/core/app_error.h"
#include "app/ui/toast/app_toast_message.h"
#include "app/workbench/core/active_workbench_session_store.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_input_conversions.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvane {

namespace platform {
class Router;
}

// The workbench operations the shell and the home page start. The workbench binds them at the
// root scope; the defaults open an unsaved draft and create no project.
struct WorkbenchEntryHooks {
    // Resumes the user's current or saved session, or starts a new creation draft.
    std::function<QCoro::Task<WorkbenchSessionTakeoverResult>(QString userId)> openEntry;
    // Starts a new creation draft after loading the user's saved session.
    std::function<QCoro::Task<WorkbenchSessionTakeoverResult>(QString userId)> startNewEntry;
    // The project id of the active workbench session, or none.
    std::function<std::optional<qint64>()> activeProjectId;
    // The location left the workbench; the project id of the active session, or none.
    std::function<void(std::optional<qint64> projectId)> onWorkbenchLeft;
    // The signed-in identity changed: reset the session store and drop the per-user workbench
    // state, including that of the project that was active (when there was one).
    std::function<void(std::optional<qint64> previousProjectId)> resetForIdentityChange;
    // Makes a project for an imported script (upload source, title from the file name) and keeps
    // the file for its script step; the project id, or none when no project could be made.
    std::function<QCoro::Task<std::optional<qint64>>(PickedScriptFile file)> createProjectForImportedScript;
};

WorkbenchEntryHooks inertWorkbenchEntryHooks();

extern const platform::Provider<const WorkbenchEntryHooks> workbenchEntryHooksProvider;

// Shows a toast for a screen; AppToast unless a test overrides it.
using ToastPresenter = std::function<void(QWidget* context, AppToastMessage toast)>;
extern const platform::Provider<const ToastPresenter> shellToastPresenterProvider;

// The signed-in user's id, trimmed; StateError "Workbench entry requires an authenticated user."
// without one.
QString requireWorkbenchUserId(const platform::ProviderRef& ref);

// The warning that a new creation draft was opened after a failure.
QString draftOpenedAfterFailureMessage(const AppError& error);

// Hands a session answer over: taken over goes to the workbench (of its project when it names
// one), an invalid project warns and goes to the new draft, failed shows the error, superseded
// does nothing. Replaces
// the location unless replace is off. True when it navigated.
bool openWorkbenchEntry(QWidget* context, platform::Router& router, const ToastPresenter& toast,
                        const WorkbenchSessionTakeoverResult& result, bool replace = true);

// "/mv-maker", with "project-id" when there is one.
void navigateToWorkbenchProject(platform::Router& router, std::optional<qint64> projectId, bool replace = true);

// A project list's request to open one project at a step.
struct WorkbenchOpenProjectRequest final {
    QString userId;
    std::int64_t projectId = 0;
    int step = 1;
    QString fallbackTitle;  // trimmed
    bool replace = true;

    bool operator==(const WorkbenchOpenProjectRequest&) const = default;
};

// Opens the project at the step in the active session store, then hands the answer to
// openWorkbenchEntry while the page is still there. The same request asked again while it runs
// shares the run; a different one runs beside it, and the store decides which wins. Raises
// "Workbench entry requires an authenticated user." before any request without a user, and the
// open's own failure.
QCoro::Task<void> openProjectInWorkbench(QWidget* page, QString fallbackTitle, std::int64_t projectId,
                                         platform::ProviderRef ref, int step, bool replace = true);

// A script file chosen on the workbench page of sessionKey: a page with a project uploads it to
// that project; a draft page is made a project (source "upload") whose workbench the file then
// waits for, and the page goes there. Failed "项目创建失败，请稍后重试" when no project could be
// made; cancelled when the page went meanwhile, with the project and its file kept.
QCoro::Task<WorkbenchCommandOutcome<>> createProjectFromScriptUpload(QWidget* page, platform::ProviderRef ref,
                                                                     std::int64_t sessionKey, QString fileName,
                                                                     QByteArray bytes);
// Picks a .txt or .md file first; none when nothing was picked.
QCoro::Task<std::optional<WorkbenchCommandOutcome<>>> importScriptFileAsProject(QWidget* page, platform::ProviderRef ref,
                                                                                std::int64_t sessionKey);

}  // namespace corvane
