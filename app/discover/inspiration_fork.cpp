/*
 * Runs fork requests for works and tells callers how each one ended. A call to the coordinator's
 * fork() registers an Entry in the pending map, publishes the set of busy ids and starts
 * runForkBody, which awaits the gateway and then completes the entry's outcome. The map, the
 * identity and the generation counter sit in Shared, which the coordinator and the running bodies
 * hold together. After its wait a body checks that its entry is still current, since a change of
 * account or dispose() may have emptied the map meanwhile. The providers wire this to the auth
 * session, and InspirationForkNavigator separately tells whether the user has stayed where they
 * were.
 */
#include "app/discover/inspiration_fork.h"

#include "app/account/auth_session_view.h"
#include "app/core/app_error.h"
#include "app/core/crash_report_zone.h"
#include "app/core/uuid_v4.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "platform/router.h"

#include <QWidget>

namespace corvane {

InspirationForkGateway::InspirationForkGateway(Fork fork, std::function<QString()> newKey)
    : m_fork(std::move(fork)), m_newKey(std::move(newKey)) {}

// The key is drawn inside the call, so two calls for the same work carry separate keys. The
// coroutine uses this object's members, so the gateway must outlive the start of the request;
// runForkBody sees to that by holding Shared, which owns the gateway.
QCoro::Task<AppResult<InspirationForkResult>> InspirationForkGateway::fork(QString workId) const {
    const QString key = m_newKey();
    auto forking = m_fork(std::move(workId), key);
    co_return co_await std::move(forking);
}

// Shared with the running fork bodies, which may outlive the coordinator.
struct InspirationForkCoordinator::Shared {
    std::shared_ptr<const InspirationForkGateway> gateway;
    IdentityReader readIdentity;
    Listener listener;
    std::map<InspirationForkKey, Entry> pending;
    InspirationForkState published;
    std::optional<SessionIdentity> identity;
    int generation = 0;
    bool disposed = false;

