#include "app/account/real_name_auth.h"
#include "app/account/real_name_auth_dialog.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_input.h"
#include "app/ui/widgets/app_status_view.h"
#include "standin/fault.h"
#include "standin/profile_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QLabel>
#include <QLineEdit>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickOn;
using testing::eventually;

constexpr const char* kStatusPath = "/api/mobile/user/auth/status";
constexpr const char* kSubmitPath = "/api/mobile/user/auth/submit";
// Has 18 characters and ends in X, so the final letter goes through masking, validation and
// sending too.
const QString kIdNumber = QStringLiteral("11010519491231002X");
// Shown only when the service's own text speaks of a bound ID; other submission failures get
// kUnavailable.
const QString kBound = QStringLiteral("该身份证号已绑定其他账号");
const QString kUnavailable = QStringLiteral("认证服务暂不可用，请稍后再试");

// Unlike the profile parser, which throws on a bad status, this one falls back to a default for
// each field it cannot read.
TEST(RealNameStatusParseTest, EveryFieldReadsLenientlyAndNothingFails) {
    struct Case {
        const char* json;
        int status;
        QString statusName;
        std::optional<QString> verifiedAt;
    };
    // A fraction is cut off (2.9 gives 2) and the string "2" is read, but " 2" is not trimmed and
    // gives 0. A number outside 0 to 2 is kept as it is. The status name does not follow from the
    // status: without status_name it stays at the default even for 2. For verified_at, null or
    // absence means no value, while an object gives an empty string.
    const std::vector<Case> cases{
        {R"({"status":1,"status_name":"已认证","verified_at":"2025-01-01"})", 1, QStringLiteral("已认证"),
         QStringLiteral("2025-01-01")},
        {R"({"status":2.9})", 2, QStringLiteral("未认证"), std::nullopt},
        {R"({"status":"2"})", 2, QStringLiteral("未认证"), std::nullopt},
        {R"({"status":" 2"})", 0, QStringLiteral("未认证"), std::nullopt},
        {R"({"status":"x","verified_at":null})", 0, QStringLiteral("未认证"), std::nullopt},
        {R"({"status":7,"verified_at":{}})", 7, QStringLiteral("未认证"), QString()},
        {R"({"verified_at":1700000000})", 0, QStringLiteral("未认证"), QStringLiteral("1700000000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto status = parseRealNameAuthStatus(nlohmann::json::parse(c.json));
        EXPECT_EQ(status.status, c.status);
        EXPECT_EQ(status.statusName, c.statusName);
        EXPECT_EQ(status.verifiedAt, c.verifiedAt);
        EXPECT_TRUE(status.realName.isEmpty());
        // Only status 1 may count as verified, so an unknown value such as 7 must not.
        EXPECT_FALSE(status.isVerified() && c.status != 1);
    }
}

TEST(RealNameHelpersTest, MaskingErrorTextsAndValidators) {
    struct Mask {
        QString in;
        QString out;
    };
    // The input is trimmed first. Up to seven characters are starred completely; from eight on,
    // the first three and the last four stay visible. So 12345678 shows 123, one star and 5678,
    // and the 18-character number gets 18 - 7 = 11 stars.
    for (const auto& c : std::vector<Mask>{{kIdNumber, QStringLiteral("110***********002X")},
                                           {QStringLiteral(" 123456 "), QStringLiteral("******")},
                                           {QStringLiteral("1234567"), QStringLiteral("*******")},
                                           {QStringLiteral("12345678"), QStringLiteral("123*5678")},
                                           {QString(), QString()}}) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(maskIdNumber(c.in), c.out);
    }
    // Both texts contain 绑定 and are unified to one wording. Any other text here, or none, is
    // replaced by the unavailable message, so the service's own words are not shown.
    EXPECT_EQ(realNameErrorText(QStringLiteral("该身份证号已被其他账号绑定")), kBound);
    EXPECT_EQ(realNameErrorText(QStringLiteral("证件已绑定")), kBound);
    EXPECT_EQ(realNameErrorText(QStringLiteral("服务繁忙")), kUnavailable);
    EXPECT_EQ(realNameErrorText(std::nullopt), kUnavailable);
    EXPECT_EQ(validateRealName(QStringLiteral(" ")), QStringLiteral("请输入姓名"));
    // Length is counted after trimming, so one character between blanks is still one. This helper
    // is stricter than the dialog, which sends a single character.
    EXPECT_EQ(validateRealName(QStringLiteral(" 李 ")), QStringLiteral("姓名需至少 2 个字符"));
    EXPECT_EQ(validateRealName(QStringLiteral("李雷")), std::nullopt);
    EXPECT_EQ(validateIdNumber(QString()), QStringLiteral("请输入身份证号"));
    EXPECT_EQ(validateIdNumber(kIdNumber.left(17)), QStringLiteral("请输入正确的身份证号（18 位）"));
    EXPECT_EQ(validateIdNumber(kIdNumber), std::nullopt);
}

class RealNameTest : public testing::ProfileFixture {
protected:
    std::shared_ptr<RealNameStatusNotifier> status() { return scope().read(realNameStatusNotifierProvider); }

    void setRecord(const QString& userId, standin::StandinRealName record) {
        auto lock = standin().lockState();
        const auto account = standin().state<standin::StandinAccounts>().accountById(userId.toStdString());
        standin().state<standin::StandinProfiles>().profileFor(account).realName = std::move(record);
    }
    void setOutcome(int outcome) {
        auto lock = standin().lockState();
        standin().state<standin::StandinProfiles>().submissionOutcome = outcome;
    }

    // Opens the dialog over the screen and waits until it shows more than its spinner.
    RealNameAuthDialog* openDialog(RealNameAuthDialogMode mode = RealNameAuthDialogMode::submit) {
        // The task is kept as a member so the test can close the dialog first and await the answer
        // afterwards. Another opening replaces it, so await an answer that matters before that.
        m_answer = std::make_unique<QCoro::Task<bool>>(showRealNameAuthDialog(m_screen, ref(), mode));
        RealNameAuthDialog* dialog = nullptr;
        // The dialog is looked up again at each poll, because it may not exist yet at the first
        // one.
        const bool shown = eventually([&] {
            dialog = topDialog<RealNameAuthDialog>();
            return dialog && dialog->isVisible() &&
                   dialog->shownView()->objectName() != QLatin1String(RealNameAuthDialog::kLoadingKey);
        });
        // Null tells the caller that the dialog did not get past loading, so check the result
        // before using it.
        return shown ? dialog : nullptr;
    }

    // typeInto selects and deletes what a field holds, so the same dialog can be filled again and
    // an empty string clears the field.
    void fill(RealNameAuthDialog* dialog, const QString& name, const QString& id) {
        testing::typeInto(dialog->nameInput()->lineEdit(), name);
        testing::typeInto(dialog->idInput()->lineEdit(), id);
    }

    std::unique_ptr<QCoro::Task<bool>> m_answer;
};

TEST_F(RealNameTest, LoadsShareOneRequestAndAnUnreadableAnswerIsTheGenericError) {
    signIn();
    auto notifier = status();
    EXPECT_TRUE(notifier->state().isLoading());
    EXPECT_EQ(requestCount("GET", kStatusPath), 0u) << "nothing loads until asked";

    // The held request makes sure that both calls overlap; otherwise the first could finish before
    // the second begins and nothing would be shared.
    standin().injectFault("GET", kStatusPath, standin::Fault::hold());
    auto first = notifier->loadOnce();
    auto second = notifier->loadOnce();
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    standin().releaseHeldRequests();
    awaitTask(first);
    awaitTask(second);
    EXPECT_EQ(requestCount("GET", kStatusPath), 1u);
    ASSERT_TRUE(notifier->state().isData());
    EXPECT_EQ(notifier->state().dataValue()->status, 0);

    // Sharing covers only calls made while a request is under way. The finished result is not
    // reused by loadOnce.
    awaitTask(notifier->loadOnce());
    EXPECT_EQ(requestCount("GET", kStatusPath), 2u) << "a later call loads again";

    // One failure reported by the service and one successful answer of the wrong shape. The first
    // text mentions a bound ID on purpose: that wording belongs to submissions and must not appear
    // for a status load.
    for (const auto& fault : {standin::Fault::answerWith(standin::envelopeError(1, "该身份证号已被绑定")),
                              standin::Fault::answerWith(standin::ok(nlohmann::json::array()))}) {
        standin().injectFault("GET", kStatusPath, fault);
        awaitTask(notifier->loadOnce());
        ASSERT_TRUE(notifier->state().isError());
        EXPECT_EQ(notifier->state().message, QStringLiteral("发生异常，请稍后重试"));
        // The status loaded earlier is dropped, so an error does not carry old data.
        EXPECT_FALSE(notifier->state().value);
    }
}

TEST_F(RealNameTest, TheDialogShowsTheFormTheRejectionOrTheMaskedVerifiedData) {
    showWindow();
    const QString user = signIn();
    struct Case {
        const char* name;
        standin::StandinRealName record;
        RealNameAuthDialogMode mode;
        const char* view;
        QStringList texts;  // shown somewhere in the dialog
        // Also decides which buttons are expected: submit and cancel together, or close alone.
        bool offersSubmit;
    };
    // The record determines the view: statuses 0 and 2 lead to the form and status 1 to the
    // read-only data. The last number is too short for a visible part and is masked completely.
    const std::vector<Case> cases{
        {"not verified", {}, RealNameAuthDialogMode::submit, RealNameAuthDialog::kFormKey,
         {QStringLiteral("为使用 AI 生成功能，需完成实名认证。认证信息仅用于合规审核，不会公开。")}, true},
        {"rejected with a reason", {.status = 2, .statusName = "驳回", .rejectReason = "照片不清晰"},
         RealNameAuthDialogMode::submit, RealNameAuthDialog::kFormKey, {QStringLiteral("驳回原因：照片不清晰")}, true},
        {"verified",
         {.status = 1, .statusName = "已认证", .realName = "王小明", .idCard = kIdNumber.toStdString(),
          .verifiedAt = "2025-12-01 10:00:00"},
         RealNameAuthDialogMode::submit, RealNameAuthDialog::kVerifiedKey,
         {QStringLiteral("✓ 已认证"), QStringLiteral("姓名：王小明"), QStringLiteral("身份证号：110***********002X"),
          QStringLiteral("认证时间：2025-12-01 10:00:00")},
         false},
        {"verified with a short number",
         {.status = 1, .statusName = "已认证", .realName = "王小明", .idCard = "123456"}, RealNameAuthDialogMode::readonly,
         RealNameAuthDialog::kVerifiedKey, {QStringLiteral("身份证号：******")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRecord(user, c.record);
        // Comes after the record is set and before the dialog opens. Without it the dialog would
        // show the status loaded in the previous round.
        scope().invalidate(realNameStatusNotifierProvider);
        auto* dialog = openDialog(c.mode);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->shownView()->objectName(), QString::fromLatin1(c.view));
        QStringList shown;
        for (auto* label : dialog->findChildren<QLabel*>()) {
            // Labels of the views that are not shown exist as well, so only visible ones count.
            if (label->isVisible()) shown.append(label->text());
        }
        for (const auto& text : c.texts) EXPECT_TRUE(shown.contains(text)) << text.toStdString();
        EXPECT_FALSE(shown.join(u'|').contains(kIdNumber)) << "the ID number is never shown whole";
        EXPECT_EQ(dialog->submitButton()->isVisible(), c.offersSubmit);
        EXPECT_EQ(dialog->cancelButton()->isVisible(), c.offersSubmit);
        EXPECT_EQ(dialog->closeButton()->isVisible(), !c.offersSubmit);
        const bool reasonLine = c.record.status == 2;
        EXPECT_EQ(dialog->findChild<QLabel*>(QString::fromLatin1(RealNameAuthDialog::kRejectReasonKey))->isVisible(),
                  reasonLine && c.offersSubmit);
        // Leaving through either button answers false, even for a verified account: true is
        // reserved for a verification completed in this dialog.
        clickOn(c.offersSubmit ? dialog->cancelButton() : dialog->closeButton());
        EXPECT_FALSE(awaitTask(*m_answer));
    }
}

TEST_F(RealNameTest, AStatusThatCannotBeReadShowsTheMessageWithoutRetry) {
    showWindow();
    signIn();
    standin().injectFault("GET", kStatusPath, standin::Fault::answerWith(standin::envelopeError(1, "维护中")));
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->shownView()->objectName(), QString::fromLatin1(RealNameAuthDialog::kErrorKey));
    auto* state = dialog->shownView()->findChild<AppStatusView*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->shownTitle(), QStringLiteral("发生异常，请稍后重试"));
    // This error view has no retry button; closing the dialog is the way out.
    EXPECT_EQ(state->actionButton(), nullptr);
    EXPECT_TRUE(dialog->closeButton()->isVisible());

    // Opening it again while the status is loaded starts no request.
    clickOn(dialog->closeButton());
    // The fault was used up by the first opening, so this load succeeds and leaves a status the
    // next dialog can show.
    awaitTask(status()->loadOnce());
    const auto before = requestCount("GET", kStatusPath);
    auto* again = openDialog();
    ASSERT_NE(again, nullptr);
    again->repaint();
    // Gives a request started by the opening the chance to go out, so that the unchanged count
    // means something.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(again->shownView()->objectName(), QString::fromLatin1(RealNameAuthDialog::kFormKey));
    EXPECT_EQ(requestCount("GET", kStatusPath), before);
}

