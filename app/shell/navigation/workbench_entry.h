#pragma once

#include "app/core/app_error.h"
#include "app/ui/toast/app_toast_message.h"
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

// The answer of the workbench session store's entry operations, as the shell and the home page
// read it.
struct WorkbenchEntryResult {
    enum class Kind {
        ready,              // open the project (or the unsaved draft without one)
        readyAfterFailure,  // a new creation draft was opened although the step before failed
        failed,
        superseded,         // a newer entry request took over
    };

    Kind kind = Kind::superseded;
    std::optional<qint64> projectId;
    AppErrorPtr error;  // readyAfterFailure and failed

    static WorkbenchEntryResult ready(std::optional<qint64> projectId = std::nullopt) {
        return {.kind = Kind::ready, .projectId = projectId, .error = nullptr};
    }
    static WorkbenchEntryResult readyAfterFailure(AppErrorPtr error, std::optional<qint64> projectId = std::nullopt) {
        return {.kind = Kind::readyAfterFailure, .projectId = projectId, .error = std::move(error)};
    }
    static WorkbenchEntryResult failed(AppErrorPtr error) {
        return {.kind = Kind::failed, .projectId = std::nullopt, .error = std::move(error)};
    }
    static WorkbenchEntryResult superseded() { return {}; }
};

// The workbench operations the shell and the home page start. The workbench binds them at the
// root scope; the defaults open an unsaved draft and create no project.
struct WorkbenchEntryHooks {
    // Resumes the user's current or saved session, or starts a new creation draft.
    std::function<QCoro::Task<WorkbenchEntryResult>(QString userId)> openEntry;
    // Starts a new creation draft after loading the user's saved session.
    std::function<QCoro::Task<WorkbenchEntryResult>(QString userId)> startNewEntry;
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

// Hands an entry result over: ready goes to the workbench (of its project when it names one),
// ready after a failure warns first, failed shows the error, superseded does nothing. Replaces
// the location unless replace is off. True when it navigated.
bool openWorkbenchEntry(QWidget* context, platform::Router& router, const ToastPresenter& toast,
                        const WorkbenchEntryResult& result, bool replace = true);

// "/mv-maker", with "project-id" when there is one.
void navigateToWorkbenchProject(platform::Router& router, std::optional<qint64> projectId, bool replace = true);

}  // namespace corvane
