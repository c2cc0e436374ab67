#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <optional>
#include <stdexcept>

namespace corvane {

// A failure of the chat cache: opening, a statement, or a row that does not read. A damaged file
// is one SQLite calls "not a database" or "malformed": nothing in it can be trusted any more.
class ChatCacheError : public std::runtime_error {
public:
    explicit ChatCacheError(const QString& message, bool damagedFile = false)
        : std::runtime_error(message.toStdString()), m_damagedFile(damagedFile) {}
    // SQLite's failure, with its text and whether it says the file is damaged.
    static ChatCacheError fromSql(const QSqlError& error);

    QString message() const { return QString::fromUtf8(what()); }
    bool isDamagedFile() const { return m_damagedFile; }

private:
    bool m_damagedFile = false;
};

// Runs one statement on the connection, or a prepared query with its bound values; a failure
// throws ChatCacheError with SQLite's text.
void runChatStatement(QSqlDatabase& database, const QString& sql);
void runChatQuery(QSqlQuery& query);
QSqlQuery prepareChatQuery(QSqlDatabase& database, const QString& sql);

// Where the platform lets the app keep files; none where it reports nothing.
struct ChatCacheDirectories final {
    std::optional<QString> documents;
    std::optional<QString> temporary;

    static ChatCacheDirectories fromSystem();

    bool operator==(const ChatCacheDirectories&) const = default;
};

// The SQLite file of the chat cache, "chat_cache.sqlite" in the documents folder (the temporary
// folder when there is none), opened on first use with its schema brought to the current
// version. One connection, on the thread that made it (the UI thread); a failed opening is kept
// and every later use fails with it.
//
// The file only ever holds a copy of the service's history, so a damaged one is not worth a
// failure: at opening, and whenever its user reports one (setAsideDamagedFile), it is moved aside
// as "chat_cache.sqlite.damaged" (the last one kept) and a new, empty file takes its place.
class ChatCacheDatabase {
public:
    // Version 5 adds the index that orders an account's rows for the trim.
    static constexpr int kSchemaVersion = 5;
    static constexpr char kFileName[] = "chat_cache.sqlite";
    static constexpr char kIndexName[] = "chat_account_session_created";
    static constexpr char kTrimIndexName[] = "chat_account_created_key";

    explicit ChatCacheDatabase(ChatCacheDirectories directories);
    ~ChatCacheDatabase();
    ChatCacheDatabase(const ChatCacheDatabase&) = delete;
    ChatCacheDatabase& operator=(const ChatCacheDatabase&) = delete;

    // The open connection. Throws ChatCacheError "Unable to get application documents directory",
    // "Unable to get temporary directory" or what SQLite said.
    QSqlDatabase& connection();

    bool isOpen() const { return m_open; }
    // The file in use, once open.
    const QString& filePath() const { return m_filePath; }

    // Closes the connection, moves the damaged file aside and lets the next connection() start a
    // new one. Every statement prepared on the old connection must be gone first. Throws
    // ChatCacheError when the file can neither be moved nor removed; the cache then stays unusable.
    void setAsideDamagedFile(const ChatCacheError& damage);
    // Advanced each time a damaged file was set aside.
    int replacements() const { return m_replacements; }

private:
    void open();
    void openOrReplaceDamaged();
    void closeConnection();
    void moveAside(const QString& reason);
    QString resolveDirectory() const;
    void migrate();

    ChatCacheDirectories m_directories;
    QString m_connectionName;
    QSqlDatabase m_database;
    QString m_filePath;
    bool m_open = false;
    std::optional<QString> m_failure;
    int m_replacements = 0;
};

}  // namespace corvane
