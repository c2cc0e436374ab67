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
const QString kDeleteKey = QStringLiteral("DELETE FROM chat_message_row WHERE account_id = ? AND cache_key = ?");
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
    const char* name;
    QVariant value;
};

// The present columns of an insert, and which they are (one bit per column, in order).
struct PresentColumns {
    QList<BoundColumn> columns;
    quint32 mask = 0;
};

template <typename T>
void addIfPresent(PresentColumns& present, const char* name, const ChatColumn<T>& column) {
    present.mask = present.mask << 1 | (column.present ? 1u : 0u);
    if (column.present) present.columns.push_back({name, bound(column.value)});
}

PresentColumns presentColumns(const ChatMessageRowCompanion& row) {
    PresentColumns columns;
    columns.columns.reserve(20);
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
ChatCache::~ChatCache() {
    m_inserts.clear();
    m_statements.clear();
}

QSqlQuery& ChatCache::statement(const QString& sql) {
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) it = m_statements.insert(sql, prepareChatQuery(m_database->connection(), sql));
    return *it;
}

bool ChatCache::hasStatistics() {
    auto& query = statement(QStringLiteral(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'"));
    runChatQuery(query);
    const bool table = query.next() && query.value(0).toLongLong() > 0;
    query.finish();
    if (!table) return false;
    QSqlQuery rows(m_database->connection());
    const bool known = rows.exec(QStringLiteral("SELECT 1 FROM sqlite_stat1 WHERE tbl = 'chat_message_row' LIMIT 1")) &&
                       rows.next();
    return known;
}

QCoro::Task<QList<ChatMessageRowData>> ChatCache::loadHistoryRows(QString accountId, qint64 sessionId) {
    QList<ChatMessageRowData> rows;
    try {
        rows = readHistory(accountId, sessionId);
    } catch (const ChatCacheError& error) {
        if (!error.isDamagedFile()) throw;
        replaceDamagedFile(error);  // the new file holds nothing yet
    }
    co_return rows;
}

void ChatCache::replaceDamagedFile(const ChatCacheError& damage) {
    // The prepared statements belong to the connection that closes now.
    m_inserts.clear();
    m_statements.clear();
    m_rowsAtMost.clear();
    m_hasStatistics = false;
    m_database->setAsideDamagedFile(damage);
}

QList<ChatMessageRowData> ChatCache::readHistory(const QString& accountId, qint64 sessionId) {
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
    return rows;
}

void ChatCache::insertRow(const ChatMessageRowCompanion& row) {
    const auto present = presentColumns(row);
    auto it = m_inserts.find(present.mask);
    if (it == m_inserts.end()) {
        QStringList names;
        QStringList marks;
        for (const auto& column : present.columns) {
            names.push_back(u'"' + QString::fromLatin1(column.name) + u'"');
            marks.push_back(QStringLiteral("?"));
        }
        const QString sql = QStringLiteral("INSERT OR REPLACE INTO chat_message_row (") + names.join(u", ") +
                            QStringLiteral(") VALUES (") + marks.join(u", ") + u')';
        it = m_inserts.insert(present.mask, prepareChatQuery(m_database->connection(), sql));
    }
    for (qsizetype i = 0; i < present.columns.size(); ++i) it->bindValue(int(i), present.columns[i].value);
    runChatQuery(*it);
}

qint64 ChatCache::trimAccount(const QString& accountId, qint64 inserted) {
    qint64 rows = 0;
    if (const auto known = m_rowsAtMost.constFind(accountId); known != m_rowsAtMost.constEnd()) {
        rows = *known + inserted;
    } else {
        auto& count = statement(kCountAccount);
        count.bindValue(0, accountId);
        runChatQuery(count);
        rows = count.next() ? count.value(0).toLongLong() : 0;
        count.finish();
    }
    if (rows <= kAccountRowLimit) return rows;
    if (!m_hasStatistics) {
        m_hasStatistics = hasStatistics();
        if (!m_hasStatistics) {
            // Without statistics SQLite walks the whole account to find the rows of the IN list;
            // knowing an account holds thousands of rows it looks them up by rowid instead.
            runChatStatement(m_database->connection(), QStringLiteral("ANALYZE chat_message_row"));
            m_hasStatistics = true;
        }
    }
    auto& trim = statement(kTrimAccount);
    trim.bindValue(0, accountId);
    trim.bindValue(1, accountId);
    trim.bindValue(2, kAccountRowLimit);
    runChatQuery(trim);
    return kAccountRowLimit;
}

QCoro::Task<void> ChatCache::upsertRows(QList<ChatMessageRowCompanion> rows, QStringList replacedKeys) {
    for (const auto& row : rows) requirePresent(row);
    if (rows.isEmpty()) co_return;
    try {
        storeRows(rows, replacedKeys);
    } catch (const ChatCacheError& error) {
        if (!error.isDamagedFile()) throw;
        replaceDamagedFile(error);
        // Into the new file; a second failure is the caller's.
        storeRows(rows, replacedKeys);
    }
    emit rowsChanged();
}

void ChatCache::storeRows(const QList<ChatMessageRowCompanion>& rows, const QStringList& replacedKeys) {
    QStringList accounts;
    QHash<QString, qint64> inserted;
    for (const auto& row : rows) {
        const QString account = row.accountId.value.value_or(QString());
        if (!accounts.contains(account)) accounts.push_back(account);
        ++inserted[account];
    }

    auto& database = m_database->connection();
    if (!database.transaction()) throw ChatCacheError::fromSql(database.lastError());
    QHash<QString, qint64> rowsAtMost;
    try {
        if (!replacedKeys.isEmpty()) {
            auto& remove = statement(kDeleteKey);
            const QString account = rows.front().accountId.value.value_or(QString());
            for (const auto& key : replacedKeys) {
                remove.bindValue(0, account);
                remove.bindValue(1, key);
                runChatQuery(remove);
            }
        }
        for (const auto& row : rows) insertRow(row);
        for (const auto& account : accounts) rowsAtMost[account] = trimAccount(account, inserted[account]);
        if (!database.commit()) throw ChatCacheError::fromSql(database.lastError());
    } catch (...) {
        database.rollback();
        // The rolled-back batch leaves the accounts to be counted again on their next write,
        // and the statistics it may have taken to be looked for again.
        for (const auto& account : accounts) m_rowsAtMost.remove(account);
        m_hasStatistics = false;
        throw;
    }
    m_rowsAtMost.insert(rowsAtMost);
}

QCoro::Task<void> ChatCache::writeMessages(QList<ChatMessage> messages, SessionIdentity account,
                                           QStringList replacedKeys) {
    const auto current = m_currentAccount ? m_currentAccount() : std::nullopt;
    if (!current || *current != account || messages.isEmpty()) co_return;
    QList<ChatMessageRowCompanion> rows;
    rows.reserve(messages.size());
    for (const auto& message : messages) rows.push_back(chatMessageToRow(message, account.subject));
    try {
        co_await upsertRows(std::move(rows), std::move(replacedKeys));
    } catch (const std::exception& error) {
        // The messages stay on screen; only their copy on disk is missing.
        platform::logDebug(kTag, QStringLiteral("[ChatCache] write failed: ") + QString::fromUtf8(error.what()));
    }
}

}  // namespace corvane
