#include "app/account/auth_session_store.h"
#include "app/account/login/login_agreement_row.h"
#include "app/account/login/login_page.h"
#include "app/account/login/login_popup_route.h"
#include "app/core/app_error.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "platform/router.h"
#include "standin/auth_endpoints.h"
#include "standin/fault.h"
#include "tests/login/login_test_support.h"

#include <QCheckBox>
#include <QLineEdit>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

const QString kPhone = QStringLiteral("13800000001");
constexpr const char* kSendPath = "/api/common/sms/send";
constexpr const char* kLoginPath = "/api/mobile/auth/sms/login";

// Replaces what the field holds, key by key, as a user would.
void typeInto(LoginTextField* field, const QString& text) {
    QLineEdit* line = field->input()->lineEdit();
    line->setFocus();
    line->selectAll();
    // The selection makes typed text replace the old text. An empty string would send no keys and
    // leave the field as it was, so Backspace deletes the selection instead.
    if (text.isEmpty()) {
        QTest::keyClick(line, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(line, text);
    }
}

class LoginFlowTest : public testing::LoginFixture {
protected:
    // Opens the popup over the screen and waits until its consent line is ready.
    LoginPage* openPopup(QCoro::Task<bool>& answer) {
        answer = LoginPopupRoute::show(m_screen, ref());
        return readyPage();
    }

    LoginPage* readyPage() {
        LoginPage* page = nullptr;
        // The page is looked up again on each poll because it may not exist yet at the first one.
        // A time-out gives nullptr, which a caller must check before it uses the page.
        const bool ready = waitUntil([&] {
            page = m_window.findChild<LoginPage*>();
            return page && page->agreementRow()->agreementsLoaded();
        });
        return ready ? page : nullptr;
    }

    static void consent(LoginPage* page) { page->agreementRow()->checkBox()->setChecked(true); }

    static QString topMessage(LoginPage* page) {
        // A hidden notice counts as no message, so a non-empty result tells a waiting test that a
        // failure is on screen.
        return page->errorText()->isVisible() ? page->errorText()->message() : QString();
    }

    AuthState authState() { return scope().read(authStateNotifierProvider)->state(); }
};

TEST_F(LoginFlowTest, AUserSignsInWithAnSmsCodeAndLandsWhereTheyWereGoing) {
    showWindow();
    auto router = scope().read(appRouterProvider);
    m_routerView = router->view();
    m_window.layout()->addWidget(router->view());
    // A signed-out user is sent to the login, and the place they wanted is kept in the query, with
    // its slash escaped as %2F. The end of the test checks that signing in leads back there.
    router->go(QStringLiteral("/profile"));
    EXPECT_EQ(router->location(), QStringLiteral("/login?from=%2Fprofile"));

    LoginPage* page = readyPage();
    ASSERT_NE(page, nullptr);
    auto* route = AppDialogRoute::of(page);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->options().barrierLabel, QStringLiteral("关闭登录弹窗"));
    EXPECT_EQ(route->contentGeometry().width(), 440);
    typeInto(page->phoneField(), kPhone);

    // Without consent nothing is sent.
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("请先阅读并同意用户协议和隐私政策"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::info);
    EXPECT_EQ(requestCount("POST", kSendPath), 0u);

    consent(page);
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return testing::shownToastMessage() == QStringLiteral("验证码已发送"); }));
    EXPECT_EQ(requestCount("POST", kSendPath), 1u);
    EXPECT_EQ(page->codeButton()->label(), QStringLiteral("60s"));
    EXPECT_FALSE(page->codeButton()->isEnabled());
    // The labels can be checked right after each advance: 1 s gives 59s, another 58 s gives 1s,
    // and the last second, 60 in all, brings back the first label and enables the button.
    m_clock.advance(1s);
    EXPECT_EQ(page->codeButton()->label(), QStringLiteral("59s"));
    m_clock.advance(58s);
    EXPECT_EQ(page->codeButton()->label(), QStringLiteral("1s"));
    m_clock.advance(1s);
    EXPECT_EQ(page->codeButton()->label(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->codeButton()->isEnabled());

    // A wrong code: the failure shows at the top and the popup stays.
    typeInto(page->codeField(), QStringLiteral("654321"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !topMessage(page).isEmpty(); }));
    EXPECT_EQ(topMessage(page), AppUserFacingError::forKind(AppErrorKind::unexpected).message);
    EXPECT_EQ(authState().kind, AuthState::Kind::signedOut);
    EXPECT_EQ(AppDialogRoute::of(page), route);

    typeInto(page->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("登录成功"));
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/profile"); }));
    ASSERT_TRUE(authState().isSignedIn());
    EXPECT_EQ(authState().identity->mobile, kPhone);

    // The wrong code made the first request and the right one the second, so back() is the login
    // that succeeded. The whole object is compared, so an extra key would fail.
    const auto logins = standin().requestsMatching("POST", kLoginPath);
    ASSERT_EQ(logins.size(), 2u);
    const auto body = nlohmann::json::parse(logins.back().body);
    EXPECT_EQ(body, (nlohmann::json{{"phone", "13800000001"}, {"code", "123456"}}));  // no empty invite code
}

