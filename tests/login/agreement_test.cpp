/*
 * Follows the agreement documents from JSON through the repository to the dialog and the consent
 * line of the login page. The parse tests call the functions directly, while the others use the
 * login fixture and its test server, where an injected fault or a changed document shapes the next
 * answer. Widgets load asynchronously, so a test acts, waits with waitUntil() for the visible
 * result and only then checks it. Request counts show whether a document was fetched again or
 * reused.
 */
#include "app/account/agreement_detail_dialog.h"
#include "app/account/agreement_providers.h"
#include "app/account/agreement_records.h"
#include "app/account/agreement_repository.h"
#include "app/account/login/login_agreement_row.h"
#include "app/ui/rich_text_view.h"
#include "app/ui/widgets/app_button.h"
#include "standin/agreement_endpoints.h"
#include "standin/fault.h"
#include "tests/login/login_test_support.h"

#include <QCheckBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// A complete answer that parses. It is built anew for each case, so the change made by one does
// not carry over to the next.
nlohmann::json validDetail() {
    return {{"code", "user_agreement"},          {"name", "澜鸢用户协议"}, {"version", "v1.2"},
            {"effective_at", "2024-06-01"},      {"change_note", "更新"},  {"updated_at", "2024-05-20"},
            {"content", "<p>正文</p>"}};
}

TEST(AgreementParseTest, TheAnswerIsTheRequestedDocumentAndFailuresNameTheField) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        QString failure;  // empty: parses
    };
    // One message, "must be a string", covers a missing field, null, a wrong type and, for name
    // and updated_at, an empty text. A code fails in two ways: "terms" is not known at all, while
    // "privacy_policy" is known but is not the document asked for.
    const std::vector<Case> cases{
        {"a valid answer", [](nlohmann::json&) {}, {}},
        {"without a code the requested document is taken", [](nlohmann::json& j) { j.erase("code"); }, {}},
        {"the other document", [](nlohmann::json& j) { j["code"] = "privacy_policy"; },
         QStringLiteral("Agreement detail code mismatch")},
        {"an unknown code", [](nlohmann::json& j) { j["code"] = "terms"; },
         QStringLiteral("Unknown agreement code: terms")},
        {"a code in another case", [](nlohmann::json& j) { j["code"] = "USER_AGREEMENT"; },
         QStringLiteral("Unknown agreement code: USER_AGREEMENT")},
        {"a numeric code", [](nlohmann::json& j) { j["code"] = 1; }, QStringLiteral("Agreement code must be a string")},
        {"an empty name", [](nlohmann::json& j) { j["name"] = ""; }, QStringLiteral("Agreement name must be a string")},
        {"a numeric version", [](nlohmann::json& j) { j["version"] = 2; },
         QStringLiteral("Agreement version must be a string")},
        {"an empty updated_at", [](nlohmann::json& j) { j["updated_at"] = ""; },
         QStringLiteral("Agreement updated_at must be a string")},
        {"a missing effective_at", [](nlohmann::json& j) { j.erase("effective_at"); },
         QStringLiteral("Agreement effective_at must be a string")},
        {"a null change_note", [](nlohmann::json& j) { j["change_note"] = nullptr; },
         QStringLiteral("Agreement change_note must be a string")},
        {"a missing content", [](nlohmann::json& j) { j.erase("content"); },
         QStringLiteral("Agreement content must be a string")},
        {"empty optional texts and body", [](nlohmann::json& j) {
             // These three may be empty, yet they must be present as strings: the cases above
             // reject a missing effective_at, a null change_note and a missing content.
             j["effective_at"] = "";
             j["change_note"] = "";
             j["content"] = "";
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto json = validDetail();
        c.change(json);
        // Both ways out are checked. A case that should fail but parses is caught by the isEmpty()
        // check, and one that should parse but throws is caught below, because its message differs
        // from the empty failure text.
        try {
            const auto detail = parseAgreementDetail(json, AgreementCode::userAgreement);
            EXPECT_TRUE(c.failure.isEmpty()) << "parsed, expected " << c.failure.toStdString();
            EXPECT_EQ(detail.meta.code, AgreementCode::userAgreement);
            EXPECT_EQ(detail.meta.name, QStringLiteral("澜鸢用户协议"));
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.failure);
        }
    }
}

// The match is exact: a leading space is not trimmed, and an unknown text gives nullopt here,
// where the parser throws.
TEST(AgreementParseTest, WireCodesAreExact) {
    EXPECT_EQ(agreementCodeFromWire(QStringLiteral("privacy_policy")), AgreementCode::privacyPolicy);
    EXPECT_EQ(agreementCodeFromWire(QStringLiteral(" privacy_policy")), std::nullopt);
    EXPECT_EQ(toString(AgreementCode::userAgreement), QStringLiteral("AgreementCode.userAgreement"));
    EXPECT_EQ(agreementDetailPath(AgreementCode::privacyPolicy), QStringLiteral("/api/mobile/agreements/privacy_policy"));
}

