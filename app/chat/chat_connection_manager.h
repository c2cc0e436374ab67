#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ChatSocket;
class ChatTokenSource;

// Tells whether the caller still wants the connection (its screen is still open, say).
using ChatStillWanted = std::function<bool()>;

// Ties the chat socket to the signed-in user's access token: connects on demand, follows every
// token change (sign-in, refresh, sign-out) by leaving the session and reconnecting with the new
// token, and reconnects with a freshly refreshed token after the service refused the old one.
// Each token change starts a new generation that voids work begun before it. Nothing throws:
// failures end as a false answer, the socket reports the rest on its event stream.
//
// Messages of one account never go out on another's connection: when the token stream ends the
// session or brings a token of another account, the send queue is emptied before anything
// connects again.
class ChatConnectionManager : public QObject {
    Q_OBJECT

public:
    ChatConnectionManager(std::shared_ptr<ChatSocket> socket, std::shared_ptr<ChatTokenSource> tokens,
                          QObject* parent = nullptr);
    ~ChatConnectionManager() override;

    // True when the socket is connected at the end.
    QCoro::Task<bool> ensureConnected(ChatStillWanted stillWanted = {});
    QCoro::Task<bool> reconnectWithFreshToken(ChatStillWanted stillWanted = {});
    QCoro::Task<void> onAccessTokenChanged(std::optional<QString> token, std::uint64_t generation, bool forced = false);
    bool isCurrent(std::uint64_t generation, const ChatStillWanted& stillWanted = {}) const;

    // One value of the access-token stream.
    void handleTokenStream(std::optional<QString> token);

    // The signed-in account changed: forget the token, empty the queue, disconnect.
    void reset();
    // Reconnects at once with the token the socket holds, the attempt count started anew.
    void retryNow();
    // For good; the socket is disposed with it.
    void dispose();

    bool isDisposed() const { return m_disposed; }
    std::uint64_t generation() const { return m_generation; }
    const std::optional<QString>& lastToken() const { return m_lastToken; }
    const std::shared_ptr<ChatSocket>& socket() const { return m_socket; }

private:
    bool wanted(const ChatStillWanted& stillWanted) const { return !stillWanted || stillWanted(); }
    void leaveAndDisconnect();

    std::shared_ptr<ChatSocket> m_socket;
    std::shared_ptr<ChatTokenSource> m_tokens;
    QMetaObject::Connection m_tokenSubscription;
    std::uint64_t m_generation = 0;
    bool m_disposed = false;
    std::optional<QString> m_lastToken;
    // The account whose messages the socket may still hold in its queue.
    std::optional<QString> m_queueSubject;
};

}  // namespace corvane
