#pragma once

#include "app/chat/chat_endpoint.h"
#include "app/chat/chat_protocol.h"
#include "app/chat/chat_send_queue.h"
#include "app/chat/chat_socket_event.h"
#include "platform/cancel_token.h"
#include "platform/clock.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace corvane {

namespace platform {
class Connectivity;
}

// The wait before reconnect attempt n (from 1): 0.5 s doubling, at most 30 s; no jitter.
std::chrono::milliseconds chatReconnectDelay(int attempt);

// The one realtime connection of the customer-service chat, authenticated with the signed-in
// user's bearer token. It opens a fresh WebSocket per attempt, keeps the connection alive with
// its own heartbeat (Qt's ping never times out), reconnects with a bounded back-off, queues what
// it cannot write and reports everything on eventReceived. It knows nothing of sessions: the
// connection manager decides when to connect and with which token.
//
// Every event reaches listeners from the event loop, never inside the call that caused it, and
// none after dispose(). A disconnect, a newer attempt or dispose() voids whatever older
// attempts, channels and timers still have in flight.
class ChatSocket : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kHeartbeatInterval{25};
    static constexpr std::chrono::seconds kPongTimeout{5};
    static constexpr int kMaxReconnectAttempts = 10;

    ChatSocket(ChatEndpoint endpoint, std::shared_ptr<platform::Connectivity> connectivity,
               std::shared_ptr<platform::Clock> clock, QObject* parent = nullptr);
    ~ChatSocket() override;

    bool isConnected() const { return m_channel != nullptr; }
    bool isConnecting() const { return m_connecting; }
    bool isDisposed() const { return m_disposed; }

    // The token of the next connect; set by the connection manager.
    const std::optional<QString>& token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }

    // The handshake: the endpoint's URL with the bearer token in "Authorization", the only place
    // the token travels.
    QNetworkRequest buildConnectRequest() const;

    // Completes when the attempt ends. Does nothing when connected or disposed. During an attempt
    // it asks for one follow-up attempt (made only when that one ends without a connection) and
    // completes when the running attempt ends.
    QCoro::Task<void> connect();
    // Drops the connection (and any scheduled reconnect) without an event.
    void disconnect();
    // Drops the connection and connects again; from a connected state the next connect reports
    // `reconnected`.
    QCoro::Task<void> reconnectNow();
    // Starts the attempt count anew, drops the connection and connects again without waiting.
    void restartFresh();
    // Clears the queue, forgets the token, starts the attempt count anew and disconnects.
    void reset();
    // For good: nothing connects again and no event is reported any more.
    void dispose();

    // Writes the message now, or queues it when that cannot be done. Never throws. A chat message
    // (keyed by its client message id) counts as delivered only once the service echoed it: one
    // written on a connection that ends before the echo goes out again after the reconnect, first
    // of all; the service keeps it once by its client message id.
    void send(ChatOutgoingMessage message, QString queueKey = {});
    void sendChatMessage(const QString& clientMessageId, qint64 sessionId, const QString& content);
    void requestHistory(qint64 sessionId, qint64 page);
    void markRead(qint64 sessionId, qint64 lastMessageId);
    void sendLeaveSession();
    void requestMySessions();
    void sendEnterSession(qint64 sessionId);

    // Drops the waiting messages and those awaiting their echo; the connection manager does so
    // before another account connects.
    void clearSendQueue();
    const ChatSendQueue& sendQueue() const { return m_queue; }
    // Chat messages written on this connection whose echo has not come yet.
    int unconfirmedCount() const { return int(m_unconfirmed.size()); }

    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool hasScheduledReconnect() const { return m_reconnectTimer.isActive(); }
    bool isAwaitingPong() const { return m_pongTimer.isActive(); }

signals:
    void eventReceived(const corvane::ChatSocketEvent& event);

private:
    struct ChannelDeleter {
        void operator()(QWebSocket* socket) const;
    };
    using Channel = std::unique_ptr<QWebSocket, ChannelDeleter>;
    struct OpenedChannel {
        Channel channel;
        QString error;
    };

    QCoro::Task<void> runAttempt(std::uint64_t generation);
    void endAttempt();
    QCoro::Task<OpenedChannel> openChannel(QNetworkRequest request);
    bool networkAvailable() const;
    void holdChannel(Channel channel, std::uint64_t generation);
    void cutChannelConnections();
    void closeChannel(Channel channel);

    void onFrame(std::uint64_t generation, const QString& frame);
    void onChannelError(std::uint64_t generation, const QString& error);
    void onChannelDone(std::uint64_t generation);

    void scheduleReconnect();
    void startHeartbeat();
    void stopHeartbeat();
    void onHeartbeat();
    void onPongTimeout(std::uint64_t generation);

    bool trySend(const QString& text);
    void flushQueue();
    void noteWritten(ChatSendQueue::Item item);
    void confirmDelivered(const QString& clientMessageId);
    void requeueUnconfirmed();
    void onQueueDropped(const ChatSendQueue::Item& item);
    void emitEvent(ChatSocketEvent event);
    void transportFailed(const QString& text);

    ChatEndpoint m_endpoint;
    std::shared_ptr<platform::Connectivity> m_connectivity;
    std::shared_ptr<platform::Clock> m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::optional<QString> m_token;
    Channel m_channel;
    std::vector<QMetaObject::Connection> m_channelConnections;
    platform::ClockTimer m_heartbeatTimer;
    platform::ClockTimer m_pongTimer;
    platform::ClockTimer m_reconnectTimer;
    // Ends an opening that is still waiting when the socket is disposed.
    platform::CancelSource m_openCancel;
    // Set when the running attempt ends; connect calls folded into it wait for it.
    platform::Completer<void> m_attemptEnded;

    bool m_connecting = false;
    bool m_connectPending = false;
    std::uint64_t m_generation = 0;
    int m_reconnectAttempts = 0;
    bool m_disposed = false;
    ChatSendQueue m_queue;
    // "chat.send" messages written on the held channel, oldest first, until their "chat.sent".
    std::vector<ChatSendQueue::Item> m_unconfirmed;
};

}  // namespace corvane
