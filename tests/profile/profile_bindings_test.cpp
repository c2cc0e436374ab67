#include "app/account/profile_notifier.h"
#include "app/account/real_name_auth.h"
#include "app/account/root_scope_providers.h"
#include "app/shell/app_root_session_watcher.h"
#include "app/shell/app_shell.h"
#include "app/shell/navigation/app_sidebar.h"
#include "app/shell/navigation/sidebar_avatar_menu.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_image_loader.h"
#include "platform/router.h"
#include "standin/profile_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::eventually;

constexpr const char* kStatusPath = "/api/mobile/user/auth/status";

// The buffer writes straight into bytes, so the result is a real encoded 40 by 40 picture that can
// be uploaded and then decoded again when the sidebar loads it.
QByteArray png() {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(QColor(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ProfileBindingsTest : public testing::ProfileFixture {
protected:
    ~ProfileBindingsTest() override {
        // The image loader is shared by the whole run: its kept-alive connections would hold up
        // the stand-in's stop.
        if (auto* network = AppImageLoader::shared().findChild<QNetworkAccessManager*>()) network->clearConnectionCache();
    }

    // Builds the absolute URL by putting the server's base in front of the avatar path, because
    // the providers and the sidebar key are compared with the full URL.
    QString seededAvatar(const QString& userId) {
        return m_standin.baseUrl().toString() + QString::fromStdString(standin::StandinProfiles::avatarPath(userId.toStdString()));
    }

    // Returns null when no shell turns up before eventually gives up, so callers assert on the
    // result before using it.
    AppShell* showApp() {
        showWindow();
        auto router = scope().read(appRouterProvider);
        m_routerView = router->view();
        m_window.layout()->addWidget(router->view());
        AppShell* shell = nullptr;
        eventually([&] { return (shell = m_window.findChild<AppShell*>()) != nullptr; });
        return shell;
    }
};

TEST_F(ProfileBindingsTest, TheAvatarReadersGiveTheLoadedProfilesAvatarOnly) {
    auto navigation = scope().read(currentUserAvatarUrlProvider);
    auto chat = scope().read(chatUserAvatarProvider);
    EXPECT_EQ(navigation->state(), std::nullopt);
    EXPECT_EQ(chat->state(), std::nullopt);

    // The fault has to be in place before signing in. It parks the profile request, which makes
    // the gap between being signed in and having a profile long enough to observe.
    standin().injectFault("GET", "/api/mobile/user/profile", standin::Fault::hold());
    const QString user = signIn();
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_EQ(navigation->state(), std::nullopt) << "none before the profile loads";
    standin().releaseHeldRequests();
    ASSERT_TRUE(eventually([&] { return navigation->state().has_value(); }));
    EXPECT_EQ(navigation->state(), seededAvatar(user));
    EXPECT_EQ(chat->state(), seededAvatar(user));

    // There is no wait after this: both readers must already be empty when signOutNow returns.
    signOutNow();
    EXPECT_EQ(navigation->state(), std::nullopt);
    EXPECT_EQ(chat->state(), std::nullopt);
}

TEST_F(ProfileBindingsTest, TheSidebarShowsTheSeededAvatarAndFollowsAnUpload) {
    auto* shell = showApp();
    ASSERT_NE(shell, nullptr);
    auto* menu = shell->sidebar()->avatarMenu();
    // The avatar's object name is derived from its URL, so comparing names tells which avatar is
    // shown, with nullopt standing for no URL.
    EXPECT_EQ(menu->avatar()->objectName(), SidebarAvatarMenu::avatarKey(std::nullopt));

    const QString user = signIn();
    const QString seeded = seededAvatar(user);
    ASSERT_TRUE(eventually([&] { return menu->avatar()->objectName() == SidebarAvatarMenu::avatarKey(seeded); }));
    auto* image = qobject_cast<AppImage*>(menu->avatar());
    ASSERT_NE(image, nullptr);
    // Waits for the end of loading rather than for success, so a failed download is reported by
    // the next check as a wrong state and not as a timeout.
    ASSERT_TRUE(eventually([&] { return image->state() != AppImageState::loading; }));
    EXPECT_EQ(image->state(), AppImageState::loaded) << "the stand-in serves the avatar it names";

    auto profile = scope().read(profileNotifierProvider);
    ASSERT_TRUE(awaitTask(profile->uploadAvatar({.path = {}, .bytes = png(), .name = QStringLiteral("new.png")})));
    const QString uploaded = *profile->state().dataValue()->avatar;
    EXPECT_NE(uploaded, seeded);
    ASSERT_TRUE(eventually([&] { return menu->avatar()->objectName() == SidebarAvatarMenu::avatarKey(uploaded); }));
    // The avatar is fetched again after its key changed, since the earlier pointer may belong to
    // the widget of the old URL.
    image = qobject_cast<AppImage*>(menu->avatar());
    ASSERT_TRUE(eventually([&] { return image && image->state() == AppImageState::loaded; }));

    signOutNow();
    ASSERT_TRUE(eventually([&] { return menu->avatar()->objectName() == SidebarAvatarMenu::avatarKey(std::nullopt); }));
}

TEST_F(ProfileBindingsTest, TheEndOfASessionRemovesItsCachedProfile) {
    // No shell is built in this test, so the watcher is read by hand; its value is not needed.
    scope().read(sessionChangeWatcherProvider);
    auto repo = scope().read(profileRepoProvider);
    struct Step {
        const char* name;
        std::function<QString()> next;  // signs the next session in, or out
    };
    QString user = signIn("13800000001");
    ASSERT_TRUE(awaitTask(repo->getProfile(user)).isSuccess());
    const std::vector<Step> steps{
        {"a new session of the same user", [this] { return signIn("13800000001"); }},
        {"another user", [this] { return signIn("13800000002"); }},
        {"signing out",
         [this] {
             signOutNow();
             return QString();
         }},
    };
    // Each pass starts with a cached profile for user and ends by caching the next one. In the
    // first pass the old and new user share one cache key, so the entry must disappear before
    // getProfile fills it again. Signing out returns an empty id, which skips the refill.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(preference(profileCacheKey(user)));
        const QString previous = user;
        user = step.next();
        ASSERT_TRUE(eventually([&] { return !preference(profileCacheKey(previous)); }));
        if (!user.isEmpty()) {
            ASSERT_TRUE(awaitTask(repo->getProfile(user)).isSuccess());
        }
    }
}

TEST_F(ProfileBindingsTest, TheFramePreloadsTheRealNameStatusOncePerIdentity) {
    auto* shell = showApp();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(requestCount("GET", kStatusPath), 0u) << "nobody signed in";
    auto status = scope().read(realNameStatusNotifierProvider);

    struct Step {
        const char* name;
        std::function<void()> act;
        // The running total expected after the step, not the number of requests it adds.
        std::size_t requests;
    };
    const std::vector<Step> steps{
        {"signing in", [this] { signIn("13800000001"); }, 1},
        {"moving around with the same identity", [this] { scope().read(appRouterProvider)->go(QStringLiteral("/settings")); }, 1},
        {"a new session of the same user", [this] { signIn("13800000001"); }, 2},
        {"another user", [this] { signIn("13800000002"); }, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(eventually([&] { return requestCount("GET", kStatusPath) == step.requests && status->state().isData(); }));
        // After moving around, the total is still 1 and the wait above can pass at once. These
        // rounds give a surplus request the chance to show up before the count is checked again.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(requestCount("GET", kStatusPath), step.requests);
    }
}

}  // namespace
}  // namespace corvane
