#pragma once

#include "app/core/value_hash.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace corvane {

// The table of the chat cache and its columns, in their order.
inline constexpr char kChatMessageTable[] = "chat_message_row";
inline const QStringList kChatMessageColumns{
    QStringLiteral("account_id"), QStringLiteral("cache_key"),  QStringLiteral("id"),
    QStringLiteral("session_id"), QStringLiteral("sender_type"), QStringLiteral("sender_id"),
    QStringLiteral("msg_type"),   QStringLiteral("content"),     QStringLiteral("image_url"),
    QStringLiteral("voice_url"),  QStringLiteral("file_url"),    QStringLiteral("file_name"),
    QStringLiteral("file_size"),  QStringLiteral("created_at"),  QStringLiteral("read_at"),
    QStringLiteral("is_read"),    QStringLiteral("is_sent"),     QStringLiteral("local_id"),
    QStringLiteral("client_message_id")};

// One cached message as stored: times in seconds since the epoch, `senderType` 1 for the user
// and 2 for the service side.
struct ChatMessageRowData final {
    QString accountId;
    QString cacheKey;
    qint64 id = 0;
    qint64 sessionId = 0;
    qint64 senderType = 2;
    std::optional<qint64> senderId;
    qint64 msgType = 1;
    std::optional<QString> content;
    std::optional<QString> imageUrl;
    std::optional<QString> voiceUrl;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<qint64> fileSize;
    qint64 createdAt = 0;
    std::optional<qint64> readAt;
    bool isRead = false;
    bool isSent = false;
    std::optional<QString> localId;
    std::optional<QString> clientMessageId;

    // Keys are the field names.
    nlohmann::json toJson() const;
    // "ChatMessageRowData(accountId: …, cacheKey: …, …)"
    QString toString() const;

    bool operator==(const ChatMessageRowData&) const = default;
    std::size_t hash() const {
        return hashValues(accountId, cacheKey, id, sessionId, senderType, senderId, msgType, content, imageUrl,
                          voiceUrl, fileUrl, fileName, fileSize, createdAt, readAt, isRead, isSent, localId,
                          clientMessageId);
    }
};

// One column of an insert: absent (the column's default applies), or present with a value that
// may be NULL.
template <typename T>
struct ChatColumn final {
    bool present = false;
    std::optional<T> value;

    static ChatColumn absent() { return {}; }
    static ChatColumn of(std::optional<T> value) { return {.present = true, .value = std::move(value)}; }

    bool operator==(const ChatColumn&) const = default;
    std::size_t hash() const { return hashValues(present, value); }
};

// The value of an insert into the table. `account_id`, `cache_key`, `id`, `session_id` and
// `created_at` must be present; the others fall back to their defaults or NULL.
struct ChatMessageRowCompanion final {
    ChatColumn<QString> accountId;
    ChatColumn<QString> cacheKey;
    ChatColumn<qint64> id;
    ChatColumn<qint64> sessionId;
    ChatColumn<qint64> senderType;
    ChatColumn<qint64> senderId;
    ChatColumn<qint64> msgType;
    ChatColumn<QString> content;
    ChatColumn<QString> imageUrl;
    ChatColumn<QString> voiceUrl;
    ChatColumn<QString> fileUrl;
    ChatColumn<QString> fileName;
    ChatColumn<qint64> fileSize;
    ChatColumn<qint64> createdAt;
    ChatColumn<qint64> readAt;
    ChatColumn<bool> isRead;
    ChatColumn<bool> isSent;
    ChatColumn<QString> localId;
    ChatColumn<QString> clientMessageId;
    ChatColumn<qint64> rowid;

    // Every column of a row, all present.
    static ChatMessageRowCompanion fromRow(const ChatMessageRowData& row);

    // "ChatMessageRowCompanion(accountId: …, …, rowid: …)"
    QString toString() const;

    bool operator==(const ChatMessageRowCompanion&) const = default;
    std::size_t hash() const {
        return hashValues(accountId, cacheKey, id, sessionId, senderType, senderId, msgType, content, imageUrl,
                          voiceUrl, fileUrl, fileName, fileSize, createdAt, readAt, isRead, isSent, localId,
                          clientMessageId, rowid);
    }
};

}  // namespace corvane
