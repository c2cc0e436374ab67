/*
 * Converts chat messages to cache inserts and stored rows back to messages, and derives the key
 * that identifies a message in the cache. The round trip loses detail: ids that are not decimal
 * numbers become 0, and times are cut to whole seconds. The key is built from the message's own
 * texts before that loss, so a non-numeric id still tells messages apart.
 */
#include "app/chat/chat_message_row_mapping.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace corvane {
namespace {

// Only missing or empty text is blank; spaces count as content.
bool isBlank(const std::optional<QString>& text) { return !text || text->isEmpty(); }

// "42" gives 42; missing text, "abc" or a number too large for 64 bits gives 0.
qint64 decimalOrZero(const std::optional<QString>& text) {
    if (!text) return 0;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? value : 0;
}

// 1999 ms gives 1. A missing or unreadable time gives 0, the same as the epoch itself.
qint64 secondsOf(const std::optional<QString>& isoTime) {
    if (!isoTime) return 0;
    const auto msecs = chatMSecsOfIsoTime(*isoTime);
    return msecs ? *msecs / 1000 : 0;  // as QDateTime::toSecsSinceEpoch counts whole seconds
}

// Stable across runs and builds (unlike qHash, which is seeded per process), since the key is stored.
QString contentDigest(const ChatMessage& message) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&hash](const std::optional<QString>& text) {
        // The leading '+' or '-' keeps an empty text apart from a missing one, and the separator
        // keeps "ab", "c" apart from "a", "bc".
        hash.addData(text ? QByteArray(1, '+') + text->toUtf8() : QByteArrayLiteral("-"));
        hash.addData(QByteArrayLiteral("\x1f"));
    };
    hash.addData(QByteArray::number(message.messageType) + '\x1f');
    add(message.content);
    add(message.imageUrl);
    add(message.voiceUrl);
    add(message.fileUrl);
    add(message.fileName);
    add(message.fileSize ? std::optional<QString>(QString::number(*message.fileSize)) : std::nullopt);
    // Sixteen hex digits are the first 64 bits of the hash. Changing this length, or the order of
    // the fields above, gives messages other keys than those already stored.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

}  // namespace

// The first usable id wins: session "7" with client id "a1" gives "client:7:a1", even when a
// server id is set as well.
QString chatMessageIdentityKey(const ChatMessage& message) {
    const QString session = message.sessionId.value_or(QStringLiteral("0"));
    if (!isBlank(message.clientMessageId)) return QStringLiteral("client:%1:%2").arg(session, *message.clientMessageId);
    if (!isBlank(message.localId)) return QStringLiteral("local:%1:%2").arg(session, *message.localId);
    // "0" is what chatMessageFromRow returns for a row stored without a usable id. Taken as a real
    // id, it would give all such messages of a session one key.
    if (!isBlank(message.id) && *message.id != u"0") return QStringLiteral("server:%1:%2").arg(session, *message.id);
    // With no id at all, the time and the content stand in: "server:7:t120:" and the digest.
    // Messages equal in session, second and content share a key.
    return QStringLiteral("server:%1:t%2:%3").arg(session).arg(secondsOf(message.createdAt)).arg(contentDigest(message));
}

// `senderId` and `rowid` are not set and so stay absent in the insert.
ChatMessageRowCompanion chatMessageToRow(const ChatMessage& message, const QString& accountId) {
    ChatMessageRowCompanion row;
    row.accountId = ChatColumn<QString>::of(accountId);
    row.cacheKey = ChatColumn<QString>::of(chatMessageIdentityKey(message));
    row.id = ChatColumn<qint64>::of(decimalOrZero(message.id));
    row.sessionId = ChatColumn<qint64>::of(decimalOrZero(message.sessionId.value_or(QStringLiteral("0"))));
    row.senderType = ChatColumn<qint64>::of(message.isMine ? kChatSenderUser : kChatSenderService);
    row.msgType = ChatColumn<qint64>::of(message.messageType);
    row.content = ChatColumn<QString>::of(message.content);
    row.imageUrl = ChatColumn<QString>::of(message.imageUrl);
    row.voiceUrl = ChatColumn<QString>::of(message.voiceUrl);
    row.fileUrl = ChatColumn<QString>::of(message.fileUrl);
    row.fileName = ChatColumn<QString>::of(message.fileName);
    row.fileSize = ChatColumn<qint64>::of(message.fileSize);
    row.createdAt = ChatColumn<qint64>::of(secondsOf(message.createdAt));
    row.readAt = ChatColumn<qint64>::of(message.readAt);
    row.isRead = ChatColumn<bool>::of(message.isRead);
    // False for service messages too, so on reading it means "not sent" only together with the
    // user's sender type.
    row.isSent = ChatColumn<bool>::of(message.isMine && !message.notSent);
    row.localId = ChatColumn<QString>::of(message.localId);
    row.clientMessageId = ChatColumn<QString>::of(message.clientMessageId);
    return row;
}

ChatMessage chatMessageFromRow(const ChatMessageRowData& row) {
    ChatMessage message;
    // A message saved without an id comes back with "0", not with an empty optional.
    message.id = QString::number(row.id);
    message.sessionId = QString::number(row.sessionId);
    message.messageType = row.msgType;
    message.content = row.content;
    message.imageUrl = row.imageUrl;
    message.voiceUrl = row.voiceUrl;
    message.fileUrl = row.fileUrl;
    message.fileName = row.fileName;
    message.fileSize = row.fileSize;
    message.readAt = row.readAt;
    message.localId = row.localId;
    message.clientMessageId = row.clientMessageId;
    // The sender type says whose it is; `is_sent` is cleared only on the user's own copies that
    // never reached the service (rows of older builds hold both the same).
    message.isMine = row.senderType == kChatSenderUser || row.isSent;
    // An own message saved as not sent has the user's sender type and is_sent false, so it reads
    // back as mine and not sent; a service message has both flags false.
    message.notSent = message.isMine && !row.isSent;
    message.senderRole = message.isMine ? QStringLiteral("user") : QStringLiteral("service");
    message.isRead = row.isRead;
    message.createdAt = chatLocalIsoTime(row.createdAt);
    return message;
}

}  // namespace corvane
