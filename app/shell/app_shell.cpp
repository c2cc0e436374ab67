/*
 * Frames the router's pages with a sidebar on wide windows or a bottom bar on narrow ones, moving
 * a single content widget between the two layouts. A location change runs rebuild, which places
 * the parts, updates the navigation and then starts the work tied to the place or the account. A
 * session change resets the workbench entry and runs the same rebuild. Menu clicks go through
 * navigate, which puts the sign-in gate before routes that are not public.
 */
#include "app/shell/app_shell.h"

#include "app/account/auth_session_view.h"
#include "app/core/app_exceptions.h"
#include "app/account/root_scope_providers.h"
#include "app/chat/chat_session_controller.h"
#include "app/ui/app_theme.h"
#include "app/shell/navigation/app_bottom_bar.h"
#include "app/shell/navigation/app_sidebar.h"
#include "app/ui/shell_clock.h"
#include "app/shell/navigation/shell_nav_item.h"
#include "app/workbench/core/workbench_route_scope.h"
#include "app/shell/routes.h"
#include "app/shell/routes_login_gate.h"
#include "app/ui/toast/app_toast.h"
#include "platform/logger.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kWorkbench = QStringLiteral("/mv-maker");
const QString kMyDramas = QStringLiteral("/my-dramas");
const QString kProfile = QStringLiteral("/profile");
const QString kSettings = QStringLiteral("/settings");

// Drops the query, so "/my-dramas?status=draft" compares equal to kMyDramas; text that is no valid
// URL comes back unchanged.
QString pathOf(const QString& location) {
    const QUrl url(location);
    return url.isValid() ? url.path() : location;
}

// Subject "u7" in epoch 3 gives "u7:3", so a new session of the same user counts as another
// identity.
QString identityKey(const SessionIdentity& identity) {
    return identity.subject + u':' + QString::number(identity.sessionEpoch);
}

void paintBackground(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
    widget->setPalette(pal);
}

}  // namespace

AppShell::AppShell(QWidget* branches, platform::Router& router, platform::ProviderRef ref, QWidget* parent)
    : QWidget(parent),
      m_router(&router),
      m_ref(ref),
      m_capabilities(*ref.read(appCapabilitiesProvider)),
      m_hooks(ref.read(appShellHooksProvider)),
      m_entryHooks(ref.read(workbenchEntryHooksProvider)),
      m_toast(ref.read(shellToastPresenterProvider)) {
    setObjectName(QStringLiteral("app-shell-frame"));
    paintBackground(this);

    // Made without a parent: relayout puts it into one of the two layouts, and that gives it one.
    m_scope = new WorkbenchRouteScope;
    auto* scopeLayout = new QVBoxLayout(m_scope);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    if (branches) scopeLayout->addWidget(branches);

    m_desktop = new QWidget(this);
    m_desktop->setObjectName(QString::fromLatin1(kDesktopKey));
    m_desktopRow = new QHBoxLayout(m_desktop);
    m_desktopRow->setContentsMargins(0, 0, 0, 0);
    m_desktopRow->setSpacing(0);
    m_sidebar = new AppSidebar(m_desktop);
    m_desktopRow->addWidget(m_sidebar);

    // Desktop windows have no system insets, so the safe area keeps no margins here.
    m_mobileArea = new QWidget(this);
    m_mobileArea->setObjectName(QString::fromLatin1(kMobileSafeAreaKey));
    m_mobileColumn = new QVBoxLayout(m_mobileArea);
    m_mobileColumn->setContentsMargins(0, 0, 0, 0);
    m_mobileColumn->setSpacing(0);
    m_bottomBar = new AppBottomBar(m_mobileArea);
    m_mobileColumn->addWidget(m_bottomBar);

    connect(m_sidebar, &AppSidebar::navigateRequested, this, &AppShell::navigateFromShell);
    connect(m_bottomBar, &AppBottomBar::navigateRequested, this, &AppShell::navigateFromShell);
    connect(m_sidebar, &AppSidebar::customerServiceRequested, this, &AppShell::openCustomerService);
    connect(m_sidebar, &AppSidebar::profileRequested, this, [this] { navigateFromShell(kProfile); });
    connect(m_sidebar, &AppSidebar::settingsRequested, this, [this] { navigateFromShell(kSettings); });

    const auto chat = ref.read(customerServiceChatHooksProvider);
    // Without a buildPanel hook the drawer is made with a null panel.
    m_drawer = new CustomerServiceDrawer(chat->buildPanel ? chat->buildPanel(nullptr) : nullptr, this);
    connect(m_drawer, &CustomerServiceDrawer::opened, this, [chat] { tellCustomerServiceDrawerShown(*chat, true); });
    connect(m_drawer, &CustomerServiceDrawer::closed, this, [chat] { tellCustomerServiceDrawerShown(*chat, false); });

    m_sessionView = ref.read(authSessionViewProvider).get();
    if (m_sessionView) {
        connect(m_sessionView, &platform::NotifierBase::changed, this, &AppShell::onSessionViewChanged);
    }
    // Set before the first rebuild, whose preload and list refresh depend on it.
    m_identity = currentIdentity();
    connect(&router, &platform::Router::locationChanged, this, &AppShell::rebuild);

    relayout();
    // The first pass is made by hand; locationChanged brings the later ones.
    rebuild();
}

