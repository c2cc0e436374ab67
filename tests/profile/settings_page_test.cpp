#include "app/account/account_cancellation_dialog.h"
#include "app/account/auth_session_view.h"
#include "app/core/app_preferences.h"
#include "app/core/app_settings.h"
#include "app/core/app_version.h"
#include "app/shell/pages/app_settings_page.h"
#include "app/shell/routes.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "app/ui/widgets/app_list_tile.h"
#include "app/ui/widgets/app_text_field.h"
#include "platform/preferences_backend.h"
#include "platform/router.h"
#include "standin/auth_endpoints.h"
#include "standin/fault.h"
#include "standin/standin_response.h"
#include "standin/standin_server.h"
#include "tests/profile/profile_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickOn;
using testing::eventually;

// The store over a fresh preferences facade of its own backend.
struct SettingsStorage {
    explicit SettingsStorage(platform::PreferenceMap entries = {})
        : backend(std::make_shared<platform::InMemoryPreferencesBackend>(std::move(entries))),
          preferences(AppPreferences::create(backend)),
          store(std::make_shared<AppSettingsRepository>(preferences)) {}

    // Declaration order matters: members are initialised in this order, and preferences is built
    // from backend and store from preferences. The backend stays reachable so that tests can hold
    // reads, fail writes and look at the raw entries beneath the store.
    std::shared_ptr<platform::InMemoryPreferencesBackend> backend;
    std::shared_ptr<AppPreferences> preferences;
    AppSettingsStore store;
};