TEST_F(LoginFlowTest, TheFormNamesEveryWrongFieldAndFocusesTheFirst) {
    showWindow();
    QCoro::Task<bool> answer;
    LoginPage* page = openPopup(answer);
    ASSERT_NE(page, nullptr);
    consent(page);
    // Each value breaks a different rule: a number beginning with 12, five digits instead of six,
    // an invite code of two characters. The invite field is typed last, so focus on the phone
    // field afterwards must come from the submit.
    typeInto(page->phoneField(), QStringLiteral("12800000000"));
    typeInto(page->codeField(), QStringLiteral("12345"));
    typeInto(page->inviteField(), QStringLiteral("ab"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);

    EXPECT_EQ(page->phoneField()->shownError(), QStringLiteral("手机号格式不正确"));
    EXPECT_EQ(page->codeField()->shownError(), QStringLiteral("验证码格式不正确"));
    EXPECT_EQ(page->inviteField()->shownError(), QStringLiteral("邀请码格式不正确"));
    EXPECT_EQ(QApplication::focusWidget(), page->phoneField()->input()->lineEdit());
    EXPECT_EQ(requestCount("POST", kLoginPath), 0u);

    // Typing clears that field's message only.
    QTest::keyClick(page->phoneField()->input()->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(page->phoneField()->shownError(), QString());
    EXPECT_EQ(page->codeField()->shownError(), QStringLiteral("验证码格式不正确"));

    typeInto(page->phoneField(), QString());
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    EXPECT_EQ(page->phoneField()->shownError(), QStringLiteral("请输入手机号"));
    EXPECT_EQ(requestCount("POST", kSendPath), 0u);
}

TEST_F(LoginFlowTest, TheFormWaitsForBothAgreements) {
    showWindow();
    // Holding one of the two agreements keeps the form waiting. readyPage() cannot be used here,
    // because it returns a page only once the agreements have loaded.
    standin().injectFault("GET", "/api/mobile/agreements/privacy_policy", standin::Fault::hold());
    QCoro::Task<bool> answer = LoginPopupRoute::show(m_screen, ref());
    LoginPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = m_window.findChild<LoginPage*>()) != nullptr; }));
    // Without this wait the submit could come before the agreement was even requested, and the
    // test would not cover a load in progress.
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 1; }));
    typeInto(page->phoneField(), kPhone);
    typeInto(page->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("请先加载并阅读用户协议和隐私政策"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::error);
    EXPECT_EQ(requestCount("POST", kLoginPath), 0u);
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return page->agreementRow()->agreementsLoaded(); }));
}

