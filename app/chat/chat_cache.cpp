#include "app/chat/chat_cache.h"

#include "app/chat/chat_cache_database.h"
#include "app/chat/chat_message_row_mapping.h"
#include "platform/logger.h"

#include <QSqlError>
#include <QVariant>

#include <exception>

namespace corvane {
namespace {

const QString kTag = QStringLiteral("ChatCache");

const QString kSelectHistory =
    QStringLiteral("SELECT ") + kChatMessageColumns.join(QStringLiteral(", ")) +
    QStringLiteral(" FROM chat_message_row WHERE account_id = ? AND session_id = ? ORDER BY created_at DESC LIMIT ?");
const QString kCountAccount = QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = ?");
const QString kTrimAccount = QStringLiteral(
    "DELETE FROM chat_message_row WHERE account_id = ? AND rowid IN (SELECT rowid FROM chat_message_row WHERE "
    "account_id = ? ORDER BY created_at DESC, cache_key DESC LIMIT -1 OFFSET ?)");
const QString kMissingValue = QStringLiteral("This value was required, but isn't present");

// NULL is an invalid variant; an empty text stays an empty text, never NULL.
QVariant bound(const std::optional<QString>& value) {
    if (!value) return {};
    return value->isNull() ? QVariant(QStringLiteral("")) : QVariant(*value);
}
QVariant bound(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }
QVariant bound(const std::optional<bool>& value) { return value ? QVariant(qint64(*value ? 1 : 0)) : QVariant(); }

struct BoundColumn {
    QString name;
    QVariant value;
};

template <typename T>
void addIfPresent(QList<BoundColumn>& columns, const char* name, const ChatColumn<T>& column) {
    if (column.present) columns.push_back({QString::fromLatin1(name), bound(column.value)});
}

QList<BoundColumn> presentColumns(const ChatMessageRowCompanion& row) {
    QList<BoundColumn> columns;
    addIfPresent(columns, "account_id", row.accountId);
    addIfPresent(columns, "cache_key", row.cacheKey);
    addIfPresent(columns, "id", row.id);
    addIfPresent(columns, "session_id", row.sessionId);
    addIfPresent(columns, "sender_type", row.senderType);
    addIfPresent(columns, "sender_id", row.senderId);
    addIfPresent(columns, "msg_type", row.msgType);
    addIfPresent(columns, "content", row.content);
    addIfPresent(columns, "image_url", row.imageUrl);
    addIfPresent(columns, "voice_url", row.voiceUrl);
    addIfPresent(columns, "file_url", row.fileUrl);
    addIfPresent(columns, "file_name", row.fileName);
    addIfPresent(columns, "file_size", row.fileSize);
    addIfPresent(columns, "created_at", row.createdAt);
    addIfPresent(columns, "read_at", row.readAt);
    addIfPresent(columns, "is_read", row.isRead);
    addIfPresent(columns, "is_sent", row.isSent);
    addIfPresent(columns, "local_id", row.localId);
    addIfPresent(columns, "client_message_id", row.clientMessageId);
    addIfPresent(columns, "rowid", row.rowid);
    return columns;
}

void requirePresent(const ChatMessageRowCompanion& row) {
    if (!row.accountId.present || !row.cacheKey.present || !row.id.present || !row.sessionId.present ||
        !row.createdAt.present) {
        throw ChatCacheError(kMissingValue);
    }
}

// Reads one row; a required column that is NULL or not of its type makes the read fail.
class RowReader {
public:
    explicit RowReader(const QSqlQuery& query) : m_query(query) {}

    QString text(int column) const {
        requireValue(column);
        return m_query.value(column).toString();
    }
    std::optional<QString> optionalText(int column) const {
        if (m_query.isNull(column)) return std::nullopt;
        return m_query.value(column).toString();
    }
    qint64 integer(int column) const {
        requireValue(column);
        return integerAt(column);
    }
    std::optional<qint64> optionalInteger(int column) const {
        if (m_query.isNull(column)) return std::nullopt;
        return integerAt(column);
    }
    bool boolean(int column) const {
        const qint64 value = integer(column);
        if (value != 0 && value != 1) fail(column, QStringLiteral(" is not a boolean"));
        return value == 1;
    }

private:
    void requireValue(int column) const {
        if (m_query.isNull(column)) fail(column, QStringLiteral(" is NULL"));
    }
    qint64 integerAt(int column) const {
        bool ok = false;
        const qint64 value = m_query.value(column).toLongLong(&ok);
        if (!ok) fail(column, QStringLiteral(" is not an integer"));
        return value;
    }
    [[noreturn]] void fail(int column, const QString& what) const {
        throw ChatCacheError(QStringLiteral("chat_message_row.") + kChatMessageColumns.value(column) + what);
    }

