/*
 * Builds the root of the window and the provider scope under it, and leaves the start-up work
 * until the first frame is out. AppRootHost makes the scope, puts an AppRoot on it and takes both
 * down in reverse. AppRoot reads its services in the constructor, so they are in place before the
 * session restore begins.
 */
#include "app/shell/app_root.h"

#include "app/account/auth_state_notifier.h"
#include "app/core/app_container.h"
#include "app/core/app_preferences.h"
#include "app/core/crash_report_zone.h"
#include "app/shell/app_root_session_watcher.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/shell/routes.h"
#include "platform/frame_callbacks.h"
#include "platform/router.h"

#include <QLocale>
#include <QVBoxLayout>

namespace corvane {

AppRoot::AppRoot(platform::ProviderScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope) {
    setObjectName(QString::fromLatin1(kKey));
    setWindowTitle(QString::fromLatin1(kTitle));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setPalette(appQPalette());
    setFont(appDefaultFont());
    setAutoFillBackground(true);

    // Read before the restore, so the watcher notes the restored account and can clear its cache
    // when it ends.
    m_sessionWatcher = m_scope.read(sessionChangeWatcherProvider);
    m_router = m_scope.read(appRouterProvider);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_router->view());

    platform::afterFirstFrame(this, [this] {
        restoreSessionOnce();
        tellOfDamagedPreferences();
    });
}

void AppRoot::tellOfDamagedPreferences() {
    const auto preferences = m_scope.read(appContainerProvider)->preferences();
    if (preferences && preferences->takeDamagedStoreNotice()) {
        showInfoToast(this, QString::fromUtf8(kDamagedPreferencesText));
    }
}

void AppRoot::restoreSessionOnce() {
    // The flag goes up before the work starts, so a second call returns even while the restore is
    // running.
    if (m_sessionRestoreStarted) return;
    m_sessionRestoreStarted = true;
    const auto actions = AuthStateActions::boundTo(m_scope.read(authStateNotifierProvider).get());
    // Not awaited: the window stays usable while the session comes back.
    runInZone(actions.restoreSession());
    // Sent once the restore has been started; it does not say that the session is back.
    emit sessionRestoreRequested();
}

AppRootHost::AppRootHost(std::vector<platform::ProviderOverride> overrides, QWidget* parent)
    : QWidget(parent), m_scope(std::make_unique<platform::ProviderScope>(std::move(overrides))) {
    setObjectName(QStringLiteral("app-root-host"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new AppRoot(*m_scope, this);
    layout->addWidget(m_root);
}

AppRootHost::~AppRootHost() {
    // Deleted by hand because QWidget deletes its children after this class's members are gone,
    // when AppRoot's reference to the scope would dangle.
    delete m_root;
    m_scope.reset();
}

}  // namespace corvane
