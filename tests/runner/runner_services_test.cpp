/*
 * Exercises the runner's window and platform services on real Qt widgets: what a main window
 * registers, how the window and its manager behave, and what the link opener, crash report client
 * and separately loaded media player do at their edges. awake() fills a service registry and
 * installs the root view, so the tests that look at either call it first. The other tests build
 * their service directly, without a registry, and run its coroutines to the end with awaitTask(),
 * which passes their exceptions on.
 */
#include "platform/connectivity.h"
#include "platform/crash_report_client.h"
#include "platform/display_wake_lock.h"
#include "platform/file_dialogs.h"
#include "platform/link_opener.h"
#include "platform/logger.h"
#include "platform/native_library_registration.h"
#include "platform/package_info.h"
#include "platform/preferences_backend.h"
#include "platform/screen_info.h"
#include "platform/secure_storage.h"
#include "platform/service_registry.h"
#include "platform/system_media_player.h"
#include "platform/window_manager.h"
#include "runner/generated_plugin_registrant.h"
#include "runner/main_window.h"
#include "runner/services/deferred_system_media_playback.h"
#include "runner/services/local_crash_report_client.h"
#include "runner/services/main_window_manager.h"
#include "runner/services/qt_link_opener.h"
#include "tests/support/await_task.h"

#include <QLibrary>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane::runner {
namespace {

using testing::awaitTask;

// The list comparison fixes the channel names and their order, while the registry count shows that
// fifteen are really held and none replaced another. The typed lookups then tie the channels to
// their interfaces. A new service therefore changes the list, the count and the lookups together.
TEST(RunnerTest, RegistersTheFifteenServicesInOrderUnderTheirInterfaces) {
    platform::ServiceRegistry registry;
    MainWindow window;
    window.awake(registry);

    const QStringList expected{
        QString::fromLatin1(platform::kConnectivityChannel),    QString::fromLatin1(platform::kFilePickerChannel),
        QString::fromLatin1(platform::kFilePanelsChannel),      QString::fromLatin1(platform::kSecureStorageChannel),
        QString::fromLatin1(platform::kLibmpvNativeChannel),    QString::fromLatin1(platform::kLibmpvVideoChannel),
        QString::fromLatin1(platform::kPackageInfoChannel),     QString::fromLatin1(platform::kScreenInfoChannel),
        QString::fromLatin1(platform::kCrashReportChannel),     QString::fromLatin1(platform::kPreferencesChannel),
        QString::fromLatin1(platform::kSqliteNativeChannel),    QString::fromLatin1(platform::kLinkOpenerChannel),
        QString::fromLatin1(platform::kSystemMediaChannel),     QString::fromLatin1(platform::kDisplayWakeLockChannel),
        QString::fromLatin1(platform::kWindowManagerChannel)};
    EXPECT_EQ(generatedPluginChannels(), expected);
    EXPECT_EQ(registry.channels().size(), 15);

    const auto channel = [](const char* name) { return QString::fromLatin1(name); };
    EXPECT_TRUE(registry.get<platform::Connectivity>(channel(platform::kConnectivityChannel)));
    EXPECT_TRUE(registry.get<platform::FilePicker>(channel(platform::kFilePickerChannel)));
    EXPECT_TRUE(registry.get<platform::FilePanels>(channel(platform::kFilePanelsChannel)));
    EXPECT_TRUE(registry.get<platform::SecureStorage>(channel(platform::kSecureStorageChannel)));
    // Three channels hold the same NativeLibraryRegistration type, so a typed lookup alone could
    // not tell libmpv from SQLite. The library name does, here and for the SQLite channel below.
    EXPECT_EQ(registry.get<platform::NativeLibraryRegistration>(channel(platform::kLibmpvNativeChannel))->library,
              QStringLiteral("libmpv"));
    EXPECT_TRUE(registry.get<platform::NativeLibraryRegistration>(channel(platform::kLibmpvVideoChannel)));
    EXPECT_FALSE(registry.get<platform::PackageInfoSource>(channel(platform::kPackageInfoChannel))
                     ->packageInfo()
                     .version.isEmpty());
    EXPECT_TRUE(registry.get<platform::ScreenInfo>(channel(platform::kScreenInfoChannel))->primaryScreen());
    EXPECT_TRUE(registry.get<platform::CrashReportClient>(channel(platform::kCrashReportChannel)));
    EXPECT_TRUE(registry.get<platform::PreferencesBackend>(channel(platform::kPreferencesChannel)));
    EXPECT_EQ(registry.get<platform::NativeLibraryRegistration>(channel(platform::kSqliteNativeChannel))->library,
              QStringLiteral("sqlite3"));
    EXPECT_TRUE(registry.get<platform::LinkOpener>(channel(platform::kLinkOpenerChannel)));
    EXPECT_TRUE(registry.get<platform::SystemMediaPlayback>(channel(platform::kSystemMediaChannel)));
    EXPECT_TRUE(registry.get<platform::DisplayWakeLock>(channel(platform::kDisplayWakeLockChannel)));
    EXPECT_TRUE(registry.get<platform::WindowManager>(channel(platform::kWindowManagerChannel)));
}

// The system player lives in a module of its own, opened at the first player: the module the
// build made has the entry the service opens, and a module that is missing gives no player
// instead of failing. (No QMediaPlayer is made here: Qt's GStreamer backend crashes in a headless
// test run on this machine.)
TEST(RunnerTest, TheSystemPlayerComesFromItsOwnModule) {
    // resolve() loads the library on demand and looks for the plain, unmangled name, so the module
    // has to export the function with C linkage. A failed load and a missing symbol both give
    // null; errorString() tells them apart.
    QLibrary module(DeferredSystemMediaPlayback::builtModulePath());
    EXPECT_NE(module.resolve("corvaneCreateSystemMediaPlayback"), nullptr) << module.errorString().toStdString();

    DeferredSystemMediaPlayback missing(QStringLiteral("/nonexistent/corvane_system_media.so"));
    EXPECT_EQ(missing.createPlayer(), nullptr);
    // The second call starts from an object whose load has already failed, and has to end in null
    // again.
    EXPECT_EQ(missing.createPlayer(), nullptr) << "tried once, still none";
}

TEST(RunnerTest, InstallingTheRootViewKeepsTheWindowFrame) {
    platform::ServiceRegistry registry;
    MainWindow window;
    window.setGeometry(40, 60, 900, 640);
    // Read back rather than written out again, since Qt may bound the requested size by the
    // window's limits; what counts is that awake() changes nothing.
    const QRect frame = window.geometry();
    window.awake(registry);
    EXPECT_EQ(window.geometry(), frame);
    // Has to stop the test: with neither a root view nor a central widget, the next comparison
    // would be null against null and pass.
    ASSERT_NE(window.rootView(), nullptr);
    EXPECT_EQ(window.centralWidget(), window.rootView());
}

TEST(RunnerTest, TheWindowManagerRestoresShowsAndFocusesTheMainWindow) {
    QMainWindow window;
    MainWindowManager manager(&window);
    // Too early a call is an error, not a quiet false. The call and the await both stand inside
    // the macro, so it catches an exception from either.
    EXPECT_THROW(awaitTask(manager.isMinimized()), std::exception) << "used before ensureInitialized";
    awaitTask(manager.ensureInitialized());
    bool ready = false;
    // The callback writes to a local by reference, so it must run before this test returns; the
    // check after the await shows that it ran before the task finished.
    awaitTask(manager.waitUntilReadyToShow(platform::WindowOptions{.size = QSize(700, 500),
                                                                    .minimumSize = std::nullopt,
                                                                    .title = QStringLiteral("澜鸢"),
                                                                    .center = false},
                                           [&ready] { ready = true; }));
    EXPECT_TRUE(ready);
    EXPECT_EQ(window.size(), QSize(700, 500));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("澜鸢"));

