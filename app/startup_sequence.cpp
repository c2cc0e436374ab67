/*
 * Brings the program from an existing QApplication to a running root widget. runStartupSequence
 * calls the steps it is given and passes their results along in a StartupContext, while
 * defaultStartupSteps binds those steps to the real functions below. The bound steps share one
 * StartupEnvironment and look up native services only when they run. The order matters: the flags
 * decide which steps run, and the container needs the loaded preferences.
 */
#include "app/startup_sequence.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/app_tooltip_theme.h"
#include "app/ui/restart_prompt_widget.h"
#include "app/ui/toolkit_translations.h"
#include "platform/crash_report_client.h"
#include "platform/logger.h"
#include "platform/preferences_backend.h"
#include "platform/service_registry.h"
#include "platform/widget_build_guard.h"
#include "platform/window_manager.h"

#include <QApplication>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("startup");

// Gives null both for a missing registry and for whatever null the registry returns. Callers pass
// it on, and the step that really needs the service raises the StateError.
template <typename Interface>
std::shared_ptr<Interface> serviceOf(platform::ServiceRegistry* services, const char* channel) {
    return services ? services->get<Interface>(QString::fromLatin1(channel)) : nullptr;
}

// Started without being awaited by setUpMainWindow, so it takes the shared pointer by value: the
// coroutine frame then keeps the window manager alive until the last call is done.
QCoro::Task<void> showMainWindow(std::shared_ptr<platform::WindowManager> windowManager) {
    // Awaited into a local: GCC 12 leaks the awaited frame of a co_await inside an if condition.
    const bool minimized = co_await windowManager->isMinimized();
    if (minimized) co_await windowManager->restore();
    co_await windowManager->show(false);
    co_await windowManager->focus();
}

// Wraps the synchronous runRootApp in a task so that it fits StartupRunner. An exception thrown by
// runRootApp is stored in the task and comes out where the task is awaited.
QCoro::Task<void> runRootAppOnce(std::function<void(StartupContext)> runRootApp, StartupContext context) {
    runRootApp(std::move(context));
    co_return;
}

}  // namespace

QCoro::Task<void> runStartupSequence(StartupSteps steps) {
    const CrashReportOptions options = steps.buildCrashReportOptions();
    steps.initializeBinding();
    // The container stays empty until the preferences are loaded; code that dereferences it must
    // come after that step.
    StartupContext context{.flags = steps.readStartFlags(), .container = std::nullopt};
    if (!context.flags.ohosPlatform) steps.initializeMediaLayer();
    co_await steps.loadEnvironment();
    auto preferences = co_await steps.loadPreferences();
    context.container = steps.buildAppContainer(std::move(preferences), context.flags);
    co_await steps.removeLegacyTokenKeys(*context.container);
    if (context.flags.desktopPlatform) co_await steps.setUpMainWindow();
    steps.installWidgetErrorBuilder();
    // The context is copied here, so this line has to follow the container's creation. The lambda
    // is no coroutine itself: it hands copies to runRootAppOnce, whose frame owns them, so the
    // task does not depend on the lambda's captures.
    StartupRunner runner = [runRootApp = steps.runRootApp, context] { return runRootAppOnce(runRootApp, context); };
    co_await steps.runAppWithCrashReporting(std::move(runner), options);
    platform::logDebug(kTag, QStringLiteral("The app is running."));
}

QApplication* ensureWidgetBinding() {
    // The cast gives null when no application exists and also when it is a plain QCoreApplication
    // or QGuiApplication, so both cases end in the StateError.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) throw StateError(QStringLiteral("The widget application must exist before the app starts."));
    loadToolkitTranslations(*application);
    installAppToolTipTheme(*application);
    return application;
}

QCoro::Task<std::shared_ptr<AppPreferences>> loadPreferencesUnderLock(std::shared_ptr<AppPreferences> preferences) {
    if (!preferences) throw StateError(QStringLiteral("No preferences to load."));
    // The guard must stay a named local: it lives until the coroutine ends, so the lock is still
    // held while instance() is awaited.
    auto guard = co_await preferences->lock().lock();
    co_return co_await preferences->instance();
}