AppShell::~AppShell() {
    // Toasts belong to the screens inside the frame; none may outlive it.
    AppToast::reset();
}

QWidget* AppShell::content() const { return m_scope; }

// isHidden tells whether the bar itself was hidden, so the answer also holds before the window is
// on screen, when isVisible would be false.
bool AppShell::isBottomBarShown() const { return m_mobile && !m_bottomBar->isHidden(); }

int AppShell::sidebarWidth() const { return m_mobile ? 0 : AppSidebar::widthFor(width()); }

std::optional<SessionIdentity> AppShell::currentIdentity() const {
    return m_sessionView ? sessionIdentityOf(m_sessionView->state()) : std::nullopt;
}

// Width affects just the layout and navigation, so the rest of rebuild is left out.
void AppShell::resizeEvent(QResizeEvent*) {
    relayout();
    refreshNavigation();
}

void AppShell::relayout() {
    // The start flag forces the mobile layout at any width; otherwise a window exactly kDesktop
    // wide already counts as desktop.
    const bool mobile = m_capabilities.startFlags.mobileNavigation || width() < AppBreakpoints::kDesktop;
    // m_placed makes the first call place the content even if the mode equals the starting value
    // of m_mobile.
    if (mobile != m_mobile || !m_placed) {
        m_mobile = mobile;
        m_placed = true;
        if (mobile) {
            // Index 0 keeps the content above the bottom bar, while the desktop row appends it
            // after the sidebar. Adding it to one layout takes it out of the other, so the pages
            // move and are not built again.
            m_mobileColumn->insertWidget(0, m_scope, 1);
        } else {
            m_desktopRow->addWidget(m_scope, 1);
        }
        // A widget is hidden when its parent changes, so it has to be shown after the move.
        m_scope->show();
        m_desktop->setVisible(!mobile);
        m_mobileArea->setVisible(mobile);
    }
    const QString location = m_router ? m_router->location() : QString();
    // The workbench uses the whole window on narrow screens.
    m_bottomBar->setVisible(mobile && !pathOf(location).startsWith(kWorkbench));
    // The frame has no layout of its own, so both areas are sized by hand, the hidden one too.
    m_desktop->setGeometry(rect());
    m_mobileArea->setGeometry(rect());
    if (m_drawer->isVisible()) m_drawer->setGeometry(rect());
}

void AppShell::refreshNavigation() {
    const QString location = m_router ? m_router->location() : QString();
    m_sidebar->setItems(shellNavItems(m_capabilities, false));
    m_sidebar->setWindowWidth(width());
    m_sidebar->setLocation(location);
    m_bottomBar->setItems(shellNavItems(m_capabilities, true));
    m_bottomBar->setLocation(location);
    const auto avatar = m_ref.read(currentUserAvatarUrlProvider);
    // The provider may answer with another notifier than last time. Connecting without this check
    // would add a connection on each refresh, and one change would then run this method several
    // times.
    if (static_cast<QObject*>(avatar.get()) != m_avatarSource.data()) {
        // A new profile state can bring a new avatar: draw it when it comes.
        disconnect(m_avatarChanged);
        m_avatarSource = avatar.get();
        m_avatarChanged = connect(avatar.get(), &platform::NotifierBase::changed, this, &AppShell::refreshNavigation);
    }
    m_sidebar->setAvatarUrl(avatar->state());
}