    window.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(awaitTask(manager.isMinimized()));
    awaitTask(manager.restore());
    EXPECT_FALSE(awaitTask(manager.isMinimized()));
    awaitTask(manager.show(false));
    EXPECT_TRUE(window.isVisible());
    // The attribute stays on a widget until it is cleared, so one left set here would make later
    // shows open the window without activating it.
    EXPECT_FALSE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    awaitTask(manager.focus());
}

TEST(RunnerTest, TheWindowManagerFailsOnceTheWindowIsGone) {
    auto* window = new QMainWindow;
    MainWindowManager manager(window);
    awaitTask(manager.ensureInitialized());
    // The manager outlives its window from here on. It was initialised first, so the exception
    // below cannot be the one for a missing ensureInitialized(); it has to come from noticing that
    // the window was deleted.
    delete window;
    EXPECT_THROW(awaitTask(manager.show(false)), std::exception);
}

TEST(RunnerTest, OnlyWebAndMailLinksAreOpened) {
    struct Case {
        QString url;
        bool refused;
    };
    // Only refusals can be checked here: an accepted link would start a browser.
    const std::vector<Case> cases{{QStringLiteral("file:///etc/passwd"), true},
                                  {QStringLiteral("javascript:alert(1)"), true},
                                  {QStringLiteral("corvane-helper://run"), true},
                                  {QStringLiteral("https://"), true},
                                  {QStringLiteral("not a url at all"), true}};
    QtLinkOpener opener;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Made anew for each case, so the refusal logged for one link cannot satisfy the check for
        // the next.
        platform::LogCapture log;
        EXPECT_FALSE(opener.openExternal(QUrl(c.url)));
        EXPECT_TRUE(log.contains(QStringLiteral("link_opener.refused")));
    }
}

TEST(RunnerTest, TheCrashReportClientDropsErrorsUntilInitialisedThenReportsThem) {
    LocalCrashReportClient client;
    platform::LogCapture log;
    client.captureException(std::make_exception_ptr(std::runtime_error("early")), {});
    EXPECT_FALSE(log.contains(QStringLiteral("early")));

    bool ran = false;
    // co_return makes this lambda a coroutine although it awaits nothing. A coroutine lambda reads
    // its captures through the closure object, so the closure is a named local that outlives the
    // await below.
    auto runner = [&ran]() -> QCoro::Task<void> {
        ran = true;
        co_return;
    };
    awaitTask(client.init(
        [](platform::CrashReportClientOptions& options) {
            options.endpoint = QStringLiteral("https://reports.example/1");
            options.tracesSampleRate = 0.25;
        },
        runner));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(client.isInitialized());
    EXPECT_EQ(client.options().endpoint, QStringLiteral("https://reports.example/1"));
    // Has to come before the capture to be part of the report, which holds the message, the stack
    // text on the next line, and then the breadcrumb indented under its heading.
    client.addBreadcrumb(QStringLiteral("route"), QStringLiteral("/settings"));
    client.captureException(std::make_exception_ptr(std::runtime_error("late")), QStringLiteral("at frame 1"));
    EXPECT_TRUE(log.contains(QStringLiteral("late\nat frame 1\nbreadcrumbs:\n  route: /settings")));
}

}  // namespace
}  // namespace corvane::runner