TEST_F(RealNameTest, TheChecksBeforeSendingAndWhatGoesOut) {
    showWindow();
    signIn();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* name;
        QString realName;
        QString id;
        QString warning;
    };
    // An ID of blanks counts as not filled in, and the missing field is reported before the format
    // is checked.
    const std::vector<Case> cases{
        {"nothing typed", QString(), QString(), QStringLiteral("请填写姓名和身份证号")},
        {"no ID number", QStringLiteral("王小明"), QStringLiteral("   "), QStringLiteral("请填写姓名和身份证号")},
        {"17 characters", QStringLiteral("王小明"), kIdNumber.left(17), QStringLiteral("请输入正确的身份证号（18 位）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases expect the same text, so a toast left from the round before could
        // pass for a new one.
        AppToast::reset();
        fill(dialog, c.realName, c.id);
        clickOn(dialog->submitButton());
        EXPECT_EQ(testing::shownToastMessage(), c.warning);
        EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::warning);
    }
    EXPECT_EQ(requestCount("POST", kSubmitPath), 0u);

    // One character of name is enough here, and a final X passes.
    setOutcome(0);
    // Outcome 0 leaves the submission under review. That keeps the dialog open, so the wait below
    // can still ask it whether it is submitting.
    fill(dialog, QStringLiteral(" 李 "), kIdNumber);
    clickOn(dialog->submitButton());
    ASSERT_TRUE(eventually([&] { return requestCount("POST", kSubmitPath) == 1u && !dialog->isSubmitting(); }));
    const auto sent = nlohmann::json::parse(standin().requestsMatching("POST", kSubmitPath)[0].body);
    // Compares the whole body, so an extra field would fail too. The blanks around the name are
    // gone and the X is sent unchanged.
    EXPECT_EQ(sent, nlohmann::json({{"real_name", "李"}, {"id_card", kIdNumber.toStdString()}}));
}