TEST(AppSettingsStoreTest, ReadsTheStoredEntryAndKeepsTheDefaultsForAnythingElse) {
    struct Case {
        const char* name;
        // Empty means that the key is absent from the backend, which is a different start from an
        // entry whose text cannot be used.
        std::optional<QString> entry;
        QString language;
    };
    // Scalars under "language" are taken as text, so 5 reads as "5" and true as "true". A list is
    // not converted, and a root that is no object or text that does not parse leaves the default
    // "en" as well.
    const std::vector<Case> cases = {
        {"no entry", std::nullopt, QStringLiteral("en")},
        {"a text", QStringLiteral(R"({"language":"zh"})"), QStringLiteral("zh")},
        {"a number", QStringLiteral(R"({"language":5})"), QStringLiteral("5")},
        {"a truth value", QStringLiteral(R"({"language":true})"), QStringLiteral("true")},
        {"a list", QStringLiteral(R"({"language":["zh"]})"), QStringLiteral("en")},
        {"not an object", QStringLiteral(R"(["zh"])"), QStringLiteral("en")},
        {"malformed", QStringLiteral("{language"), QStringLiteral("en")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::PreferenceMap entries;
        if (c.entry) entries[kAppSettingsKey] = *c.entry;
        SettingsStorage storage(entries);
        // Checked before startLoad(), so the state has to be usable without any read having
        // happened.
        EXPECT_EQ(storage.store.state().language, QStringLiteral("en")) << "the defaults are there at once";
        storage.store.startLoad();
        // Four of the cases end at "en", the value the state already has, so there is no change to
        // wait for. The test waits for the facade instead and then runs a few event rounds, in
        // which the store can take the loaded entry over.
        ASSERT_TRUE(testing::waitUntil([&] { return storage.preferences->isLoaded(); }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(storage.store.state().language, c.language);
    }
}

// With the removal working, reset() gives true, the language falls to "en" and the entry is gone.
// With it failing, reset() gives false and both "zh" and the entry remain.
TEST(AppSettingsStoreTest, AResetRemovesTheEntryOrPutsThePreviousSettingsBack) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the removal fails" : "the removal holds");
        SettingsStorage storage(platform::PreferenceMap{{kAppSettingsKey, QStringLiteral(R"({"language":"zh"})")}});
        storage.store.startLoad();
        // Seeing "zh" proves that the load has finished, since the default is "en". Without this
        // wait the failing pass could not tell previous settings put back from settings never
        // loaded.
        ASSERT_TRUE(testing::waitUntil([&] { return storage.store.state().language == u"zh"; }));
        storage.backend->setWriteFailure(failing);

        EXPECT_EQ(awaitTask(storage.store.reset()), !failing);

        EXPECT_EQ(storage.store.state().language, failing ? QStringLiteral("zh") : QStringLiteral("en"));
        EXPECT_EQ(storage.backend->entries().contains(kAppSettingsKey), failing);
    }
}

// A read still in flight when the reset runs must not put the removed settings back.
TEST(AppSettingsStoreTest, AReadThatFinishesAfterAResetIsDropped) {
    SettingsStorage storage(platform::PreferenceMap{{kAppSettingsKey, QStringLiteral(R"({"language":"zh"})")}});
    // The order makes the race certain: reads are held first, the load then starts and hangs, the
    // reset starts behind it, and the reads are let go last.
    storage.backend->holdReads();
    storage.store.startLoad();
    // Not awaited yet, because the held read must still be pending while the reset is started.
    auto reset = storage.store.reset();
    storage.backend->releaseReads();

    EXPECT_TRUE(awaitTask(reset));
    // The late read gets more event rounds to arrive. Checking at once could pass simply because
    // the old "zh" had not landed yet.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(storage.store.state().language, QStringLiteral("en"));
    EXPECT_FALSE(storage.backend->entries().contains(kAppSettingsKey));
}

// "/settings" in the app's router, in a shown window.
class SettingsPageTest : public testing::ProfileFixture {
protected:
    // A derived destructor's body runs before its members and its base are destroyed, so settle()
    // is called while m_version and the fixture are still whole.
    ~SettingsPageTest() override { settle(); }

    std::vector<platform::ProviderOverride> overrides() override {
        auto all = ProfileFixture::overrides();
        // The version is copied when overrides() runs. A test that needs another one must assign
        // m_version before that, as a later change does not reach the provider.
        all.push_back(appVersionProvider.overrideWithValue(
            std::make_shared<const std::optional<QString>>(m_version)));
        return all;
    }

    // Returns what the last poll found, so the result is null if the page never appeared. A fatal
    // ASSERT cannot be used in a function that returns a value, which is why the callers check the
    // pointer themselves.
    AppSettingsPage* openSettings() {
        m_window.resize(1200, 800);
        showWindow();
        auto router = scope().read(appRouterProvider);
        m_routerView = router->view();
        // The page is searched for among m_window's descendants, so the router's view must be in
        // the window before the lookup can succeed.
        m_window.layout()->addWidget(router->view());
        router->go(kSettingsRoutePath);
        AppSettingsPage* page = nullptr;
        EXPECT_TRUE(eventually([&] {
            page = m_window.findChild<AppSettingsPage*>(QString::fromLatin1(AppSettingsPage::kKey));
            return page && page->isVisible();
        }));
        return page;
    }

    // Gives null for an entry that is not there, which the signed-out test uses to prove absence.
    AppListTile* entry(const char* key) { return m_window.findChild<AppListTile*>(QString::fromLatin1(key)); }
    QString location() { return scope().read(appRouterProvider)->state().location(); }

    // Answers the confirmation over the window with its confirm or cancel button.
    void answerConfirm(bool confirm) {
        AppConfirmDialog* dialog = nullptr;
        // Polls because the dialog may open some event rounds after the click. A failed ASSERT
        // leaves this helper only; the calling test carries on.
        ASSERT_TRUE(eventually([&] { return (dialog = topDialog<AppConfirmDialog>()) != nullptr; }));
        clickOn(confirm ? dialog->confirmButton() : dialog->cancelButton());
    }

    std::optional<QString> m_version = QStringLiteral("1.4.0");
};

TEST_F(SettingsPageTest, SignedOutShowsOnlyTheAboutAndResetEntries) {
    m_version = std::nullopt;
    auto* page = openSettings();
    ASSERT_NE(page, nullptr);

    EXPECT_EQ(page->sectionTitles(), (QStringList{QStringLiteral("关于"), QStringLiteral("危险操作")}));
    EXPECT_EQ(entry(AppSettingsPage::kProfileEntryKey), nullptr);
    EXPECT_EQ(entry(AppSettingsPage::kCancelAccountEntryKey), nullptr);
    ASSERT_NE(entry(AppSettingsPage::kResetEntryKey), nullptr);
    EXPECT_EQ(entry(AppSettingsPage::kVersionEntryKey)->accessibleLabel().contains(QStringLiteral("--")), true)
        << "an unreadable version shows --";

    // Signing in happens with the page already open, and the same page pointer is used afterwards:
    // the page must follow the session and add its account section in front without being
    // reopened.
    signIn();
    ASSERT_TRUE(eventually([&] { return page->sectionTitles().size() == 3; }));
    EXPECT_EQ(page->sectionTitles().front(), QStringLiteral("账户"));
    EXPECT_NE(entry(AppSettingsPage::kCancelAccountEntryKey), nullptr);
}

// The three attempts run in this order because the successful one removes the entry that the
// cancelled and the failing one need to find.
TEST_F(SettingsPageTest, TheResetAsksAndThenTellsHowItWent) {
    setPreference(kAppSettingsKey, QStringLiteral(R"({"language":"zh"})"));
    auto* page = openSettings();
    ASSERT_NE(page, nullptr);
    const auto store = scope().read(appSettingsStoreProvider);
    ASSERT_TRUE(eventually([&] { return store->state().language == u"zh"; }));

    clickOn(entry(AppSettingsPage::kResetEntryKey));
    answerConfirm(false);
    // Nothing happening cannot be waited for, so a few event rounds give an unwanted removal the
    // chance to show.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(preference(kAppSettingsKey).has_value()) << "cancelled: nothing is removed";

    m_harness.preferencesBackend->setWriteFailure(true);
    clickOn(entry(AppSettingsPage::kResetEntryKey));
    answerConfirm(true);
    ASSERT_TRUE(eventually([] { return testing::shownToastMessage() == u"设置重置失败，请重试"; }));
    EXPECT_EQ(store->state().language, QStringLiteral("zh"));

    m_harness.preferencesBackend->setWriteFailure(false);
    // Called between the attempts so that the wait below is about the second attempt's toast and
    // not the failure shown before.
    AppToast::reset();
    clickOn(entry(AppSettingsPage::kResetEntryKey));
    answerConfirm(true);
    ASSERT_TRUE(eventually([] { return testing::shownToastMessage() == u"应用设置已重置"; }));
    EXPECT_EQ(store->state().language, QStringLiteral("en"));
    EXPECT_FALSE(preference(kAppSettingsKey).has_value());
}

TEST_F(SettingsPageTest, LogoutAsksFirstThenGoesHomeSignedOut) {
    signIn();
    auto* page = openSettings();
    ASSERT_NE(page, nullptr);

    clickOn(entry(AppSettingsPage::kLogoutEntryKey));
    answerConfirm(true);

    // An empty subject means signed out. The location is then compared without another wait, so
    // the move to the home route must not lag behind the end of the session.
    ASSERT_TRUE(eventually([&] { return !scope().read(authSessionViewProvider)->state().subject; }));
    EXPECT_EQ(location(), kHomeRoutePath);
}

TEST_F(SettingsPageTest, TheCancellationRunsBothStepsAgainstTheService) {
    // The id is kept because the session no longer names the user by the time the service's
    // accounts are checked.
    const QString user = signIn();
    auto* page = openSettings();
    ASSERT_NE(page, nullptr);

    clickOn(entry(AppSettingsPage::kCancelAccountEntryKey));
    AccountCancellationDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = topDialog<AccountCancellationDialog>()) != nullptr; }));
    EXPECT_FALSE(dialog->continueButton()->isEnabled()) << "not before the acknowledgement";
    clickOn(dialog->acknowledgeBox());
    ASSERT_TRUE(dialog->continueButton()->isEnabled());
    clickOn(dialog->continueButton());
    ASSERT_TRUE(eventually([&] { return dialog->onCodeStep(); }));

    const auto* phone = dialog->findChild<QLabel*>(QString::fromLatin1(AccountCancellationDialog::kPhoneKey));
    EXPECT_EQ(phone->text(), QStringLiteral("13800000001"));
    // A full six-digit code is typed before one was requested, which shows that the confirm button
    // depends on the sending and not just on the field's content.
    testing::typeInto(dialog->codeField()->editor(), QStringLiteral("123456"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "not before a code was sent, even with one typed";

    clickOn(dialog->sendCodeButton());
    ASSERT_TRUE(eventually([&] { return dialog->codeRequested(); }));
    EXPECT_EQ(dialog->sendCodeButton()->label(), QStringLiteral("60秒后重发"));
    EXPECT_FALSE(dialog->sendCodeButton()->isEnabled());
    // The label starts at 60, shows 59 after one second, and after 59 more, 60 in all, the button
    // is enabled again with its first label.
    m_clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(dialog->sendCodeButton()->label(), QStringLiteral("59秒后重发"));
    m_clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(dialog->sendCodeButton()->label(), QStringLiteral("发送验证码"));
    EXPECT_TRUE(dialog->sendCodeButton()->isEnabled());

    testing::typeInto(dialog->codeField()->editor(), QStringLiteral("1234567"));
    EXPECT_EQ(dialog->codeField()->text(), QStringLiteral("123456")) << "seven digits cannot be typed";
    testing::typeInto(dialog->codeField()->editor(), QStringLiteral("123"));
    // Three digits do not disable the button. The format is checked on the press, and a failure
    // appears on the field without any cancel request being sent.
    clickOn(dialog->confirmButton());
    EXPECT_EQ(dialog->codeField()->shownError(), AccountCancellationDialog::kCodeFormatMessage);
    EXPECT_EQ(requestCount("POST", "/api/mobile/user/cancel"), 0u);

    testing::typeInto(dialog->codeField()->editor(), QStringLiteral("123456"));
    EXPECT_TRUE(dialog->codeField()->shownError().isEmpty()) << "typing clears the format message";
    QPointer<AccountCancellationDialog> open(dialog);
    clickOn(dialog->confirmButton());

    ASSERT_TRUE(eventually([&] { return !scope().read(authSessionViewProvider)->state().subject; }));
    ASSERT_TRUE(eventually([&] { return location() == kHomeRoutePath; }));
    EXPECT_EQ(openDialogCount(), 0);
    // The lock is held while the service's own account map is read. This check shows that the
    // account is gone there, and not merely that the app has signed out.
    auto lock = standin().lockState();
    EXPECT_FALSE(standin().state<standin::StandinAccounts>().accounts().contains(user.toStdString()));
}

// The dialog as the user sees it: the kit's check box, the send button on the code input's line, and a dialog
// that keeps its place and height while the code is sent and counted down.
TEST_F(SettingsPageTest, TheAcknowledgementIsTheKitsBoxAndTheCodeStepSendsBesideTheInputAtOneHeight) {
    signIn();
    auto* page = openSettings();
    ASSERT_NE(page, nullptr);
    const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    // The event rounds run even when no folder is set, so a run without screenshots settles the
    // layout at the same points as one with them.
    const auto save = [&](const QString& name) {
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        if (!folder.isEmpty()) m_window.grab().save(QDir(folder).filePath(name));
    };
    clickOn(entry(AppSettingsPage::kCancelAccountEntryKey));
    AccountCancellationDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = topDialog<AccountCancellationDialog>()) != nullptr; }));
    // The acknowledgement is the kit's box, not the platform's white square: gold once ticked.
    const auto accentShare = [&] {
        // Samples a 16 by 16 square inside a 20 pixel box that is centred vertically at the left
        // edge. For a widget 30 high the box starts at row 5 and the sample at row 7, which keeps
        // the border out.
        const QImage image = dialog->acknowledgeBox()->grab(QRect(2, (dialog->acknowledgeBox()->height() - 20) / 2 + 2, 16, 16)).toImage();
        const QColor accent = appTheme().status.accent();
        int near = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as accent when its three channel differences add up to less than
                // 40: 10 on each channel gives 30 and counts, 15 on each gives 45 and does not.
                near += std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) < 40;
            }
        // Divides by the image's real size, since a grab on a high-density screen holds more than
        // 16 by 16 pixels.
        return double(near) / (image.width() * image.height());
    };
    EXPECT_LT(accentShare(), 0.1);
    clickOn(dialog->acknowledgeBox());
    ASSERT_TRUE(dialog->acknowledgeBox()->isChecked());
    EXPECT_GT(accentShare(), 0.5);
    save(QStringLiteral("cancellation-warning.png"));
    clickOn(dialog->continueButton());
    ASSERT_TRUE(eventually([&] { return dialog->onCodeStep(); }));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    save(QStringLiteral("cancellation-code-step.png"));

    // Maps each widget into window coordinates, because rectangles relative to different parents
    // could not be compared.
    const auto boxOf = [&](QWidget* widget) { return QRect(widget->mapTo(&m_window, QPoint()), widget->size()); };
    const QRect input = boxOf(dialog->codeField()->box());
    const QRect send = boxOf(dialog->sendCodeButton());
    EXPECT_EQ(send.center().y(), input.center().y()) << "the button sits on the input's line, not on its label";
    EXPECT_EQ(send.height(), input.height());
    // QRect::right() is left plus width minus one. An input at 100 with width 200 ends at 299, so
    // a button starting at 300 passes.
    EXPECT_GT(send.left(), input.right());
    // Measured once the code step is laid out, so the dialog may differ in height from the warning
    // step but not change from here on.
    const QRect before = boxOf(dialog);

    clickOn(dialog->sendCodeButton());
    ASSERT_TRUE(eventually([&] { return dialog->codeRequested(); }));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    save(QStringLiteral("cancellation-code-sent.png"));
    EXPECT_EQ(boxOf(dialog), before) << "sending the code moved or resized the dialog";
    EXPECT_EQ(boxOf(dialog->sendCodeButton()).center().y(), input.center().y());
    m_clock.advance(std::chrono::seconds(1));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(boxOf(dialog), before) << "the countdown moved or resized the dialog";
}

