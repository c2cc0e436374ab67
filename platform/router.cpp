/*
 * Turns location texts into routes and keeps one stacked widget showing the page of the newest
 * one. go() and push() resolve the location through the redirect hook, and apply() changes the
 * stack of entries, brings the view in line with syncView() and then emits locationChanged(). A
 * top-level page belongs to its stack entry and goes with it, while a shell branch keeps its page
 * in a slot that outlives the entries. Navigation works without a view; pages are built once
 * view() has been called and their entry is on top.
 */
#include "platform/router.h"

#include "platform/logger.h"
#include "platform/widget_build_guard.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVariant>

#include <set>

namespace corvane::platform {

namespace {

constexpr char kRouterProperty[] = "corvaneRouter";
const QString kTag = QStringLiteral("router");
// Unlike -1 this has no route definition behind it, so pageKeyOf() and buildPage() test for it
// before calling definition(). Being negative, it is still shown like a top-level page.
constexpr int kErrorBranch = -2;

// "works/" becomes "/works"; an empty path becomes "/", which the size test keeps from being cut
// away.
QString normalizedPath(QString path) {
    if (path.isEmpty() || !path.startsWith(u'/')) path.prepend(u'/');
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    return path;
}

QUrl parseLocation(const QString& location) {
    QUrl uri(location.trimmed(), QUrl::TolerantMode);
    if (!uri.isValid()) uri = QUrl(QStringLiteral("/"));
    // A location is a path inside the app; a scheme or host would only confuse matching.
    uri.setScheme({});
    uri.setAuthority({});
    // The path stays percent-encoded, so an encoded slash inside a segment is not taken for a
    // separator.
    uri.setPath(normalizedPath(uri.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    return uri;
}

// Query values decoded the way the web does it: "+" is a space.
std::map<QString, QString> decodeQuery(const QUrl& uri) {
    std::map<QString, QString> parameters;
    const QString query = uri.query(QUrl::FullyEncoded);
    if (query.isEmpty()) return parameters;
    const auto decode = [](QString part) {
        // Before the percent-decoding, or an encoded plus would turn into a space too: "a+b%2Bc"
        // gives "a b+c".
        part.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        const QString name = decode(equals < 0 ? pair : pair.left(equals));
        const QString value = equals < 0 ? QString() : decode(pair.mid(equals + 1));
        parameters.emplace(name, value);  // the first value of a repeated name wins
    }
    return parameters;
}

QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

// The pattern "/work-detail/:id" with the segments work-detail and a%2Fb gives id the value "a/b".
// The parameters are written only on a full match, so a route that fails halfway leaves nothing
// behind for the next one tried.
bool matchPattern(const QString& pattern, const QStringList& segments, std::map<QString, QString>& parameters) {
    const QStringList parts = segmentsOf(pattern);
    if (parts.size() != segments.size()) return false;
    std::map<QString, QString> found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].startsWith(u':')) {
            found.emplace(parts[i].mid(1), QUrl::fromPercentEncoding(segments[i].toUtf8()));
        } else if (parts[i] != segments[i]) {
            return false;
        }
    }
    parameters = std::move(found);
    return true;
}

}  // namespace

QString RouterState::location() const { return uri.toString(QUrl::FullyEncoded); }

std::optional<QString> RouterState::queryParameter(const QString& name) const {
    const auto it = queryParameters.find(name);
    if (it == queryParameters.end()) return std::nullopt;
    return it->second;
}

std::optional<QString> RouterState::pathParameter(const QString& name) const {
    const auto it = pathParameters.find(name);
    if (it == pathParameters.end()) return std::nullopt;
    return it->second;
}

QString encodeUriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), m_config(std::move(config)) {
    if (m_config.shell) m_branchSlots.resize(m_config.shell->branches.size());
    go(m_config.initialLocation);
}

Router::~Router() {
    if (m_view) {
        // Cleared first, so code that runs while the pages are destroyed no longer finds this
        // router through of().
        m_view->setProperty(kRouterProperty, QVariant());
        delete m_view;
    }
}

// The stack is empty while no location has been applied, for instance when onException took the
// initial one and went nowhere. The reference points into the stack and must not be kept across a
// navigation.
const RouterState& Router::state() const { return m_stack.empty() ? m_emptyState : m_stack.back().state; }

void Router::go(const QString& location) { navigate(location, Mode::go); }

void Router::push(const QString& location) { navigate(location, Mode::push); }

void Router::pop() {
    if (!canPop()) return;
    Entry popped = std::move(m_stack.back());
    m_stack.pop_back();
    // Branch entries carry no page: theirs stays in its slot, and syncView() replaces it if the
    // entry now on top needs another one.
    if (popped.page) {
        popped.page->hide();
        popped.page->deleteLater();
    }
    syncView();
    emit locationChanged();
}

