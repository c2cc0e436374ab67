/*
 * Tests the start of the app from two sides: the sequence itself, with steps that only log their
 * names, and the default steps over in-memory stores and recording services. A failed start comes
 * back as an exception pointer, so a test can compare its message and then look at how far the
 * start got. Real starts leave an environment, a media layer, a playback backend and an error
 * builder in the process, which the fixture forgets before and after each test and between the
 * starts of some tests. The remaining tests cover the crash-report options, the removal of old
 * token keys, the guarded zone and the entry point, where a failure ends at the crash-report
 * client.
 */
#include "app/app_main.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/core/crash_report_options.h"
#include "app/core/crash_report_zone.h"
#include "app/core/startup_media_layer.h"
#include "app/startup_sequence.h"
#include "app/core/token_store.h"
#include "app/shell/app_root.h"
#include "app/shell/home/home_page.h"
#include "app/ui/toast/app_toast.h"
#include "platform/preferences_backend.h"
#include "platform/qsettings_preferences_backend.h"
#include "platform/router.h"
#include "platform/secure_storage.h"
#include "platform/service_registry.h"
#include "platform/video_playback.h"
#include "platform/widget_build_guard.h"
#include "tests/startup/startup_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/toast_test_support.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::RecordingCrashReportClient;
using testing::RecordingWindowManager;

QString messageOf(const std::exception_ptr& error) { return exceptionText(error); }

