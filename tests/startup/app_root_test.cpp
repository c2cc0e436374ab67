#include "app/account/auth_session_view.h"
#include "app/account/auth_state_notifier.h"
#include "app/app_main.h"
#include "app/core/app_environment.h"
#include "app/ui/restart_prompt_widget.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/app_root.h"
#include "app/shell/app_root_session_watcher.h"
#include "app/ui/app_theme.h"
#include "app/shell/home/home_page.h"
#include "app/shell/pages/placeholder_page.h"
#include "app/shell/pages/route_pages.h"
#include "app/shell/routes.h"
#include "platform/await_signal.h"
#include "platform/logger.h"
#include "platform/router.h"
#include "platform/widget_build_guard.h"
#include "tests/support/await_task.h"
#include "tests/startup/startup_test_support.h"
#include "tests/support/root_scope_harness.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace corvane {
namespace {

using testing::RootScopeHarness;

// Ends at the next emission of changed, whatever the new state is. An emission from before the
// wait is not seen, so the caller looks at the state first.
QCoro::Task<void> waitForChange(platform::NotifierBase* notifier) {
    co_await platform::awaitSignal(notifier, &platform::NotifierBase::changed);
}

TEST(AppRootTest, RunRootAppShowsTheHomeRouteInTheThemeAndRestoresTheSessionOnce) {
    // The home page loads its content: from the stand-in, not from the network.
    testing::ScopedStandin standin;
    resetAppEnvironmentForTesting();
    // Loaded before runRootApp, because the home page built there sends its requests to this base
    // address.
    testing::awaitTask(ensureAppEnvironmentLoaded({.appEnv = QStringLiteral("dev"),
                                                   .apiBaseUrl = standin.baseUrl().toString(),
                                                   .wsHost = {},
                                                   .canonicalApiHost = QStringLiteral("api.lanyuan.example")}));
    RootScopeHarness harness;
    auto rootView = std::make_unique<QWidget>();
    rootView->resize(1024, 700);
    runRootApp(harness.context, rootView.get());
    auto* host = rootView->findChild<AppRootHost*>();
    ASSERT_NE(host, nullptr);
    AppRoot* root = host->root();
    ASSERT_NE(root->router(), nullptr);
    EXPECT_EQ(root->router()->location(), QStringLiteral("/"));
    ASSERT_NE(root->router()->currentPage(), nullptr);
    EXPECT_EQ(root->router()->currentPage()->objectName(), QString::fromLatin1(HomePage::kKey));
    EXPECT_EQ(root->palette().color(QPalette::Window), appColor(AppPalette::kBackground));
    // value(0) gives an empty string when no family is set, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(root->font().families().value(0), kAppFontFamily);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("corvane"));
    EXPECT_EQ(host->scope().read(appStartFlagsProvider)->desktopPlatform, true) << "the build's flags, not the default";

    auto authState = host->scope().read(authStateNotifierProvider);
    // The spy is attached before show(), so a restore requested by the very first frame is
    // counted. The check below it shows that building the root alone requests none.
    QSignalSpy restores(root, &AppRoot::sessionRestoreRequested);
    EXPECT_FALSE(root->sessionRestoreStarted());
    rootView->show();
    ASSERT_TRUE(testing::waitUntil([&restores] { return !restores.isEmpty(); }));
    // The restore may already be over here. The next statement therefore waits only while the
    // state is not signedOut; waiting after the last change would be waiting for a signal that
    // need not come.
    EXPECT_EQ(restores.count(), 1);
    // The restore finds no session in the empty stores.
    if (authState->state().kind != AuthState::Kind::signedOut) testing::awaitTask(waitForChange(authState.get()));
    EXPECT_EQ(authState->state().kind, AuthState::Kind::signedOut);

    // Later frames start no second restore.
    rootView->grab();
    // grab() paints at once, while update() only posts a paint that processEvents() delivers, so
    // later frames are tried both ways.
    root->update();
    QApplication::processEvents();
    rootView->grab();
    QApplication::processEvents();
    EXPECT_EQ(restores.count(), 1);

    // The home page's requests end before the server does; its pictures end with the page.
    auto* home = qobject_cast<HomePage*>(root->router()->currentPage());
    ASSERT_NE(home, nullptr);
    // The feed pointer is tested first, as the page may not have one yet. The wait ends when the
    // state leaves loading, whether the load worked or failed.
    ASSERT_TRUE(testing::waitUntil([home] { return home->feed() && home->feed()->state().kind != HomeFeedState::Kind::loading; }));
    rootView.reset();  // the app's clients go before the server they talk to
    resetAppEnvironmentForTesting();
}

// Both readers are fetched once, before the sign-in, and called again after it. They have to look
// the account up on each call; a reader that kept the value from its creation would still answer
// nullopt for u-7.
TEST(AppRootTest, TheRootScopeFollowsTheSignedInAccount) {
    RootScopeHarness harness;
    platform::ProviderScope scope(harness.rootOverrides());
    const auto userId = scope.read(workbenchUserIdProvider);
    const auto identity = scope.read(sessionIdentityProvider);
    EXPECT_EQ((*userId)(), std::nullopt);
    EXPECT_EQ((*identity)(), std::nullopt);
    testing::signInAs(scope, QStringLiteral("u-7"));
    EXPECT_EQ((*userId)(), QStringLiteral("u-7"));
    // Stops the test here if there is no identity, since the next line dereferences it.
    ASSERT_TRUE((*identity)());
    EXPECT_EQ((*identity)()->subject, QStringLiteral("u-7"));
    EXPECT_TRUE(scope.read(appCapabilitiesProvider)->canUseWorkbench());
}

// The session-change watcher in a scope whose epoch the test sets.
class SessionChangeWatcherTest : public ::testing::Test {
public:
    void SetUp() override {
        auto overrides = harness.baseOverrides();
        overrides.push_back(sessionEpochReaderProvider.overrideWith([this](platform::ProviderRef&) {
            // Returns the member's value at the time of the call, so a test can begin a new
            // session by changing epoch between two sign-ins.
            return std::make_shared<SessionEpochReader>([this] { return epoch; });
        }));
        overrides.push_back(profileCacheClearerProvider.overrideWith([this](platform::ProviderRef&) {
            return std::make_shared<const ProfileCacheClearer>([this](QString subject) -> QCoro::Task<void> {
                // Noted before the possible throw, so cleared lists attempted clearings, failed
                // ones included.
                cleared.append(subject);
                if (failClearing) throw std::runtime_error("cache locked");
                co_return;
            });
        }));
        scope = std::make_unique<platform::ProviderScope>(std::move(overrides));
        // The result is dropped: the read is there to bring the watcher up before the first
        // sign-in of a test.
        scope->read(sessionChangeWatcherProvider);
    }