void Router::refresh() {
    if (m_stack.empty()) return;
    auto resolution = resolve(state().location());
    const Entry& top = m_stack.back();
    // An unchanged result leaves stack, page and listeners alone. A changed one is applied as go()
    // would, so pushed entries below it are dropped too.
    if (resolution.state == top.state && resolution.route && *resolution.route == top.route) return;
    apply(std::move(resolution), Mode::go);
}

RouterState Router::match(const QString& location) const { return matchResolution(location).state; }

Router::Resolution Router::matchResolution(const QString& location) const {
    Resolution resolution;
    RouterState& state = resolution.state;
    state.uri = parseLocation(location);
    state.queryParameters = decodeQuery(state.uri);
    state.matchedLocation = state.uri.path();
    std::map<QString, QString> parameters;
    QString pattern;
    if (auto route = findRoute(state.uri.path(QUrl::FullyEncoded), parameters, pattern)) {
        resolution.route = route;
        state.routePath = pattern;
        state.pathParameters = std::move(parameters);
    } else {
        state.error = QStringLiteral("No route matches ") + state.location();
    }
    return resolution;
}

// Follows the hook until it gives no target or the current location again. A location seen before,
// as in A to B to A, is a loop; so is one redirect too many: with a limit of 5, five are followed
// and the sixth ends in an error.
Router::Resolution Router::resolve(const QString& location) const {
    Resolution resolution = matchResolution(location);
    if (!m_config.redirect) return resolution;
    std::set<QString> seen{resolution.state.location()};
    for (int redirects = 0;; ++redirects) {
        const auto target = m_config.redirect(resolution.state);
        if (!target) return resolution;
        Resolution next = matchResolution(*target);
        if (next.state.location() == resolution.state.location()) return resolution;
        if (redirects >= m_config.redirectLimit || !seen.insert(next.state.location()).second) {
            next.route.reset();
            next.state.error = QStringLiteral("Redirect loop at ") + next.state.location();
            return next;
        }
        resolution = std::move(next);
    }
}

// The first match wins, in the order of the configuration: "/work/new" has to stand before
// "/work/:id" to be reached.
std::optional<Router::RouteRef> Router::findRoute(const QString& path, std::map<QString, QString>& parameters,
                                                  QString& pattern) const {
    const QStringList segments = segmentsOf(path);
    for (int i = 0; i < static_cast<int>(m_config.routes.size()); ++i) {
        if (matchPattern(m_config.routes[i].path, segments, parameters)) {
            pattern = m_config.routes[i].path;
            return RouteRef{-1, i};
        }
    }
    if (!m_config.shell) return std::nullopt;
    const auto& branches = m_config.shell->branches;
    for (int b = 0; b < static_cast<int>(branches.size()); ++b) {
        for (int r = 0; r < static_cast<int>(branches[b].routes.size()); ++r) {
            if (matchPattern(branches[b].routes[r].path, segments, parameters)) {
                pattern = branches[b].routes[r].path;
                return RouteRef{b, r};
            }
        }
    }
    return std::nullopt;
}

void Router::navigate(const QString& location, Mode mode) { apply(resolve(location), mode); }

void Router::apply(Resolution resolution, Mode mode) {
    if (!resolution.route) {
        logDebug(kTag, *resolution.state.error);
        if (m_config.onException) {
            // The handler decides where to go; what is shown stays until it does.
            m_config.onException(*this, resolution.state);
            return;
        }
        resolution.route = RouteRef{kErrorBranch, -1};
    }

    Entry entry{.state = std::move(resolution.state), .route = *resolution.route, .pageKey = {}, .page = {}};
    entry.pageKey = pageKeyOf(entry.route, entry.state);

    std::vector<Entry> dropped;
    if (mode == Mode::go) {
        // Going to the page already on top keeps it (a new query, a redirect that changes nothing).
        if (!m_stack.empty() && m_stack.back().route == entry.route && m_stack.back().pageKey == entry.pageKey) {
            // The page passes to the new entry, and the old pointer is cleared so that the loop
            // below does not delete it. It was built from the earlier state and is not built
            // again.
            entry.page = m_stack.back().page;
            m_stack.back().page = nullptr;
        }
        dropped = std::move(m_stack);
        m_stack.clear();
    }
    m_stack.push_back(std::move(entry));
    for (auto& old : dropped) {
        if (!old.page) continue;
        old.page->hide();
        // Later: the navigation may have been started by this very page.
        old.page->deleteLater();
    }
    syncView();
    emit locationChanged();
}

