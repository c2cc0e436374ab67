#pragma once

#include "app/account/session_identity.h"
#include "app/chat/chat_message_row.h"
#include "app/chat/chat_protocol.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class ChatCacheDatabase;
class ChatCacheError;

// The chat messages of every account on disk, so a session shows its recent history at once while
// the service's page is on its way. Rows are kept per account (`account_id` is the user id) and
// trimmed to the newest 5000 of the account on every write. Statements take bound values only.
//
// The queries run on the UI thread's one connection; they are tasks, so callers never depend on
// when the answer comes.
class ChatCache : public QObject {
    Q_OBJECT

public:
    static constexpr int kHistoryLimit = 50;
    static constexpr int kAccountRowLimit = 5000;

    // The account the chat works for now; a write for any other is dropped.
    using CurrentAccount = std::function<std::optional<SessionIdentity>()>;

    ChatCache(std::shared_ptr<ChatCacheDatabase> database, CurrentAccount currentAccount, QObject* parent = nullptr);
    ~ChatCache() override;

    // The newest rows of the account's session, newest first, at most 50. Throws ChatCacheError.
    // A damaged file is set aside (ChatCacheDatabase) and read as the empty new one.
    QCoro::Task<QList<ChatMessageRowData>> loadHistoryRows(QString accountId, qint64 sessionId);
    // One transaction: each row inserted or replaced whole, then each account trimmed. Throws
    // ChatCacheError; a failure leaves the table as it was. The rows of the replaced keys (of the
    // rows' account) go in the same transaction. On a damaged file the batch goes into a new one.
    QCoro::Task<void> upsertRows(QList<ChatMessageRowCompanion> rows, QStringList replacedKeys = {});
    // Stores the messages for the account when it is still the current one. Never fails: a write
    // that cannot be done is only traced, the chat goes on without it.
    // replacedKeys: rows that these messages take the place of (a local copy and its echo).
    QCoro::Task<void> writeMessages(QList<ChatMessage> messages, SessionIdentity account, QStringList replacedKeys = {});

signals:
    // After each committed upsert.
    void rowsChanged();

private:
    QList<ChatMessageRowData> readHistory(const QString& accountId, qint64 sessionId);
    void storeRows(const QList<ChatMessageRowCompanion>& rows, const QStringList& replacedKeys);
    void replaceDamagedFile(const ChatCacheError& damage);
    // How many rows an account holds: exactly, or at the most while it is within its limit.
    struct AccountRows {
        qint64 rows = 0;
        bool exact = true;
    };

    void insertRow(const ChatMessageRowCompanion& row);
    // Keeps the account's newest 5000 of its `rows` rows; answers how many it holds now.
    qint64 trimAccount(const QString& accountId, qint64 rows);
    qint64 countRows(const QString& accountId);
    AccountRows accountRows(const QString& accountId);
    // How many of the (distinct) keys the account holds, whose inserts replace rows.
    qint64 countHeldKeys(const QString& accountId, const QList<QString>& keys);
    void forgetCountsWrittenElsewhere();
    QSqlQuery& statement(const QString& sql);

    std::shared_ptr<ChatCacheDatabase> m_database;
    CurrentAccount m_currentAccount;
    QHash<QString, QSqlQuery> m_statements;  // prepared once per text
    QHash<quint32, QSqlQuery> m_inserts;     // per set of named columns
    // Per account, how many rows it holds: counted on its first write, then kept by each committed
    // batch, exactly once it may be over its limit, so that a trim deletes only the surplus (below
    // the limit every key counts as new, which spares the look-up). Forgotten after a rollback, a
    // damaged file, or another connection's commit (seen through m_dataVersion).
    QHash<QString, AccountRows> m_accountRows;
    std::optional<qint64> m_dataVersion;
};

}  // namespace corvane