class AgreementTest : public testing::LoginFixture {
protected:
    // The code is the last part of the request path. Call this before the request that should
    // fail; with times left at 1, the retry after it gets the normal answer.
    void failNext(const char* code, int times = 1) {
        standin().injectFault("GET", std::string("/api/mobile/agreements/") + code,
                              standin::Fault::business("AGREEMENT_UNAVAILABLE"), times);
    }

    // Returns null when no dialog is on top or when its content is of another type, so check the
    // result before using it.
    AgreementDetailDialog* openDialog(AgreementCode code) {
        showAgreementDialog(m_screen, ref(), code);
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? qobject_cast<AgreementDetailDialog*>(route->content()) : nullptr;
    }

    // True once loading has ended either way, with text or with the failure view. isVisibleTo()
    // asks whether the view would show if the dialog did, so the answer does not depend on the
    // dialog being on screen. The view is looked up only while there is no text, and it must exist
    // then.
    static bool settled(const AgreementDetailDialog* dialog) {
        return dialog->richText() || dialog->findChild<QWidget*>(QString::fromLatin1(AgreementDetailDialog::kFailureKey))
                                         ->isVisibleTo(dialog);
    }

    // Clicks the rendered words of a link.
    static void clickText(AppRichTextView* view, const QString& words) {
        const QTextCursor found = view->document()->find(words);
        // ASSERT macros need a function that returns void, and they leave only this helper, not
        // the calling test.
        ASSERT_FALSE(found.isNull());
        QTextCursor inside(view->document());
        inside.setPosition(found.selectionStart() + 1);  // between the first two letters of the link
        // cursorRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
    }
};

TEST_F(AgreementTest, TheRepositoryFetchesEachDocumentOrReportsTheFailure) {
    auto repository = scope().read(agreementRepositoryProvider);
    const auto loaded = awaitTask(repository->fetchDetail(AgreementCode::privacyPolicy));
    ASSERT_TRUE(loaded.isSuccess());
    EXPECT_EQ(loaded.success()->value.meta.name, QStringLiteral("澜鸢隐私政策"));
    EXPECT_EQ(loaded.success()->value.meta.version, QStringLiteral("v2.0"));
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/privacy_policy"), 1u);

    failNext("user_agreement");
    const auto failed = awaitTask(repository->fetchDetail(AgreementCode::userAgreement));
    EXPECT_TRUE(failed.isFailure());

    {
        // The lock covers just this change. The block releases it before the fetch, since the
        // server has to read the same state to answer.
        auto lock = standin().lockState();
        standin().state<standin::StandinAgreements>().documents["user_agreement"]["version"] = 3;
    }
    const auto malformed = awaitTask(repository->fetchDetail(AgreementCode::userAgreement));
    ASSERT_TRUE(malformed.isFailure());
    // The parser's exception does not reach the caller: the repository returns it as a failure of
    // kind format, with the parser's message kept.
    EXPECT_EQ(malformed.failure()->kind(), AppErrorKind::format);
    EXPECT_EQ(malformed.failure()->error().message(), QStringLiteral("Agreement version must be a string"));
}

TEST_F(AgreementTest, TheDialogShowsTheDocumentWithoutItsPictures) {
    showWindow();
    auto* dialog = openDialog(AgreementCode::userAgreement);
    ASSERT_NE(dialog, nullptr);
    // Until the document arrives, the title is a fixed one for the code; afterwards it is the
    // loaded name and version, joined by a space.
    EXPECT_EQ(dialog->title(), QStringLiteral("用户协议"));
    ASSERT_TRUE(waitUntil([&] { return settled(dialog); }));
    ASSERT_NE(dialog->richText(), nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("澜鸢用户协议 v1.2"));
    EXPECT_EQ(dialog->form(), AppDialogForm::appSurface);
    EXPECT_EQ(dialog->actions().size(), 0);
    EXPECT_NE(dialog->findChild<QWidget*>(QString::fromLatin1(AgreementDetailDialog::kBodyKey)), nullptr);

    const QTextDocument* document = dialog->richText()->document();
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("欢迎使用澜鸢")));
    // A picture sits in the document as a fragment with an image format, which the plain text
    // would not show as such, so each fragment is looked at.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
    }
    // The picture's address was never asked for, here or on the network.
    EXPECT_TRUE(standin().requestsMatching("GET", "/agreements/banner.png").empty());
}