std::shared_ptr<AppPreferences> processPreferences(platform::ServiceRegistry& services) {
    // Kept for the life of the process. The registry is consulted only while this is null, so
    // later calls get the same object whatever registry they pass; a call that throws leaves it
    // null and the next one tries again.
    static std::shared_ptr<AppPreferences> instance;
    if (!instance) {
        auto backend = services.get<platform::PreferencesBackend>(QString::fromLatin1(platform::kPreferencesChannel));
        if (!backend) throw platform::PreferencesError(QStringLiteral("No preferences backend is registered."));
        instance = AppPreferences::create(std::move(backend));
    }
    return instance;
}

// The container is taken by value because the coroutine suspends between keys and needs it to
// outlive the caller's copy.
QCoro::Task<void> removeLegacyTokenKeys(AppContainer container) {
    for (const QString& key : container.legacyKeys()) co_await removeLegacyPlaintextValue(container, key);
}

QCoro::Task<void> setUpMainWindow(std::shared_ptr<platform::WindowManager> windowManager) {
    if (!windowManager) throw StateError(QStringLiteral("No window manager is registered."));
    co_await windowManager->ensureInitialized();
    // The showing runs by itself: start-up goes on while the window comes up.
    auto onReady = [windowManager] { runInZone(showMainWindow(windowManager)); };
    co_await windowManager->waitUntilReadyToShow(std::nullopt, onReady);
}

QCoro::Task<void> runAppWithCrashReporting(std::shared_ptr<platform::CrashReportClient> client, StartupRunner runner,
                                           CrashReportOptions options) {
    // This exit comes before the client check, so a null client is accepted as long as reporting
    // is off.
    if (!options.reportingEnabled()) {
        co_await runner();
        co_return;
    }
    if (!client) throw StateError(QStringLiteral("No crash-report client is registered."));
    // Captures the options by value, so the callback stays valid if the client calls it after this
    // frame has suspended.
    auto configure = [options](platform::CrashReportClientOptions& clientOptions) {
        clientOptions.endpoint = options.endpoint;
        clientOptions.tracesSampleRate = options.traceSampleRate;
    };
    co_await client->init(configure, std::move(runner));
}

StartupSteps defaultStartupSteps(StartupEnvironment environment, std::function<void(StartupContext)> runRootApp) {
    // Shared ownership, because the step lambdas outlive this function; copies of the returned
    // steps still refer to this same environment.
    auto env = std::make_shared<StartupEnvironment>(std::move(environment));
    if (!env->preferences) {
        // Captures only the services pointer. Capturing env here would make the environment own
        // itself through its own member and never be freed. The registry is not owned and must
        // outlive the steps.
        env->preferences = [services = env->services]() -> std::shared_ptr<AppPreferences> {
            if (!services) throw platform::PreferencesError(QStringLiteral("No preferences backend is registered."));
            return processPreferences(*services);
        };
    }
    StartupSteps steps;
    steps.buildCrashReportOptions = [env] { return buildCrashReportOptions(env->crashReportDefines); };
    steps.initializeBinding = [] { ensureWidgetBinding(); };
    steps.readStartFlags = [env] { return env->startFlags; };
    steps.initializeMediaLayer = [env] {
        initializeLibmpvMediaLayer(env->libmpvLoader);
        registerLibmpvVideoPlayback();
    };
    steps.loadEnvironment = [env] { return ensureAppEnvironmentLoaded(env->environmentDefines); };
    // The preferences source is called when the step runs, so a missing backend fails at this step
    // and not while the steps are being put together.
    steps.loadPreferences = [env] { return loadPreferencesUnderLock(env->preferences()); };
    steps.buildAppContainer = [env](std::shared_ptr<AppPreferences> preferences, AppStartFlags flags) {
        return AppContainer(std::move(preferences), flags, env->tokenStores);
    };
    steps.removeLegacyTokenKeys = [](AppContainer container) { return removeLegacyTokenKeys(std::move(container)); };
    steps.setUpMainWindow = [env] {
        return setUpMainWindow(serviceOf<platform::WindowManager>(env->services, platform::kWindowManagerChannel));
    };
    steps.installWidgetErrorBuilder = [] { platform::setWidgetErrorBuilder(buildRestartPromptWidget); };
    steps.runAppWithCrashReporting = [env](StartupRunner runner, CrashReportOptions options) {
        return runAppWithCrashReporting(
            serviceOf<platform::CrashReportClient>(env->services, platform::kCrashReportChannel), std::move(runner),
            std::move(options));
    };
    steps.runRootApp = std::move(runRootApp);
    return steps;
}

}  // namespace corvane
