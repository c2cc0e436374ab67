/*
 * Keeps the chat's connection and session state for the signed-in account. A start waits for the
 * connection manager, then asks the socket for the account's sessions under a time limit; the list
 * that comes back picks the current session, which is entered once per binding. Socket events
 * drive the later changes, and a lost connection clears the binding so that the next one asks
 * again. A change of account resets everything, and suspended work compares the account it started
 * with before it touches the state. Pausing leaves the session and starts an idle timer that
 * disconnects; resuming reverses both.
 */
#include "app/chat/chat_session_controller.h"

#include "app/account/auth_session_view.h"
#include "app/chat/chat_connection_manager.h"
#include "app/chat/chat_providers.h"
#include "app/chat/chat_socket.h"
#include "app/chat/chat_token_source.h"
#include "platform/logger.h"

#include <QTimer>

#include <exception>

namespace corvane {

QString toString(CustomerServiceTransportStatus status) {
    const char* name = "idle";
    switch (status) {
    case CustomerServiceTransportStatus::idle: name = "idle"; break;
    case CustomerServiceTransportStatus::open: name = "open"; break;
    case CustomerServiceTransportStatus::disconnected: name = "disconnected"; break;
    case CustomerServiceTransportStatus::reconnecting: name = "reconnecting"; break;
    }
    return QStringLiteral("CustomerServiceTransportStatus.") + QLatin1String(name);
}

QString toString(CustomerServiceBusinessStatus status) {
    const char* name = "idle";
    switch (status) {
    case CustomerServiceBusinessStatus::idle: name = "idle"; break;
    case CustomerServiceBusinessStatus::bindingSession: name = "bindingSession"; break;
    case CustomerServiceBusinessStatus::ready: name = "ready"; break;
    case CustomerServiceBusinessStatus::reconnecting: name = "reconnecting"; break;
    case CustomerServiceBusinessStatus::failed: name = "failed"; break;
    }
    return QStringLiteral("CustomerServiceBusinessStatus.") + QLatin1String(name);
}

namespace {

using Transport = CustomerServiceTransportStatus;
using Business = CustomerServiceBusinessStatus;
using Kind = ChatSocketEvent::Kind;

// Gives no value for text that is not a whole decimal number in range: " 42 " gives 42, while
// "42a" and "" give nothing.
std::optional<qint64> decimalOf(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

ChatSessionController::ChatSessionController(std::shared_ptr<ChatSocket> socket,
                                             std::shared_ptr<ChatConnectionManager> manager,
                                             std::shared_ptr<ChatTokenSource> tokens,
                                             AuthSessionViewNotifier* sessionView,
                                             std::shared_ptr<platform::Clock> clock,
                                             std::chrono::milliseconds bindTimeout, QObject* parent)
    : platform::Notifier<CustomerServiceState>({}, parent),
      m_socket(std::move(socket)),
      m_manager(std::move(manager)),
      m_tokens(std::move(tokens)),
      m_sessionView(sessionView),
      m_clock(std::move(clock)),
      m_bindTimeout(bindTimeout) {
    // Must be set before subscribeSocket(), which captures it and subscribes to nothing while no
    // account is signed in.
    m_identity = currentIdentity();
    subscribeSocket();
    if (m_sessionView) {
        connect(m_sessionView, &platform::NotifierBase::changed, this, [this] { onIdentityChanged(); });
    }
    if (m_tokens) {
        // A new token makes the manager drop the connection without an event; the sessions must
        // be asked for again on the next one, or the panel would wait for them for ever.
        connect(m_tokens.get(), &ChatTokenSource::accessTokenChanged, this, [this] { forgetBinding(); });
    }
    startAfterThisTurn();
}

// The task is dropped at once, but a QCoro coroutine runs on without its task object. It can
// therefore outlive this controller, which is why initialize() holds its own copy of m_alive.
void ChatSessionController::startAfterThisTurn() {
    // A timer of this object, so nothing is left waiting when it goes first.
    QTimer::singleShot(0, this, [this] { [[maybe_unused]] auto start = initialize(); });
}

ChatSessionController::~ChatSessionController() {
    *m_alive = false;
    dispose();
}

std::optional<SessionIdentity> ChatSessionController::currentIdentity() const {
    return m_sessionView ? sessionIdentityOf(m_sessionView->state()) : std::nullopt;
}

// Changes a copy and hands it over in one setState(), so listeners never see a status without the
// error text or session that belongs to it.
void ChatSessionController::update(const std::function<void(CustomerServiceState&)>& change) {
    auto next = state();
    change(next);
    setState(std::move(next));
}

// Replaces the subscription with one tied to the present account. The captured identity is
// compared again at delivery, so an event meant for an earlier account changes nothing.
void ChatSessionController::subscribeSocket() {
    QObject::disconnect(m_eventSubscription);
    const auto identity = m_identity;
    if (!identity) return;
    m_eventSubscription =
        connect(m_socket.get(), &ChatSocket::eventReceived, this, [this, identity](const ChatSocketEvent& event) {
            if (!m_disposed && identity == m_identity) onSocketEvent(event);
        });
}

QCoro::Task<void> ChatSessionController::initialize() {
    const auto alive = m_alive;
    if (m_disposed || !m_identity) co_return;
    const auto identity = m_identity;
    // The flag is tested first because the other two conditions read members, which is only
    // allowed while the object exists. The same order is needed in retryConnection().
    const auto stillWanted = [this, alive, identity] { return *alive && !m_disposed && m_identity == identity; };
    // The local copy keeps the manager alive during the wait, even if this controller goes away.
    const auto manager = m_manager;
    try {
        const bool connected = co_await manager->ensureConnected(stillWanted);
        if (!stillWanted()) co_return;
        if (!connected) {
            update([](CustomerServiceState& s) {
                s.transportStatus = Transport::disconnected;
                s.businessStatus = Business::idle;
                s.errorText.reset();
            });
            co_return;
        }
        // A connected event handled during the wait has already set the status to open and asked
        // for the sessions. Asking here covers a connection for which no such event was handled.
        if (state().transportStatus != Transport::open) {
            markBinding();
            requestSessions();
        }
    } catch (const std::exception& error) {
        if (!stillWanted()) co_return;
        platform::logDebug(QStringLiteral("ChatSessionController"), QString::fromUtf8(error.what()));
        update([](CustomerServiceState& s) {
            s.transportStatus = Transport::disconnected;
            s.businessStatus = Business::failed;
            s.errorText = QString::fromUtf8(kChatInitFailedText);
        });
    }
}

// Forgetting the entered session makes the next session list enter it again, since a new
// connection starts without that request having been sent on it.
void ChatSessionController::markBinding() {
    m_enteredSessionId.reset();
    update([](CustomerServiceState& s) {
        s.transportStatus = Transport::open;
        s.businessStatus = Business::bindingSession;
        s.errorText.reset();
    });
}

// The flag stays set after the list has arrived, so a second unforced call on the same binding
// sends nothing. It is cleared by forgetBinding() and by the timeout; a reconnect or a manual bind
// passes force to get past it.
void ChatSessionController::requestSessions(bool force) {
    if (m_bindingRequested && !force) return;
    m_bindingRequested = true;
    m_bindTimer = m_clock->singleShot(m_bindTimeout, this, [this] { onBindTimeout(); });
    m_socket->requestMySessions();
}

void ChatSessionController::onBindTimeout() {
    // The list may have arrived, or the connection dropped, in the meantime; a failure is shown
    // only while the binding is still awaited.
    if (state().businessStatus != Business::bindingSession) return;
    m_bindingRequested = false;
    update([](CustomerServiceState& s) {
        s.businessStatus = Business::failed;
        s.errorText = QString::fromUtf8(kChatBindTimeoutText);
    });
}

void ChatSessionController::forgetBinding() {
    m_bindTimer.cancel();
    m_bindingRequested = false;
}

void ChatSessionController::onSocketEvent(const ChatSocketEvent& event) {
    switch (event.kind) {
    case Kind::connected:
        markBinding();
        requestSessions();
        break;
    case Kind::reconnected:
        markBinding();
        requestSessions(true);
        break;
    case Kind::sessionList:
        m_bindTimer.cancel();
        applySessionList(event.sessions);
        break;
    case Kind::sessionUpdated:
        if (event.session) applySessionUpdate(*event.session);
        break;
    case Kind::sessionClosed: {
        const auto closed = decimalOf(event.text);
        // Testing closed first matters: two empty optionals compare equal, so unreadable text
        // would otherwise match when no session is entered.
        if (closed && closed == m_enteredSessionId) m_enteredSessionId.reset();
        if (closed && state().sessionId == closed) update([](CustomerServiceState& s) { s.sessionId.reset(); });
        break;
    }
    case Kind::messageSent:
        if (event.message) adoptSentSession(*event.message);
        break;
    case Kind::authRejected:
        forgetBinding();
        // Remembered for retryConnection(), which must then get a fresh token before it connects
        // again.
        m_authFailed = true;
        update([](CustomerServiceState& s) {
            s.transportStatus = Transport::disconnected;
            s.businessStatus = Business::failed;
            s.errorText = QString::fromUtf8(kChatAuthFailedText);
        });
        break;
    case Kind::transportFailed:
    case Kind::disconnected:
        forgetBinding();
        update([](CustomerServiceState& s) {
            s.transportStatus = Transport::reconnecting;
            s.businessStatus = Business::reconnecting;
        });
        break;
    case Kind::messageReceived:
    case Kind::readReceipt:
    case Kind::historyPage:
    case Kind::messageNotSent:
    case Kind::serverError:
        break;
    }
}

// A session that is already chosen stays chosen. Otherwise the one with the latest message wins, a
// missing time counting as 0 and a tie going to the earlier entry: times of none, 50 and 50 choose
// the second.
void ChatSessionController::applySessionList(const QList<ChatSessionSummary>& sessions) {
    auto chosen = state().sessionId;
    if (!chosen && !sessions.isEmpty()) {
        const ChatSessionSummary* latest = &sessions.front();
        for (const auto& session : sessions) {
            if (session.lastMessageAt.value_or(0) > latest->lastMessageAt.value_or(0)) latest = &session;
        }
        chosen = latest->sessionId;
    }
    qint64 unread = 0;
    for (const auto& session : sessions) unread += session.unreadCount;
    update([&](CustomerServiceState& s) {
        s.transportStatus = Transport::open;
        s.businessStatus = Business::ready;
        s.sessionId = chosen;
        s.sessions = sessions;
        s.unreadCount = unread;
        s.errorText.reset();
    });
    // Comes after the state update, so the session is already current when the enter request goes
    // out. After a mere refresh of the list it sends nothing, as the session is still marked as
    // entered.
    adoptSessionId(chosen);
}

// Replaces the held entry with the same id, or appends a new one, then sums the unread counts
// afresh. With counts 2 and 3, an update setting the second to 0 leaves a total of 2, with no
// drift from adding differences.
void ChatSessionController::applySessionUpdate(const ChatSessionSummary& session) {
    if (!session.sessionId) return;
    auto sessions = state().sessions;
    bool replaced = false;
    for (auto& held : sessions) {
        if (held.sessionId == session.sessionId) {
            held = session;
            replaced = true;
        }
    }
    if (!replaced) sessions.append(session);
    qint64 unread = 0;
    for (const auto& held : sessions) unread += held.unreadCount;
    update([&](CustomerServiceState& s) {
        s.sessions = sessions;
        s.unreadCount = unread;
    });
}

// Covers a user who writes before having a session: the echo of the sent message carries the
// session's id, which becomes the current one. An existing choice is never replaced here.
void ChatSessionController::adoptSentSession(const ChatMessage& message) {
    if (state().sessionId) return;
    const auto id = decimalOf(message.sessionId.value_or(QString()));
    if (!id || *id <= 0) return;
    update([&](CustomerServiceState& s) { s.sessionId = id; });
    adoptSessionId(id);
}

// The single place that sends the enter request. Recording the id before sending makes repeated
// calls for the same session harmless, until markBinding(), leaveSession(), a close or a change of
// account clears it.
void ChatSessionController::adoptSessionId(std::optional<qint64> sessionId) {
    if (!sessionId || *sessionId <= 0 || sessionId == m_enteredSessionId) return;
    m_enteredSessionId = sessionId;
    m_socket->sendEnterSession(*sessionId);
}

void ChatSessionController::reenterCurrentSession() { adoptSessionId(state().sessionId); }

void ChatSessionController::leaveSession() {
    m_enteredSessionId.reset();
    m_socket->sendLeaveSession();
}

void ChatSessionController::bindSession() {
    if (state().transportStatus != Transport::open) return;
    update([](CustomerServiceState& s) {
        s.businessStatus = Business::bindingSession;
        s.errorText.reset();
    });
    requestSessions(true);
}

// With an open transport only the session list is asked for again. After a rejected login the
// token is renewed first; in other cases the manager is told to retry at once.
QCoro::Task<void> ChatSessionController::retryConnection() {
    if (!m_identity) co_return;
    const auto identity = m_identity;
    if (state().transportStatus == Transport::open) {
        bindSession();
        co_return;
    }
    if (m_retrying) co_return;
    const auto alive = m_alive;
    const auto stillWanted = [this, alive, identity] { return *alive && !m_disposed && m_identity == identity; };
    if (m_authFailed) {
        // Set before the wait, so that a second press during the token renewal returns early.
        m_retrying = true;
        const auto manager = m_manager;
        bool refreshed = false;
        bool failed = false;
        try {
            refreshed = co_await manager->reconnectWithFreshToken(stillWanted);
        } catch (const std::exception& error) {
            platform::logDebug(QStringLiteral("ChatSessionController"), QString::fromUtf8(error.what()));
            failed = true;
        }
        if (!*alive) co_return;
        // If the account changed during the wait, onIdentityChanged() has already cleared the
        // flag, and it may now belong to a retry of the new account.
        if (m_identity == identity) m_retrying = false;
        if (!stillWanted()) co_return;
        // m_authFailed stays set on this path, so the next retry tries to renew the token again.
        if (failed || !refreshed) {
            update([](CustomerServiceState& s) {
                s.transportStatus = Transport::disconnected;
                s.businessStatus = Business::failed;
                s.errorText = QString::fromUtf8(kChatLoginExpiredText);
            });
            co_return;
        }
        m_authFailed = false;
    }
    if (stillWanted()) m_manager->retryNow();
}

void ChatSessionController::pause() {
    setActive(false);
    leaveSession();
    m_idleTimer.cancel();
    if (m_disposed) return;
    const auto delay = m_idleDelay ? m_idleDelay() : std::chrono::milliseconds(std::chrono::minutes(10));
    const auto alive = m_alive;
    m_idleTimer = m_clock->singleShot(delay, this, [this, alive] {
        // The panel may have become active again since the timer was set, so this is checked when
        // it fires.
        if (*alive && !m_disposed && !m_active) disconnectIdle();
    });
}

QCoro::Task<void> ChatSessionController::resume() {
    setActive(true);
    m_idleTimer.cancel();
    const auto alive = m_alive;
    // After an idle disconnect the connection has to be made anew. In either case pause() has
    // cleared the entered session, so the call below sends the enter request again.
    if (needsConnection()) co_await initialize();
    if (*alive) reenterCurrentSession();
}

void ChatSessionController::disconnectIdle() {
    if (m_disposed || m_active) return;
    // The socket reports nothing for a disconnect it was told to make: the next connection must
    // ask for the sessions again.
    forgetBinding();
    m_socket->disconnect();
}

// Asks the socket rather than the state, because disconnectIdle() leaves transportStatus untouched
// and it can still read open.
bool ChatSessionController::needsConnection() const {
    return !m_disposed && m_identity && !m_socket->isConnected();
}

void ChatSessionController::onIdentityChanged() {
    if (m_disposed) return;
    const auto identity = currentIdentity();
    if (identity == m_identity) return;
    // The new identity has to be in place before subscribeSocket() captures it. It also ends the
    // waits of the old account, whose stillWanted() now fails. After a sign-out the state is left
    // empty and nothing is started.
    m_identity = identity;
    m_manager->reset();
    forgetBinding();
    m_retrying = false;
    m_authFailed = false;
    m_enteredSessionId.reset();
    setState(CustomerServiceState{});
    subscribeSocket();
    if (m_identity) startAfterThisTurn();
}

// Can run twice, from the provider's dispose callback and from the destructor; the flag makes the
// second call do nothing. The socket may have been disposed before this controller, hence the
// check before the leave request.
void ChatSessionController::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    QObject::disconnect(m_eventSubscription);
    m_bindTimer.cancel();
    m_idleTimer.cancel();
    if (!m_socket->isDisposed()) m_socket->sendLeaveSession();
}

const platform::Provider<const std::chrono::milliseconds> customerServiceBindTimeout{
    QStringLiteral("customerServiceBindTimeout"),
    [](platform::ProviderRef&) { return std::make_shared<const std::chrono::milliseconds>(std::chrono::seconds(10)); }};

const platform::Provider<const std::chrono::milliseconds> customerServiceIdleDisconnectDelay{
    QStringLiteral("customerServiceIdleDisconnectDelay"),
    [](platform::ProviderRef&) { return std::make_shared<const std::chrono::milliseconds>(std::chrono::minutes(10)); }};

const platform::Provider<ChatSessionController> chatSessionControllerProvider{
    QStringLiteral("chatSessionController"), [](platform::ProviderRef& ref) {
        auto controller = std::make_shared<ChatSessionController>(
            ref.read(chatSocketProvider), ref.read(chatConnectionManagerProvider), ref.read(chatTokenSourceProvider),
            ref.read(authSessionViewProvider).get(), ref.read(chatClockProvider), *ref.read(customerServiceBindTimeout));
        platform::ProviderRef kept = ref;
        // The delay is read at each pause, through a copy of the ref that outlives this call,
        // whereas the bind timeout above is read once at creation.
        controller->setIdleDelay([kept] { return *kept.read(customerServiceIdleDisconnectDelay); });
        ref.onDispose([raw = controller.get()] { raw->dispose(); });
        return controller;
    }};

}  // namespace corvane
