#include "app/account/profile_notifier.h"
#include "app/account/real_name_auth_dialog.h"
#include "app/shell/app_shell.h"
#include "app/shell/navigation/app_sidebar.h"
#include "app/shell/navigation/sidebar_avatar_menu.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_input.h"
#include "platform/router.h"
#include "standin/profile_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QDir>
#include <QNetworkAccessManager>

namespace corvane {
namespace {

using testing::eventually;

// Pictures for a person to look at; set CORVANE_SCREENSHOTS to a folder to write them there.
class ProfileScreenshotTest : public testing::ProfileFixture {
protected:
    ~ProfileScreenshotTest() override {
        if (auto* network = AppImageLoader::shared().findChild<QNetworkAccessManager*>()) network->clearConnectionCache();
    }

    // Several rounds of events let pending layout and paint work finish before the grab. A failed
    // ASSERT leaves only this function; the calling test goes on.
    void save(const QString& name) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(m_window.grab().save(QDir(m_folder).filePath(name)));
    }

    void setRecord(const QString& userId, standin::StandinRealName record) {
        auto lock = standin().lockState();
        const auto account = standin().state<standin::StandinAccounts>().accountById(userId.toStdString());
        standin().state<standin::StandinProfiles>().profileFor(account).realName = std::move(record);
    }

    QString m_folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
};

TEST_F(ProfileScreenshotTest, TheRealNameDialogInItsStates) {
    if (m_folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    showWindow();
    const QString user = signIn();
    struct Shot {
        const char* file;
        standin::StandinRealName record;
    };
    const std::vector<Shot> shots{
        {"real-name-form.png", {}},
        {"real-name-rejected.png", {.status = 2, .statusName = "驳回", .rejectReason = "身份证照片模糊，请重新提交"}},
        {"real-name-verified.png",
         {.status = 1, .statusName = "已认证", .realName = "王小明", .idCard = "11010519491231002X",
          .verifiedAt = "2025-12-01 10:00:00"}},
    };
    for (const auto& shot : shots) {
        setRecord(user, shot.record);
        // Drops the status loaded for the previous picture, so the dialog fetches the record just
        // set.
        scope().invalidate(realNameStatusNotifierProvider);
        auto answer = showRealNameAuthDialog(m_screen, ref(), RealNameAuthDialogMode::submit);
        RealNameAuthDialog* dialog = nullptr;
        ASSERT_TRUE(eventually([&] {
            dialog = topDialog<RealNameAuthDialog>();
            // The loading view does not count as shown; otherwise the picture could catch the
            // spinner.
            return dialog && dialog->shownView()->objectName() != QLatin1String(RealNameAuthDialog::kLoadingKey);
        }));
        if (shot.record.status == 2) dialog->nameInput()->setText(QStringLiteral("王小明"));
        save(QString::fromLatin1(shot.file));
        // Closes the dialog and waits for its answer, so the next opening starts without one on
        // top.
        AppDialogRoute::popFrom(dialog);
        testing::awaitTask(answer);
    }
}

TEST_F(ProfileScreenshotTest, TheSidebarWithTheSeededAvatar) {
    if (m_folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    m_window.resize(1200, 760);
    showWindow();
    auto router = scope().read(appRouterProvider);
    m_routerView = router->view();
    m_window.layout()->addWidget(router->view());
    m_screen->hide();
    signIn();
    AppShell* shell = nullptr;
    // The avatar loads asynchronously and the shell may not be built yet, so each lookup tolerates
    // a missing widget until the image reports that it is loaded.
    ASSERT_TRUE(eventually([&] {
        shell = m_window.findChild<AppShell*>();
        auto* image = shell ? qobject_cast<AppImage*>(shell->sidebar()->avatarMenu()->avatar()) : nullptr;
        return image && image->state() == AppImageState::loaded;
    }));
    save(QStringLiteral("sidebar-avatar.png"));
}

}  // namespace
}  // namespace corvane