    RootScopeHarness harness;
    std::int64_t epoch = 1;
    QStringList cleared;
    bool failClearing = false;
    // Declared last and so destroyed first: the overrides it holds capture this and use the
    // members above.
    std::unique_ptr<platform::ProviderScope> scope;
};

// The steps share one scope and build on each other, so their order matters. u-1 signs in twice
// under epoch 1 and nothing is cleared; epoch 2 makes the same user a new session and clears u-1;
// u-2 replacing it clears u-1 again; signing out clears u-2.
TEST_F(SessionChangeWatcherTest, ClearsTheProfileOfTheAccountThatWasSignedIn) {
    struct Step {
        const char* name;
        std::function<void(SessionChangeWatcherTest&)> act;
        // Everything cleared since the test began, not just by this step.
        QStringList cleared;
    };
    const std::vector<Step> steps{
        {"signing in from signed out clears nothing", [](auto& t) { testing::signInAs(*t.scope, QStringLiteral("u-1")); }, {}},
        {"a new name of the same session clears nothing",
         [](auto& t) { testing::signInAs(*t.scope, QStringLiteral("u-1"), QStringLiteral("新名字")); }, {}},
        {"a new session of the same user clears its profile",
         [](auto& t) {
             t.epoch = 2;
             testing::signInAs(*t.scope, QStringLiteral("u-1"));
         },
         {QStringLiteral("u-1")}},
        {"another user clears the previous one",
         [](auto& t) { testing::signInAs(*t.scope, QStringLiteral("u-2")); },
         {QStringLiteral("u-1"), QStringLiteral("u-1")}},
        {"signing out clears the signed-in user",
         [](auto& t) { testing::signOut(*t.scope); },
         {QStringLiteral("u-1"), QStringLiteral("u-1"), QStringLiteral("u-2")}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*this);
        EXPECT_EQ(cleared, step.cleared);
    }
}

// Signing out tries to clear u-1 and fails. The failure shows up in the log only, and the sign-out
// and the later sign-in go on.
TEST_F(SessionChangeWatcherTest, AFailedClearingIsLoggedAndNothingElseHappens) {
    failClearing = true;
    platform::LogCapture log;
    testing::signInAs(*scope, QStringLiteral("u-1"));
    testing::signOut(*scope);
    EXPECT_EQ(cleared, QStringList{QStringLiteral("u-1")});
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to clear profile cache after account session changed: cache locked")));
    // u-3 signs in from the signed-out state, so there is no previous account to clear, and the
    // failed clearing of u-1 is not tried again: the list keeps its one entry.
    testing::signInAs(*scope, QStringLiteral("u-3"));
    EXPECT_EQ(cleared, QStringList{QStringLiteral("u-1")});
}

// Renders the widget into an image and reads one pixel. The point counts image pixels, which equal
// widget coordinates at a device pixel ratio of 1.
QRgb pixelOf(QWidget* widget, QPoint at) { return widget->grab().toImage().pixel(at); }

TEST(RestartPromptTest, APageWhoseConstructorThrowsShowsTheRestartPromptAndTheRestKeepsWorking) {
    // Installed before the first navigation, so that the throw in the /broken route's build ends
    // in this builder's widget as the current page.
    platform::setWidgetErrorBuilder(buildRestartPromptWidget);
    platform::RouterConfig config;
    config.routes = {{.path = QStringLiteral("/broken"),
                      .build = [](const platform::RouterState&) -> QWidget* { throw std::runtime_error("bad record"); },
                      .pageKey = {}},
                     {.path = QStringLiteral("/"),
                      .build = [](const platform::RouterState&) {
                          return new PlaceholderPage(QStringLiteral("首页"), QString::fromLatin1(HomePage::kKey));
                      },
                      .pageKey = {}}};
    platform::Router router(std::move(config));
    QWidget window;
    window.resize(480, 360);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());
    router.go(QStringLiteral("/broken"));
    // Shown before anything is measured, because the layouts give the children their final
    // geometry only then.
    window.show();

