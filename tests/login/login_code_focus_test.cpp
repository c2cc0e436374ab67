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

class LoginCodeFocusTest : public testing::LoginFixture {};

// After "获取验证码" the user types the code they were sent: the keys go into the code field, not
// into the invite field that follows the button. Set CORVANE_SCREENSHOTS to a folder to keep a
// picture of the popup with its countdown.
TEST_F(LoginCodeFocusTest, AfterTheCodeIsSentTheCodeFieldHasTheFocus) {
    showWindow();
    QCoro::Task<bool> answer = LoginPopupRoute::show(m_screen, ref());
    LoginPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = m_window.findChild<LoginPage*>();
        return page && page->agreementRow()->agreementsLoaded();
    }));
    testing::clickInWindow(page->agreementRow()->checkBox());
    ASSERT_TRUE(page->agreementRow()->checkBox()->isChecked());
    testing::clickInWindow(page->phoneField()->input()->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("13800000001"));
    ASSERT_EQ(page->phoneField()->text(), QStringLiteral("13800000001"));

    testing::clickInWindow(page->codeButton());
    ASSERT_TRUE(waitUntil([] { return testing::shownToastMessage() == QStringLiteral("验证码已发送"); }));
    EXPECT_EQ(page->codeButton()->label(), QStringLiteral("60s"));
    EXPECT_EQ(QApplication::focusWidget(), page->codeField()->input()->lineEdit());

    if (const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(m_window.grab().save(QDir(folder).filePath(QStringLiteral("login-code-sent.png"))));
    }

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123456"));
    EXPECT_EQ(page->codeField()->text(), QStringLiteral("123456"));
    EXPECT_EQ(page->inviteField()->text(), QString());
}

}  // namespace
}  // namespace corvane
