/*
 * Drives one shared socket from two sides: callers that ask for a connection, and the token
 * stream, whose new values drop the old connection before another is opened. Both sides run as
 * coroutines on the same members, so what was true before a co_await may be false after it. The
 * generation number settles that: a call notes it before it waits and gives up if it has moved on.
 * Disposal raises it one last time and cuts the stream subscription.
 */
#include "app/chat/chat_connection_manager.h"

#include "app/chat/chat_socket.h"
#include "app/chat/chat_token_source.h"
#include "platform/logger.h"

#include <QPointer>

#include <exception>

namespace corvane {
namespace {

const QString kTag = QStringLiteral("ChatConnectionManager");

// A token that is present but empty counts as signed out.
bool hasToken(const std::optional<QString>& token) { return token && !token->isEmpty(); }

}  // namespace

// m_queueSubject is declared after m_tokens, so it is initialised later and can read the member;
// the parameter `tokens` has been moved from by then.
ChatConnectionManager::ChatConnectionManager(std::shared_ptr<ChatSocket> socket, std::shared_ptr<ChatTokenSource> tokens,
                                             QObject* parent)
    : QObject(parent), m_socket(std::move(socket)), m_tokens(std::move(tokens)), m_queueSubject(m_tokens->subject()) {
    m_tokenSubscription = QObject::connect(m_tokens.get(), &ChatTokenSource::accessTokenChanged, this,
                                           [this](std::optional<QString> token) { handleTokenStream(std::move(token)); });
}

ChatConnectionManager::~ChatConnectionManager() { dispose(); }

// Reads members, so after a co_await the caller must test its QPointer first.
bool ChatConnectionManager::isCurrent(std::uint64_t generation, const ChatStillWanted& stillWanted) const {
    return !m_disposed && wanted(stillWanted) && generation == m_generation;
}

QCoro::Task<bool> ChatConnectionManager::ensureConnected(ChatStillWanted stillWanted) {
    if (m_disposed || !wanted(stillWanted)) co_return false;
    if (m_socket->isConnected()) co_return true;

    // The manager can be destroyed while this coroutine is suspended. The QPointer then turns
    // null, and the two shared_ptr copies keep the socket and the token source alive without going
    // through `this`.
    QPointer self(this);
    const auto socket = m_socket;
    const auto tokens = m_tokens;
    // With generation 4 noted here, a token change during the wait makes it 5, and this call
    // answers false without touching the newer connection.
    const auto generation = m_generation;
    const auto token = co_await tokens->currentToken();
    if (!self || !isCurrent(generation, stillWanted) || !hasToken(token)) co_return false;

    m_lastToken = token;
    socket->setToken(token);
    if (!isCurrent(generation, stillWanted)) co_return false;
    co_await socket->connect();
    if (!self || !isCurrent(generation, stillWanted)) co_return false;
    co_return socket->isConnected();
}

void ChatConnectionManager::leaveAndDisconnect() {
    // A still-open connection tells the service first.
    m_socket->sendLeaveSession();
    m_socket->disconnect();
}

void ChatConnectionManager::handleTokenStream(std::optional<QString> token) {
    // The same token twice in a row is dropped, but an absent token gets through even when the
    // last one was absent too, so a sign-out is carried out each time.
    if (m_disposed || (token && token == m_lastToken)) return;
    ++m_generation;
    leaveAndDisconnect();
    // Whatever waits was written for the account of the old token: on sign-out or for another
    // account it must never reach the new connection, so it goes before anything reconnects.
    const auto subject = m_tokens->subject();
    if (!hasToken(token) || subject != m_queueSubject) {
        m_socket->clearSendQueue();
        m_queueSubject = subject;
    }
    // A QCoro task starts running at the call and goes on when its handle is dropped, so nothing
    // has to await it here.
    [[maybe_unused]] auto change = onAccessTokenChanged(std::move(token), m_generation);
}

QCoro::Task<void> ChatConnectionManager::onAccessTokenChanged(std::optional<QString> token, std::uint64_t generation,
                                                              bool forced) {
    if (m_disposed || generation != m_generation) co_return;
    const bool changed = token != m_lastToken;
    m_lastToken = token;
    if (changed) m_socket->setToken(token);

    if (!hasToken(token)) {
        leaveAndDisconnect();
        // Signed out: the leave above could not be written and nothing queued may outlive the session.
        m_socket->clearSendQueue();
        co_return;
    }
    // An unchanged token on a live connection needs no work unless the caller forces it.
    if (generation != m_generation || !(changed || !m_socket->isConnected() || forced)) co_return;

    QPointer self(this);
    const auto socket = m_socket;
    try {
        if (!socket->isConnected()) {
            co_await socket->connect();
        } else {
            co_await socket->reconnectNow();
        }
    } catch (const std::exception& error) {
        // The socket reports its own failures on its event stream; nothing waits for this one.
        if (self) platform::logDebug(kTag, QStringLiteral("reconnect failed: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<bool> ChatConnectionManager::reconnectWithFreshToken(ChatStillWanted stillWanted) {
    if (m_disposed || !wanted(stillWanted)) co_return false;

    QPointer self(this);
    const auto socket = m_socket;
    const auto tokens = m_tokens;
    std::optional<QString> fresh;
    try {
        fresh = co_await tokens->freshToken();
    } catch (const std::exception& error) {
        platform::logDebug(kTag, QStringLiteral("token refresh failed: ") + QString::fromUtf8(error.what()));
    }
    // The generation is not compared here. The refresh may have come through the token stream
    // during the wait, and then m_lastToken already equals `fresh` and only a missing connection
    // is left to open.
    if (!self || !fresh || m_disposed || !wanted(stillWanted)) co_return false;

    if (fresh == m_lastToken) {
        if (!socket->isConnected()) co_await socket->connect();
    } else {
        // onAccessTokenChanged records the token before its first wait, so the same value arriving
        // later on the stream is ignored instead of causing a second reconnect.
        const auto generation = ++m_generation;
        leaveAndDisconnect();
        co_await onAccessTokenChanged(fresh, generation, /*forced=*/true);
    }
    if (!self) co_return false;
    co_return !m_disposed && wanted(stillWanted) && socket->isConnected();
}

void ChatConnectionManager::reset() {
    if (m_disposed) return;
    ++m_generation;
    // With the last token forgotten, the next stream value is handled even if it is the same text.
    m_lastToken.reset();
    m_socket->reset();
    m_queueSubject = m_tokens->subject();
}

void ChatConnectionManager::retryNow() {
    if (m_disposed) return;
    m_socket->restartFresh();
}

void ChatConnectionManager::dispose() {
    if (m_disposed) return;
    // Set before the socket is disposed, so calls that come back here meanwhile return at once;
    // the destructor's second call does too.
    m_disposed = true;
    ++m_generation;
    QObject::disconnect(m_tokenSubscription);
    m_socket->dispose();
}

}  // namespace corvane