    // Rebuilds the set from the pending map, so the map stays the single source. The set drops the
    // account part of the key without mixing accounts, because an identity change empties the map
    // before a fork for the new account is added.
    void publish() {
        InspirationForkState next;
        for (const auto& [key, entry] : pending) next.pendingWorkIds.insert(key.workId);
        published = next;
        try {
            if (listener) listener(published);
        } catch (...) {
            // A listener's failure must not stop the fork's own bookkeeping.
        }
    }
    // Compares the completers' shared state and not just the key: after a cancel, a new fork of
    // the same work sits under an equal key, and the old body must not take that entry for its
    // own.
    bool holds(const InspirationForkKey& key, const Entry& entry) const {
        const auto found = pending.find(key);
        return found != pending.end() && found->second.outcome.sharesStateWith(entry.outcome);
    }
    // The generation catches a return to the same account. Going from A to B and back to A makes
    // the identities equal again, but the generation has moved from 0 to 2, so an entry made at 0
    // no longer matches.
    bool matches(const InspirationForkKey& key, const Entry& entry) const {
        return !disposed && identity == key.identity && generation == entry.generation;
    }
    bool isCurrent(const InspirationForkKey& key, const Entry& entry) const {
        return matches(key, entry) && holds(key, entry);
    }
    // Empties the map and publishes before completing the outcomes, so whoever is woken by a
    // cancelled outcome finds nothing pending and can fork anew without this loop touching the new
    // entry. The requests themselves are not stopped; their bodies run on and find that they are
    // no longer current.
    void cancelAll() {
        auto taken = std::move(pending);
        pending.clear();
        publish();
        for (auto& [key, entry] : taken) entry.outcome.complete(InspirationForkOutcome::cancelled());
    }
};

namespace {

using Shared = InspirationForkCoordinator::Shared;
using Entry = InspirationForkCoordinator::Entry;

// Takes its arguments by value because the coroutine frame outlives the call that started it. The
// shared pointer keeps the state and the gateway alive even when the coordinator has been
// destroyed.
QCoro::Task<void> runForkBody(std::shared_ptr<Shared> shared, InspirationForkKey key, Entry entry) {
    // Copies of a completer share its result, so this entry completes the one callers await.
    AppResult<InspirationForkResult> result;
    try {
        auto forking = shared->gateway->fork(key.workId);
        result = co_await std::move(forking);
    } catch (...) {
        const auto error = std::current_exception();
        if (!shared->isCurrent(key, entry)) {
            entry.outcome.complete(InspirationForkOutcome::cancelled());
            co_return;
        }
        // The entry leaves the map before publish() so that the listener sees the work as free.
        // The listener may itself change the account, hence the second check; it uses matches()
        // because holds() would now fail for the erased entry.
        shared->pending.erase(key);
        shared->publish();
        if (shared->matches(key, entry)) entry.outcome.fail(error);
        else entry.outcome.complete(InspirationForkOutcome::cancelled());
        co_return;
    }
    // The account may have changed during the wait. The result then belongs to an earlier session
    // and is reported as cancelled, even if the request succeeded.
    if (!shared->isCurrent(key, entry)) {
        entry.outcome.complete(InspirationForkOutcome::cancelled());
        co_return;
    }
    InspirationForkOutcome outcome;
    // A failure returned by the gateway is an ordinary outcome of kind failed, while a thrown
    // exception, handled above, fails the future itself. Callers have to deal with both.
    if (const auto* failure = result.failure()) {
        outcome.kind = InspirationForkOutcome::Kind::failed;
        outcome.failure = *failure;
    } else {
        outcome.kind = InspirationForkOutcome::Kind::succeeded;
        outcome.result = result.success()->value;
    }
    if (shared->holds(key, entry)) {
        shared->pending.erase(key);
        shared->publish();
        if (shared->matches(key, entry)) {
            entry.outcome.complete(std::move(outcome));
            co_return;
        }
    }
    entry.outcome.complete(InspirationForkOutcome::cancelled());
}

}  // namespace

// The initial identity is stored directly, so a first fork under the same account does not count
// as a change and leaves the generation at 0.
InspirationForkCoordinator::InspirationForkCoordinator(std::shared_ptr<const InspirationForkGateway> gateway,
                                                       IdentityReader identity, Listener listener,
                                                       std::optional<SessionIdentity> initialIdentity)
    : m_state(std::make_shared<Shared>()) {
    m_state->gateway = std::move(gateway);
    m_state->readIdentity = std::move(identity);
    m_state->listener = std::move(listener);
    m_state->identity = std::move(initialIdentity);
}

InspirationForkCoordinator::~InspirationForkCoordinator() { dispose(); }

const InspirationForkState& InspirationForkCoordinator::state() const { return m_state->published; }

// Sets the new identity and generation before cancelling, so that code run by the listener or by a
// cancelled outcome already sees the new account. A repeated notice with an equal identity does
// nothing and leaves running forks alone.
void InspirationForkCoordinator::onIdentityChanged(const std::optional<SessionIdentity>& identity) {
    if (m_state->disposed || identity == m_state->identity) return;
    m_state->identity = identity;
    ++m_state->generation;
    m_state->cancelAll();
}

// May be called more than once: the provider calls it on disposal and the destructor calls it
// again. The listener is cleared before cancelAll(), whose publish() would otherwise still reach
// it.
void InspirationForkCoordinator::dispose() {
    if (m_state->disposed) return;
    m_state->disposed = true;
    m_state->identity.reset();
    ++m_state->generation;
    m_state->listener = nullptr;  // the notifier it feeds is going
    m_state->cancelAll();
}

InspirationForkHandle InspirationForkCoordinator::fork(QString workId) {
    if (!m_state->disposed) {
        try {
            // Reads the account afresh on each call, so a change that has not been announced yet
            // cancels the old forks before this one is keyed. If the reader throws, the error
            // arrives through the returned future and not as an exception from fork().
            onIdentityChanged(m_state->readIdentity());
        } catch (...) {
            InspirationForkHandle failed;
            failed.future.fail(std::current_exception());
            return failed;
        }
    }
    // Trimming makes " 12 " and "12" the same work, so the second call joins the first.
    const QString id = workId.trimmed();
    if (m_state->disposed || !m_state->identity || id.isEmpty()) {
        InspirationForkHandle refused;
        refused.future.complete(InspirationForkOutcome::cancelled());
        return refused;
    }
    const InspirationForkKey key{.identity = *m_state->identity, .workId = id};
    if (const auto found = m_state->pending.find(key); found != m_state->pending.end()) {
        // A joining caller gets a copy of the same completer, so both see one outcome.
        return {.future = found->second.outcome, .started = false};
    }
    Entry entry{.generation = m_state->generation, .outcome = {}};
    // Registered before the body starts, because the body looks itself up in the map when the
    // request ends and would otherwise report a cancel.
    m_state->pending.emplace(key, entry);
    m_state->publish();
    // publish() has just run the listener, which may have changed the account or disposed the
    // coordinator. The request is sent only if the entry survived that.
    if (m_state->isCurrent(key, entry)) runInZone(runForkBody(m_state, key, entry));
    else entry.outcome.complete(InspirationForkOutcome::cancelled());
    return {.future = entry.outcome, .started = true};
}

const platform::Provider<const InspirationForkGateway> inspirationForkGatewayProvider{
    QStringLiteral("inspirationForkGateway"), [](platform::ProviderRef& ref) {
        // The closure keeps its own copy of the ref and looks up the repository at each fork, not
        // once when the gateway is built.
        platform::ProviderRef reader = ref;
        return std::make_shared<const InspirationForkGateway>(
            [reader](QString workId, QString key) {
                return reader.read(inspirationRepositoryProvider)->forkInspiration(std::move(workId), std::move(key));
            },
            &generateUuidV4);
    }};

const platform::Provider<InspirationForkNotifier> inspirationForkNotifierProvider{
    QStringLiteral("inspirationForkNotifier"), [](platform::ProviderRef& ref) {
        const auto gateway = ref.read(inspirationForkGatewayProvider);
        const auto view = ref.read(authSessionViewProvider);
        auto notifier = std::make_shared<InspirationForkNotifier>();
        // The coordinator is owned by the notifier, so its callbacks hold the view and the
        // notifier weakly; a strong pointer to the notifier would form a cycle that never frees
        // it. Once the view is gone the reader gives no identity, which fork() treats as signed
        // out.
        std::weak_ptr<AuthSessionViewNotifier> weakView = view;
        QPointer<InspirationForkNotifier> target(notifier.get());
        notifier->setCoordinator(std::make_unique<InspirationForkCoordinator>(
            gateway,
            [weakView]() -> std::optional<SessionIdentity> {
                const auto alive = weakView.lock();
                return alive ? alive->sessionIdentity() : std::nullopt;
            },
            [target](const InspirationForkState& state) {
                if (target) target->setState(state);
            },
            view->sessionIdentity()));
        std::weak_ptr<InspirationForkNotifier> weak = notifier;
        ref.listen(authSessionViewProvider, [weak](AuthSessionViewNotifier& changed) {
            if (auto alive = weak.lock()) alive->coordinator()->onIdentityChanged(changed.sessionIdentity());
        });
        ref.onDispose([raw = notifier.get()] { raw->coordinator()->dispose(); });
        return notifier;
    }};

bool isForkingInspiration(platform::ProviderRef ref, const QString& workId) {
    return ref.read(inspirationForkNotifierProvider)->isForking(workId);
}

InspirationForkNavigator::InspirationForkNavigator(platform::Router* router, AppDialogRoute* route,
                                                   SessionIdentity identity,
                                                   std::function<std::optional<SessionIdentity>()> currentIdentity)
    : m_router(router), m_route(route), m_start(router ? router->location() : QString()),
      m_identity(std::move(identity)), m_currentIdentity(std::move(currentIdentity)) {
    if (router) {
        // The flag is shared with the slot, so the slot does not depend on this object. It is
        // never reset: going from one location to another and back leaves it true, which comparing
        // the locations at the end would miss.
        m_listener = QObject::connect(router, &platform::Router::locationChanged, router,
                                      [router = QPointer<platform::Router>(router), start = m_start,
                                       changed = m_locationChanged] {
                                          if (router && router->location() != start) *changed = true;
                                      });
    }
}

InspirationForkNavigator::~InspirationForkNavigator() { close(); }

void InspirationForkNavigator::close() {
    if (m_closed) return;
    m_closed = true;
    QObject::disconnect(m_listener);
}

// Meant to be asked again after a wait, with the two widgets null if they have gone. The router
// and route are guarded pointers that turn null on destruction, and after close() the answer is
// false for good.
bool InspirationForkNavigator::isPendingRoute(QWidget* dialogContext, QWidget* pageContext) const {
    if (*m_locationChanged || m_closed || !dialogContext || !pageContext || !m_router || !m_route) return false;
    if (platform::Router::of(pageContext) != m_router) return false;
    if (AppDialogRoute::of(dialogContext) != m_route || m_route->isPopped()) return false;
    if (AppDialogRoute::topOf(m_route->window()) != m_route) return false;
    if (m_router->location() != m_start) return false;
    // Without a reader, or with nobody signed in, the optional is empty and never equals
    // m_identity.
    const auto current = m_currentIdentity ? m_currentIdentity() : std::nullopt;
    return current == m_identity;
}

}  // namespace corvane
