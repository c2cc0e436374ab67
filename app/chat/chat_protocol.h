#pragma once

#include "app/core/value_hash.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The frames of the customer-service chat socket: every frame in either direction is one text
// frame holding one JSON object keyed by "action". Outgoing objects keep their keys in the order
// written ("action" first, then "data" with its keys in the service's order), so they are built
// as ordered JSON.

namespace corvane {

using ChatOutgoingMessage = nlohmann::ordered_json;

namespace chat_actions {
inline constexpr char kMySessions[] = "chat.my_sessions";
inline constexpr char kEnterSession[] = "chat.enter_session";
inline constexpr char kLeaveSession[] = "chat.leave_session";
inline constexpr char kSend[] = "chat.send";
inline constexpr char kSent[] = "chat.sent";
inline constexpr char kHistory[] = "chat.history";
inline constexpr char kRead[] = "chat.read";
inline constexpr char kMessage[] = "chat.message";
inline constexpr char kSessionUpdate[] = "chat.session_update";
inline constexpr char kSessionClosed[] = "chat.session_closed";
inline constexpr char kError[] = "chat.error";
inline constexpr char kPing[] = "ping";
inline constexpr char kPong[] = "pong";
}  // namespace chat_actions

// The page size of every history request.
inline constexpr int kChatHistoryPageSize = 50;

// `msg_type`: 1 text, 2 image, 3 voice, 4 file. The client only sends text.
inline constexpr qint64 kChatTextMessage = 1;

// `sender_type`: 1 is the user, every other value the service side (2 when absent).
inline constexpr qint64 kChatSenderUser = 1;
inline constexpr qint64 kChatSenderService = 2;

// One chat message as the service sends it, or a local copy of one the user sent.
struct ChatMessage final {
    std::optional<QString> id;
    qint64 messageType = 0;
    std::optional<QString> content;
    std::optional<QString> imageUrl;
    std::optional<QString> videoUrl;
    std::optional<QString> voiceUrl;
    std::optional<qint64> voiceDuration;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<qint64> fileSize;
    std::optional<QString> senderId;
    std::optional<QString> senderName;
    QString senderRole = QStringLiteral("service");  // "user" or "service"
    std::optional<QString> recipientId;
    std::optional<QString> sessionId;
    std::optional<QString> source;
    std::optional<QString> createdAt;  // local ISO-8601 with milliseconds, no zone designator
    bool isMine = false;
    bool isRead = false;
    std::optional<qint64> readAt;
    std::optional<QString> localId;
    std::optional<QString> clientMessageId;
    // A copy of the user's own message that never reached the service: the send queue gave up on it.
    bool notSent = false;

    bool operator==(const ChatMessage&) const = default;
    std::size_t hash() const {
        return hashValues(id, messageType, content, imageUrl, videoUrl, voiceUrl, voiceDuration, fileUrl, fileName,
                          fileSize, senderId, senderName, senderRole, recipientId, sessionId, source, createdAt,
                          isMine, isRead, readAt, localId, clientMessageId, notSent);
    }
};

// One customer-service session of the user.
struct ChatSessionSummary final {
    std::optional<qint64> sessionId;
    std::optional<qint64> status;  // passed through as the service gives it
    std::optional<qint64> lastMessageAt;
    qint64 unreadCount = 0;

    bool operator==(const ChatSessionSummary&) const = default;
    std::size_t hash() const { return hashValues(sessionId, status, lastMessageAt, unreadCount); }
};

// The service's note that messages of a session were read up to an id.
struct ChatReadReceipt final {
    QString sessionId;  // never empty
    std::optional<qint64> readAt;
    std::optional<qint64> lastMessageId;

    bool operator==(const ChatReadReceipt&) const = default;
    std::size_t hash() const { return hashValues(sessionId, readAt, lastMessageId); }
};

// Reads a message object leniently, as the service's fields vary (numbers as strings, "text"
// for "content", "from_user_id" for "sender_id"); never fails.
ChatMessage parseChatMessage(const nlohmann::json& object);
ChatSessionSummary parseChatSessionSummary(const nlohmann::json& object);

// The local ISO-8601 text of a second since the epoch, as messages carry their time; none when
// the second lies outside what a date can hold.
std::optional<QString> chatLocalIsoTime(qint64 secondsSinceEpoch);
QString chatLocalIsoTime(const QDateTime& time);
// Milliseconds since the epoch of an ISO-8601 time as messages carry it: local when it names no
// offset. None when it does not read.
std::optional<qint64> chatMSecsOfIsoTime(const QString& isoTime);

// "cm_" + microseconds since the epoch + "_" + a fresh non-negative random number.
QString chatClientMessageId();

// True for an error text of the service that means the token was refused.
bool isChatAuthError(const QString& text);

// The client's actions.
ChatOutgoingMessage chatMySessionsAction();
ChatOutgoingMessage chatEnterSessionAction(qint64 sessionId);
ChatOutgoingMessage chatLeaveSessionAction();
ChatOutgoingMessage chatSendTextAction(const QString& clientMessageId, qint64 sessionId, const QString& content);
ChatOutgoingMessage chatHistoryAction(qint64 sessionId, qint64 page);
ChatOutgoingMessage chatReadAction(qint64 sessionId, qint64 lastMessageId);
ChatOutgoingMessage chatPingAction();
ChatOutgoingMessage chatPongAction();

// The action of an outgoing message; "" when it has none.
QString chatActionOf(const ChatOutgoingMessage& message);

}  // namespace corvane