TEST_F(LoginFlowTest, TheCodeIsAskedForOnceAMinuteEvenWhenTheFirstRequestFailed) {
    showWindow();
    standin().injectFault("POST", kSendPath, standin::Fault::status(503));
    QCoro::Task<bool> answer;
    LoginPage* page = openPopup(answer);
    ASSERT_NE(page, nullptr);
    consent(page);
    typeInto(page->phoneField(), kPhone);
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !topMessage(page).isEmpty(); }));
    EXPECT_EQ(page->codeButton()->label(), QStringLiteral("获取验证码"));  // no countdown after a failure
    EXPECT_TRUE(page->codeButton()->isEnabled());
    EXPECT_EQ(AppToast::current(), std::nullopt);

    // The clock has not moved since the failed send, so this click falls within the same minute
    // and must add no request. The zero wait lets the event loop run, which gives a wrongly
    // started request a chance to be seen.
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    QTest::qWait(0);
    EXPECT_EQ(requestCount("POST", kSendPath), 1u);

    // Exactly 60 s after the first attempt is late enough. The test relies on the 503 having been
    // used up by the first send.
    m_clock.advance(60s);
    QTest::mouseClick(page->codeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return testing::shownToastMessage() == QStringLiteral("验证码已发送"); }));
    EXPECT_EQ(requestCount("POST", kSendPath), 2u);
}

// A login answer without an access token could not start a session; it is the format failure of
// the login, not a success.
TEST_F(LoginFlowTest, ALoginAnswerWithoutAnAccessTokenIsAFailure) {
    showWindow();
    // This route gives the same answer whatever is sent, so no code has to be asked for first.
    standin().route("POST", kLoginPath, [](const standin::StandinRequest&) {
        return standin::ok({{"user", {{"id", 1001}, {"username", "user_0001"}}}, {"refresh_token", "r-1"}});
    });
    QCoro::Task<bool> answer;
    LoginPage* page = openPopup(answer);
    ASSERT_NE(page, nullptr);
    consent(page);
    typeInto(page->phoneField(), kPhone);
    typeInto(page->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !topMessage(page).isEmpty(); }));
    EXPECT_EQ(topMessage(page), AppUserFacingError::forKind(AppErrorKind::format).message);
    EXPECT_EQ(authState().kind, AuthState::Kind::signedOut);
    // The session store must stay empty too, or a failed login would leave a session behind.
    EXPECT_EQ(awaitTask(scope().read(authSessionStoreProvider)->read()).subject, std::nullopt);
    EXPECT_EQ(AppToast::current(), std::nullopt);
    EXPECT_NE(AppDialogRoute::of(page), nullptr);
}

TEST_F(LoginFlowTest, AnInviteCodeIsSentAndItsWarningShown) {
    showWindow();
    {
        // Recording the code directly replaces a press of the code button, so that 123456 is
        // accepted. The block releases the lock before the popup is opened.
        auto lock = standin().lockState();
        standin().state<standin::StandinAccounts>().recordCodeSent("13800000001", "login");
    }
    QCoro::Task<bool> answer;
    LoginPage* page = openPopup(answer);
    ASSERT_NE(page, nullptr);
    consent(page);
    // The blanks check that the phone is trimmed: the request body below must hold the bare eleven
    // digits.
    typeInto(page->phoneField(), QStringLiteral(" 13800000001 "));
    typeInto(page->codeField(), QStringLiteral("123456"));
    typeInto(page->inviteField(), QStringLiteral("AGENT_99"));
    QTest::keyClick(page->inviteField()->input()->lineEdit(), Qt::Key_Return);  // the done action submits
    // An invalid invite code does not stop the login: the popup answers true, and the warning is
    // shown where the success toast would be.
    EXPECT_TRUE(awaitTask(answer));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("邀请码无效，已忽略"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::info);
    const auto body = nlohmann::json::parse(standin().requestsMatching("POST", kLoginPath).back().body);
    EXPECT_EQ(body.value("invite_code", ""), "AGENT_99");
    EXPECT_EQ(body.value("phone", ""), "13800000001");
}

TEST_F(LoginFlowTest, ClosingThePopupAnswersFalse) {
    struct Case {
        const char* name;
        bool barrier;
    };
    for (const auto& c : std::vector<Case>{{"the close button", false}, {"a tap on the barrier", true}}) {
        SCOPED_TRACE(c.name);
        showWindow();
        QCoro::Task<bool> answer;
        LoginPage* page = openPopup(answer);
        ASSERT_NE(page, nullptr);
        if (c.barrier) {
            QTest::mouseClick(AppDialogRoute::of(page), Qt::LeftButton, {}, QPoint(4, 4));
        } else {
            QTest::mouseClick(page->closeButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(awaitTask(answer));
        // Both cases use the same window, so a closed page that waits for deferred deletion must
        // go before the next round, or findChild could return the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace corvane
