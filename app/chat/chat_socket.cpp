/*
 * Runs one WebSocket at a time through connect, hold, drop and retry, and moves chat messages
 * across those drops. connect() numbers each attempt with m_generation; runAttempt opens a channel
 * and holdChannel wires it, starts the heartbeat and flushes the queue. Handlers and timers carry
 * the generation they were made under and do nothing once it has moved on. Failures of a held
 * channel drop it, put messages without an echo back in the queue and call scheduleReconnect.
 * Everything reported goes through emitEvent, which posts it to the event loop.
 */
#include "app/chat/chat_socket.h"

#include "app/chat/chat_event_decoder.h"
#include "platform/completer.h"
#include "platform/connectivity.h"
#include "platform/logger.h"

#include <QWebSocket>

#include <algorithm>
#include <exception>
#include <utility>

namespace corvane {
namespace {

using Kind = ChatSocketEvent::Kind;

const QString kTag = QStringLiteral("ChatSocket");

// Diagnostics of the socket; the logger writes debug lines only in development builds.
void trace(const QString& line) { platform::logDebug(kTag, QStringLiteral("[WS] ") + line); }

// The result is compact JSON on one line. With its default handler dump would throw on invalid
// UTF-8; here the bad bytes are replaced.
QString encode(const ChatOutgoingMessage& message) {
    // A text the user typed may hold broken characters; they must not stop the message.
    return QString::fromStdString(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The fallback keeps the text from being empty, because openChannel reads an empty outcome as a
// successful opening.
QString errorTextOf(const QWebSocket* socket) {
    const QString text = socket->errorString();
    return text.isEmpty() ? QStringLiteral("连接已关闭") : text;
}

// Attempts started from a timer or a follow-up report on the event stream; nothing is left to
// throw to, so an escaped failure is only traced.
QCoro::Task<void> runDetached(QCoro::Task<void> attempt) {
    // A QCoro task starts at once and runs on after its handle is dropped, so callers may discard
    // the result of this function.
    try {
        co_await std::move(attempt);
    } catch (const std::exception& error) {
        trace(QStringLiteral("connect failed: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace

std::chrono::milliseconds chatReconnectDelay(int attempt) {
    const int n = std::max(attempt, 1);
    // The shift is capped at 10 so that a large attempt number cannot overflow. Attempt 1 gives
    // 500 ms, attempt 3 gives 2000 ms, and attempt 7 gives 32000 ms, which the next line cuts to
    // 30000.
    const qint64 delay = qint64(500) << std::min(n - 1, 10);
    return std::chrono::milliseconds(std::min<qint64>(delay, 30'000));
}

// Deletion is deferred because a channel can be dropped while one of its own signals is still
// being delivered.
void ChatSocket::ChannelDeleter::operator()(QWebSocket* socket) const {
    if (socket) socket->deleteLater();
}

ChatSocket::ChatSocket(ChatEndpoint endpoint, std::shared_ptr<platform::Connectivity> connectivity,
                       std::shared_ptr<platform::Clock> clock, QObject* parent)
    : QObject(parent),
      m_endpoint(std::move(endpoint)),
      m_connectivity(std::move(connectivity)),
      m_clock(std::move(clock)),
      m_queue(m_clock) {
    m_queue.setDropHandler([this](const ChatSendQueue::Item& item) { onQueueDropped(item); });
}

ChatSocket::~ChatSocket() {
    *m_alive = false;
    // Suspended coroutines hold their own copy of m_alive and test it before they touch a member
    // again.
    m_disposed = true;
    // An opening still waiting resumes now, sees the socket gone and ends; so do folded callers.
    m_openCancel.cancel();
    m_attemptEnded.complete();
    // Cut before the abort, which can emit disconnected and would otherwise call back into a
    // half-destroyed object.
    cutChannelConnections();
    if (m_channel) {
        m_channel->abort();
        // Deleted directly, since deleteLater needs an event loop that may no longer be running at
        // this point.
        delete m_channel.release();
    }
}

// A missing token would give an empty bearer value; runAttempt refuses a null or empty token
// before it gets here.
QNetworkRequest ChatSocket::buildConnectRequest() const {
    QNetworkRequest request(m_endpoint.connectUrl());
    request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + m_token.value_or(QString()).toUtf8());
    return request;
}

QCoro::Task<void> ChatSocket::connect() {
    if (m_disposed || m_channel) co_return;
    if (m_connecting) {
        // One follow-up attempt at most; this caller hears how the running one ends.
        m_connectPending = true;
        // A copy is awaited because the member is replaced when the next attempt starts, and this
        // caller belongs to the running one.
        const auto ended = m_attemptEnded;
        co_await ended.wait();
        co_return;
    }
    // disconnect() also raises the counter, so an attempt started as 4 finds 5 after a disconnect
    // and knows it is void.
    const auto generation = ++m_generation;
    m_connecting = true;
    m_attemptEnded = platform::Completer<void>();
    const auto alive = m_alive;
    std::exception_ptr escaped;
    // Caught here so that endAttempt still runs; otherwise m_connecting would stay true and later
    // calls would wait on an attempt that is over. The failure is rethrown to this caller only,
    // while folded callers just see the attempt end.
    try {
        co_await runAttempt(generation);
    } catch (...) {
        escaped = std::current_exception();
    }
    if (!*alive) co_return;
    endAttempt();
    if (escaped) std::rethrow_exception(escaped);
}

void ChatSocket::endAttempt() {
    // Cleared before the follow-up starts, or its connect() would fold into the attempt that has
    // just ended.
    m_connecting = false;
    // Copied first because the follow-up's connect() puts a new completer into the member; the
    // callers waiting on the old one must still be woken.
    auto ended = m_attemptEnded;
    if (m_connectPending && !m_disposed && !m_channel) {
        m_connectPending = false;
        // This raises the generation, which voids the reconnect timer the failed attempt may have
        // set, so the two do not both connect.
        [[maybe_unused]] auto next = runDetached(connect());
    }
    ended.complete();
}

QCoro::Task<void> ChatSocket::runAttempt(std::uint64_t generation) {
    const bool online = networkAvailable();
    if (m_disposed || generation != m_generation) co_return;
    if (!online) {
        transportFailed(QStringLiteral("网络不可用"));
        // An attempt without network or token counts towards the retry limit like a refused
        // connection. The token is read anew each time, so one set in the meantime is used by the
        // retry.
        scheduleReconnect();
        co_return;
    }
    if (!m_token || m_token->isEmpty()) {
        trace(QStringLiteral("connect() blocked: token is ") + (m_token ? QStringLiteral("empty") : QStringLiteral("null")));
        transportFailed(QStringLiteral("未登录，无法建立连接"));
        scheduleReconnect();
        co_return;
    }

    // The query is removed and only the token's length is written, so neither the query nor the
    // token shows up in this line.
    QUrl shown = m_endpoint.connectUrl();
    shown.setQuery(QString());
    trace(QStringLiteral("connecting to %1 with Bearer token (len=%2), audience=%3")
              .arg(shown.toString())
              .arg(m_token->size())
              .arg(QString::fromLatin1(kChatAudience)));

    // The coroutine can outlive the socket while it waits, so the flag is held locally and checked
    // before any member is read.
    const auto alive = m_alive;
    OpenedChannel opened = co_await openChannel(buildConnectRequest());
    if (!*alive) co_return;
    if (!opened.channel) {
        // A void attempt ends silently: whatever raised the generation has already decided what
        // happens next.
        if (m_disposed || generation != m_generation) co_return;
        trace(QStringLiteral("connect exception: ") + opened.error);
        transportFailed(QStringLiteral("WebSocket 连接失败: ") + opened.error);
        scheduleReconnect();
        co_return;
    }
    // disconnect() does not stop a handshake under way, so a channel may open for an attempt that
    // is already void; it is closed again without an event.
    if (m_disposed || generation != m_generation) {
        closeChannel(std::move(opened.channel));
        co_return;
    }
    holdChannel(std::move(opened.channel), generation);
}

bool ChatSocket::networkAvailable() const {
    // Without a connectivity source the network counts as available and the opening itself shows
    // whether it is.
    if (!m_connectivity) return true;
    try {
        return m_connectivity->state() != platform::ConnectivityState::offline;
    } catch (const std::exception& error) {
        // A check that cannot answer counts as no network; the attempt is retried later.
        trace(QStringLiteral("connectivity check failed: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

QCoro::Task<ChatSocket::OpenedChannel> ChatSocket::openChannel(QNetworkRequest request) {
    Channel channel(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest));
    QWebSocket* raw = channel.get();
    platform::Completer<QString> outcome;  // "" once open, else what went wrong
    // Connected before open() so that no outcome can be missed.
    const std::vector<QMetaObject::Connection> waits{
        QObject::connect(raw, &QWebSocket::connected, raw, [outcome]() mutable { outcome.complete(QString()); }),
        QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), raw,
                         [outcome, raw](QAbstractSocket::SocketError) mutable { outcome.complete(errorTextOf(raw)); }),
        QObject::connect(raw, &QWebSocket::disconnected, raw,
                         [outcome, raw]() mutable { outcome.complete(errorTextOf(raw)); }),
    };
    raw->open(request);

    QString error;
    try {
        error = co_await outcome.wait(m_openCancel.token());
    } catch (const platform::OperationCancelled&) {
        // Cancelling becomes an ordinary error text; runAttempt then ends on its own checks.
        error = QStringLiteral("连接已取消");
    }
    // From here on only the handlers of holdChannel may listen to this channel.
    for (const auto& connection : waits) QObject::disconnect(connection);
    if (!error.isEmpty()) {
        raw->abort();
        co_return OpenedChannel{.channel = nullptr, .error = error};
    }
    co_return OpenedChannel{.channel = std::move(channel), .error = {}};
}

void ChatSocket::holdChannel(Channel channel, std::uint64_t generation) {
    m_channel = std::move(channel);
    QWebSocket* raw = m_channel.get();
    // Read before the reset below. The count is also above zero when a first connection needed a
    // scheduled retry, so that one reports reconnected too.
    const bool wasReconnecting = m_reconnectAttempts > 0;
    m_reconnectAttempts = 0;
    m_channelConnections = {
        QObject::connect(raw, &QWebSocket::textMessageReceived, this,
                         [this, generation](const QString& frame) { onFrame(generation, frame); }),
        QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this, generation, raw](QAbstractSocket::SocketError) {
                             onChannelError(generation, errorTextOf(raw));
                         }),
        QObject::connect(raw, &QWebSocket::disconnected, this, [this, generation] { onChannelDone(generation); }),
    };
    // The heartbeat and the waiting messages come before the event, so queued messages are written
    // ahead of anything a listener sends in response.
    startHeartbeat();
    flushQueue();
    // A write of the flush that failed has already dropped the channel and said so.
    if (m_channel.get() != raw) return;
    emitEvent(ChatSocketEvent::of(wasReconnecting ? Kind::reconnected : Kind::connected));
}

// Takes over the channel and accepts null, so callers can pass m_channel without checking whether
// one is held.
void ChatSocket::closeChannel(Channel channel) {
    QWebSocket* raw = channel.release();
    if (!raw) return;
    // Kept until the close handshake ends, and with this socket at the latest.
    raw->setParent(this);
    if (!raw->isValid()) {
        raw->deleteLater();
        return;
    }
    // Connected before close(), which may finish at once; the state check after it covers a
    // channel that was already down. A second deleteLater does no harm.
    QObject::connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
    raw->close();
    if (raw->state() == QAbstractSocket::UnconnectedState) raw->deleteLater();
}

void ChatSocket::onFrame(std::uint64_t generation, const QString& frame) {
    if (m_disposed || generation != m_generation) return;
    std::optional<ChatDecodeResult> result;
    try {
        result = ChatEventDecoder::decode(frame);
    } catch (const std::exception& error) {
        // An unreadable frame is reported and skipped; the connection stays up.
        emitEvent(ChatSocketEvent::of(Kind::serverError, QStringLiteral("消息解析失败: ") + QString::fromUtf8(error.what())));
        return;
    }
    if (!result) return;
    if (result->reply) send(*result->reply);
    if (result->pongReceived) m_pongTimer.cancel();
    for (auto& event : result->events) {
        if (event.kind == Kind::messageSent && event.message && event.message->clientMessageId) {
            confirmDelivered(*event.message->clientMessageId);
        }
        emitEvent(std::move(event));
    }
    // Last, so that the frame's reply and events go out first. This drop is deliberate: it neither
    // reports disconnected nor plans a retry.
    if (result->closeConnection) disconnect();
}

void ChatSocket::onChannelError(std::uint64_t generation, const QString& error) {
    if (m_disposed || generation != m_generation) return;
    // A broken connection takes no close frame; its own end is not reported again.
    cutChannelConnections();
    if (m_channel) m_channel->abort();
    // Must come before scheduleReconnect(): it cancels the reconnect timer and raises the
    // generation that the new timer will remember.
    disconnect();
    transportFailed(QStringLiteral("WebSocket 错误: ") + error);
    scheduleReconnect();
}

// The remote end or the network closed the channel. Unlike disconnect() this reports the loss and
// leaves the generation as it is.
void ChatSocket::onChannelDone(std::uint64_t generation) {
    if (m_disposed || generation != m_generation) return;
    cutChannelConnections();
    closeChannel(std::move(m_channel));
    requeueUnconfirmed();
    stopHeartbeat();
    emitEvent(ChatSocketEvent::of(Kind::disconnected));
    scheduleReconnect();
}

// Leaves the retry count and m_connecting alone; an opening still in flight ends by itself when it
// sees the new generation.
void ChatSocket::disconnect() {
    m_reconnectTimer.cancel();
    m_connectPending = false;
    ++m_generation;
    stopHeartbeat();
    cutChannelConnections();
    closeChannel(std::move(m_channel));
    requeueUnconfirmed();
}

void ChatSocket::cutChannelConnections() {
    for (const auto& connection : m_channelConnections) QObject::disconnect(connection);
    m_channelConnections.clear();
}

QCoro::Task<void> ChatSocket::reconnectNow() {
    if (m_disposed) co_return;
    m_reconnectTimer.cancel();
    const bool held = isConnected();
    disconnect();
    // A count of 1 makes holdChannel report reconnected. If this connect fails, the next wait is
    // that of attempt 2, 1 s.
    if (held) m_reconnectAttempts = 1;
    co_await connect();
}

void ChatSocket::restartFresh() {
    if (m_disposed) return;
    m_reconnectAttempts = 0;
    disconnect();
    // Must follow disconnect(), which clears the pending flag. During a handshake connect() sets
    // it again, and endAttempt then starts the real attempt once the void one is over.
    [[maybe_unused]] auto attempt = runDetached(connect());
}

void ChatSocket::reset() {
    m_token.reset();
    m_reconnectAttempts = 0;
    disconnect();
    clearSendQueue();
}

void ChatSocket::dispose() {
    if (m_disposed) return;
    // Set first so that emitEvent discards anything the teardown below would report.
    m_disposed = true;
    m_reconnectTimer.cancel();
    disconnect();
    clearSendQueue();
    m_openCancel.cancel();
}

void ChatSocket::clearSendQueue() {
    m_queue.clear();
    m_unconfirmed.clear();
}

void ChatSocket::scheduleReconnect() {
    if (m_disposed) return;
    // Ten retries wait 0.5, 1, 2, 4, 8, 16 and four times 30 s, 151.5 s in all; the next failure
    // only reports the limit. A held connection, restartFresh() or reset() starts the count anew.
    if (m_reconnectAttempts >= kMaxReconnectAttempts) {
        transportFailed(QStringLiteral("重连次数已达上限"));
        return;
    }
    m_reconnectTimer.cancel();
    ++m_reconnectAttempts;
    const auto generation = m_generation;
    m_reconnectTimer = m_clock->singleShot(chatReconnectDelay(m_reconnectAttempts), this, [this, generation] {
        if (m_disposed || generation != m_generation) return;
        [[maybe_unused]] auto attempt = runDetached(connect());
    });
}

void ChatSocket::startHeartbeat() {
    m_pongTimer.cancel();
    m_heartbeatTimer = m_clock->repeating(kHeartbeatInterval, this, [this] { onHeartbeat(); });
}

void ChatSocket::stopHeartbeat() {
    m_heartbeatTimer.cancel();
    m_pongTimer.cancel();
}

void ChatSocket::onHeartbeat() {
    // A failed write has already been dealt with by trySend, so no pong is awaited.
    if (!trySend(encode(chatPingAction()))) return;
    const auto generation = m_generation;
    // On a link that never answers, the ping goes out at 25 s and the timeout comes at 30 s, well
    // before the next ping at 50 s.
    m_pongTimer = m_clock->singleShot(kPongTimeout, this, [this, generation] { onPongTimeout(generation); });
}

void ChatSocket::onPongTimeout(std::uint64_t generation) {
    if (m_disposed || generation != m_generation) return;
    transportFailed(QStringLiteral("心跳超时"));
    disconnect();
    scheduleReconnect();
}

// False means the text was not fully written and the caller must queue it; a failed write has by
// then dropped the channel and planned a retry.
bool ChatSocket::trySend(const QString& text) {
    if (!m_channel) return false;
    QWebSocket* written = m_channel.get();
    // Counted in UTF-8 bytes, as the write is: two Chinese characters are 2 in QString::size() but
    // 6 here.
    const qint64 expected = text.toUtf8().size();
    const qint64 sent = written->sendTextMessage(text);
    if (sent >= expected) return true;
    // The write can emit an error whose handler has already dropped the channel; going on would
    // report and schedule a second time.
    if (m_channel.get() != written) return false;
    // Read before disconnect() gives the channel away.
    const QString error = errorTextOf(written);
    disconnect();
    transportFailed(QStringLiteral("WebSocket 写入失败: ") + error);
    scheduleReconnect();
    return false;
}

void ChatSocket::send(ChatOutgoingMessage message, QString queueKey) {
    // Nothing connects after dispose; a queued message would only wait for ever.
    if (m_disposed) return;
    const QString text = encode(message);
    trace(QStringLiteral("send() → ") + text);
    if (trySend(text)) {
        noteWritten({.key = std::move(queueKey), .message = std::move(message), .queuedAt = m_queue.now()});
        return;
    }
    m_queue.enqueue(std::move(message), std::move(queueKey));
    trace(QStringLiteral("send() QUEUED: %1 pending").arg(m_queue.size()));
}

void ChatSocket::noteWritten(ChatSendQueue::Item item) {
    // Only chat messages are answered by an echo; what else is lost with a connection is asked
    // for again once the next one is bound.
    if (item.key.isEmpty() || chatActionOf(item.message) != QLatin1String(chat_actions::kSend)) return;
    const auto sameKey = [&item](const ChatSendQueue::Item& held) { return held.key == item.key; };
    // A message sent again under the same key is held once, so it is requeued once.
    if (std::ranges::any_of(m_unconfirmed, sameKey)) return;
    // A service that never echoes must not make the list grow without end; the queue could not
    // hold more on the next connection anyway.
    if (m_unconfirmed.size() >= std::size_t(ChatSendQueue::kCapacity)) m_unconfirmed.erase(m_unconfirmed.begin());
    m_unconfirmed.push_back(std::move(item));
}

void ChatSocket::confirmDelivered(const QString& clientMessageId) {
    std::erase_if(m_unconfirmed, [&clientMessageId](const ChatSendQueue::Item& item) { return item.key == clientMessageId; });
}

void ChatSocket::requeueUnconfirmed() {
    if (m_unconfirmed.empty()) return;
    auto items = std::exchange(m_unconfirmed, {});
    trace(QStringLiteral("%1 messages without an echo queued again").arg(items.size()));
    m_queue.requeueAtHead(std::move(items));
}

void ChatSocket::onQueueDropped(const ChatSendQueue::Item& item) {
    // Without a key no sender could match the report, so the loss of such a message is silent.
    if (item.key.isEmpty()) return;
    trace(QStringLiteral("send() DROPPED: ") + item.key);
    emitEvent(ChatSocketEvent::of(Kind::messageNotSent, item.key));
}

void ChatSocket::flushQueue() {
    if (!m_channel || m_queue.isEmpty()) return;
    auto items = m_queue.drain();
    if (!m_channel || items.empty()) return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (trySend(encode(items[i].message))) {
            noteWritten(std::move(items[i]));
            continue;
        }
        // With A written and B failing, trySend has already put a keyed chat message A back at the
        // head; B and C follow here, so the order A, B, C is kept.
        for (std::size_t j = i; j < items.size(); ++j) {
            m_queue.enqueue(std::move(items[j].message), std::move(items[j].key));
        }
        return;
    }
    trace(QStringLiteral("_flushQueue: flushed %1 messages").arg(items.size()));
}

// The client message id is also the queue key, which lets the echo confirm the message and a drop
// name it.
void ChatSocket::sendChatMessage(const QString& clientMessageId, qint64 sessionId, const QString& content) {
    send(chatSendTextAction(clientMessageId, sessionId, content), clientMessageId);
}

void ChatSocket::requestHistory(qint64 sessionId, qint64 page) { send(chatHistoryAction(sessionId, page)); }

void ChatSocket::markRead(qint64 sessionId, qint64 lastMessageId) { send(chatReadAction(sessionId, lastMessageId)); }

void ChatSocket::sendLeaveSession() { send(chatLeaveSessionAction()); }

void ChatSocket::requestMySessions() { send(chatMySessionsAction()); }

void ChatSocket::sendEnterSession(qint64 sessionId) { send(chatEnterSessionAction(sessionId)); }

void ChatSocket::emitEvent(ChatSocketEvent event) {
    if (m_disposed) return;
    // Using this as context discards posted calls if the socket is destroyed; the inner check
    // covers a dispose() between posting and delivery.
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)] {
            if (!m_disposed) emit eventReceived(event);
        },
        Qt::QueuedConnection);
}

// Only reports; dropping the channel and planning a retry are left to the callers.
void ChatSocket::transportFailed(const QString& text) { emitEvent(ChatSocketEvent::of(Kind::transportFailed, text)); }

}  // namespace corvane
