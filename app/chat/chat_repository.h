#pragma once

#include "app/account/session_identity.h"
#include "app/chat/chat_cache_write_buffer.h"
#include "app/chat/chat_message_row.h"
#include "app/chat/chat_protocol.h"
#include "app/chat/chat_socket_event.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class AuthSessionViewNotifier;
class ChatCache;
class ChatSessionController;
class ChatSocket;

// The messages of the current session as the chat panel shows them.
struct ChatMessagesState final {
    QList<ChatMessage> messages;  // oldest first
    bool hasMore = true;
    qint64 page = 1;  // the last history page merged
    bool sending = false;
    bool loading = false;

    bool operator==(const ChatMessagesState&) const = default;
};

// The in-memory duplicate key: "client:<id>", else "local:<id>", else "id:<id>" (not "0"); none
// for a message with none of them.
std::optional<QString> chatMessageMergeKey(const ChatMessage& message);

// The socket's senders of the message layer.
class ChatSessionActions {
public:
    static constexpr int kPageSize = kChatHistoryPageSize;

    explicit ChatSessionActions(std::shared_ptr<ChatSocket> socket) : m_socket(std::move(socket)) {}

    void sendText(const QString& clientMessageId, qint64 sessionId, const QString& content);
    void loadPage(qint64 page, qint64 sessionId);
    void markRead(qint64 lastMessageId, qint64 sessionId);

private:
    std::shared_ptr<ChatSocket> m_socket;
};

// Every rule of merging, ordering, paging and caching the messages of the signed-in account's
// session. Answers of an older request, session or account are dropped.
class ChatRepository : public platform::Notifier<ChatMessagesState> {
    Q_OBJECT

public:
    static constexpr int kMemoryLimit = 200;
    static constexpr qint64 kEchoWindowMs = 120'000;

    ChatRepository(std::shared_ptr<ChatSessionActions> actions, std::shared_ptr<ChatCache> cache,
                   ChatSessionController* sessions, AuthSessionViewNotifier* sessionView,
                   std::shared_ptr<platform::Clock> clock, QObject* parent = nullptr);
    ~ChatRepository() override;

    QCoro::Task<void> enterSession(qint64 sessionId);
    void loadMore(qint64 sessionId);
    void sendText(qint64 sessionId, const QString& text);

    void applyHistoryPage(const QList<ChatMessage>& messages, const std::optional<SessionIdentity>& identity);
    void applySent(const ChatMessage& echo, const std::optional<SessionIdentity>& identity);
    void applyReadReceipt(const ChatReadReceipt& receipt, const std::optional<SessionIdentity>& identity,
                          std::optional<qint64> sessionId);
    void applyIncoming(const ChatMessage& message, const std::optional<SessionIdentity>& identity,
                       std::optional<qint64> sessionId);
    // The socket gave up on the message with this client message id: its local copy shows as not
    // sent, on screen and in the cache, until an echo or the service's history says otherwise.
    void applyNotSent(const QString& clientMessageId, const std::optional<SessionIdentity>& identity);

    void dispose() { m_disposed = true; }
    const std::optional<SessionIdentity>& identity() const { return m_identity; }

private:
    struct PendingRequest {
        qint64 sessionId = 0;
        qint64 page = 1;
        SessionIdentity identity;
    };

    bool isOnline() const;
    void onIdentityChanged();
    void applyCachedPage(const QList<ChatMessageRowData>& rows, const SessionIdentity& identity,
                         std::uint64_t generation, qint64 sessionId);
    void write(QList<ChatMessage> messages, const SessionIdentity& identity, QStringList replacedKeys = {});

    std::shared_ptr<ChatSessionActions> m_actions;
    std::shared_ptr<ChatCache> m_cache;
    QPointer<ChatSessionController> m_sessions;
    QPointer<AuthSessionViewNotifier> m_sessionView;
    std::shared_ptr<platform::Clock> m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_disposed = false;
    std::optional<SessionIdentity> m_identity;
    std::optional<PendingRequest> m_pending;
    std::uint64_t m_generation = 0;
};

// Routes the socket's message events to the repository, batching received messages, and is what
// the chat panel calls.
class CustomerServiceChatController : public QObject {
    Q_OBJECT

public:
    struct Incoming {
        ChatMessage message;
        std::optional<SessionIdentity> identity;
        std::optional<qint64> sessionId;
    };

    CustomerServiceChatController(std::shared_ptr<ChatSocket> socket, std::shared_ptr<ChatRepository> repository,
                                  std::shared_ptr<ChatSessionActions> actions, ChatSessionController* sessions,
                                  AuthSessionViewNotifier* sessionView, std::shared_ptr<platform::Clock> clock,
                                  QObject* parent = nullptr);
    ~CustomerServiceChatController() override;

    void sendText(qint64 sessionId, const QString& text);
    QCoro::Task<void> enterSession(qint64 sessionId);
    void loadMore(qint64 sessionId);
    void markRead(qint64 lastMessageId, qint64 sessionId);

    void flushIncoming(QList<Incoming> items);
    void dispose();

private:
    std::optional<SessionIdentity> currentIdentity() const;
    void subscribe();
    void onSocketEvent(const ChatSocketEvent& event, const std::optional<SessionIdentity>& identity);

    std::shared_ptr<ChatSocket> m_socket;
    std::shared_ptr<ChatRepository> m_repository;
    std::shared_ptr<ChatSessionActions> m_actions;
    QPointer<ChatSessionController> m_sessions;
    QPointer<AuthSessionViewNotifier> m_sessionView;
    std::optional<SessionIdentity> m_identity;
    QMetaObject::Connection m_subscription;
    ChatCacheWriteBuffer<Incoming> m_buffer;
};

extern const platform::Provider<ChatSessionActions> chatSessionActionsProvider;
extern const platform::Provider<ChatRepository> chatRepositoryProvider;
extern const platform::Provider<CustomerServiceChatController> customerServiceChatControllerProvider;

}  // namespace corvane
