#pragma once

#include "app/account/agreement_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

class AppListTile;

// "设置", the profile centre: the account's entries while signed in, the version and the
// agreements, and the dangerous ones (the account cancellation, the reset of the app settings).
class AppSettingsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "app-settings-page";
    static constexpr char kProfileEntryKey[] = "settings-entry-profile";
    static constexpr char kLogoutEntryKey[] = "settings-entry-logout";
    static constexpr char kVersionEntryKey[] = "settings-entry-version";
    static constexpr char kUserAgreementEntryKey[] = "settings-entry-user-agreement";
    static constexpr char kPrivacyPolicyEntryKey[] = "settings-entry-privacy-policy";
    static constexpr char kCancelAccountEntryKey[] = "settings-entry-cancel-account";
    static constexpr char kResetEntryKey[] = "settings-entry-reset";

    explicit AppSettingsPage(platform::ProviderRef ref, QWidget* parent = nullptr);
    ~AppSettingsPage() override;

    // The section titles shown now, top to bottom.
    QStringList sectionTitles() const;
    bool showsAccountEntries() const { return m_signedIn; }

    // The reset entry's handler: asks, then resets and tells how it went.
    static QCoro::Task<void> confirmReset(QWidget* context, platform::ProviderRef ref);

private:
    void rebuild();
    QCoro::Task<void> confirmLogout();
    QCoro::Task<void> openCancellation();
    QCoro::Task<void> openAgreement(AgreementCode code);
    void goTo(const QString& location, bool push = false);

    platform::ProviderRef m_ref;
    QVBoxLayout* m_sections = nullptr;
    QWidget* m_content = nullptr;
    QMetaObject::Connection m_sessionConnection;
    bool m_signedIn = false;
    bool m_built = false;
};

}  // namespace corvane
