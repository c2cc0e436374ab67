/*
 * Writes rows and inserts out as JSON or text, and turns a stored row into an insert. One field
 * walk serves these outputs: it passes each name and value to a visitor, and overloads picked by
 * the value's type do the formatting. A new column therefore has to be added to that walk and,
 * separately, to the conversion from row to insert.
 */
#include "app/chat/chat_message_row.h"

namespace corvane {
namespace {

QString shown(const QString& value) { return value; }
QString shown(qint64 value) { return QString::number(value); }
// Without this overload a bool would convert to qint64 and print as 1 or 0.
QString shown(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
template <typename T>
QString shown(const std::optional<T>& value) {
    return value ? shown(*value) : QStringLiteral("null");
}
// Keeps three cases apart: a column left out prints Value.absent(), one set to NULL prints
// Value(null), and one holding 5 prints Value(5).
template <typename T>
QString shown(const ChatColumn<T>& column) {
    return column.present ? QStringLiteral("Value(") + shown(column.value) + u')' : QStringLiteral("Value.absent()");
}

// toStdString() gives UTF-8, the encoding nlohmann::json expects in its strings.
nlohmann::json jsonOf(const QString& value) { return value.toStdString(); }
nlohmann::json jsonOf(qint64 value) { return value; }
nlohmann::json jsonOf(bool value) { return value; }
// An empty optional becomes JSON null, so its key stays in the object.
template <typename T>
nlohmann::json jsonOf(const std::optional<T>& value) {
    return value ? jsonOf(*value) : nlohmann::json();
}

// The fields of a row or an insert, by name, in column order.
template <typename Row, typename Visit>
void eachField(const Row& row, Visit visit) {
    // The names double as JSON keys, so renaming one changes the output of toJson(). `rowid`
    // cannot be listed here because ChatMessageRowData has no such field.
    visit("accountId", row.accountId);
    visit("cacheKey", row.cacheKey);
    visit("id", row.id);
    visit("sessionId", row.sessionId);
    visit("senderType", row.senderType);
    visit("senderId", row.senderId);
    visit("msgType", row.msgType);
    visit("content", row.content);
    visit("imageUrl", row.imageUrl);
    visit("voiceUrl", row.voiceUrl);
    visit("fileUrl", row.fileUrl);
    visit("fileName", row.fileName);
    visit("fileSize", row.fileSize);
    visit("createdAt", row.createdAt);
    visit("readAt", row.readAt);
    visit("isRead", row.isRead);
    visit("isSent", row.isSent);
    visit("localId", row.localId);
    visit("clientMessageId", row.clientMessageId);
}

template <typename Row>
QString describe(const char* type, const Row& row, QStringList extra = {}) {
    QStringList parts;
    eachField(row, [&parts](const char* name, const auto& value) {
        parts.push_back(QString::fromLatin1(name) + QStringLiteral(": ") + shown(value));
    });
    parts += extra;
    return QString::fromLatin1(type) + u'(' + parts.join(QStringLiteral(", ")) + u')';
}

template <typename T>
ChatColumn<T> present(T value) {
    return ChatColumn<T>::of(std::move(value));
}

// For an optional argument this more specialised overload wins. The one above would deduce the
// optional itself as T and return a column of optionals, which does not fit the insert's fields.
template <typename T>
ChatColumn<T> present(std::optional<T> value) {
    return ChatColumn<T>::of(std::move(value));
}

}  // namespace

nlohmann::json ChatMessageRowData::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    // nlohmann::json sorts object keys by name, so the column order of the walk is not kept here.
    eachField(*this, [&json](const char* name, const auto& value) { json[name] = jsonOf(value); });
    return json;
}

QString ChatMessageRowData::toString() const { return describe("ChatMessageRowData", *this); }

// An empty optional in the row becomes a present NULL, not an absent column: a row without
// senderId gives Value(null), so the column's default does not apply. Only `rowid` is absent,
// since the row carries none.
ChatMessageRowCompanion ChatMessageRowCompanion::fromRow(const ChatMessageRowData& row) {
    return ChatMessageRowCompanion{
        .accountId = present(row.accountId),
        .cacheKey = present(row.cacheKey),
        .id = present(row.id),
        .sessionId = present(row.sessionId),
        .senderType = present(row.senderType),
        .senderId = present(row.senderId),
        .msgType = present(row.msgType),
        .content = present(row.content),
        .imageUrl = present(row.imageUrl),
        .voiceUrl = present(row.voiceUrl),
        .fileUrl = present(row.fileUrl),
        .fileName = present(row.fileName),
        .fileSize = present(row.fileSize),
        .createdAt = present(row.createdAt),
        .readAt = present(row.readAt),
        .isRead = present(row.isRead),
        .isSent = present(row.isSent),
        .localId = present(row.localId),
        .clientMessageId = present(row.clientMessageId),
        .rowid = {},
    };
}

QString ChatMessageRowCompanion::toString() const {
    // Added by hand after the shared fields, because the walk does not reach it.
    return describe("ChatMessageRowCompanion", *this, {QStringLiteral("rowid: ") + shown(rowid)});
}

}  // namespace corvane
