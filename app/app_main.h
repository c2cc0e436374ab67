#pragma once

#include "app/startup_sequence.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

#include <vector>

class QWidget;

namespace corvane {

namespace platform {
class ServiceRegistry;
}

// The App library's version text, from the build.
const char* appVersion();

// What the program hands to App: its registered native services and the view that App fills.
// Both must outlive the run.
struct AppHost {
    platform::ServiceRegistry* services = nullptr;
    QWidget* rootView = nullptr;
};

// Starts, on workers, the work of the first frame that needs nothing built (the home backdrop's
// decode), so that it runs while the window and the app are made. Only once the application
// object exists: Qt's image reader asks it for the plug-in paths, and reading them while it is
// being made crashes. The program calls it first thing after; appMain calls it too, and later
// calls do nothing.
void prefetchFirstFrame();

// The library's entry: runs startApp in the guarded zone, whose error handler gives every
// uncaught error to the crash-report client. Returns at once.
void appMain(AppHost host);

// The start-up sequence of a real start.
QCoro::Task<void> startApp(AppHost host);

// The root provider scope's overrides, in order: start-up flags, capability checker, app
// container, session epoch reader, the two avatar readers, workbench user id, session identity,
// workbench session hooks, project list refresh, the API client with its session-expiry
// callback and the chat's connectivity service from the context's registry.
std::vector<platform::ProviderOverride> rootScopeOverrides(const StartupContext& context);

// Builds the root provider scope around the root app widget and puts it into rootView.
void runRootApp(const StartupContext& context, QWidget* rootView);

}  // namespace corvane
