#pragma once

#include "app/core/app_container.h"
#include "app/core/app_environment.h"
#include "app/core/app_start_flags.h"
#include "app/core/crash_report_options.h"
#include "app/core/startup_media_layer.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QApplication;

namespace corvane {

namespace platform {
class CrashReportClient;
class ServiceRegistry;
class WindowManager;
}  // namespace platform

class AppPreferences;

// What the later start-up steps share: the flags (step 3) and the container (step 6), and the
// program's native services for the root scope.
struct StartupContext {
    AppStartFlags flags;
    std::optional<AppContainer> container;
    platform::ServiceRegistry* services = nullptr;
};

using StartupRunner = std::function<QCoro::Task<void>()>;

// The steps of start-up, in their order. Each can be replaced, so a test can make one fail or
// note when it ran; runStartupSequence decides which run and in what order.
struct StartupSteps {
    std::function<CrashReportOptions()> buildCrashReportOptions;                                   // 1
    std::function<void()> initializeBinding;                                                       // 2
    std::function<AppStartFlags()> readStartFlags;                                                 // 3
    std::function<void()> initializeMediaLayer;                                                    // 4
    std::function<QCoro::Task<void>()> loadEnvironment;                                            // 5
    std::function<QCoro::Task<std::shared_ptr<AppPreferences>>()> loadPreferences;                 // 6
    std::function<AppContainer(std::shared_ptr<AppPreferences>, AppStartFlags)> buildAppContainer; // 6
    std::function<QCoro::Task<void>(AppContainer)> removeLegacyTokenKeys;                          // 7
    std::function<QCoro::Task<void>()> setUpMainWindow;                                            // 8
    std::function<void()> installWidgetErrorBuilder;                                               // 9
    std::function<QCoro::Task<void>(StartupRunner, CrashReportOptions)> runAppWithCrashReporting;  // 10
    std::function<void(StartupContext)> runRootApp;                                                // 10
};

// Runs the steps one after the other, each awaited before the next. The media layer is skipped
// on OHOS, the main window is set up only on the desktop. The first failure ends the sequence
// and propagates; later steps do not run.
QCoro::Task<void> runStartupSequence(StartupSteps steps);

// What the default steps work with; tests give temporary or failing parts.
struct StartupEnvironment {
    platform::ServiceRegistry* services = nullptr;  // window manager, crash-report client, ...
    CrashReportDefines crashReportDefines = CrashReportDefines::fromBuild();
    AppEnvironmentDefines environmentDefines = AppEnvironmentDefines::fromBuild();
    AppStartFlags startFlags = kAppStartFlags;
    // The preferences singleton; by default the process's, over the registered backend.
    std::function<std::shared_ptr<AppPreferences>()> preferences;
    TokenStoreSources tokenStores;  // empty members: the process's stores
    platform::LibmpvLoader libmpvLoader = platform::systemLibmpvLoader();
};

// The steps of a real start with this environment; runRootApp is the last step's runner.
StartupSteps defaultStartupSteps(StartupEnvironment environment, std::function<void(StartupContext)> runRootApp);

// Step 2: the one widget application of the process, speaking Chinese in its own dialogs and
// showing tooltips in the theme; StateError when there is none.
QApplication* ensureWidgetBinding();

// Step 6: the preferences loaded, under their lock.
QCoro::Task<std::shared_ptr<AppPreferences>> loadPreferencesUnderLock(std::shared_ptr<AppPreferences> preferences);

// The process's preferences over the backend registered under "corvane/preferences", made on
// the first call; PreferencesError when no backend is registered.
std::shared_ptr<AppPreferences> processPreferences(platform::ServiceRegistry& services);

// Step 7: removes each legacy plaintext key of the container, in order; the first that fails
// raises StateError "Failed to remove legacy plaintext value for " + key and ends the removal.
QCoro::Task<void> removeLegacyTokenKeys(AppContainer container);

// Step 8: initialises the window manager and, once the window is ready, restores it when
// minimised, shows it active and focuses it. Returns before the showing is done; a failure
// there is an uncaught error of the zone.
QCoro::Task<void> setUpMainWindow(std::shared_ptr<platform::WindowManager> windowManager);

// Step 10: with an endpoint, the crash-report client is initialised with the endpoint and rate
// and runs the app; without one the app runs directly.
QCoro::Task<void> runAppWithCrashReporting(std::shared_ptr<platform::CrashReportClient> client, StartupRunner runner,
                                           CrashReportOptions options);

}  // namespace corvane