TEST_F(SettingsPageTest, AFailedPhoneLookupStaysOnTheWarningWithRetry) {
    signIn();
    auto* page = openSettings();
    ASSERT_NE(page, nullptr);
    // The answer itself succeeds but carries an empty phone, which the dialog must treat as a
    // failed lookup. Nothing removes the fault later, yet the retry gets through, so it applies to
    // the first lookup only.
    standin().injectFault("GET", "/api/mobile/user/info", standin::Fault::answerWith(standin::ok({{"phone", ""}})));

    clickOn(entry(AppSettingsPage::kCancelAccountEntryKey));
    AccountCancellationDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] { return (dialog = topDialog<AccountCancellationDialog>()) != nullptr; }));
    clickOn(dialog->acknowledgeBox());
    clickOn(dialog->continueButton());

    // Waits for the error first; checking onCodeStep() straight after the click would pass while
    // the lookup was still running.
    ASSERT_TRUE(eventually([&] { return dialog->errorMessage().has_value(); }));
    EXPECT_FALSE(dialog->onCodeStep());
    EXPECT_TRUE(dialog->notice()->isVisible());
    EXPECT_EQ(dialog->notice()->actionLabel(), QStringLiteral("重试"));
    clickOn(dialog->notice()->actionButton());
    ASSERT_TRUE(eventually([&] { return dialog->onCodeStep(); })) << "the retry looks the phone up again";
}

}  // namespace
}  // namespace corvane
