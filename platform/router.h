#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QWidget;

namespace corvane::platform {

// Where the router is, or was asked to go: the location as requested and what it matched.
struct RouterState {
    QUrl uri;                // path, query and fragment of the requested location
    QString matchedLocation; // the matched path; the requested path when nothing matched
    QString routePath;       // the matched route's pattern ("/work-detail/:id"); empty without a match
    std::map<QString, QString> pathParameters;
    std::map<QString, QString> queryParameters;  // decoded; the first value of a repeated name
    std::optional<QString> error;                // why nothing matched

    QString location() const;  // path and query as text: "/profile?tab=orders"
    QString path() const { return uri.path(); }
    bool matched() const { return !error.has_value(); }
    std::optional<QString> queryParameter(const QString& name) const;
    std::optional<QString> pathParameter(const QString& name) const;

    bool operator==(const RouterState&) const = default;
};

// A page builder gets the state of its location. The page key decides whether a navigation that
// lands on the same route keeps the page (same key) or builds a new one.
using RoutePageBuilder = std::function<QWidget*(const RouterState&)>;
using RoutePageKey = std::function<QString(const RouterState&)>;

struct RouteDefinition {
    QString path;  // "/", "/login", "/work-detail/:id"
    RoutePageBuilder build;
    RoutePageKey pageKey;  // none: one page per route, whatever its parameters
};

class Router;

// A branch of the shell keeps its page alive while another branch is shown.
struct ShellBranch {
    std::vector<RouteDefinition> routes;
};

// Frames the branches (their container is handed in) and returns the shell's widget.
using ShellBuilder = std::function<QWidget*(QWidget* branches, Router& router)>;

struct ShellRouteDefinition {
    std::vector<ShellBranch> branches;
    ShellBuilder build;  // none: the branches' container is shown as it is
};

struct RouterConfig {
    QString initialLocation = QStringLiteral("/");
    std::vector<RouteDefinition> routes;  // top-level routes, matched before the shell's
    std::optional<ShellRouteDefinition> shell;
    // Runs for every navigation and refresh; a location to go to instead, or none.
    std::function<std::optional<QString>(const RouterState&)> redirect;
    // A location that matches no route (also after redirects). Without a handler the router shows
    // its own "page not found" text; with one, the shown location stays as it was.
    std::function<void(Router&, const RouterState&)> onException;
    int redirectLimit = 5;
};

// Our own router: paths with parameters and queries, a redirect hook re-run on refresh(),
// top-level pages in a navigation stack and shell branches, each in its own QStackedWidget.
// Pages are built only once view() exists.
class Router : public QObject {
    Q_OBJECT

public:
    static constexpr char kViewObjectName[] = "router-view";
    static constexpr char kBranchesObjectName[] = "router-shell-branches";

    explicit Router(RouterConfig config, QObject* parent = nullptr);
    ~Router() override;

    // Replaces the navigation stack with the location.
    void go(const QString& location);
    // Puts the location on top of the stack; pop() returns to the one below.
    void push(const QString& location);
    bool canPop() const { return m_stack.size() > 1; }
    void pop();
    // Re-runs the redirect for the current location (the session changed, say).
    void refresh();

    const RouterState& state() const;
    QString location() const { return state().location(); }

    // What a location matches, before redirects.
    RouterState match(const QString& location) const;

    // The widget that shows the current page; the caller places (and may own) it.
    QWidget* view();
    // The page of the current location, or null while there is no view.
    QWidget* currentPage() const;
    // The shell branch of the current location, or -1 when a top-level route is shown.
    int currentBranch() const;
    // The live page of a branch, or null when the branch was never visited.
    QWidget* branchPage(int branch) const;

    // The router whose view holds widget, or null.
    static Router* of(const QWidget* widget);

signals:
    void locationChanged();

private:
    struct RouteRef {
        int branch = -1;  // -1: a top-level route
        int index = -1;
        bool operator==(const RouteRef&) const = default;
    };
    struct Entry {
        RouterState state;
        RouteRef route;
        QString pageKey;
        QPointer<QWidget> page;  // top-level entries only; branch pages live in their stacks
    };
    struct BranchSlot {
        QPointer<QStackedWidget> stack;
        QPointer<QWidget> page;
        QString pageKey;
        int routeIndex = -1;
    };

    enum class Mode { go, push };
    struct Resolution {
        RouterState state;
        std::optional<RouteRef> route;
    };

    void navigate(const QString& location, Mode mode);
    void apply(Resolution resolution, Mode mode);
    // The final state after redirects; error set when nothing matches or the redirects loop.
    Resolution resolve(const QString& location) const;
    Resolution matchResolution(const QString& location) const;
    std::optional<RouteRef> findRoute(const QString& path, std::map<QString, QString>& parameters,
                                      QString& pattern) const;
    const RouteDefinition& definition(const RouteRef& ref) const;
    QString pageKeyOf(const RouteRef& ref, const RouterState& state) const;
    void syncView();
    QWidget* buildPage(const RouteRef& ref, const RouterState& state);
    void ensureShell();

    RouterConfig m_config;
    std::vector<Entry> m_stack;
    RouterState m_emptyState;
    QPointer<QStackedWidget> m_view;
    QPointer<QWidget> m_shell;
    QPointer<QStackedWidget> m_branches;
    std::vector<BranchSlot> m_branchSlots;
};

// Percent-encodes text as one URI component: everything but letters, digits and - _ . ! ~ * ' ( ).
QString encodeUriComponent(const QString& text);

}  // namespace corvane::platform