// Runs for location and account changes alike, so its steps must bear being repeated with nothing
// new; the last three keep a flag or key for that.
void AppShell::rebuild() {
    if (!m_router) return;
    const QString location = m_router->location();
    m_scope->setLocation(location);
    relayout();
    refreshNavigation();
    noteWorkbenchLeft(location);
    preloadRealName();
    refreshProjectList(location);
}

void AppShell::noteWorkbenchLeft(const QString& location) {
    const bool inside = WorkbenchRouteScope::isWorkbenchLocation(location);
    const bool left = m_wasInsideWorkbench && !inside;
    // Updated before the hook is called, so a rebuild started from inside the hook does not report
    // the same exit twice. Moving between two places outside the workbench reports nothing.
    m_wasInsideWorkbench = inside;
    if (left) m_entryHooks->onWorkbenchLeft(m_entryHooks->activeProjectId());
}

void AppShell::preloadRealName() {
    if (!m_identity) {
        // Forgotten at sign-out, so that the same session key would be preloaded again on its
        // return.
        m_realNameKey.reset();
        return;
    }
    const QString key = identityKey(*m_identity);
    if (m_realNameKey == key) return;
    // Noted when the preload is scheduled, not when it succeeds, so a failed one is not repeated
    // until the identity changes.
    m_realNameKey = key;
    const int generation = ++m_realNameGeneration;
    // Waits for the event loop, so the rebuild finishes first. If the identity changes twice
    // before that, timer 1 finds generation 2 and returns, and just the latest preload runs.
    // Passing this as context drops the timer if the frame is destroyed.
    QTimer::singleShot(0, this, [this, key, generation] {
        if (generation != m_realNameGeneration) return;
        auto preload = [hooks = m_hooks, key, generation]() -> QCoro::Task<void> {
            try {
                co_await hooks->preloadRealNameStatus();
            } catch (const std::exception& error) {
                platform::logDebug(QStringLiteral("app_shell.real_name_auth_preload.failed"),
                                   QStringLiteral("scope=") + key + QStringLiteral(" preloadId=") +
                                       QString::number(generation) + QStringLiteral(" error=") + exceptionText(error));
            }
        };
        preload();
    });
}

// Asks for a reload when the page is entered, and when the account or the query changes while it
// is open. Leaving disarms it, so coming back reloads even with the same key.
void AppShell::refreshProjectList(const QString& location) {
    if (pathOf(location) != kMyDramas) {
        m_myDramasArmed = false;
        return;
    }
    // The whole location is used, so "u7:3|/my-dramas" and "u7:3|/my-dramas?status=draft" are
    // different keys.
    const QString key = (m_identity ? identityKey(*m_identity) : QStringLiteral("anonymous")) + u'|' + location;
    const bool due = !m_myDramasArmed || key != m_myDramasKey;
    m_myDramasArmed = true;
    m_myDramasKey = key;
    // The key is stored even when signed out: signing in on the same page then changes it from
    // "anonymous" to the account's key, which makes a reload due.
    if (!due || !m_identity) return;
    const int generation = ++m_myDramasGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_myDramasGeneration) return;
        auto reload = [hooks = m_hooks]() -> QCoro::Task<void> {
            try {
                co_await hooks->reloadMyDramas();
            } catch (const std::exception& error) {
                platform::logDebug(QStringLiteral("app_shell.my_dramas_refresh.failed"), exceptionText(error));
            }
        };
        reload();
    });
}

void AppShell::onSessionViewChanged() {
    const auto identity = currentIdentity();
    // The view also signals changes that leave the identity alone; they must not reset the
    // workbench entry.
    if (identity == m_identity) return;
    m_identity = identity;
    const auto projectId = m_entryHooks->activeProjectId();
    m_entryHooks->resetForIdentityChange(projectId);
    // The location is the same, but the new identity can make the preload and the list refresh
    // due.
    rebuild();
}