const RouteDefinition& Router::definition(const RouteRef& ref) const {
    if (ref.branch < 0) return m_config.routes.at(static_cast<size_t>(ref.index));
    return m_config.shell->branches.at(static_cast<size_t>(ref.branch)).routes.at(static_cast<size_t>(ref.index));
}

// Without a key function the pattern is the key, so "/work-detail/1" and "/work-detail/2" share a
// page. An unmatched location is its own key, as its page shows that text.
QString Router::pageKeyOf(const RouteRef& ref, const RouterState& state) const {
    if (ref.branch == kErrorBranch) return state.location();
    const auto& route = definition(ref);
    return route.pageKey ? route.pageKey(state) : route.path;
}

// If the owner destroys the view, the QPointers to it and to the widgets inside turn null, and the
// next call builds a new one.
QWidget* Router::view() {
    if (!m_view) {
        m_view = new QStackedWidget;
        m_view->setObjectName(QString::fromLatin1(kViewObjectName));
        m_view->setProperty(kRouterProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        syncView();
    }
    return m_view;
}

void Router::ensureShell() {
    if (m_shell) return;
    m_branches = new QStackedWidget;
    m_branches->setObjectName(QString::fromLatin1(kBranchesObjectName));
    for (size_t b = 0; b < m_branchSlots.size(); ++b) {
        auto* stack = new QStackedWidget(m_branches);
        stack->setObjectName(QStringLiteral("router-branch-%1").arg(b));
        m_branches->addWidget(stack);
        m_branchSlots[b] = BranchSlot{.stack = stack, .page = {}, .pageKey = {}, .routeIndex = -1};
    }
    QWidget* shell = nullptr;
    if (m_config.shell->build) {
        shell = buildWidgetGuarded([&] { return m_config.shell->build(m_branches, *this); });
    }
    // The view takes the bare container when there is no builder or it gives null; otherwise the
    // builder has to place the container inside the widget it returns, or the branches stay out of
    // sight.
    m_shell = shell ? shell : m_branches.data();
    m_view->addWidget(m_shell);
}

QWidget* Router::buildPage(const RouteRef& ref, const RouterState& state) {
    if (ref.branch == kErrorBranch) {
        auto* label = new QLabel(QStringLiteral("Page not found: ") + state.location());
        label->setAlignment(Qt::AlignCenter);
        return label;
    }
    const auto& route = definition(ref);
    QWidget* page = buildWidgetGuarded([&]() -> QWidget* { return route.build ? route.build(state) : nullptr; });
    // An empty widget stands in for a missing page: syncView() needs one to add, and a null would
    // look like a page not yet built.
    return page ? page : new QWidget;
}

void Router::syncView() {
    if (!m_view || m_stack.empty()) return;
    Entry& top = m_stack.back();
    if (top.route.branch >= 0) {
        ensureShell();
        auto& slot = m_branchSlots.at(static_cast<size_t>(top.route.branch));
        // The route index counts as well as the key, because two routes of a branch may produce
        // the same key text.
        if (!slot.page || slot.pageKey != top.pageKey || slot.routeIndex != top.route.index) {
            if (slot.page) {
                slot.page->hide();
                slot.stack->removeWidget(slot.page);
                slot.page->deleteLater();
            }
            slot.page = buildPage(top.route, top.state);
            slot.pageKey = top.pageKey;
            slot.routeIndex = top.route.index;
            slot.stack->addWidget(slot.page);
        }
        // From the inside out, so the new page is in place before its branch and the shell come to
        // the front.
        slot.stack->setCurrentWidget(slot.page);
        m_branches->setCurrentWidget(slot.stack);
        m_view->setCurrentWidget(m_shell);
        return;
    }
    if (!top.page) {
        top.page = buildPage(top.route, top.state);
        m_view->addWidget(top.page);
    }
    m_view->setCurrentWidget(top.page);
}

QWidget* Router::currentPage() const {
    if (!m_view || m_stack.empty()) return nullptr;
    const Entry& top = m_stack.back();
    if (top.route.branch >= 0) return m_branchSlots.at(static_cast<size_t>(top.route.branch)).page;
    return top.page;
}

int Router::currentBranch() const {
    if (m_stack.empty()) return -1;
    return m_stack.back().route.branch >= 0 ? m_stack.back().route.branch : -1;
}

QWidget* Router::branchPage(int branch) const {
    if (branch < 0 || branch >= static_cast<int>(m_branchSlots.size())) return nullptr;
    return m_branchSlots[static_cast<size_t>(branch)].page;
}

Router* Router::of(const QWidget* widget) {
    // The search starts at the widget itself and the nearest marked view wins, so a router nested
    // in another's page is found first.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kRouterProperty);
        if (value.isValid()) return qobject_cast<Router*>(value.value<QObject*>());
    }
    return nullptr;
}

}  // namespace corvane::platform
