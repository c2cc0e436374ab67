/*
 * Translates between the chat's JSON frames and the program's own values. The parsing half reads
 * fields through helpers that yield no value for something missing or unreadable, then fills in
 * defaults, so a partial object still gives a usable message or session summary. The time helpers
 * share one cached zone, so text written by one reads back to the same instant through the other,
 * apart from hours a clock change repeats. The building half wraps its arguments in an action
 * object, and the pieces must be added in the order in which they should go out.
 */
#include "app/chat/chat_protocol.h"

#include "app/core/json_validators.h"

#include <QRandomGenerator>
#include <QTimeZone>

#include <algorithm>
#include <chrono>

namespace corvane {
namespace {

std::optional<QString> stringField(const nlohmann::json& object, const char* key) {
    return jsonStringOrNull(jsonFieldOrNull(object, key));
}

std::optional<qint64> intField(const nlohmann::json& object, const char* key) {
    return jsonIntOrNull(jsonFieldOrNull(object, key));
}

// Chooses by presence and not by content: a preferred value that holds an empty string still wins
// over the fallback.
template <typename T>
std::optional<T> firstOf(std::optional<T> preferred, std::optional<T> fallback) {
    return preferred ? preferred : fallback;
}

// A session field: absent when missing or null, else its integer form or 0.
std::optional<qint64> presentIntOrZero(const nlohmann::json& object, const char* key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    // A value that is there but does not read as an integer becomes 0, so callers can tell "not
    // sent" (no value) from "sent but unreadable" (0).
    return jsonIntOrNull(value).value_or(0);
}

}  // namespace

// The system's zone, its rules read once. Local time through the C library looks at
// /etc/localtime again on every conversion, several times per chat message written.
const QTimeZone& chatTimeZone() {
    // Built on the first call and kept until the process ends, so a change of the system's zone
    // while running is not seen here.
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

std::optional<qint64> chatMSecsOfIsoTime(const QString& isoTime) {
    const QString text = isoTime.trimmed();
    // indexOf gives -1 for a missing separator, so max picks whichever of the two is there.
    // "2024-03-05T10:20:30.500" splits at 10, leaving "10:20:30.500" as the clock; a bare date
    // gives -1 and an empty clock.
    const qsizetype split = std::max(text.indexOf(u'T'), text.indexOf(u' '));
    const QStringView clock = split > 0 ? QStringView(text).mid(split + 1) : QStringView();
    // Looks for the sign in the clock part alone, because the dashes of the date would otherwise
    // pass for a negative offset.
    const bool offset = clock.endsWith(u'Z') || clock.contains(u'+') || clock.contains(u'-');
    if (offset) {
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        return time.isValid() ? std::optional<qint64>(time.toMSecsSinceEpoch()) : std::nullopt;
    }
    // Without a clock part the text counts as a date, and the time is local midnight.
    const QDate date = QDate::fromString(split > 0 ? text.left(split) : text, Qt::ISODate);
    const QTime time = split > 0 ? QTime::fromString(clock.toString(), Qt::ISODateWithMs) : QTime(0, 0);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime local(date, time, chatTimeZone());
    return local.isValid() ? std::optional<qint64>(local.toMSecsSinceEpoch()) : std::nullopt;
}

std::optional<QString> chatLocalIsoTime(qint64 secondsSinceEpoch) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, chatTimeZone());
    if (!time.isValid()) return std::nullopt;
    const QString text = chatLocalIsoTime(time);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Converts to the shared zone first, so a time given in another zone is written as the same
// instant in local terms. The text carries no offset, which is why chatMSecsOfIsoTime reads such
// text as local.
QString chatLocalIsoTime(const QDateTime& time) {
    return time.toTimeZone(chatTimeZone()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

ChatMessage parseChatMessage(const nlohmann::json& object) {
    const qint64 senderType = intField(object, "sender_type").value_or(kChatSenderService);
    const bool mine = senderType == kChatSenderUser;
    // A message counts as read when this field yields a value; no separate flag is looked at.
    const auto readAt = intField(object, "read_at");

    std::optional<QString> createdAt;
    // The numeric time comes first and is turned into local text with ".000" milliseconds. The
    // "created" text is taken as it stands, and just when the number is missing or outside the
    // range of dates.
    if (const auto seconds = intField(object, "created_at")) createdAt = chatLocalIsoTime(*seconds);
    if (!createdAt) createdAt = stringField(object, "created");

    // Designated initializers must follow the order in which the struct declares its fields.
    // notSent is left at false, since a parsed message comes from the service.
    return ChatMessage{
        .id = stringField(object, "id"),
        .messageType = intField(object, "msg_type").value_or(0),
        .content = firstOf(stringField(object, "content"), stringField(object, "text")),
        .imageUrl = stringField(object, "image_url"),
        .videoUrl = stringField(object, "video_url"),
        .voiceUrl = stringField(object, "voice_url"),
        .voiceDuration = intField(object, "voice_duration"),
        .fileUrl = stringField(object, "file_url"),
        .fileName = stringField(object, "file_name"),
        .fileSize = intField(object, "file_size"),
        .senderId = firstOf(stringField(object, "sender_id"), stringField(object, "from_user_id")),
        .senderName = firstOf(stringField(object, "sender_name"), stringField(object, "from_user")),
        .senderRole = mine ? QStringLiteral("user") : QStringLiteral("service"),
        .recipientId = stringField(object, "to_user_id"),
        .sessionId = stringField(object, "session_id"),
        .source = stringField(object, "source"),
        .createdAt = createdAt,
        .isMine = mine,
        .isRead = readAt.has_value(),
        .readAt = readAt,
        .localId = stringField(object, "local_id"),
        .clientMessageId = stringField(object, "client_message_id"),
    };
}

// The count falls back to 0, while the other three fields stay absent when the object lacks them.
ChatSessionSummary parseChatSessionSummary(const nlohmann::json& object) {
    return ChatSessionSummary{
        .sessionId = presentIntOrZero(object, "session_id"),
        .status = presentIntOrZero(object, "status"),
        .lastMessageAt = presentIntOrZero(object, "last_message_at"),
        .unreadCount = jsonIntOr(jsonFieldOrNull(object, "unread_count"), 0),
    };
}

QString chatClientMessageId() {
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Clearing the top bit keeps the number within 0 to 2147483647, so it also fits a signed
    // 32-bit integer.
    const quint32 random = QRandomGenerator::global()->generate() & 0x7fffffffu;
    return QStringLiteral("cm_%1_%2").arg(micros).arg(random);
}

// A case-sensitive search anywhere in the text: "token expired" matches, "Token expired" does not.
bool isChatAuthError(const QString& text) {
    return text.contains(u"401") || text.contains(u"403") || text.contains(u"token");
}

namespace {

ChatOutgoingMessage actionWithData(const char* action, ChatOutgoingMessage data) {
    ChatOutgoingMessage message;
    // The action is inserted before the data because ordered JSON writes its keys in the order of
    // insertion.
    message["action"] = action;
    message["data"] = std::move(data);
    return message;
}

// A default-constructed JSON value is null, so the object is made explicitly to send "data" as {}.
ChatOutgoingMessage emptyData() { return ChatOutgoingMessage::object(); }

}  // namespace

ChatOutgoingMessage chatMySessionsAction() { return actionWithData(chat_actions::kMySessions, emptyData()); }

ChatOutgoingMessage chatEnterSessionAction(qint64 sessionId) {
    ChatOutgoingMessage data;
    data["session_id"] = sessionId;
    return actionWithData(chat_actions::kEnterSession, std::move(data));
}

ChatOutgoingMessage chatLeaveSessionAction() { return actionWithData(chat_actions::kLeaveSession, emptyData()); }

ChatOutgoingMessage chatSendTextAction(const QString& clientMessageId, qint64 sessionId, const QString& content) {
    ChatOutgoingMessage data;
    data["client_message_id"] = clientMessageId.toStdString();
    data["session_id"] = sessionId;
    data["msg_type"] = kChatTextMessage;
    data["content"] = content.toStdString();
    return actionWithData(chat_actions::kSend, std::move(data));
}

ChatOutgoingMessage chatHistoryAction(qint64 sessionId, qint64 page) {
    ChatOutgoingMessage data;
    data["session_id"] = sessionId;
    data["page"] = page;
    data["page_size"] = kChatHistoryPageSize;
    return actionWithData(chat_actions::kHistory, std::move(data));
}

ChatOutgoingMessage chatReadAction(qint64 sessionId, qint64 lastMessageId) {
    ChatOutgoingMessage data;
    data["session_id"] = sessionId;
    data["last_msg_id"] = lastMessageId;
    return actionWithData(chat_actions::kRead, std::move(data));
}

// Heartbeat frames consist of the action alone, without a "data" key, so they do not go through
// actionWithData.
ChatOutgoingMessage chatPingAction() {
    ChatOutgoingMessage message;
    message["action"] = chat_actions::kPing;
    return message;
}

ChatOutgoingMessage chatPongAction() {
    ChatOutgoingMessage message;
    message["action"] = chat_actions::kPong;
    return message;
}

QString chatActionOf(const ChatOutgoingMessage& message) {
    if (!message.is_object()) return {};
    const auto it = message.find("action");
    // The type is checked first because get<std::string>() throws on a value that is not a string.
    if (it == message.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace corvane