    auto* prompt = qobject_cast<RestartPromptWidget*>(router.currentPage());
    ASSERT_NE(prompt, nullptr);
    auto* title = prompt->findChild<QLabel*>(QString::fromLatin1(RestartPromptWidget::kTitleObjectName));
    auto* message = prompt->findChild<QLabel*>(QString::fromLatin1(RestartPromptWidget::kMessageObjectName));
    auto* icon = prompt->findChild<QWidget*>(QString::fromLatin1(RestartPromptWidget::kIconObjectName));
    ASSERT_TRUE(title && message && icon);
    EXPECT_EQ(title->text(), QStringLiteral("Something went wrong"));
    EXPECT_EQ(title->font().pixelSize(), 18);
    EXPECT_EQ(title->font().weight(), QFont::DemiBold);
    EXPECT_EQ(message->text(), QStringLiteral("Please restart the app"));
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(0x75, 0x75, 0x75));
    EXPECT_EQ(icon->size(), QSize(48, 48));
    // QRect::bottom() is top + height - 1, hence the extra 1. An icon with top 100 and height 48
    // has bottom 147; a title at 164 gives 164 - 147 - 1 = 16.
    EXPECT_EQ(title->geometry().top() - icon->geometry().bottom() - 1, 16);
    EXPECT_EQ(message->geometry().top() - title->geometry().bottom() - 1, 8);
    EXPECT_EQ(pixelOf(prompt, QPoint(2, 2)), qRgb(255, 255, 255));
    const QImage iconImage = icon->grab().toImage();
    // Only exact matches count, so blended edge pixels are left out. The bound of 50 is low
    // against the 48 x 48 = 2304 pixels of the icon and leaves its shape free.
    int red = 0;
    for (int y = 0; y < iconImage.height(); ++y) {
        for (int x = 0; x < iconImage.width(); ++x) red += iconImage.pixel(x, y) == qRgb(0xF4, 0x43, 0x36) ? 1 : 0;
    }
    EXPECT_GT(red, 50) << "the icon is drawn in #F44336";

    // The same router goes on to a working page, so the failed build has left it usable.
    router.go(QStringLiteral("/"));
    EXPECT_EQ(router.currentPage()->objectName(), QString::fromLatin1(HomePage::kKey));
    // The builder is process-wide; later tests start without it.
    platform::setWidgetErrorBuilder({});
}

}  // namespace
}  // namespace corvane