TEST_F(AgreementTest, OnlyHttpsLinksInsideTheDocumentAreOpened) {
    showWindow();
    auto* dialog = openDialog(AgreementCode::userAgreement);
    ASSERT_TRUE(waitUntil([&] { return dialog->richText() != nullptr; }));

    clickText(dialog->richText(), QStringLiteral("旧版条款"));
    ASSERT_TRUE(waitUntil([] { return AppToast::current().has_value(); }));
    EXPECT_EQ(testing::shownToastMessage(), kHttpsOnlyLinkMessage);
    EXPECT_TRUE(m_opener->opened.isEmpty());

    // Clears the toast of the refused link, so the nullopt check below speaks for the second click
    // alone.
    AppToast::reset();
    clickText(dialog->richText(), QStringLiteral("完整条款"));
    ASSERT_TRUE(waitUntil([&] { return !m_opener->opened.isEmpty(); }));
    EXPECT_EQ(m_opener->opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/legal/user_agreement"))});
    EXPECT_EQ(AppToast::current(), std::nullopt);
    EXPECT_NE(AppDialogRoute::topOf(&m_window), nullptr);  // the dialog stays open
}

TEST_F(AgreementTest, AFailedDocumentReloadsOnRetry) {
    showWindow();
    failNext("privacy_policy");
    auto* dialog = openDialog(AgreementCode::privacyPolicy);
    // The first answer is a failure, so waiting for text alone would run into the timeout;
    // settled() accepts both ends.
    ASSERT_TRUE(waitUntil([&] { return settled(dialog); }));
    EXPECT_EQ(dialog->richText(), nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("隐私政策"));

    auto* retry = dialog->findChild<AppButton*>(QString::fromLatin1(AgreementDetailDialog::kRetryKey));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // settled() would not do here, since it may still be true from the failure view that was
    // showing before the click.
    ASSERT_TRUE(waitUntil([&] { return dialog->richText() != nullptr; }));
    EXPECT_EQ(dialog->title(), QStringLiteral("澜鸢隐私政策 v2.0"));
    // The failed request counts as well: one that failed plus one retry makes 2. The dialog asks
    // only for its own document, so the other stays at 0.
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/privacy_policy"), 2u);
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/user_agreement"), 0u);
}

TEST_F(AgreementTest, TheConsentLineWaitsForBothDocumentsAndSharesThem) {
    showWindow();
    bool accepted = false;
    auto* row = new LoginAgreementRow(ref(), false, [&](bool value) { accepted = value; }, m_screen);
    row->show();
    // Nothing has waited yet, so the line must still be in its loading state, with the check box
    // to follow once both documents are in.
    EXPECT_FALSE(row->agreementsLoaded());
    EXPECT_TRUE(row->findChild<QWidget*>(QString::fromLatin1(LoginAgreementRow::kLoadingKey))->isVisible());
    ASSERT_TRUE(waitUntil([&] { return row->agreementsLoaded(); }));
    ASSERT_TRUE(row->checkBox()->isVisible());

    row->checkBox()->click();
    EXPECT_TRUE(accepted);

    // The dialog reads the document the line already loaded.
    QTest::mouseClick(row->findChild<AppButton*>(QString::fromLatin1(LoginAgreementRow::kPrivacyPolicyKey)),
                      Qt::LeftButton);
    auto* route = AppDialogRoute::topOf(&m_window);
    ASSERT_NE(route, nullptr);
    auto* dialog = qobject_cast<AgreementDetailDialog*>(route->content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->code(), AgreementCode::privacyPolicy);
    // Checked without waiting: the text is there as soon as the dialog opens, because nothing has
    // to be fetched. The counts below confirm it, with one request for each document.
    EXPECT_NE(dialog->richText(), nullptr);
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/privacy_policy"), 1u);
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/user_agreement"), 1u);
}

TEST_F(AgreementTest, WhenOneDocumentFailsTheLineReloadsBoth) {
    showWindow();
    failNext("user_agreement");
    auto* row = new LoginAgreementRow(ref(), false, {}, m_screen);
    row->show();
    // The failure view exists from the start and only its visibility changes, so it can be looked
    // up once, before anything has failed.
    auto* failure = row->findChild<QWidget*>(QString::fromLatin1(LoginAgreementRow::kFailureKey));
    ASSERT_TRUE(waitUntil([&] { return failure->isVisible(); }));
    // The failure can show before the other document's request has been counted. Waiting for it
    // here gives the counts after the retry a known starting point of 1 each.
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/api/mobile/agreements/privacy_policy") == 1; }));

    QTest::mouseClick(row->findChild<AppButton*>(QString::fromLatin1(LoginAgreementRow::kRetryKey)), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return row->agreementsLoaded(); }));
    // The retry fetches both again, even the one that had not failed, so each count goes from 1 to
    // 2.
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/user_agreement"), 2u);
    EXPECT_EQ(requestCount("GET", "/api/mobile/agreements/privacy_policy"), 2u);
}

}  // namespace
}  // namespace corvane
