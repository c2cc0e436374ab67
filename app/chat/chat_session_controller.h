#pragma once

#include "app/account/session_identity.h"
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

#include <chrono>
#include <memory>
#include <optional>

namespace corvane {

class AuthSessionViewNotifier;
class ChatConnectionManager;
class ChatSocket;
class ChatTokenSource;

// The socket as far as the chat screens care.
enum class CustomerServiceTransportStatus { idle, open, disconnected, reconnecting };
// Whether the user has a session to talk in.
enum class CustomerServiceBusinessStatus { idle, bindingSession, ready, reconnecting, failed };

QString toString(CustomerServiceTransportStatus status);  // "CustomerServiceTransportStatus.open", ...
QString toString(CustomerServiceBusinessStatus status);

struct CustomerServiceState final {
    CustomerServiceTransportStatus transportStatus = CustomerServiceTransportStatus::idle;
    CustomerServiceBusinessStatus businessStatus = CustomerServiceBusinessStatus::idle;
    std::optional<qint64> sessionId;
    QList<ChatSessionSummary> sessions;
    qint64 unreadCount = 0;
    std::optional<QString> errorText;

    // Usable for sending and paging.
    bool isUsable() const {
        return transportStatus == CustomerServiceTransportStatus::open &&
               businessStatus == CustomerServiceBusinessStatus::ready;
    }

    bool operator==(const CustomerServiceState&) const = default;
};

inline constexpr char kChatInitFailedText[] = "客服连接初始化失败，请重试";
inline constexpr char kChatBindTimeoutText[] = "客服会话连接超时，请重试";
inline constexpr char kChatAuthFailedText[] = "WebSocket 认证失败";
inline constexpr char kChatLoginExpiredText[] = "登录已过期，请重新登录";

// Decides, for the signed-in account, whether the customer-service chat can be used now and in
// which session: asks for the user's sessions once the socket is connected, enters one, follows
// session updates and turns connection and token problems into a failure with a retry. Its state
// survives the drawer closing; only another account resets it.
//
// The navigation frame's drawer calls resume when it opens and pause when it closes; a pause
// starts the idle timer, which disconnects the socket unless the drawer opened again first.
class ChatSessionController : public platform::Notifier<CustomerServiceState> {
    Q_OBJECT

public:
    ChatSessionController(std::shared_ptr<ChatSocket> socket, std::shared_ptr<ChatConnectionManager> manager,
                          std::shared_ptr<ChatTokenSource> tokens, AuthSessionViewNotifier* sessionView,
                          std::shared_ptr<platform::Clock> clock, std::chrono::milliseconds bindTimeout,
                          QObject* parent = nullptr);
    ~ChatSessionController() override;

    QCoro::Task<void> initialize();
    // The retry of the binding while the transport is open.
    void bindSession();
    // The retry while the transport is not open: after a refused token with a fresh one.
    QCoro::Task<void> retryConnection();
    void adoptSessionId(std::optional<qint64> sessionId);
    void reenterCurrentSession();
    void leaveSession();

    // Whether the drawer is open.
    void setActive(bool active) { m_active = active; }
    // The drawer closed: leave the session and start the idle timer (the idle delay read anew);
    // when it fires while the drawer is still closed the socket disconnects.
    void pause();
    // The drawer opened: the idle timer stops, a connection is made when there is none, then the
    // session is entered again.
    QCoro::Task<void> resume();
    // The drawer stayed closed for the idle delay.
    void disconnectIdle();
    bool hasIdleTimer() const { return m_idleTimer.isActive(); }
    // How long the socket stays after a pause; 10 minutes unless set.
    void setIdleDelay(std::function<std::chrono::milliseconds()> delay) { m_idleDelay = std::move(delay); }
    // Signed in while the socket holds no connection.
    bool needsConnection() const;
    bool isActive() const { return m_active; }
    bool isDisposed() const { return m_disposed; }
    void dispose();

    const std::optional<SessionIdentity>& identity() const { return m_identity; }
    std::optional<qint64> enteredSessionId() const { return m_enteredSessionId; }
    bool isBindingRequested() const { return m_bindingRequested; }
    bool hasBindTimer() const { return m_bindTimer.isActive(); }

private:
    std::optional<SessionIdentity> currentIdentity() const;
    void subscribeSocket();
    void startAfterThisTurn();
    void onSocketEvent(const ChatSocketEvent& event);
    void onIdentityChanged();
    void markBinding();
    void requestSessions(bool force = false);
    void onBindTimeout();
    void applySessionList(const QList<ChatSessionSummary>& sessions);
    void applySessionUpdate(const ChatSessionSummary& session);
    void adoptSentSession(const ChatMessage& message);
    void forgetBinding();
    void update(const std::function<void(CustomerServiceState&)>& change);

    std::shared_ptr<ChatSocket> m_socket;
    std::shared_ptr<ChatConnectionManager> m_manager;
    std::shared_ptr<ChatTokenSource> m_tokens;
    QPointer<AuthSessionViewNotifier> m_sessionView;
    std::shared_ptr<platform::Clock> m_clock;
    std::chrono::milliseconds m_bindTimeout;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QMetaObject::Connection m_eventSubscription;
    platform::ClockTimer m_bindTimer;
    platform::ClockTimer m_idleTimer;
    std::function<std::chrono::milliseconds()> m_idleDelay;
    bool m_bindingRequested = false;
    bool m_active = true;
    bool m_disposed = false;
    bool m_retrying = false;
    bool m_authFailed = false;
    std::optional<qint64> m_enteredSessionId;
    std::optional<SessionIdentity> m_identity;
};

// How long the service may take to list the user's sessions: 10 s.
extern const platform::Provider<const std::chrono::milliseconds> customerServiceBindTimeout;
// How long the socket stays connected after the drawer closed: 10 minutes.
extern const platform::Provider<const std::chrono::milliseconds> customerServiceIdleDisconnectDelay;
extern const platform::Provider<ChatSessionController> chatSessionControllerProvider;

}  // namespace corvane