    const QSqlQuery& m_query;
};

ChatMessageRowData readRow(const QSqlQuery& query) {
    const RowReader read(query);
    return ChatMessageRowData{
        .accountId = read.text(0),
        .cacheKey = read.text(1),
        .id = read.integer(2),
        .sessionId = read.integer(3),
        .senderType = read.integer(4),
        .senderId = read.optionalInteger(5),
        .msgType = read.integer(6),
        .content = read.optionalText(7),
        .imageUrl = read.optionalText(8),
        .voiceUrl = read.optionalText(9),
        .fileUrl = read.optionalText(10),
        .fileName = read.optionalText(11),
        .fileSize = read.optionalInteger(12),
        .createdAt = read.integer(13),
        .readAt = read.optionalInteger(14),
        .isRead = read.boolean(15),
        .isSent = read.boolean(16),
        .localId = read.optionalText(17),
        .clientMessageId = read.optionalText(18),
    };
}

}  // namespace

ChatCache::ChatCache(std::shared_ptr<ChatCacheDatabase> database, CurrentAccount currentAccount, QObject* parent)
    : QObject(parent), m_database(std::move(database)), m_currentAccount(std::move(currentAccount)) {}

// The prepared statements go before the connection they belong to.
ChatCache::~ChatCache() { m_statements.clear(); }

QSqlQuery& ChatCache::statement(const QString& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) it = m_statements.insert(sql, prepareChatQuery(m_database->connection(), sql));
    return *it;
}

QCoro::Task<QList<ChatMessageRowData>> ChatCache::loadHistoryRows(QString accountId, qint64 sessionId) {
    auto& query = statement(kSelectHistory);
    query.bindValue(0, accountId);
    query.bindValue(1, sessionId);
    query.bindValue(2, kHistoryLimit);
    runChatQuery(query);
    QList<ChatMessageRowData> rows;
    std::exception_ptr failure;
    try {
        while (query.next()) rows.push_back(readRow(query));
    } catch (...) {
        failure = std::current_exception();
    }
    query.finish();
    if (failure) std::rethrow_exception(failure);
    co_return rows;
}

void ChatCache::insertRow(const ChatMessageRowCompanion& row) {
    const auto columns = presentColumns(row);
    QStringList names;
    QStringList marks;
    for (const auto& column : columns) {
        names.push_back(u'"' + column.name + u'"');
        marks.push_back(QStringLiteral("?"));
    }
    auto& query = statement(QStringLiteral("INSERT OR REPLACE INTO chat_message_row (") + names.join(u", ") +
                            QStringLiteral(") VALUES (") + marks.join(u", ") + u')');
    for (qsizetype i = 0; i < columns.size(); ++i) query.bindValue(int(i), columns[i].value);
    runChatQuery(query);
}

void ChatCache::trimAccount(const QString& accountId) {
    auto& count = statement(kCountAccount);
    count.bindValue(0, accountId);
    runChatQuery(count);
    const qint64 rows = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();
    // Only an account beyond its limit has rows to lose; the ordered scan is skipped for the others.
    if (rows <= kAccountRowLimit) return;
    auto& trim = statement(kTrimAccount);
    trim.bindValue(0, accountId);
    trim.bindValue(1, accountId);
    trim.bindValue(2, kAccountRowLimit);
    runChatQuery(trim);
}

QCoro::Task<void> ChatCache::upsertRows(QList<ChatMessageRowCompanion> rows) {
    for (const auto& row : rows) requirePresent(row);
    if (rows.isEmpty()) co_return;

    QStringList accounts;
    for (const auto& row : rows) {
        const QString account = row.accountId.value.value_or(QString());
        if (!accounts.contains(account)) accounts.push_back(account);
    }

    auto& database = m_database->connection();
    if (!database.transaction()) throw ChatCacheError(database.lastError().text());
    try {
        for (const auto& row : rows) insertRow(row);
        for (const auto& account : accounts) trimAccount(account);
        if (!database.commit()) throw ChatCacheError(database.lastError().text());
    } catch (...) {
        database.rollback();
        throw;
    }
    emit rowsChanged();
}

QCoro::Task<void> ChatCache::writeMessages(QList<ChatMessage> messages, SessionIdentity account) {
    const auto current = m_currentAccount ? m_currentAccount() : std::nullopt;
    if (!current || *current != account || messages.isEmpty()) co_return;
    QList<ChatMessageRowCompanion> rows;
    rows.reserve(messages.size());
    for (const auto& message : messages) rows.push_back(chatMessageToRow(message, account.subject));
    try {
        co_await upsertRows(std::move(rows));
    } catch (const std::exception& error) {
        // The messages stay on screen; only their copy on disk is missing.
        platform::logDebug(kTag, QStringLiteral("[ChatCache] write failed: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace corvane
