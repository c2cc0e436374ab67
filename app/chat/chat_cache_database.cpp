#include "app/chat/chat_cache_database.h"

#include "platform/logger.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QStandardPaths>
#include <QUuid>

namespace corvane {
namespace {

const QString kTag = QStringLiteral("ChatCacheDatabase");

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"chat_message_row\" ("
    "\"account_id\" TEXT NOT NULL, "
    "\"cache_key\" TEXT NOT NULL, "
    "\"id\" INTEGER NOT NULL, "
    "\"session_id\" INTEGER NOT NULL, "
    "\"sender_type\" INTEGER NOT NULL DEFAULT 2, "
    "\"sender_id\" INTEGER NULL, "
    "\"msg_type\" INTEGER NOT NULL DEFAULT 1, "
    "\"content\" TEXT NULL, "
    "\"image_url\" TEXT NULL, "
    "\"voice_url\" TEXT NULL, "
    "\"file_url\" TEXT NULL, "
    "\"file_name\" TEXT NULL, "
    "\"file_size\" INTEGER NULL, "
    "\"created_at\" INTEGER NOT NULL, "
    "\"read_at\" INTEGER NULL, "
    "\"is_read\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_read\" IN (0, 1)), "
    "\"is_sent\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_sent\" IN (0, 1)), "
    "\"local_id\" TEXT NULL, "
    "\"client_message_id\" TEXT NULL, "
    "PRIMARY KEY (\"account_id\", \"cache_key\"))");
const QString kCreateIndex = QStringLiteral(
    "CREATE INDEX chat_account_session_created ON chat_message_row (account_id, session_id, created_at)");
const QString kCreateIndexIfMissing = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS chat_account_session_created ON chat_message_row (account_id, session_id, created_at)");
// Orders an account's rows by age, so that a trim walks only the oldest rows it deletes instead
// of sorting the whole account on every write.
const QString kCreateTrimIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS chat_account_created_key ON chat_message_row (account_id, created_at, cache_key)");
const QString kDropTable = QStringLiteral("DROP TABLE IF EXISTS chat_message_row");

// SQLite's primary result codes of a file that is no database at all and of one whose pages do
// not read; the driver may give them extended.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

bool saysDamaged(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (ok && (code == kSqliteCorrupt || code == kSqliteNotADatabase)) return true;
    const QString text = error.databaseText();
    return text.contains(u"file is not a database") || text.contains(u"database disk image is malformed");
}

std::optional<QString> reported(const QString& path) {
    if (path.trimmed().isEmpty()) return std::nullopt;
    return path;
}

bool usableDirectory(const std::optional<QString>& path) { return path && QDir().mkpath(*path); }

// A quoted SQL text literal; PRAGMA takes no bound values.
QString sqlText(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

int storedVersion(QSqlDatabase& database) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        const QSqlError error = query.lastError();
        throw ChatCacheError(QStringLiteral("Reading the schema version failed: ") + error.text(), saysDamaged(error));
    }
    return query.value(0).toInt();
}

}  // namespace

ChatCacheError ChatCacheError::fromSql(const QSqlError& error) { return ChatCacheError(error.text(), saysDamaged(error)); }

void runChatStatement(QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.exec(sql)) throw ChatCacheError::fromSql(query.lastError());
}

void runChatQuery(QSqlQuery& query) {
    if (!query.exec()) throw ChatCacheError::fromSql(query.lastError());
}

QSqlQuery prepareChatQuery(QSqlDatabase& database, const QString& sql) {
    QSqlQuery query(database);
    if (!query.prepare(sql)) throw ChatCacheError::fromSql(query.lastError());
    return query;
}

