/*
 * Brings the login popup, two toasts and the user agreement into a chosen state and saves the
 * whole window as a PNG after each. The pictures are not compared with anything; a test fails only
 * when a widget does not get ready or a file cannot be saved. The target folder must exist, since
 * saving does not create it.
 */
#include "app/account/agreement_detail_dialog.h"
#include "app/account/login/login_agreement_row.h"
#include "app/account/login/login_page.h"
#include "app/account/login/login_popup_route.h"
#include "app/ui/widgets/app_button.h"
#include "tests/login/login_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace corvane {
namespace {

using testing::waitUntil;

// Pictures of the popup and of a toast for a person to look at; set CORVANE_SCREENSHOTS to a
// folder to write them there.
class LoginScreenshotTest : public testing::LoginFixture {
protected:
    // Opens the user agreement over the window and saves the window once the body shows.
    void saveAgreement(const QString& path) {
        showAgreementDialog(m_screen, ref(), AgreementCode::userAgreement);
        // The dialog is taken from the top route at once, so it must be open when
        // showAgreementDialog returns. Its body comes later and is waited for.
        auto* dialog = qobject_cast<AgreementDetailDialog*>(AppDialogRoute::topOf(&m_window)->content());
        ASSERT_TRUE(waitUntil([&] { return dialog->richText() != nullptr; }));
        QTest::qWait(50);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(m_window.grab().save(path));
    }
};

TEST_F(LoginScreenshotTest, ThePopupAndAToast) {
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    showWindow();
    QCoro::Task<bool> answer = LoginPopupRoute::show(m_screen, ref());
    LoginPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = m_window.findChild<LoginPage*>();
        return page && page->agreementRow()->agreementsLoaded();
    }));
    page->agreementRow()->checkBox()->setChecked(true);
    // Seven digits beginning with 12 are no valid phone number and the code stays empty, so the
    // submit puts field errors into the picture.
    QTest::keyClicks(page->phoneField()->input()->lineEdit(), QStringLiteral("1280000"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    QTest::qWait(50);
    ASSERT_TRUE(m_window.grab().save(QDir(folder).filePath(QStringLiteral("login.png"))));

    // Each toast is cleared before the next step, so that a picture does not show an earlier one.
    AppToast::reset();
    AppToast::show(m_screen, {.tone = AppFeedbackTone::success, .message = QStringLiteral("验证码已发送")});
    QTest::qWait(50);
    ASSERT_TRUE(m_window.grab().save(QDir(folder).filePath(QStringLiteral("toast.png"))));
    AppToast::reset();
    AppToast::show(m_screen, {.tone = AppFeedbackTone::error,
                              .message = QStringLiteral("网络连接失败，请检查网络后重试。这是一条较长的提示，用来查看两行截断的效果是否正常显示。")});
    QTest::qWait(50);
    ASSERT_TRUE(m_window.grab().save(QDir(folder).filePath(QStringLiteral("toast-error.png"))));

    AppToast::reset();
    saveAgreement(QDir(folder).filePath(QStringLiteral("agreement.png")));
}

// The user agreement over a window of a desktop's size.
TEST_F(LoginScreenshotTest, TheAgreementAtDesktopSize) {
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "CORVANE_SCREENSHOTS is not set";
    // The size is set before the window is shown, so the dialog is laid out for 1440 by 900 from
    // the start.
    m_window.resize(1440, 900);
    showWindow();
    saveAgreement(QDir(folder).filePath(QStringLiteral("agreement-1440.png")));
}

}  // namespace
}  // namespace corvane
