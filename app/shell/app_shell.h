#pragma once

#include "app/account/session_identity.h"
#include "app/core/app_capabilities.h"
#include "app/shell/navigation/app_shell_hooks.h"
#include "app/shell/navigation/customer_service_drawer.h"
#include "app/shell/navigation/workbench_entry.h"
#include "platform/provider_scope.h"
#include "platform/router.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class AppBottomBar;
class AppSidebar;
class AuthSessionViewNotifier;
class WorkbenchRouteScope;

// The window-filling frame around the shell's routes: the sidebar (windows of 600 and wider) or
// the bottom bar (narrower), the routed content, and the customer-service drawer. Every
// navigation control goes through navigateFromShell. On every change of the location or of the
// signed-in identity it keeps its bookkeeping: the notice that the workbench was left, the
// real-name preload, the project-list refresh and the per-user reset.
class AppShell : public QWidget {
    Q_OBJECT

public:
    static constexpr char kDesktopKey[] = "app-shell";
    static constexpr char kMobileSafeAreaKey[] = "app-shell-mobile-content-safe-area";

    AppShell(QWidget* branches, platform::Router& router, platform::ProviderRef ref, QWidget* parent = nullptr);
    ~AppShell() override;

    // The one way navigation controls change the location; see the algorithm in the .cpp.
    void navigateFromShell(const QString& route);
    QCoro::Task<void> navigateFromShellAsync(QString route);
    void openCustomerService();

    bool isMobileLayout() const { return m_mobile; }
    bool isBottomBarShown() const;
    int sidebarWidth() const;
    AppSidebar* sidebar() const { return m_sidebar; }
    AppBottomBar* bottomBar() const { return m_bottomBar; }
    WorkbenchRouteScope* routeScope() const { return m_scope; }
    CustomerServiceDrawer* customerServiceDrawer() const { return m_drawer; }
    QWidget* content() const;

    // Re-reads the avatar and rebuilds the navigation, as a change of its inputs does.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> navigate(QString route);
    void goIfMounted(const QString& location);
    void relayout();
    void refreshNavigation();
    void noteWorkbenchLeft(const QString& location);
    void preloadRealName();
    void refreshProjectList(const QString& location);
    void onSessionViewChanged();
    std::optional<SessionIdentity> currentIdentity() const;

    QPointer<platform::Router> m_router;
    platform::ProviderRef m_ref;
    AppCapabilities m_capabilities;
    std::shared_ptr<const AppShellHooks> m_hooks;
    std::shared_ptr<const WorkbenchEntryHooks> m_entryHooks;
    std::shared_ptr<const ToastPresenter> m_toast;
    QPointer<AuthSessionViewNotifier> m_sessionView;
    QPointer<QObject> m_avatarSource;
    QMetaObject::Connection m_avatarChanged;
    std::optional<SessionIdentity> m_identity;

    QWidget* m_desktop = nullptr;
    QHBoxLayout* m_desktopRow = nullptr;
    QWidget* m_mobileArea = nullptr;
    QVBoxLayout* m_mobileColumn = nullptr;
    AppSidebar* m_sidebar = nullptr;
    AppBottomBar* m_bottomBar = nullptr;
    WorkbenchRouteScope* m_scope = nullptr;
    CustomerServiceDrawer* m_drawer = nullptr;
    bool m_mobile = false;
    bool m_placed = false;

    // Bookkeeping of the previous build.
    bool m_wasInsideWorkbench = false;
    bool m_myDramasArmed = false;
    QString m_myDramasKey;
    int m_myDramasGeneration = 0;
    std::optional<QString> m_realNameKey;
    int m_realNameGeneration = 0;
};

// The shell builder of the router: an AppShell over the branches.
platform::ShellBuilder appShellBuilder(platform::ProviderRef ref);

}  // namespace corvane