ChatCacheDirectories ChatCacheDirectories::fromSystem() {
    return {.documents = reported(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
            .temporary = reported(QStandardPaths::writableLocation(QStandardPaths::TempLocation))};
}

ChatCacheDatabase::ChatCacheDatabase(ChatCacheDirectories directories)
    : m_directories(std::move(directories)),
      m_connectionName(QStringLiteral("chat_cache_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

ChatCacheDatabase::~ChatCacheDatabase() { closeConnection(); }

QSqlDatabase& ChatCacheDatabase::connection() {
    if (m_failure) throw ChatCacheError(*m_failure);
    if (!m_open) {
        try {
            openOrReplaceDamaged();
        } catch (const ChatCacheError& error) {
            m_failure = error.message();
            closeConnection();
            throw;
        }
    }
    return m_database;
}

void ChatCacheDatabase::openOrReplaceDamaged() {
    try {
        open();
    } catch (const ChatCacheError& error) {
        if (!error.isDamagedFile()) throw;
        closeConnection();
        moveAside(error.message());
        open();
    }
}

void ChatCacheDatabase::closeConnection() {
    m_open = false;
    if (m_database.isValid()) m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ChatCacheDatabase::setAsideDamagedFile(const ChatCacheError& damage) {
    closeConnection();
    if (m_filePath.isEmpty() || m_failure) return;
    try {
        moveAside(damage.message());
    } catch (const ChatCacheError& error) {
        m_failure = error.message();
        throw;
    }
}

void ChatCacheDatabase::moveAside(const QString& reason) {
    const QString kept = m_filePath + QStringLiteral(".damaged");
    // Its write-ahead log goes with it: a new file must never take up the old one's pages.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString from = m_filePath + suffix;
        const QString to = kept + suffix;
        QFile::remove(to);
        if (!QFile::exists(from) || QFile::rename(from, to) || QFile::remove(from)) continue;
        throw ChatCacheError(QStringLiteral("The damaged chat cache cannot be moved aside: ") + reason);
    }
    ++m_replacements;
    platform::logWarning(kTag, QStringLiteral("The chat cache file was damaged (%1); it is kept as %2 and a new one is "
                                              "started.")
                                   .arg(reason, kept));
}

QString ChatCacheDatabase::resolveDirectory() const {
    if (usableDirectory(m_directories.documents)) return *m_directories.documents;
    if (usableDirectory(m_directories.temporary)) {
        platform::logWarning(kTag, QStringLiteral("No documents folder; the chat cache lives in the temporary folder."));
        return *m_directories.temporary;
    }
    throw ChatCacheError(QStringLiteral("Unable to get application documents directory"));
}

void ChatCacheDatabase::open() {
    const QString directory = resolveDirectory();
    if (!usableDirectory(m_directories.temporary)) throw ChatCacheError(QStringLiteral("Unable to get temporary directory"));

    m_filePath = QDir(directory).filePath(QString::fromLatin1(kFileName));
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(m_filePath);
    if (!m_database.open()) throw ChatCacheError::fromSql(m_database.lastError());

    // SQLite's own temporary files go where the platform allows them.
    runChatStatement(m_database, QStringLiteral("PRAGMA temp_store_directory = ") + sqlText(*m_directories.temporary));
    // A write-ahead log keeps every committed batch whole when the process dies mid-write.
    runChatStatement(m_database, QStringLiteral("PRAGMA journal_mode = WAL"));
    runChatStatement(m_database, QStringLiteral("PRAGMA synchronous = NORMAL"));
    migrate();
    m_open = true;
}

void ChatCacheDatabase::migrate() {
    const int version = storedVersion(m_database);
    // A newer build's schema is left as it is; its rows read as long as the columns are there.
    if (version >= kSchemaVersion) return;
    if (!m_database.transaction()) throw ChatCacheError::fromSql(m_database.lastError());
    try {
        if (version == 0) {
            runChatStatement(m_database, kCreateTable);
            runChatStatement(m_database, kCreateIndex);
        } else {
            if (version < 3) {
                runChatStatement(m_database, kDropTable);
                runChatStatement(m_database, kCreateTable);
            }
            if (version < 4) runChatStatement(m_database, kCreateIndexIfMissing);
        }
        runChatStatement(m_database, kCreateTrimIndex);
        runChatStatement(m_database, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        if (!m_database.commit()) throw ChatCacheError::fromSql(m_database.lastError());
    } catch (...) {
        m_database.rollback();
        throw;
    }
}

}  // namespace corvane
