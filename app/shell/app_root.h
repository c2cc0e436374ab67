#pragma once

#include "platform/provider_scope.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace corvane {

namespace platform {
class Router;
}

// The one widget inside the root provider scope: it keeps the session-change watcher alive,
// shows the router's pages in the app theme and, once, after its first frame, starts restoring
// the signed-in session and tells the user when the saved settings could not be read.
class AppRoot : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "app-root";
    static constexpr char kTitle[] = "corvane";
    static constexpr char kDamagedPreferencesText[] = "保存的设置无法读取，已恢复为默认设置";

    explicit AppRoot(platform::ProviderScope& scope, QWidget* parent = nullptr);

    platform::Router* router() const { return m_router.get(); }
    bool sessionRestoreStarted() const { return m_sessionRestoreStarted; }

signals:
    void sessionRestoreRequested();

private:
    void restoreSessionOnce();
    void tellOfDamagedPreferences();

    platform::ProviderScope& m_scope;
    std::shared_ptr<void> m_sessionWatcher;  // held so that it listens for the whole run
    std::shared_ptr<platform::Router> m_router;
    bool m_sessionRestoreStarted = false;
};

// Owns the root provider scope and the AppRoot inside it, and drops them in that order: the
// widgets first, then the services they read.
class AppRootHost : public QWidget {
    Q_OBJECT

public:
    explicit AppRootHost(std::vector<platform::ProviderOverride> overrides, QWidget* parent = nullptr);
    ~AppRootHost() override;

    platform::ProviderScope& scope() { return *m_scope; }
    AppRoot* root() const { return m_root; }

private:
    std::unique_ptr<platform::ProviderScope> m_scope;
    AppRoot* m_root = nullptr;
};

}  // namespace corvane