void AppShell::openCustomerService() { m_drawer->open(); }

void AppShell::navigateFromShell(const QString& route) {
    // The frame and route are parameters, not captures: a coroutine copies its parameters into its
    // own frame, whereas the captures would end with this function, before a suspended run does.
    auto run = [](QPointer<AppShell> self, QString route) -> QCoro::Task<void> {
        try {
            if (self) co_await self->navigate(route);
        } catch (const std::exception& error) {
            platform::logDebug(QStringLiteral("app_shell.navigate.failed"), route + QStringLiteral(": ") + exceptionText(error));
        }
    };
    run(QPointer<AppShell>(this), route);
}

QCoro::Task<void> AppShell::navigateFromShellAsync(QString route) { return navigate(std::move(route)); }

// The router is tested again here because a wait for sign-in can lie between the click and this
// call.
void AppShell::goIfMounted(const QString& location) {
    if (m_router) m_router->go(location);
}

QCoro::Task<void> AppShell::navigate(QString route) {
    // The actions below may run after a long wait at the sign-in gate, when this frame can be
    // gone. They hold self and their own copies of the hooks, and test self before touching the
    // frame.
    QPointer<AppShell> self(this);
    if (!m_router) co_return;
    const QString current = m_router->state().path();
    const auto ref = m_ref;

    if (route == kWorkbench) {
        // A click while already in the workbench, on a deeper path too, ends before the gate and
        // opens no new entry.
        if (current.startsWith(kWorkbench)) co_return;
        auto action = [self, ref, hooks = m_entryHooks, toast = m_toast]() -> QCoro::Task<void> {
            // Asked inside the action, after the gate, because there may be no signed-in user
            // before it.
            const QString userId = requireWorkbenchUserId(ref);
            const auto result = co_await hooks->openEntry(userId);
            // Tested after the second wait, since the frame or router can go away while the entry
            // is being opened.
            if (!self || !self->m_router) co_return;
            openWorkbenchEntry(self, *self->m_router, *toast, result, true);
        };
        co_await ensureSignedInThen(this, ref, action);
        co_return;
    }

    if (route == kMyDramas) {
        auto action = [self, hooks = m_hooks]() -> QCoro::Task<void> {
            if (!self || !self->m_router) co_return;
            // Read afresh instead of using current, since the location can change during sign-in.
            // On the page itself the list is reloaded directly; otherwise the move sets off
            // rebuild, and refreshProjectList does the reload.
            if (self->m_router->state().path() == kMyDramas) {
                co_await hooks->reloadMyDramas();
                co_return;
            }
            self->goIfMounted(kMyDramas);
        };
        co_await ensureSignedInThen(this, ref, action);
        co_return;
    }

    if (route == kProfile) {
        auto action = [self, hooks = m_hooks]() -> QCoro::Task<void> {
            if (!self || !self->m_router) co_return;
            // Queued, so the move below is made first; it also runs when the profile is already
            // open, where a click acts as a refresh.
            QTimer::singleShot(0, self, [hooks] { hooks->reloadProfileOverview(); });
            if (self->m_router->state().path() != kProfile) self->goIfMounted(kProfile);
            co_return;
        };
        co_await ensureSignedInThen(this, ref, action);
        co_return;
    }

    // Checked after the three routes above, so those pass the gate whatever this answers.
    if (isPublicRoutePath(route)) {
        goIfMounted(route);
        co_return;
    }

    auto action = [self, route]() -> QCoro::Task<void> {
        if (self) self->goIfMounted(route);
        co_return;
    };
    co_await ensureSignedInThen(this, ref, action);
}

platform::ShellBuilder appShellBuilder(platform::ProviderRef ref) {
    // ref is copied because the builder is called later. The shell gets no parent here, so the
    // caller must place it or delete it.
    return [ref](QWidget* branches, platform::Router& router) -> QWidget* { return new AppShell(branches, router, ref); };
}

}  // namespace corvane