// Runs the task to its end and turns the outcome into a value: nullptr for success, otherwise the
// exception, of whatever type. The task is taken by value, so its coroutine stays alive until
// awaitTask returns.
std::exception_ptr failureOf(QCoro::Task<void> task) {
    try {
        awaitTask(task);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A container in which only the remover matters: the token store is empty and the key list is the
// app's own. The remover answers true for a removed key and false for one it could not remove.
AppContainer containerOfParts(AppContainer::LegacyValueRemover remover) {
    return AppContainer(std::make_shared<InMemoryTokenStore>(), kLegacyTokenKeys, std::move(remover));
}

// Steps that only note that they ran; one of them can be made to fail.
struct StepLog {
    QStringList ran;
    std::optional<QString> failAt;
    // Set by the last step before it notes itself, so it is present even when that step is the one
    // told to fail.
    std::optional<StartupContext> rootContext;

    // Appends before it throws, so a failing step is the last entry of ran. While failAt is empty
    // it equals no step name and nothing throws.
    void note(const QString& step) {
        ran.append(step);
        if (failAt == step) throw StateError(step + QStringLiteral(" failed"));
    }
};

// The name is taken by value because a coroutine may outlive its caller's temporaries; the log is
// a plain pointer and has to outlive the task. A throw from note() is stored in the task and comes
// out where the task is awaited.
QCoro::Task<void> noted(StepLog* log, QString step) {
    log->note(step);
    co_return;
}

// Builds a full set of steps in which each notes its name and returns the least the sequence
// needs. The steps keep a pointer to log, which must outlive the run. The given flags are what
// readStartFlags returns, so they decide which of the steps the sequence takes.
StartupSteps loggingSteps(StepLog& log, AppStartFlags flags) {
    StepLog* l = &log;
    StartupSteps steps;
    steps.buildCrashReportOptions = [l] {
        l->note(QStringLiteral("crashReportOptions"));
        return CrashReportOptions{};
    };
    steps.initializeBinding = [l] { l->note(QStringLiteral("binding")); };
    steps.readStartFlags = [l, flags] {
        l->note(QStringLiteral("startFlags"));
        return flags;
    };
    steps.initializeMediaLayer = [l] { l->note(QStringLiteral("mediaLayer")); };
    steps.loadEnvironment = [l] { return noted(l, QStringLiteral("environment")); };
    // This lambda is itself a coroutine, so its capture lives in the closure and not in the
    // coroutine frame; the step object must stay alive while it runs.
    steps.loadPreferences = [l]() -> QCoro::Task<std::shared_ptr<AppPreferences>> {
        l->note(QStringLiteral("preferences"));
        // A null pointer will do, as the container step below ignores its preferences.
        co_return std::shared_ptr<AppPreferences>();
    };
    steps.buildAppContainer = [l](std::shared_ptr<AppPreferences>, AppStartFlags) {
        l->note(QStringLiteral("container"));
        return containerOfParts([](QString) -> QCoro::Task<bool> { co_return true; });
    };
    steps.removeLegacyTokenKeys = [l](AppContainer) { return noted(l, QStringLiteral("legacyKeys")); };
    steps.setUpMainWindow = [l] { return noted(l, QStringLiteral("mainWindow")); };
    steps.installWidgetErrorBuilder = [l] { l->note(QStringLiteral("errorBuilder")); };
    // Notes itself before awaiting the runner, which leads to the root app step; that puts runApp
    // ahead of rootApp in the log. Awaiting also passes a failure of the root app on to the
    // sequence.
    steps.runAppWithCrashReporting = [l](StartupRunner runner, CrashReportOptions) -> QCoro::Task<void> {
        l->note(QStringLiteral("runApp"));
        co_await runner();
    };
    steps.runRootApp = [l](StartupContext context) {
        l->rootContext = context;
        l->note(QStringLiteral("rootApp"));
    };
    return steps;
}

// The expected order when the flags leave no step out. The names must match those noted in
// loggingSteps, and the tests below cut or filter this list to get their expectations.
const QStringList kAllSteps{QStringLiteral("crashReportOptions"), QStringLiteral("binding"),
                            QStringLiteral("startFlags"),         QStringLiteral("mediaLayer"),
                            QStringLiteral("environment"),        QStringLiteral("preferences"),
                            QStringLiteral("container"),          QStringLiteral("legacyKeys"),
                            QStringLiteral("mainWindow"),         QStringLiteral("errorBuilder"),
                            QStringLiteral("runApp"),             QStringLiteral("rootApp")};

TEST(StartupSequenceTest, RunsTheStepsInOrderAndHandsTheContextToTheRootApp) {
    StepLog log;
    awaitTask(runStartupSequence(loggingSteps(log, kAppStartFlags)));
    EXPECT_EQ(log.ran, kAllSteps);
    ASSERT_TRUE(log.rootContext);
    EXPECT_EQ(log.rootContext->flags, kAppStartFlags);
    EXPECT_TRUE(log.rootContext->container.has_value());
}

// Makes each step fail in turn. With i = 4 the environment step throws, and ran must hold the
// first five names, from crashReportOptions to environment: the failing step itself is included,
// nothing after it.
TEST(StartupSequenceTest, AFailingStepStopsTheLaterOnes) {
    for (qsizetype i = 0; i < kAllSteps.size(); ++i) {
        const QString failing = kAllSteps[i];
        SCOPED_TRACE(failing.toStdString());
        StepLog log;
        log.failAt = failing;
        const auto error = failureOf(runStartupSequence(loggingSteps(log, kAppStartFlags)));
        ASSERT_TRUE(error);
        EXPECT_EQ(messageOf(error), failing + QStringLiteral(" failed"));
        EXPECT_EQ(log.ran, kAllSteps.mid(0, i + 1));
    }
}

TEST(StartupSequenceTest, ThePlatformFlagsDecideWhichStepsRun) {
    struct Case {
        const char* name;
        AppStartFlags flags;
        // Steps missing from the full list under these flags; the rest must still run in the same
        // order. With both flags set, only the media layer is left out and the window is still set
        // up.
        QStringList skipped;
    };
    const std::vector<Case> cases{
        {"desktop", kAppStartFlags, {}},
        {"not the desktop: no window set-up", AppStartFlags{}, {QStringLiteral("mainWindow")}},
        {"OHOS: no media layer", AppStartFlags{.desktopPlatform = true, .ohosPlatform = true},
         {QStringLiteral("mediaLayer")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepLog log;
        awaitTask(runStartupSequence(loggingSteps(log, c.flags)));
        QStringList expected = kAllSteps;
        for (const auto& step : c.skipped) expected.removeAll(step);
        EXPECT_EQ(log.ran, expected);
    }
}

// Blank text gives the default of 0.1, both ends of the range are allowed, and spaces around a
// number are ignored. The whole text has to be a decimal number: 0.5abc is refused for its tail,
// and 0x0.8p0 is refused although C's strtod would read it as 0.5.
TEST(CrashReportOptionsTest, TheSampleRateIsANumberBetweenZeroAndOne) {
    struct Case {
        QString text;
        std::optional<double> rate;  // none: start-up stops
    };
    const std::vector<Case> cases{
        {QString(), 0.1},           {QStringLiteral("   "), 0.1},   {QStringLiteral("0"), 0.0},
        {QStringLiteral("1"), 1.0}, {QStringLiteral(" 0.25 "), 0.25}, {QStringLiteral("1e-1"), 0.1},
        {QStringLiteral("1.5"), std::nullopt},      {QStringLiteral("-0.1"), std::nullopt},
        {QStringLiteral("NaN"), std::nullopt},      {QStringLiteral("Infinity"), std::nullopt},
        {QStringLiteral("-Infinity"), std::nullopt}, {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("0.5abc"), std::nullopt},   {QStringLiteral("0x0.8p0"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const CrashReportDefines defines{.endpoint = {}, .traceSampleRate = c.text};
        if (c.rate) {
            EXPECT_DOUBLE_EQ(buildCrashReportOptions(defines).traceSampleRate, *c.rate);
            continue;
        }
        try {
            buildCrashReportOptions(defines);
            // Reached only when the call returned without throwing. An exception of another type
            // passes the catch below and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const BuildDefineFormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("CRASH_REPORT_TRACES_SAMPLE_RATE must be a number between 0 and 1."));
            // The error names the define but does not carry the refused text.
            EXPECT_TRUE(error.source().isEmpty());
        }
    }
}

// Spaces and tabs around the endpoint are cut off first, so a define of nothing but whitespace
// counts as no endpoint and leaves reporting off.
TEST(CrashReportOptionsTest, ReportingIsOnExactlyWhenAnEndpointIsBuiltIn) {
    struct Case {
        QString endpoint;
        QString trimmed;
    };
    const std::vector<Case> cases{{QString(), QString()},
                                  {QStringLiteral(" \t "), QString()},
                                  {QStringLiteral(" https://reports.example/1 "), QStringLiteral("https://reports.example/1")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint.toStdString());
        const auto options = buildCrashReportOptions({.endpoint = c.endpoint, .traceSampleRate = {}});
        EXPECT_EQ(options.endpoint, c.trimmed);
        EXPECT_EQ(options.reportingEnabled(), !c.trimmed.isEmpty());
    }
}

TEST(LegacyTokenKeysTest, EachKeyIsRemovedInOrderUntilOneFails) {
    struct Case {
        const char* name;
        std::optional<QString> failingKey;
        // The keys handed to the remover, including the one that failed; later keys must not be
        // tried.
        QStringList tried;
    };
    const std::vector<Case> cases{
        {"all removed", std::nullopt,
         {QStringLiteral("auth_session"), QStringLiteral("access_token"), QStringLiteral("refresh_token")}},
        {"access_token cannot be removed", QStringLiteral("access_token"),
         {QStringLiteral("auth_session"), QStringLiteral("access_token")}},
        {"the first key cannot be removed", QStringLiteral("auth_session"), {QStringLiteral("auth_session")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the remover, which moves into the container, so both sides see the same
        // list.
        auto tried = std::make_shared<QStringList>();
        const auto failing = c.failingKey;
        auto container = containerOfParts([tried, failing](QString key) -> QCoro::Task<bool> {
            tried->append(key);
            // An empty optional is unequal to every string, so without a failing key each removal
            // succeeds. With access_token failing, auth_session gives true, access_token gives
            // false, and refresh_token is not reached.
            co_return key != failing;
        });
        const auto error = failureOf(removeLegacyTokenKeys(container));
        EXPECT_EQ(*tried, c.tried);
        if (c.failingKey) {
            ASSERT_TRUE(error);
            EXPECT_EQ(messageOf(error), QStringLiteral("Failed to remove legacy plaintext value for ") + *c.failingKey);
        } else {
            EXPECT_FALSE(error);
        }
    }
}

// The default steps over in-memory parts: what a real start does, without the machine's stores.
class RealStartupTest : public ::testing::Test {
public:
    void SetUp() override {
        // Forgets what tests outside this fixture may have left in the process, before anything is
        // set up.
        TearDown();
        // Registered once per test. The registry holds these very recorders, so a test that wants
        // clean ones assigns into the objects instead of replacing the pointers.
        services.add<platform::WindowManager>(QString::fromLatin1(platform::kWindowManagerChannel), windowManager);
        services.add<platform::CrashReportClient>(QString::fromLatin1(platform::kCrashReportChannel), crashReports);
        configureEnvironment();
    }
    // Starts again from an empty environment, with fresh token stores, and can be called
    // repeatedly in a test. Changes a test makes to environment have to come after this call, or
    // they are lost.
    void configureEnvironment() {
        environment = StartupEnvironment{};
        environment.services = &services;
        environment.environmentDefines = {.appEnv = QStringLiteral("dev"),
                                          .apiBaseUrl = QStringLiteral("http://127.0.0.1:8787"),
                                          .wsHost = {},
                                          .canonicalApiHost = QStringLiteral("api.lanyuan.example")};
        environment.crashReportDefines = {};
        // Reads the member when called, so preferences that a test replaces later are the ones the
        // start gets.
        environment.preferences = [this] { return preferences; };
        environment.tokenStores = {.keychain = std::make_shared<platform::InMemorySecureStorage>(),
                                   .inMemory = std::make_shared<InMemoryTokenStore>()};
        // The system's loader, counted, and blind while libmpvLocatable is false.
        environment.libmpvLoader = {.locate =
                                        [this]() -> std::optional<QString> {
                                            // Counted before the visibility check, so a lookup
                                            // that finds nothing counts as well.
                                            ++locateCalls;
                                            if (!libmpvLocatable) return std::nullopt;
                                            // The real lookup: a start can only get past this step
                                            // on a machine where libmpv is installed.
                                            return platform::systemLibmpvLoader().locate();
                                        },
                                    .load = [this](const QString& path) {
                                        ++loadCalls;
                                        return platform::systemLibmpvLoader().load(path);
                                    }};
    }
    // Forgets what a start leaves in the process.
    void TearDown() override {
        // Also runs before the first start of a test, so these resets must work when nothing has
        // been started.
        platform::setWidgetErrorBuilder({});
        resetLibmpvMediaLayerForTesting();
        platform::VideoPlayback::instance().resetForTesting();
        resetAppEnvironmentForTesting();
    }

    // Runs the default steps with one replacement: the root app step counts its runs and keeps the
    // context, so no widgets are built here. Returns nullptr when the start went through.
    std::exception_ptr start() {
        StartupSteps steps = defaultStartupSteps(environment, [this](StartupContext context) {
            ++rootAppRuns;
            rootContext = std::move(context);
        });
        return failureOf(runStartupSequence(std::move(steps)));
    }

    platform::ServiceRegistry services;
    std::shared_ptr<RecordingWindowManager> windowManager = std::make_shared<RecordingWindowManager>();
    std::shared_ptr<RecordingCrashReportClient> crashReports = std::make_shared<RecordingCrashReportClient>();
    // Two old token entries and one ordinary setting. There is no refresh_token, so a start that
    // succeeds also shows that removing an absent key is no failure.
    std::shared_ptr<platform::InMemoryPreferencesBackend> backend =
        std::make_shared<platform::InMemoryPreferencesBackend>(platform::PreferenceMap{
            {QStringLiteral("auth_session"), QStringLiteral("{}")},
            {QStringLiteral("access_token"), QStringLiteral("plain-access")},
            {QStringLiteral("app_settings"), QStringLiteral("{}")}});
    // Built over the backend above and therefore declared after it. Nothing is read from it until
    // a start loads it.
    std::shared_ptr<AppPreferences> preferences = AppPreferences::create(backend);
    StartupEnvironment environment;
    int locateCalls = 0;
    std::atomic<int> loadCalls = 0;  // counted on the loading thread
    bool libmpvLocatable = true;
    int rootAppRuns = 0;
    std::optional<StartupContext> rootContext;
};

TEST_F(RealStartupTest, AStartBringsEverythingUpAndRunsTheAppDirectly) {
    ASSERT_FALSE(start());
    EXPECT_EQ(rootAppRuns, 1);
    // The library is located during the start, so that a missing one is noticed there; loading it
    // is left for later.
    EXPECT_EQ(locateCalls, 1);
    EXPECT_EQ(loadCalls, 0) << "libmpv loads at the first player, not during start-up";
    EXPECT_TRUE(isLibmpvMediaLayerInitialized());
    EXPECT_EQ(platform::VideoPlayback::instance().backend(), QString::fromLatin1(kLibmpvPlaybackBackend));
    EXPECT_TRUE(platform::VideoPlayback::instance().playerIds().isEmpty());
    EXPECT_TRUE(isAppEnvironmentLoaded());
    EXPECT_EQ(currentApiBaseUrl(), QStringLiteral("http://127.0.0.1:8787"));
    EXPECT_TRUE(preferences->isLoaded());
    // The legacy plaintext tokens are gone, the other entries stay.
    EXPECT_FALSE(backend->entries().contains(QStringLiteral("auth_session")));
    EXPECT_FALSE(backend->entries().contains(QStringLiteral("access_token")));
    EXPECT_TRUE(backend->entries().contains(QStringLiteral("app_settings")));
    // The exact order of calls for a window that is not minimised: the state is asked for, but no
    // restore follows.
    EXPECT_EQ(windowManager->calls, (QStringList{QStringLiteral("ensureInitialized"), QStringLiteral("waitUntilReadyToShow"),
                                                 QStringLiteral("isMinimized"), QStringLiteral("show"),
                                                 QStringLiteral("focus")}));
    EXPECT_TRUE(platform::hasCustomWidgetErrorBuilder());
    EXPECT_EQ(crashReports->initCount, 0) << "no endpoint is built in";
    ASSERT_TRUE(rootContext);
    // The container holds the very object the environment supplied, not a second one over the same
    // backend.
    EXPECT_EQ(rootContext->container->preferences(), preferences);
}

TEST_F(RealStartupTest, AMinimisedWindowIsRestoredBeforeItIsShownAndFocused) {
    // The only difference from a plain start, and it adds just one call: restore, between
    // isMinimized and show.
    windowManager->minimized = true;
    ASSERT_FALSE(start());
    EXPECT_EQ(windowManager->calls, (QStringList{QStringLiteral("ensureInitialized"), QStringLiteral("waitUntilReadyToShow"),
                                                 QStringLiteral("isMinimized"), QStringLiteral("restore"),
                                                 QStringLiteral("show"), QStringLiteral("focus")}));
}

TEST_F(RealStartupTest, WithAnEndpointTheCrashReportClientRunsTheApp) {
    // The spaces check that the client is given the trimmed endpoint.
    environment.crashReportDefines = {.endpoint = QStringLiteral(" https://reports.example/7 "),
                                      .traceSampleRate = QStringLiteral("0.5")};
    ASSERT_FALSE(start());
    EXPECT_EQ(crashReports->initCount, 1);
    EXPECT_EQ(crashReports->options.endpoint, QStringLiteral("https://reports.example/7"));
    EXPECT_DOUBLE_EQ(crashReports->options.tracesSampleRate, 0.5);
    // Exactly one run: with an endpoint the app is run through the client, not a second time
    // beside it.
    EXPECT_EQ(rootAppRuns, 1);
}

// Each case breaks one step and checks the message together with three marks of how far the start
// got. An invalid environment, for example, stops after the media layer is up but before the
// environment is loaded or the window is touched.
TEST_F(RealStartupTest, EachFailureEndsTheStartAtItsStep) {
    struct Case {
        const char* name;
        std::function<void(RealStartupTest&)> arrange;
        QString message;
        // False either because the start stopped earlier or because the step was skipped: in the
        // OHOS case the flags leave the media layer out, yet the environment is loaded.
        bool mediaLayerUp;
        bool environmentLoaded;
        // True as soon as the window manager got a call, even one that failed: a failing
        // ensureInitialized is still recorded.
        bool windowTouched;
    };
    const std::vector<Case> cases{
        {"the sample rate is no number",
         [](RealStartupTest& t) { t.environment.crashReportDefines.traceSampleRate = QStringLiteral("abc"); },
         QStringLiteral("CRASH_REPORT_TRACES_SAMPLE_RATE must be a number between 0 and 1."), false, false, false},
        {"libmpv's library cannot be located", [](RealStartupTest& t) { t.libmpvLocatable = false; },
         QStringLiteral("libmpv could not be initialised: its library (libmpv.so.2/libmpv.so) could not be located"),
         false, false, false},
        {"the environment is invalid",
         [](RealStartupTest& t) { t.environment.environmentDefines.appEnv = QStringLiteral("qa"); },
         ArgumentError(QStringLiteral("name"), QStringLiteral("Expected dev, stage, or prod"), QStringLiteral("qa"))
             .toString(),
         true, false, false},
        {"the preferences cannot be read",
         [](RealStartupTest& t) { t.backend->setReadFailure(QStringLiteral("preferences unreadable")); },
         QStringLiteral("preferences unreadable"), true, true, false},
        {"OHOS outside OHOS",
         [](RealStartupTest& t) { t.environment.startFlags = {.desktopPlatform = true, .ohosPlatform = true}; },
         QStringLiteral("OHOS secure storage requested outside OHOS."), false, true, false},
        {"a legacy value cannot be removed", [](RealStartupTest& t) { t.backend->setWriteFailure(true); },
         QStringLiteral("Failed to remove legacy plaintext value for auth_session"), true, true, false},
        {"the window manager fails",
         [](RealStartupTest& t) { t.windowManager->failOn = QStringLiteral("ensureInitialized"); },
         QStringLiteral("ensureInitialized failed"), true, true, true},
        {"crash reporting cannot start",
         [](RealStartupTest& t) {
             t.environment.crashReportDefines.endpoint = QStringLiteral("https://reports.example/7");
             t.crashReports->failInit = true;
         },
         QStringLiteral("crash reporting could not start"), true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a process without traces of the last one. The two recorders are then
        // overwritten in place, because the service registry still points at them.
        TearDown();
        *this->windowManager = RecordingWindowManager{};
        *this->crashReports = RecordingCrashReportClient{};
        // This backend starts empty, without the old tokens. The write-failure case still ends at
        // auth_session, so the removal is tried whether or not the key is there.
        backend = std::make_shared<platform::InMemoryPreferencesBackend>();
        preferences = AppPreferences::create(backend);
        configureEnvironment();
        libmpvLocatable = true;
        // After configureEnvironment() and the new backend, since the cases change exactly those.
        c.arrange(*this);
        rootAppRuns = 0;
        const auto error = start();
        ASSERT_TRUE(error);
        EXPECT_EQ(messageOf(error), c.message);
        EXPECT_EQ(rootAppRuns, 0);
        EXPECT_EQ(isLibmpvMediaLayerInitialized(), c.mediaLayerUp);
        EXPECT_EQ(isAppEnvironmentLoaded(), c.environmentLoaded);
        EXPECT_EQ(!windowManager->calls.isEmpty(), c.windowTouched);
    }
}

// Both starts use the same preferences object, so a failed load must not be remembered in it.
// There is no TearDown() between them: the environment and the media layer are still up from the
// first start, and their steps have to bear a second run.
TEST_F(RealStartupTest, AFailedPreferencesLoadIsTriedAgainOnTheNextStart) {
    backend->setReadFailure(QStringLiteral("preferences unreadable"));
    ASSERT_TRUE(start());
    EXPECT_FALSE(preferences->isLoaded());
    backend->setReadFailure(std::nullopt);
    ASSERT_FALSE(start());
    EXPECT_TRUE(preferences->isLoaded());
    EXPECT_EQ(rootAppRuns, 1);
}

// A preferences file cut in half (a crash mid-write, a full disk) used to stop every start with
// no window. Now the app starts on its home page and says once, after its first frame, that the
// saved settings could not be read; the damaged file stays beside the new one, and the next start
// reads the new file and says nothing.
TEST_F(RealStartupTest, APreferencesFileCutInHalfStartsTheAppAndIsToldOnce) {
    // Outlives both rounds; each round drops its own widgets before the next one begins.
    testing::ScopedStandin standin;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    QByteArray damaged;
    {
        // Writes a real file in a block of its own, so this backend is gone before the starts open
        // the same path.
        platform::QSettingsPreferencesBackend backend(path);
        ASSERT_TRUE(awaitTask(backend.set(QStringLiteral("app_settings"), QStringLiteral("{\"language\":\"zh\"}"))));
        ASSERT_TRUE(awaitTask(backend.set(QStringLiteral("user"), QStringLiteral("{\"id\":\"7001\"}"))));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        damaged = file.readAll();
        // Keeps the first half of the bytes, rounded down, and the file is cut to the same length:
        // 81 bytes become 40. The copy is compared with the preserved file later.
        damaged.truncate(damaged.size() / 2);
        ASSERT_TRUE(file.resize(damaged.size()));
    }

    // Two starts over the same folder. All that lives in memory is rebuilt for each, so only the
    // files on disk link the first round with the second.
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "the start after the damage" : "the start after that");
        TearDown();
        // The toast state is static; the message of the first round would otherwise still be there
        // in the second, which expects none.
        AppToast::reset();
        configureEnvironment();
        // Has to follow configureEnvironment(), which sets a fixed address.
        environment.environmentDefines.apiBaseUrl = standin.baseUrl().toString();
        // A local that hides the fixture's in-memory backend of the same name: this test is about
        // the file on disk.
        auto backend = std::make_shared<platform::QSettingsPreferencesBackend>(path);
        preferences = AppPreferences::create(backend);
        // Emptied so that the check after start() speaks of this start and not of the one before.
        rootContext.reset();
        ASSERT_FALSE(start());
        ASSERT_TRUE(rootContext);

        auto rootView = std::make_unique<QWidget>();
        rootView->resize(1024, 700);
        runRootApp(*rootContext, rootView.get());
        rootView->show();
        auto* host = rootView->findChild<AppRootHost*>();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->root()->router()->currentPage()->objectName(), QString::fromLatin1(HomePage::kKey));
        // In the first round the toast must be up soon after this point, which gives its absence
        // at the same point in the second round a meaning.
        ASSERT_TRUE(testing::waitUntil([&] { return host->root()->sessionRestoreStarted(); }));
        // The written preference of this start goes into a new file beside the damaged one.
        ASSERT_TRUE(awaitTask(preferences->setString(QStringLiteral("app_settings"), QStringLiteral("{}"))));

        if (firstStart) {
            // Ends the test if there is no toast, since the next lines read from it.
            ASSERT_TRUE(AppToast::current());
            EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::info);
            EXPECT_EQ(AppToast::current()->message, QString::fromUtf8(AppRoot::kDamagedPreferencesText));
            EXPECT_EQ(testing::shownToastMessage(), QString::fromUtf8(AppRoot::kDamagedPreferencesText));
            // Pictures are taken only when the variable names a folder. The wait lets the toast's
            // motion reach 1.0 first, so it is not caught half way.
            if (const QString shots = qEnvironmentVariable("CORVANE_SCREENSHOTS"); !shots.isEmpty()) {
                EXPECT_TRUE(testing::waitUntil([] { return AppToast::currentView()->motionValue() >= 1.0; }));
                rootView->grab().save(QDir(shots).filePath(QStringLiteral("start_with_damaged_preferences.png")));
            }
        } else {
            // The text after << is evaluated only when the check fails, which is exactly when
            // there is a toast to read from.
            EXPECT_FALSE(AppToast::current()) << AppToast::current()->message.toStdString();
        }
        // Checked in both rounds: the second start must neither remove nor overwrite the damaged
        // copy.
        QFile kept(path + QStringLiteral(".damaged"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        // A new backend reads the path again, so this sees what is on disk and not what the
        // running app holds in memory.
        EXPECT_TRUE(awaitTask(platform::QSettingsPreferencesBackend(path).readAll()).contains(QStringLiteral("app_settings")));

        auto* home = qobject_cast<HomePage*>(host->root()->router()->currentPage());
        ASSERT_NE(home, nullptr);
        // Lets the feed request finish, well or badly, before the view and its clients are
        // dropped.
        ASSERT_TRUE(testing::waitUntil([home] { return home->feed() && home->feed()->state().kind != HomeFeedState::Kind::loading; }));
        AppToast::reset();
        rootView.reset();  // the app's clients go before the server they talk to
    }
}

TEST_F(RealStartupTest, ALibmpvThatCannotBeLocatedEndsTheStartWithTheBanner) {
    libmpvLocatable = false;
    ::testing::internal::CaptureStderr();
    const auto error = start();
    // Ends the capture before the first assertion, so that leaving the test early cannot leave
    // stderr redirected.
    const QStringList lines = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr()).split(u'\n');
    ASSERT_TRUE(error);
    // An exception pointer does not show its type, so it is thrown again to check it.
    EXPECT_THROW(std::rethrow_exception(error), MediaLayerError);
    EXPECT_EQ(rootAppRuns, 0);
    EXPECT_FALSE(isAppEnvironmentLoaded()) << "step 5 must not run";
    EXPECT_FALSE(platform::VideoPlayback::instance().hasBackend());
    EXPECT_EQ(loadCalls, 0);
    // Looks for a line that consists of exactly 80 dashes. The last such line must lie beyond top
    // + 1: with the first rule at 0, a second at 1 would enclose nothing and fails, one at 2
    // passes.
    const qsizetype top = lines.indexOf(QString(80, u'-'));
    ASSERT_GE(top, 0);
    EXPECT_GT(lines.lastIndexOf(QString(80, u'-')), top + 1);
    // The lines are joined with spaces, so the phrase is found even when the banner wraps between
    // its words.
    EXPECT_TRUE(lines.join(u' ').contains(QStringLiteral("missing dependencies")));
    // Not remembered: once the library is there, the next start goes through.
    libmpvLocatable = true;
    ASSERT_FALSE(start());
    EXPECT_EQ(rootAppRuns, 1);
}

// The second call must find the layer up and return without another lookup, which leaves the count
// at 1.
TEST_F(RealStartupTest, TheMediaLayerComesUpOncePerProcess) {
    initializeLibmpvMediaLayer(environment.libmpvLoader);
    initializeLibmpvMediaLayer(environment.libmpvLoader);
    EXPECT_EQ(locateCalls, 1);
    // The real library, as the program uses it.
    resetLibmpvMediaLayerForTesting();
    // Without an argument the fixture's counting loader is not involved, so locateCalls says
    // nothing about this call.
    EXPECT_NO_THROW(initializeLibmpvMediaLayer());
    EXPECT_TRUE(isLibmpvMediaLayerInitialized());
}

TEST(LibmpvBannerTest, NamesMissingDependenciesBetweenTwoRules) {
    // Empty parts are skipped, so a trailing line break does not hide the closing rule from
    // last().
    const QStringList lines = libmpvMissingBanner(QStringLiteral("no handle")).split(u'\n', Qt::SkipEmptyParts);
    // Two rules and at least one line of text between them; it also keeps first() and last() off
    // an empty list.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QString(80, u'-'));
    EXPECT_EQ(lines.last(), QString(80, u'-'));
    EXPECT_TRUE(lines.join(u' ').contains(QStringLiteral("missing dependencies")));
}

// Fails only once the event is completed, after the code that started it has moved on. The event
// comes in by value and still answers to the test's own copy, so the copies share one state.
QCoro::Task<void> failLater(platform::AsyncEvent go) {
    co_await go.wait();
    throw StateError(QStringLiteral("late failure"));
}

TEST(GuardedZoneTest, UncaughtErrorsReachTheHandlerWhichNeverRethrows) {
    std::vector<QString> handled;
    // The unreachable co_return makes this lambda a coroutine, so the error is stored in its task
    // instead of being thrown straight out of the call.
    runGuardedZone([]() -> QCoro::Task<void> { throw StateError(QStringLiteral("body failed")); co_return; },
                   [&handled](std::exception_ptr error, QString) {
                       handled.push_back(exceptionText(error));
                       // An error from the handler must end inside the zone; if it came out of
                       // runGuardedZone, the test would stop here.
                       throw StateError(QStringLiteral("the handler itself fails"));
                   });
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled.front(), QStringLiteral("body failed"));

    // Work started later in the zone reports to the same handler.
    platform::AsyncEvent go;
    runInZone(failLater(go));
    // Still one: the task is waiting for the event and has not failed yet.
    EXPECT_EQ(handled.size(), 1u);
    // Resumes the waiting task at once, so its failure has been handled by the next line without
    // turning the event loop.
    go.complete();
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled.back(), QStringLiteral("late failure"));
    // Replaces the zone's handler, which refers to the local vector handled, before that vector
    // goes out of scope.
    runGuardedZone([]() -> QCoro::Task<void> { co_return; }, {});
}

TEST(AppEntryTest, AStartThatFailsHandsTheErrorToTheCrashReportClient) {
    // No preferences backend is registered: the start stops at the preferences step.
    platform::ServiceRegistry services;
    auto client = std::make_shared<RecordingCrashReportClient>();
    services.add<platform::CrashReportClient>(QString::fromLatin1(platform::kCrashReportChannel), client);
    services.add<platform::WindowManager>(QString::fromLatin1(platform::kWindowManagerChannel),
                                          std::make_shared<RecordingWindowManager>());
    QWidget rootView;
    // Returns normally although the start fails: the error goes to the client registered in the
    // services, not to the caller.
    appMain(AppHost{.services = &services, .rootView = &rootView});
    ASSERT_EQ(client->captured.size(), 1u);
    EXPECT_EQ(exceptionText(client->captured.front()), QStringLiteral("No preferences backend is registered."));
    EXPECT_TRUE(rootView.findChildren<QWidget*>().isEmpty()) << "nothing of the app is shown";
    // The start got as far as the preferences, so what it set in the process is cleared again. The
    // empty run at the end replaces the zone handler that appMain left behind, as later work in
    // the zone would still report to it.
    platform::setWidgetErrorBuilder({});
    resetAppEnvironmentForTesting();
    runGuardedZone([]() -> QCoro::Task<void> { co_return; }, {});
}

}  // namespace
}  // namespace corvane