// What the user is told after each kind of answer, and whether the dialog stays.
TEST_F(RealNameTest, EachSubmissionAnswerTellsTheUserWhatHappened) {
    showWindow();
    const QString user = signIn("13800000001");
    // The second account is signed in to get its id, then given the number that the first case
    // will try to use. The sign-in after it makes the first account current again.
    const QString other = signIn("13800000009");
    setRecord(other, {.status = 1, .statusName = "已认证", .realName = "某人", .idCard = "110105194912310011"});
    signIn("13800000001");

    struct Case {
        const char* name;
        std::optional<standin::Fault> fault;
        int outcome;
        QString id;
        QString toast;
        AppFeedbackTone tone;
        bool closes;
        const char* view;
    };
    // The order matters: the verified case comes last, because afterwards the account would open
    // on the verified view and no longer on the form. Cases with a fault also name outcome 1, but
    // the fault answers in its place and the record stays unverified. 404 and 409 both give the
    // unavailable text, so the HTTP status alone does not mean a bound ID.
    const std::vector<Case> cases{
        {"an ID bound to another account", std::nullopt, 1, QStringLiteral("110105194912310011"), kBound,
         AppFeedbackTone::error, false, RealNameAuthDialog::kErrorKey},
        {"answered 404", standin::Fault::status(404), 1, kIdNumber, kUnavailable, AppFeedbackTone::error, false,
         RealNameAuthDialog::kErrorKey},
        {"answered 409", standin::Fault::status(409), 1, kIdNumber, kUnavailable, AppFeedbackTone::error, false,
         RealNameAuthDialog::kErrorKey},
        {"another refusal of the service", standin::Fault::answerWith(standin::envelopeError(1, "服务繁忙")), 1, kIdNumber,
         kUnavailable, AppFeedbackTone::error, false, RealNameAuthDialog::kErrorKey},
        {"under review (status 0)", std::nullopt, 0, kIdNumber, QStringLiteral("实名认证已提交，请等待审核"),
         AppFeedbackTone::info, false, RealNameAuthDialog::kFormKey},
        {"rejected (status 2)", std::nullopt, 2, kIdNumber, QStringLiteral("认证未通过，请检查信息"), AppFeedbackTone::error,
         false, RealNameAuthDialog::kFormKey},
        {"verified (status 1)", std::nullopt, 1, kIdNumber, QStringLiteral("实名认证提交成功！"), AppFeedbackTone::success,
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppToast::reset();
        setOutcome(c.outcome);
        scope().invalidate(realNameStatusNotifierProvider);
        auto* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // Also confirms that the round before did not leave the account verified.
        ASSERT_EQ(dialog->shownView()->objectName(), QString::fromLatin1(RealNameAuthDialog::kFormKey));
        if (c.fault) standin().injectFault("POST", kSubmitPath, *c.fault);
        fill(dialog, QStringLiteral("王小明"), c.id);
        // Becomes null when the dialog is deleted, which may happen during the wait once a
        // submission is verified. The raw pointer must not be used after the click.
        QPointer<RealNameAuthDialog> alive(dialog);
        clickOn(dialog->submitButton());
        // Waits for the toast and the end of the submission together, since the checks below read
        // both.
        ASSERT_TRUE(eventually([&] { return !testing::shownToastMessage().isEmpty() && (!alive || !alive->isSubmitting()); }));
        EXPECT_EQ(testing::shownToastMessage(), c.toast);
        EXPECT_EQ(AppToast::current()->tone, c.tone);
        // A verified submission closes the dialog by itself with the answer true. The rest of the
        // loop needs an open dialog and a view name, and this case has neither.
        if (c.closes) {
            EXPECT_TRUE(awaitTask(*m_answer));
            continue;
        }
        ASSERT_TRUE(alive);
        EXPECT_EQ(alive->shownView()->objectName(), QString::fromLatin1(c.view));
        // On a rejection the form returns with the reason from the answer, without the dialog
        // being opened again.
        if (c.outcome == 2 && !c.fault) {
            EXPECT_EQ(alive->findChild<QLabel*>(QString::fromLatin1(RealNameAuthDialog::kRejectReasonKey))->text(),
                      QStringLiteral("驳回原因：身份信息核验未通过，请核对后重新提交"));
        }
        EXPECT_EQ(alive->nameInput()->text(), QStringLiteral("王小明")) << "the form keeps what was typed";
        // The error view offers close and the form offers cancel, so the visible one is clicked.
        clickOn(alive->closeButton()->isVisible() ? alive->closeButton() : alive->cancelButton());
        EXPECT_FALSE(awaitTask(*m_answer));
    }
    // The last submission also updated the notifier, so other readers of the status see the
    // verification.
    EXPECT_EQ(status()->state().dataValue()->status, 1);
    Q_UNUSED(user);
}

// The notifier is used without a dialog here. A submission belongs to the account that started it,
// so its late answer must not become the next account's status.
TEST_F(RealNameTest, ASubmissionThatOutlivesItsAccountSaysTheStatusChanged) {
    signIn("13800000001");
    auto notifier = status();
    standin().injectFault("POST", kSubmitPath, standin::Fault::hold());
    auto submitting = notifier->submit(QStringLiteral("王小明"), kIdNumber);
    ASSERT_TRUE(eventually([&] { return standin().heldRequestCount() == 1; }));
    // The second call is refused at once while the first is still held, and no further request is
    // sent for it.
    EXPECT_EQ(awaitTask(notifier->submit(QStringLiteral("王小明"), kIdNumber)).message, QStringLiteral("认证提交中，请稍候"));
    signIn("13800000002");
    // Switching the account discards the status and does not load the new one until asked.
    EXPECT_TRUE(notifier->state().isLoading());
    standin().releaseHeldRequests();
    const auto outcome = awaitTask(submitting);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("认证状态已变更，请重试"));
    // The late answer has arrived by now, and the state is still unloaded: the result was dropped,
    // not written. The submitting flag is cleared all the same, so the new account can submit.
    EXPECT_TRUE(notifier->state().isLoading());
    EXPECT_FALSE(notifier->isSubmitting());

    // Without an account the call returns its message straight away.
    signOutNow();
    EXPECT_EQ(awaitTask(notifier->submit(QStringLiteral("王小明"), kIdNumber)).message, QStringLiteral("请先登录"));
}

}  // namespace
}  // namespace corvane
