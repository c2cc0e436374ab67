#include "app/chat/chat_cache.h"

#include "app/chat/chat_cache_database.h"
#include "app/chat/chat_message_row_mapping.h"
#include "platform/logger.h"

#include <QSet>
#include <QSqlError>
#include <QVariant>

#include <algorithm>
#include <exception>

namespace corvane {
namespace {

const QString kTag = QStringLiteral("ChatCache");

const QString kSelectHistory =
    QStringLiteral("SELECT ") + kChatMessageColumns.join(QStringLiteral(", ")) +
    QStringLiteral(" FROM chat_message_row WHERE account_id = ? AND session_id = ? ORDER BY created_at DESC LIMIT ?");
const QString kDeleteKey = QStringLiteral("DELETE FROM chat_message_row WHERE account_id = ? AND cache_key = ?");
const QString kCountAccount = QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = ?");
// Keys looked up together; the places a lookup does not use are bound NULL, which matches nothing.
constexpr int kKeysPerLookup = 16;
const QStringList kKeyPlaceholders = [] {
    QStringList placeholders;
    for (int i = 0; i < kKeysPerLookup; ++i) placeholders.push_back(QStringLiteral(":k%1").arg(i));
    return placeholders;
}();
const QString kCountHeldKeys =
    QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = :account AND cache_key IN (") +
    kKeyPlaceholders.join(u", ") + u')';
// The account's oldest rows by the order that keeps the newest 5000 (created_at, then cache_key,
// which the primary key makes unique within an account): only the surplus is walked, from the
// old end of chat_account_created_key. The outer statement finds them by rowid alone, which the
// planner does without statistics.
const QString kTrimOldest = QStringLiteral(
    "DELETE FROM chat_message_row WHERE rowid IN (SELECT rowid FROM chat_message_row WHERE account_id = ? "
    "ORDER BY created_at ASC, cache_key ASC LIMIT ?)");
// Changes whenever another connection commits to the file.
const QString kDataVersion = QStringLiteral("PRAGMA data_version");
const QString kMissingValue = QStringLiteral("This value was required, but isn't present");

// NULL is an invalid variant; an empty text stays an empty text, never NULL.
QVariant bound(const std::optional<QString>& value) {
    if (!value) return {};
    return value->isNull() ? QVariant(QStringLiteral("")) : QVariant(*value);
}
QVariant bound(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }
QVariant bound(const std::optional<bool>& value) { return value ? QVariant(qint64(*value ? 1 : 0)) : QVariant(); }

// The account a row is kept under, as the insert stores it.
QString accountOf(const ChatMessageRowCompanion& row) { return bound(row.accountId.value).toString(); }

// Calls visit(placeholder, column) for each column of the row, in the table's order, then rowid;
// the placeholder is ":" and the column's name. Named binding finds a value's place by its name,
// where binding by position formats a name for the position on every value.
template <typename Visit>
void forEachColumn(const ChatMessageRowCompanion& row, Visit&& visit) {
    visit(QStringLiteral(":account_id"), row.accountId);
    visit(QStringLiteral(":cache_key"), row.cacheKey);
    visit(QStringLiteral(":id"), row.id);
    visit(QStringLiteral(":session_id"), row.sessionId);
    visit(QStringLiteral(":sender_type"), row.senderType);
    visit(QStringLiteral(":sender_id"), row.senderId);
    visit(QStringLiteral(":msg_type"), row.msgType);
    visit(QStringLiteral(":content"), row.content);
    visit(QStringLiteral(":image_url"), row.imageUrl);
    visit(QStringLiteral(":voice_url"), row.voiceUrl);
    visit(QStringLiteral(":file_url"), row.fileUrl);
    visit(QStringLiteral(":file_name"), row.fileName);
    visit(QStringLiteral(":file_size"), row.fileSize);
    visit(QStringLiteral(":created_at"), row.createdAt);
    visit(QStringLiteral(":read_at"), row.readAt);
    visit(QStringLiteral(":is_read"), row.isRead);
    visit(QStringLiteral(":is_sent"), row.isSent);
    visit(QStringLiteral(":local_id"), row.localId);
    visit(QStringLiteral(":client_message_id"), row.clientMessageId);
    visit(QStringLiteral(":rowid"), row.rowid);
}

// A column the insert names. One that is absent or NULL is left out: either way the row takes the
// column's default (INSERT OR REPLACE puts the default in for a NULL in a NOT NULL column, and
// fails alike where there is none), and the insert binds fewer values.
template <typename T>
bool named(const ChatColumn<T>& column) {
    return column.present && column.value.has_value();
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
    m_accountRows.clear();
    m_dataVersion.reset();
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
    quint32 mask = 0;  // one bit per named column, in order
    forEachColumn(row, [&mask](const QString&, const auto& column) { mask = mask << 1 | (named(column) ? 1u : 0u); });
    auto it = m_inserts.find(mask);
    if (it == m_inserts.end()) {
        QStringList names;
        QStringList placeholders;
        forEachColumn(row, [&](const QString& placeholder, const auto& column) {
            if (!named(column)) return;
            names.push_back(u'"' + placeholder.mid(1) + u'"');
            placeholders.push_back(placeholder);
        });
        const QString sql = QStringLiteral("INSERT OR REPLACE INTO chat_message_row (") + names.join(u", ") +
                            QStringLiteral(") VALUES (") + placeholders.join(u", ") + u')';
        it = m_inserts.insert(mask, prepareChatQuery(m_database->connection(), sql));
    }
    QSqlQuery& insert = *it;
    forEachColumn(row, [&insert](const QString& placeholder, const auto& column) {
        if (named(column)) insert.bindValue(placeholder, bound(column.value));
    });
    runChatQuery(insert);
}

qint64 ChatCache::countRows(const QString& accountId) {
    auto& count = statement(kCountAccount);
    count.bindValue(0, accountId);
    runChatQuery(count);
    const qint64 rows = count.next() ? count.value(0).toLongLong() : 0;
    count.finish();
    return rows;
}

ChatCache::AccountRows ChatCache::accountRows(const QString& accountId) {
    const auto known = m_accountRows.constFind(accountId);
    return known != m_accountRows.constEnd() ? *known : AccountRows{.rows = countRows(accountId), .exact = true};
}

qint64 ChatCache::countHeldKeys(const QString& accountId, const QList<QString>& keys) {
    auto& query = statement(kCountHeldKeys);
    qint64 held = 0;
    for (qsizetype start = 0; start < keys.size(); start += kKeysPerLookup) {
        query.bindValue(QStringLiteral(":account"), accountId);
        for (int i = 0; i < kKeysPerLookup; ++i) {
            const qsizetype at = start + i;
            query.bindValue(kKeyPlaceholders[i], at < keys.size() ? QVariant(keys[at]) : QVariant());
        }
        runChatQuery(query);
        held += query.next() ? query.value(0).toLongLong() : 0;
        query.finish();
    }
    return held;
}

void ChatCache::forgetCountsWrittenElsewhere() {
    auto& query = statement(kDataVersion);
    runChatQuery(query);
    const auto version = query.next() ? std::optional(query.value(0).toLongLong()) : std::nullopt;
    query.finish();
    if (version && version == m_dataVersion) return;
    m_accountRows.clear();
    m_dataVersion = version;
}

qint64 ChatCache::trimAccount(const QString& accountId, qint64 rows) {
    if (rows <= kAccountRowLimit) return rows;
    auto& trim = statement(kTrimOldest);
    trim.bindValue(0, accountId);
    trim.bindValue(1, rows - kAccountRowLimit);
    runChatQuery(trim);
    return rows - trim.numRowsAffected();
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
    QHash<QString, QSet<QString>> keys;  // per account, each key once, as stored
    for (const auto& row : rows) {
        const QString account = accountOf(row);
        if (!accounts.contains(account)) accounts.push_back(account);
        keys[account].insert(bound(row.cacheKey.value).toString());
    }
    // A row put in at a given rowid also replaces whichever row held that rowid, of any account.
    const bool placesRowids = std::ranges::any_of(rows, [](const auto& row) { return row.rowid.present; });

    auto& database = m_database->connection();
    if (!database.transaction()) throw ChatCacheError::fromSql(database.lastError());
    QHash<QString, AccountRows> counts;
    try {
        forgetCountsWrittenElsewhere();
        if (placesRowids) m_accountRows.clear();
        for (const auto& account : accounts) counts.insert(account, accountRows(account));
        if (!replacedKeys.isEmpty()) {
            auto& remove = statement(kDeleteKey);
            const QString& account = accounts.front();
            for (const auto& key : replacedKeys) {
                remove.bindValue(0, account);
                remove.bindValue(1, key);
                runChatQuery(remove);
                counts[account].rows -= remove.numRowsAffected();
            }
        }
        QStringList recounted;
        for (const auto& account : accounts) {
            auto& count = counts[account];
            const auto& added = keys[account];
            if (count.rows + added.size() <= kAccountRowLimit) {
                // No trim can be due even if every key is new: the account is left at most this full.
                count = {.rows = count.rows + added.size(), .exact = false};
            } else if (count.exact && !placesRowids) {
                // Each key the account does not hold yet adds a row; the others replace theirs.
                count.rows += added.size() - countHeldKeys(account, added.values());
            } else {
                recounted.push_back(account);
            }
        }
        for (const auto& row : rows) insertRow(row);
        if (placesRowids) recounted = accounts;
        for (const auto& account : recounted) counts[account] = {.rows = countRows(account), .exact = true};
        for (const auto& account : accounts) {
            auto& count = counts[account];
            if (count.rows > kAccountRowLimit) count.rows = trimAccount(account, count.rows);
        }
        if (!database.commit()) throw ChatCacheError::fromSql(database.lastError());
    } catch (...) {
        database.rollback();
        // What the batch's accounts hold is read again on their next write.
        for (const auto& account : accounts) m_accountRows.remove(account);
        throw;
    }
    m_accountRows.insert(counts);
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
