/*
 * Tests the on-disk chat cache, from its SQLite schema up to message writes, and the buffer that
 * collects items into batches before a write. The fixture builds the database and the cache on
 * first use in a temporary folder; rows go in through the cache and are checked through it or
 * through a separate raw connection. Dropping both objects and using the cache again stands for a
 * restart. The buffer tests need no file and move a manual clock instead. One test starts this
 * same program as a child process, kills it while it writes and examines the file it leaves.
 */
#include "app/chat/chat_cache.h"
#include "app/chat/chat_cache_database.h"
#include "app/chat/chat_cache_write_buffer.h"
#include "app/chat/chat_message_row_mapping.h"
#include "platform/manual_clock.h"
#include "tests/chat/chat_test_support.h"
#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// A second connection on the file, as another program would open it; for seeding and checking.
class RawDatabase {
public:
    // Qt keeps connections in a registry by name, and adding a name twice replaces the earlier
    // connection. A fresh UUID lets several of these objects exist together.
    explicit RawDatabase(const QString& path)
        : m_name(QStringLiteral("raw_") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_database.setDatabaseName(path);
        if (!m_database.open()) throw std::runtime_error(m_database.lastError().text().toStdString());
    }
    // removeDatabase() expects that no QSqlDatabase object still uses the connection, so the
    // member is overwritten with an empty one first.
    ~RawDatabase() {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Throws on an SQL error, which is also how the tests see that a constraint refused a row.
    void run(const QString& sql) {
        QSqlQuery query(m_database);
        if (!query.exec(sql)) throw std::runtime_error((sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
    }
    // Throws when the query gives no row, so a wrong table or key cannot pass as a value of 0.
    QVariant scalar(const QString& sql) {
        QSqlQuery query(m_database);
        if (!query.exec(sql) || !query.next()) throw std::runtime_error(sql.toStdString());
        return query.value(0);
    }
    QStringList column(const QString& sql, int index = 0) {
        QSqlQuery query(m_database);
        if (!query.exec(sql)) throw std::runtime_error(sql.toStdString());
        QStringList values;
        while (query.next()) values.push_back(query.value(index).toString());
        return values;
    }

private:
    QString m_name;
    QSqlDatabase m_database;
};

// The time serves as the message id too, so a row written at 101 has id 101. Columns not set here
// stay absent and get the table's defaults; passing nullopt as content instead stores an explicit
// NULL.
ChatMessageRowCompanion row(const QString& account, const QString& key, qint64 sessionId, qint64 createdAt,
                            std::optional<QString> content = QStringLiteral("内容")) {
    ChatMessageRowCompanion companion;
    companion.accountId = ChatColumn<QString>::of(account);
    companion.cacheKey = ChatColumn<QString>::of(key);
    companion.id = ChatColumn<qint64>::of(createdAt);
    companion.sessionId = ChatColumn<qint64>::of(sessionId);
    companion.createdAt = ChatColumn<qint64>::of(createdAt);
    companion.content = ChatColumn<QString>::of(std::move(content));
    return companion;
}

class ChatCacheFixture : public ::testing::Test {
protected:
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    ChatCacheFixture() { EXPECT_TRUE(m_dir.isValid()); }
    // The cache goes before the database it uses, and both before m_dir deletes the folder that
    // holds the open file.
    ~ChatCacheFixture() override {
        m_cache.reset();
        m_database.reset();
    }

    // The fixture only names this folder and does not make it. Tests that touch the file before
    // the cache has opened it must call mkpath() first.
    QString documents() const { return m_dir.filePath(QStringLiteral("documents")); }
    QString temporary() const { return m_dir.filePath(QStringLiteral("tmp")); }
    QString filePath() const { return QDir(documents()).filePath(QStringLiteral("chat_cache.sqlite")); }
    ChatCacheDirectories directories() const { return {.documents = documents(), .temporary = temporary()}; }

    // Built on first use, so a test can prepare or damage the file beforehand. The lambda reads
    // m_current anew at each call; changing that member switches the account of a cache that
    // already exists.
    ChatCache& cache() {
        if (!m_cache) {
            m_database = std::make_shared<ChatCacheDatabase>(directories());
            m_cache = std::make_unique<ChatCache>(m_database, [this] { return m_current; });
        }
        return *m_cache;
    }
    // As after a restart: a new connection on the same file.
    void reopen() {
        // Nothing is opened here. The next use of cache() builds new objects, which then find the
        // file as it was left.
        m_cache.reset();
        m_database.reset();
    }

    QList<ChatMessageRowData> history(const QString& account, qint64 session) {
        return awaitTask(cache().loadHistoryRows(account, session));
    }

    QTemporaryDir m_dir;
    // The signed-in user and the session number; nullopt means signed out.
    std::optional<SessionIdentity> m_current = SessionIdentity{.subject = QStringLiteral("1001"), .sessionEpoch = 1};
    std::shared_ptr<ChatCacheDatabase> m_database;
    std::unique_ptr<ChatCache> m_cache;
};

TEST_F(ChatCacheFixture, ANewFileGetsTheTableTheIndexAndTheCurrentVersion) {
    // A read is enough to create the file and its schema.
    EXPECT_TRUE(history(QStringLiteral("1001"), 1).isEmpty());
    ASSERT_TRUE(QFile::exists(filePath()));
    EXPECT_EQ(m_database->filePath(), filePath());

    RawDatabase raw(filePath());
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA table_info(chat_message_row)"), 1), kChatMessageColumns);
    // The flags and, below, the defaults are listed in the order of kChatMessageColumns, so a new
    // or moved column changes these lists too.
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA table_info(chat_message_row)"), 3),
              QStringList({"1", "1", "1", "1", "1", "0", "1", "0", "0", "0", "0", "0", "0", "1", "0", "1", "1", "0", "0"}));
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA table_info(chat_message_row)"), 4),
              QStringList({"", "", "", "", "2", "", "1", "", "", "", "", "", "", "", "", "0", "0", "", ""}));
    // In index_info, result column 2 is the column name. The order matters: the equality columns
    // come before the time that is sorted on.
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA index_info(chat_account_session_created)"), 2),
              (QStringList{QStringLiteral("account_id"), QStringLiteral("session_id"), QStringLiteral("created_at")}));
    EXPECT_EQ(raw.column(QStringLiteral("PRAGMA index_info(chat_account_created_key)"), 2),
              (QStringList{QStringLiteral("account_id"), QStringLiteral("created_at"), QStringLiteral("cache_key")}));
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), ChatCacheDatabase::kSchemaVersion);
    // WAL mode is stored in the file, so this second connection sees it as well.
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // The columns without a default are given, so is_read = 2 is what the table refuses.
    EXPECT_THROW(raw.run(QStringLiteral("INSERT INTO chat_message_row (account_id, cache_key, id, session_id, "
                                        "created_at, is_read) VALUES ('a', 'k', 1, 1, 1, 2)")),
                 std::runtime_error);
}

TEST_F(ChatCacheFixture, UpgradesDropTheRowsBelowVersionThreeAndAddTheIndexesAfterwards) {
    struct Case {
        int version;
        int rowsKept;
    };
    // Version 2 loses its two rows, while versions 3 and 4 keep theirs and only gain what is
    // missing.
    for (const auto& c : {Case{2, 0}, Case{3, 2}, Case{4, 2}}) {
        SCOPED_TRACE(c.version);
        // The previous round ended with reopen() and its raw connections are gone, so nothing
        // holds the old file.
        QFile::remove(filePath());
        if (c.version >= 3) {
            // The current table without the indexes that came after the stored version.
            awaitTask(cache().upsertRows({row(QStringLiteral("1001"), QStringLiteral("a"), 1, 10),
                                          row(QStringLiteral("1001"), QStringLiteral("b"), 1, 11)}));
            // Closes the cache's connection before the raw one changes the schema and the version
            // behind its back.
            reopen();
            RawDatabase raw(filePath());
            // Version 3 had neither index; version 4 lacked only the one by creation time and key.
            if (c.version == 3) raw.run(QStringLiteral("DROP INDEX chat_account_session_created"));
            raw.run(QStringLiteral("DROP INDEX chat_account_created_key"));
            raw.run(QStringLiteral("PRAGMA user_version = %1").arg(c.version));
        } else {
            // This is the first case, so no cache has made the folder yet. The table has other
            // columns than the current one, and rows that could not be carried over.
            QDir().mkpath(documents());
            RawDatabase raw(filePath());
            raw.run(QStringLiteral("CREATE TABLE chat_message_row (account_id TEXT, cache_key TEXT, body TEXT)"));
            raw.run(QStringLiteral("INSERT INTO chat_message_row VALUES ('1001', 'a', 'x'), ('1001', 'b', 'y')"));
            raw.run(QStringLiteral("PRAGMA user_version = 2"));
        }

        // This read opens the file and thereby runs the upgrade; the raw connection must come
        // after it to see the result.
        EXPECT_EQ(history(QStringLiteral("1001"), 1).size(), c.rowsKept);
        RawDatabase raw(filePath());
        EXPECT_EQ(raw.column(QStringLiteral("PRAGMA table_info(chat_message_row)"), 1), kChatMessageColumns);
        // The name pattern leaves out the indexes SQLite makes by itself for keys, which start
        // with sqlite_.
        EXPECT_EQ(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'chat_%' "
                                            "ORDER BY name")),
                  (QStringList{QStringLiteral("chat_account_created_key"), QStringLiteral("chat_account_session_created")}));
        EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), ChatCacheDatabase::kSchemaVersion);
        reopen();
    }
}

TEST_F(ChatCacheFixture, AnUpsertReplacesTheWholeRowOfItsKey) {
    // Sets three columns that the second write leaves absent. An upsert that updated just the
    // given columns would keep them.
    auto first = row(QStringLiteral("1001"), QStringLiteral("client:1:cm_1"), 1, 100, QStringLiteral("旧"));
    first.imageUrl = ChatColumn<QString>::of(QStringLiteral("https://img.example/1.png"));
    first.senderType = ChatColumn<qint64>::of(1);
    first.isSent = ChatColumn<bool>::of(true);
    awaitTask(cache().upsertRows({first}));

    const auto second = row(QStringLiteral("1001"), QStringLiteral("client:1:cm_1"), 1, 101, QStringLiteral(""));
    awaitTask(cache().upsertRows({second}));
    const auto rows = history(QStringLiteral("1001"), 1);
    ASSERT_EQ(rows.size(), 1);
    // The whole row is compared: the sender type is back at its default 2, the image address is
    // unset, and the empty content is stored as a text, not as NULL.
    EXPECT_EQ(rows[0], (ChatMessageRowData{.accountId = QStringLiteral("1001"),
                                           .cacheKey = QStringLiteral("client:1:cm_1"),
                                           .id = 101,
                                           .sessionId = 1,
                                           .senderType = 2,
                                           .msgType = 1,
                                           .content = QStringLiteral(""),
                                           .createdAt = 101}));
}

TEST_F(ChatCacheFixture, HistoryIsTheNewestFiftyOfOneAccountAndSession) {
    QList<ChatMessageRowCompanion> rows;
    for (int i = 1; i <= 60; ++i) rows.push_back(row(QStringLiteral("1001"), QStringLiteral("k%1").arg(i), 1, 1000 + i));
    // These rows, and those of the other account, are later than the ones asked for, so a missing
    // filter would put them at the top of the page.
    for (int i = 1; i <= 5; ++i) rows.push_back(row(QStringLiteral("1001"), QStringLiteral("s2-%1").arg(i), 2, 5000 + i));
    // The keys repeat those of the first account: a key identifies a row only together with its
    // account.
    for (int i = 1; i <= 5; ++i) rows.push_back(row(QStringLiteral("2002"), QStringLiteral("k%1").arg(i), 1, 5000 + i));
    awaitTask(cache().upsertRows(rows));

    const auto page = history(QStringLiteral("1001"), 1);
    ASSERT_EQ(page.size(), ChatCache::kHistoryLimit);
    // Times run from 1001 to 1060, so the newest fifty are 1060 down to 1011.
    EXPECT_EQ(page.front().createdAt, 1060);
    EXPECT_EQ(page.back().createdAt, 1011);
    EXPECT_TRUE(std::ranges::is_sorted(page, std::greater<>(), &ChatMessageRowData::createdAt));
    EXPECT_TRUE(std::ranges::all_of(page, [](const auto& r) { return r.accountId == u"1001" && r.sessionId == 1; }));
    EXPECT_EQ(history(QStringLiteral("2002"), 1).size(), 5);
}

TEST_F(ChatCacheFixture, EachWriteTrimsTheAccountToItsNewestFiveThousandRows) {
    QList<ChatMessageRowCompanion> rows;
    // Two rows share the oldest time: the higher key counts as the newer one.
    rows.push_back(row(QStringLiteral("1001"), QStringLiteral("tie-a"), 1, 0));
    rows.push_back(row(QStringLiteral("1001"), QStringLiteral("tie-b"), 1, 0));
    // With the two tied rows this makes 5001, one too many. The rows are spread over seven
    // sessions because the limit holds per account, not per session.
    for (int i = 1; i <= 4999; ++i) rows.push_back(row(QStringLiteral("1001"), QStringLiteral("m%1").arg(i), 1 + i % 7, i));
    for (int i = 1; i <= 10; ++i) rows.push_back(row(QStringLiteral("2002"), QStringLiteral("o%1").arg(i), 1, i));
    awaitTask(cache().upsertRows(rows));

    RawDatabase raw(filePath());
    // Of the two rows at time 0, tie-a has the lower key and is the one dropped.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = '1001'")).toInt(), 5000);
    EXPECT_EQ(raw.column(QStringLiteral("SELECT cache_key FROM chat_message_row WHERE created_at = 0")),
              QStringList{QStringLiteral("tie-b")});
    // The other account is far below its limit and must not be touched by the trim.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = '2002'")).toInt(), 10);

    awaitTask(cache().upsertRows({row(QStringLiteral("1001"), QStringLiteral("newest"), 1, 9999)}));
    // The new row would be number 5001, so tie-b goes and time 1 becomes the oldest.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = '1001'")).toInt(), 5000);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT MIN(created_at) FROM chat_message_row WHERE account_id = '1001'")).toInt(), 1);

    // After a restart the first write finds the account full too.
    reopen();
    // The new cache object has written nothing yet, so it cannot rely on an earlier count. The row
    // at time 1 goes and 2 is the oldest.
    awaitTask(cache().upsertRows({row(QStringLiteral("1001"), QStringLiteral("after-restart"), 1, 10000)}));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = '1001'")).toInt(), 5000);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT MIN(created_at) FROM chat_message_row WHERE account_id = '1001'")).toInt(), 2);
}

// What the rule keeps of an account: its newest 5000 rows by created_at, then cache_key.
class KeptRowsModel {
public:
    // Replaced keys are erased before the rows go in, so a key found in both lists ends up stored.
    // A key that occurs twice in a batch keeps its last time. Rows of other accounts are left out
    // of the model.
    void write(const QList<ChatMessageRowCompanion>& rows, const QStringList& replacedKeys) {
        for (const auto& key : replacedKeys) m_rows.erase(key);
        for (const auto& r : rows) {
            if (r.accountId.value == u"1001") m_rows[*r.cacheKey.value] = *r.createdAt.value;
        }
        std::vector<std::pair<qint64, QString>> order;
        for (const auto& [key, at] : m_rows) order.emplace_back(at, key);
        // Newest first, with the higher key first on equal times, so whatever stands from index
        // 5000 on is surplus. The test keys are ASCII, for which QString order and SQLite's
        // default byte order agree.
        std::ranges::sort(order, std::greater<>());
        for (std::size_t i = ChatCache::kAccountRowLimit; i < order.size(); ++i) m_rows.erase(order[i].second);
    }
    void forget(const QString& key) { m_rows.erase(key); }
    // The map keeps its keys sorted, which lets the result be compared directly with a query
    // ordered by cache_key.
    QStringList keys() const {
        QStringList keys;
        for (const auto& entry : m_rows) keys.push_back(entry.first);
        return keys;
    }
    qint64 createdAt(const QString& key) const { return m_rows.at(key); }
    std::size_t size() const { return m_rows.size(); }

private:
    std::map<QString, qint64> m_rows;  // key -> created_at
};

// The cache counts each account's rows to trim only the surplus: replaced rows, a key twice in one
// batch, the replaced keys of an echo, ties on created_at at the boundary, a rolled-back batch,
// a restart and another connection's write must all leave exactly the rows the rule keeps.
TEST_F(ChatCacheFixture, TrimsKeepExactlyTheNewestFiveThousandThroughReplacementsAndOtherWriters) {
    KeptRowsModel model;
    // The cache comes first: if its write throws, the model is left unchanged.
    const auto write = [&](const QList<ChatMessageRowCompanion>& rows, const QStringList& replacedKeys = {}) {
        awaitTask(cache().upsertRows(rows, replacedKeys));
        model.write(rows, replacedKeys);
    };
    cache();
    // The raw connection is opened before the cache's first write, and SQLite does not create
    // missing folders.
    QDir().mkpath(documents());
    RawDatabase raw(filePath());
    const auto expectKept = [&](const char* after) {
        SCOPED_TRACE(after);
        const auto stored = raw.column(
            QStringLiteral("SELECT cache_key FROM chat_message_row WHERE account_id = '1001' ORDER BY cache_key"));
        EXPECT_EQ(stored.size(), qsizetype(model.size()));
        // Compared inside EXPECT_TRUE, so a mismatch prints one sentence and not two lists of
        // thousands of keys.
        EXPECT_TRUE(stored == model.keys()) << "the stored rows differ from the newest 5000";
    };
    const auto account = [](const QString& key, qint64 at) { return row(QStringLiteral("1001"), key, 1 + at % 3, at); };

    // Three rows a second, so that the boundary falls inside a tie.
    for (int start = 0; start < 4990; start += 499) {
        QList<ChatMessageRowCompanion> rows;
        // Ten batches of 499 give 4990 rows with times from 0 to 1663. The padding to five digits
        // makes key order follow the row number, also among rows with equal times.
        for (int i = start; i < start + 499; ++i) rows.push_back(account(QStringLiteral("m%1").arg(i, 5, 10, QChar(u'0')), i / 3));
        write(rows);
    }
    expectKept("filling up to just below the limit");

    // A fixed seed gives the same batches in every run, so a failure can be repeated. The
    // arithmetic is unsigned and wraps by design.
    std::uint32_t seed = 11;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        // Drops the lowest bits, which repeat after short cycles in a generator of this kind.
        return (seed >> 8) % below;
    };
    // Numbers the new keys over all batches, so that a key meant to be new does not meet an older
    // one.
    int fresh = 0;
    for (int batch = 0; batch < 60; ++batch) {
        QList<ChatMessageRowCompanion> rows;
        QStringList replacedKeys;
        // A snapshot from before the batch. The same held key may be drawn more than once, and may
        // also be both rewritten and named as replaced.
        const QStringList held = model.keys();
        for (int i = 0; i < 10; ++i) {
            switch (next(5)) {
            case 0:  // a new row at the oldest time still kept, or just before it
                rows.push_back(account(QStringLiteral("t%1").arg(fresh++), model.createdAt(held.front()) - next(2)));
                break;
            case 1:  // a held row replaced, moved to a new time either way
                rows.push_back(account(held[next(held.size())], next(2000)));
                break;
            case 2:  // the same new key twice in one batch
                // The counter moves only with the second row, so both get the same key. The later
                // one must win, with time 1501 + batch, and count as a single row.
                rows.push_back(account(QStringLiteral("d%1").arg(fresh), 1500 + batch));
                rows.push_back(account(QStringLiteral("d%1").arg(fresh++), 1501 + batch));
                break;
            case 3:  // another account's row
                rows.push_back(row(QStringLiteral("2002"), QStringLiteral("o%1").arg(fresh++), 1, batch));
                break;
            default:
                rows.push_back(account(QStringLiteral("n%1").arg(fresh++), 1700 + batch));
            }
        }
        // An echo in place of a local copy, and a replaced key the account never held.
        if (batch % 4 == 0) replacedKeys = {held[next(held.size())], QStringLiteral("never-held")};
        // The model removes replaced keys from account 1001, so a batch that begins with a row of
        // 2002 is sent without them.
        if (rows.front().accountId.value != u"1001") replacedKeys.clear();
        write(rows, replacedKeys);
        // Compares after batches 15, 30, 45 and 60; reading thousands of keys back each time is
        // not needed.
        if (batch % 15 == 14) expectKept("a run of batches over the limit");
    }
    expectKept("the batches over the limit");

    // A batch that fails changes nothing, and the next one still trims to the rule.
    auto broken = account(QStringLiteral("broken"), 5000);
    // Leaves out a required column, so the batch fails at its second row, after a good one.
    broken.createdAt = ChatColumn<qint64>::absent();
    // Called on the cache directly, not through write(), because the model must not learn of rows
    // that are rolled back.
    EXPECT_THROW(awaitTask(cache().upsertRows({account(QStringLiteral("before-broken"), 5000), broken})), ChatCacheError);
    write({account(QStringLiteral("after-broken"), 2100)});
    expectKept("a rolled-back batch");

    // Another program takes rows out and puts some in between two writes of the cache.
    const QStringList taken = raw.column(QStringLiteral(
        "SELECT cache_key FROM chat_message_row WHERE account_id = '1001' ORDER BY created_at DESC, cache_key DESC LIMIT 30"));
    // Removes the newest rows, so the account falls from 5000 to 4970 without the cache taking
    // part.
    raw.run(QStringLiteral("DELETE FROM chat_message_row WHERE account_id = '1001' AND cache_key IN ('") +
            taken.join(QStringLiteral("', '")) + QStringLiteral("')"));
    for (const auto& key : taken) model.forget(key);
    // Now 4971 rows are held and nothing may be trimmed. A count still standing at 5000 would make
    // this row surplus and cost the oldest one.
    write({account(QStringLiteral("after-other-writer"), 2200)});
    expectKept("another connection's delete");
    // The prefix gives the 40 copies new keys, and the added second puts them among the newest.
    // The account then holds 5011 rows, and the next write has to take out twelve, not one.
    raw.run(QStringLiteral("INSERT INTO chat_message_row (account_id, cache_key, id, session_id, created_at) "
                           "SELECT '1001', 'x' || cache_key, id, session_id, created_at + 1 FROM chat_message_row "
                           "WHERE account_id = '1001' ORDER BY created_at DESC LIMIT 40"));
    const QStringList inserted = raw.column(QStringLiteral(
        "SELECT cache_key FROM chat_message_row WHERE account_id = '1001' AND cache_key LIKE 'x%'"));
    // The copies are read back and handed to the model with the times they were really stored
    // with.
    QList<ChatMessageRowCompanion> copies;
    for (const auto& key : inserted) {
        copies.push_back(account(key, raw.scalar(QStringLiteral("SELECT created_at FROM chat_message_row WHERE "
                                                                "account_id = '1001' AND cache_key = '%1'").arg(key)).toLongLong()));
    }
    // Trimming here and again in the next write gives the same rows as one trim would: a row
    // outside the newest 5000 cannot get back in when more are added.
    model.write(copies, {});  // as the other program left them, the rule applied by the next write
    write({account(QStringLiteral("after-other-insert"), 2300)});
    expectKept("another connection's insert");

    reopen();
    // The restarted cache meets a full account and two more rows in one batch, one of them at time
    // 0.
    write({account(QStringLiteral("after-restart"), 2400), account(QStringLiteral("after-restart-old"), 0)});
    expectKept("a restart");
    // Equal counts show that each key of the other account is stored once.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE account_id = '2002'")).toInt(),
              raw.scalar(QStringLiteral("SELECT COUNT(DISTINCT cache_key) FROM chat_message_row WHERE account_id = '2002'")).toInt());
}

// A row put in at a rowid another account's row holds replaces that row too: both accounts are
// counted again, so neither loses a row the rule keeps.
TEST_F(ChatCacheFixture, ARowPlacedAtAnotherAccountsRowidLeavesBothCountsRight) {
    // Both accounts are filled exactly to the limit, with times 0 to 4999, so one wrong count
    // shows up as one lost row.
    for (const auto& account : {QStringLiteral("1001"), QStringLiteral("2002")}) {
        QList<ChatMessageRowCompanion> rows;
        for (int i = 0; i < ChatCache::kAccountRowLimit; ++i) rows.push_back(row(account, QStringLiteral("k%1").arg(i), 1, i));
        awaitTask(cache().upsertRows(rows));
    }
    RawDatabase raw(filePath());
    // The rowid is unique over the whole table, so writing to it with another key pushes out the
    // row that has it.
    const qint64 taken = raw.scalar(QStringLiteral(
        "SELECT rowid FROM chat_message_row WHERE account_id = '2002' AND cache_key = 'k100'")).toLongLong();
    auto placed = row(QStringLiteral("1001"), QStringLiteral("placed"), 1, 9000);
    placed.rowid = ChatColumn<qint64>::of(taken);
    // Account 1001 now has 5001 rows and loses the one at time 0, while 2002 is down to 4999
    // without having been written to.
    awaitTask(cache().upsertRows({placed}));
    // This brings 2002 back to 5000, so its row at time 0 must stay. Trimming by the old count of
    // 5000 would remove it.
    awaitTask(cache().upsertRows({row(QStringLiteral("2002"), QStringLiteral("later"), 1, 9001)}));

    const auto held = [&raw](const char* account, const char* what) {
        return raw.scalar(QStringLiteral("SELECT %1 FROM chat_message_row WHERE account_id = '%2'").arg(what, account)).toInt();
    };
    EXPECT_EQ(held("1001", "COUNT(*)"), ChatCache::kAccountRowLimit);
    EXPECT_EQ(held("1001", "MIN(created_at)"), 1) << "the oldest row gives way to the placed one";
    EXPECT_EQ(held("2002", "COUNT(*)"), ChatCache::kAccountRowLimit);
    EXPECT_EQ(held("2002", "MIN(created_at)"), 0) << "the replaced row left room for the later one";
}

TEST_F(ChatCacheFixture, ABatchIsStoredWholeOrNotAtAll) {
    awaitTask(cache().upsertRows({row(QStringLiteral("1001"), QStringLiteral("kept"), 1, 1)}));
    struct Case {
        const char* name;
        ChatMessageRowCompanion bad;
        QString error;
    };
    // An absent column and a column set to NULL are different failures: the first is reported as a
    // missing value, the second by SQLite's own constraint.
    auto missing = row(QStringLiteral("1001"), QStringLiteral("x"), 1, 3);
    missing.createdAt = ChatColumn<qint64>::absent();
    auto nullAccount = row(QStringLiteral("1001"), QStringLiteral("x"), 1, 3);
    nullAccount.accountId = ChatColumn<QString>::of(std::nullopt);
    for (const auto& c : {Case{"a required column left out", missing, QStringLiteral("This value was required, but isn't present")},
                          Case{"NULL in a required column", nullAccount, QStringLiteral("NOT NULL constraint failed")}}) {
        SCOPED_TRACE(c.name);
        try {
            // The bad row comes last, after one that replaces a stored row and one that is new, so
            // there are changes of both kinds to undo.
            awaitTask(cache().upsertRows({row(QStringLiteral("1001"), QStringLiteral("kept"), 1, 2, QStringLiteral("改了")),
                                          row(QStringLiteral("1001"), QStringLiteral("new"), 1, 2), c.bad}));
            ADD_FAILURE() << "the batch was stored";
        } catch (const ChatCacheError& error) {
            // Only a part of the message is compared, as it may hold more text around it.
            EXPECT_TRUE(error.message().contains(c.error)) << error.message().toStdString();
        }
        const auto rows = history(QStringLiteral("1001"), 1);
        ASSERT_EQ(rows.size(), 1);
        // The earlier row is back with its first content, and "new" is not there.
        EXPECT_EQ(rows[0].cacheKey, QStringLiteral("kept"));
        EXPECT_EQ(rows[0].content, QStringLiteral("内容"));
    }
}

TEST_F(ChatCacheFixture, MessagesAreWrittenOnlyForTheCurrentAccountAndSurviveARestart) {
    // The message's time has no zone. Read as China time, 06:13:20 is 22:13:20 UTC on the day
    // before, which is 1700000000; without this line the result would depend on the machine.
    testing::useChinaTime();
    const SessionIdentity current{.subject = QStringLiteral("1001"), .sessionEpoch = 1};
    const ChatMessage message{.id = QStringLiteral("5"), .messageType = 1, .content = QStringLiteral("你好"),
                              .sessionId = QStringLiteral("3"), .createdAt = QStringLiteral("2023-11-15T06:13:20.000")};
    struct Case {
        const char* name;
        SessionIdentity account;
        std::optional<SessionIdentity> currentNow;
        int stored;
    };
    // The accepted case comes last. The two before it use the same user, so a row they stored by
    // mistake would still be found.
    const std::vector<Case> cases{
        {"another account", {.subject = QStringLiteral("2002"), .sessionEpoch = 1}, current, 0},
        {"an earlier session of the same user", {.subject = QStringLiteral("1001"), .sessionEpoch = 0}, current, 0},
        {"signed out meanwhile", current, std::nullopt, 0},
        {"the current account", current, current, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes the account under a cache that already exists, as signing in or out does.
        m_current = c.currentNow;
        // A refused write does not throw, so the row count below is the only sign of it.
        awaitTask(cache().writeMessages({message}, c.account));
        EXPECT_EQ(history(c.account.subject, 3).size(), c.stored);
    }

    // Shows that the accepted message came from the file and not from memory.
    reopen();
    const auto rows = history(QStringLiteral("1001"), 3);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(chatMessageFromRow(rows[0]).content, QStringLiteral("你好"));
    EXPECT_EQ(rows[0].createdAt, 1700000000);
}

TEST_F(ChatCacheFixture, WithoutItsFoldersTheCacheFailsWithTheirTextsAndWritesStaySilent) {
    QFile file(m_dir.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder below a plain file cannot be created, whatever rights the test runs with.
    const QString notAFolder = m_dir.filePath(QStringLiteral("a-file/documents"));

    struct Case {
        const char* name;
        ChatCacheDirectories directories;
        QString error;  // empty: it opens, in the folder below
        QString folder;
    };
    // The documents folder is preferred and the temporary one is the fallback, both when documents
    // is unknown and when it cannot be made. The temporary folder is required even if documents
    // would do.
    const std::vector<Case> cases{
        {"neither folder", {}, QStringLiteral("Unable to get application documents directory"), {}},
        {"no temporary folder", {.documents = documents(), .temporary = std::nullopt},
         QStringLiteral("Unable to get temporary directory"), {}},
        {"no documents folder", {.documents = std::nullopt, .temporary = temporary()}, {}, temporary()},
        {"a documents folder that cannot be made", {.documents = notAFolder, .temporary = temporary()}, {}, temporary()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Building the database object does not fail for want of a folder; the error comes with
        // the first use.
        auto database = std::make_shared<ChatCacheDatabase>(c.directories);
        ChatCache cache(database, [this] { return m_current; });
        if (c.error.isEmpty()) {
            EXPECT_TRUE(awaitTask(cache.loadHistoryRows(QStringLiteral("1001"), 1)).isEmpty());
            EXPECT_EQ(database->filePath(), QDir(c.folder).filePath(QStringLiteral("chat_cache.sqlite")));
            continue;
        }
        // Tried twice, because a failed opening must give the same error again and not leave the
        // database half open.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                awaitTask(cache.loadHistoryRows(QStringLiteral("1001"), 1));
                ADD_FAILURE() << "the read succeeded";
            } catch (const ChatCacheError& error) {
                EXPECT_EQ(error.message(), c.error);
            }
        }
        // The account matches the current one, so the write is really tried and its failure
        // swallowed. A read throws in the same state.
        EXPECT_NO_THROW(awaitTask(cache.writeMessages({ChatMessage{.id = QStringLiteral("1")}}, *m_current)));
    }
}

// Answers with an empty array when the file cannot be opened, so a missing file does not match the
// damaged bytes expected of it.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The return type is void because ASSERT returns from the function. Truncating matters for the
// halved file, which would otherwise keep its old second half.
void writeContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// The cache only holds a copy of the service's history, so a file SQLite calls "not a database"
// or "malformed" costs what it held and nothing more: the next write moves it aside (one kept,
// the old file itself), says so once and caches again, in a new file that outlives a restart.
TEST_F(ChatCacheFixture, ADamagedFileIsSetAsideAndTheNextWriteCachesAgain) {
    testing::useChinaTime();
    struct Case {
        const char* name;
        // Takes the bytes of a sound file and gives back those to write in their place.
        std::function<QByteArray(QByteArray)> damage;
    };
    const std::vector<Case> cases{
        {"garbage",
         [](QByteArray bytes) {
             // The fixed seed makes the garbage the same in each run.
             std::uint32_t seed = 7;
             for (auto& byte : bytes) {
                 seed = seed * 1664525u + 1013904223u;
                 byte = char(seed >> 24);
             }
             return bytes;
         }},
        {"a zeroed header", [](QByteArray bytes) { return bytes.replace(0, 100, QByteArray(100, '\0')); }},
        {"cut in half", [](QByteArray bytes) { return bytes.left(bytes.size() / 2); }},
    };
    const ChatMessage message{.id = QStringLiteral("9001"), .messageType = 1, .content = QStringLiteral("还在吗"),
                              .sessionId = QStringLiteral("3"), .createdAt = QStringLiteral("2023-11-15T06:13:20.000")};
    const QString kept = filePath() + QStringLiteral(".damaged");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file with thousands of rows over many pages, left as the app leaves it.
        QFile::remove(filePath());
        QList<ChatMessageRowCompanion> rows;
        // 3000 rows are below the limit, so none is trimmed and the file has many pages to damage.
        for (int i = 1; i <= 3000; ++i) rows.push_back(row(QStringLiteral("1001"), QStringLiteral("k%1").arg(i), 3, i));
        awaitTask(cache().upsertRows(rows));
        // Closing the last connection moves the WAL's content into the main file. Without this,
        // the bytes read next could lack rows still in the log.
        reopen();
        const QByteArray damaged = c.damage(contentOf(filePath()));
        writeContent(filePath(), damaged);

        // Begins after the file is prepared, so that only lines from the damaged write are
        // counted.
        platform::LogCapture logs;
        EXPECT_NO_THROW(awaitTask(cache().writeMessages({message}, *m_current)));
        // One replacement for the one damaged file; the message then goes into the new file in the
        // same call.
        EXPECT_EQ(m_database->replacements(), 1);
        // The file set aside has exactly the damaged bytes, and in later rounds it has taken the
        // place of the one before.
        EXPECT_EQ(contentOf(kept), damaged);
        const auto told = std::ranges::count_if(logs.lines(), [](const platform::LogLine& line) {
            return line.message.contains(QStringLiteral("chat cache file was damaged"));
        });
        EXPECT_EQ(told, 1) << logs.joined().toStdString();

        reopen();
        const auto cached = history(QStringLiteral("1001"), 3);
        // Only the new message is there; the 3000 rows went with the old file.
        ASSERT_EQ(cached.size(), 1);
        EXPECT_EQ(chatMessageFromRow(cached[0]).content, QStringLiteral("还在吗"));
        // The counter belongs to the database object, so after the restart it starts at 0 and must
        // stay there.
        EXPECT_EQ(m_database->replacements(), 0) << "the new file opens as it is";
        // Closes the file before the next round removes it.
        reopen();
    }
    // One damaged file is kept, the last.
    const QStringList files = QDir(documents()).entryList({QStringLiteral("chat_cache.sqlite*")}, QDir::Files);
    EXPECT_TRUE(files.contains(QStringLiteral("chat_cache.sqlite.damaged")));
    // Three files were damaged in turn and one is left, so the folder does not fill up with them.
    EXPECT_EQ(files.filter(QStringLiteral(".damaged")).size(), 1) << files.join(u' ').toStdString();
}

// A read that finds the file damaged sets it aside too and answers with the new file's nothing.
TEST_F(ChatCacheFixture, AReadOfADamagedFileAnswersEmptyAndStartsANewFile) {
    QDir().mkpath(documents());
    // Neither the header nor any page of this is SQLite's, so the file fails as soon as it is
    // read.
    writeContent(filePath(), QByteArray(8192, 'x'));
    EXPECT_TRUE(history(QStringLiteral("1001"), 3).isEmpty());
    EXPECT_EQ(m_database->replacements(), 1);
    EXPECT_EQ(contentOf(filePath() + QStringLiteral(".damaged")), QByteArray(8192, 'x'));
    // The new file must also take writes, not just answer reads.
    awaitTask(cache().upsertRows({row(QStringLiteral("1001"), QStringLiteral("k1"), 3, 1)}));
    EXPECT_EQ(history(QStringLiteral("1001"), 3).size(), 1);
}

class ChatCacheWriteBufferTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>();
    QList<QList<int>> m_batches;
    // Declared after the clock and the list because its initialiser uses both, and so also
    // destroyed before them.
    ChatCacheWriteBuffer<int> m_buffer{m_clock, [this](QList<int> batch) { m_batches.push_back(batch); }};
};

TEST_F(ChatCacheWriteBufferTest, ItemsGoOutSixteenMillisecondsAfterTheFirstOrAtTheTenth) {
    // The first item arrives at 0 ms and the ninth at 8 ms, so the clock stands at 9 ms after the
    // loop.
    for (int i = 1; i <= 9; ++i) {
        m_buffer.add(i);
        m_clock->advance(1ms);
    }
    m_clock->advance(6ms);  // 15 ms after the first
    EXPECT_TRUE(m_batches.isEmpty());
    // At 16 ms the batch goes out. A timer started anew by each item would wait until 24 ms.
    m_clock->advance(1ms);
    ASSERT_EQ(m_batches.size(), 1);
    EXPECT_EQ(m_batches[0], (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // The clock does not move here; the tenth item itself sends the batch.
    for (int i = 1; i <= 10; ++i) m_buffer.add(i);
    ASSERT_EQ(m_batches.size(), 2);
    EXPECT_EQ(m_batches[1].size(), 10);
    // The timer started by the first of the ten must be gone, or it would fire later with nothing
    // to send.
    EXPECT_FALSE(m_buffer.hasPendingTimer());
    m_clock->advance(1s);
    EXPECT_EQ(m_batches.size(), 2);
}

TEST_F(ChatCacheWriteBufferTest, DisposeDropsWhatWaitsAndIgnoresWhatFollows) {
    m_buffer.add(1);
    m_buffer.add(2);
    // Items still waiting are dropped, not sent; a later add() or flush() does nothing, and
    // neither throws.
    m_buffer.dispose();
    m_buffer.add(3);
    m_buffer.flush();
    m_clock->advance(1s);
    EXPECT_TRUE(m_batches.isEmpty());
    EXPECT_EQ(m_buffer.pendingCount(), 0);
}

TEST(ChatCacheWriteBufferSinkTest, ASinkThatAddsOrFailsNeitherReentersNorStopsTheBuffer) {
    auto clock = std::make_shared<platform::ManualClock>();
    QList<QList<int>> batches;
    // Depth counts the sink calls now running, so a deepest value of 2 would mean that the buffer
    // called the sink from within itself.
    int depth = 0;
    int deepest = 0;
    // The sink needs the buffer it is being passed to. The pointer is set before the first item is
    // added, so the sink does not meet it as null.
    ChatCacheWriteBuffer<int>* self = nullptr;
    ChatCacheWriteBuffer<int> buffer(clock, [&](QList<int> batch) {
        deepest = std::max(deepest, ++depth);
        batches.push_back(batch);
        if (batch.contains(1)) {
            // Ten items reach the size limit and flush() asks outright; during a running sink
            // neither may send a batch.
            for (int i = 100; i < 110; ++i) self->add(i);  // ten arrive while this batch is handed on
            self->flush();
        }
        --depth;
        // Thrown after the depth is lowered and the batch recorded, so the failed batch still
        // counts in the checks below.
        if (batch.contains(2)) throw std::runtime_error("disk full");
    });
    self = &buffer;

    buffer.add(1);
    buffer.flush();
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(deepest, 1);
    // The ten items added inside the sink wait for a timer of their own and go out together at 16
    // ms.
    clock->advance(15ms);
    EXPECT_EQ(batches.size(), 1);
    clock->advance(1ms);
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[1].size(), 10);

    buffer.add(2);
    // The sink's error is swallowed. The batch is not sent again, as the next one holds just the
    // 3.
    EXPECT_NO_THROW(buffer.flush());
    buffer.add(3);
    clock->advance(16ms);
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(batches[3], QList<int>{3});
}

// The writer that the test below kills: batches of ten rows, one transaction each, a line after
// each commit. It runs only when started by that test.
constexpr char kKillDirVariable[] = "CORVANE_CHAT_CACHE_KILL_DIR";
constexpr int kRowsPerBatch = 10;
// 400 batches of ten are 4000 rows, below the 5000 at which an account is trimmed.
constexpr int kBatchesPerAccount = 400;  // below the trim, so every account holds whole batches

// The DISABLED_ prefix keeps it out of normal runs, and the environment check skips it when
// someone runs the disabled tests by hand.
TEST(ChatCacheKillChild, DISABLED_WritesUntilKilled) {
    const QString folder = qEnvironmentVariable(kKillDirVariable);
    if (folder.isEmpty()) GTEST_SKIP() << "started only by the kill test";
    // When the parent dies, the child gets another parent process, so the changed id ends the loop
    // and no writer is left running.
    const pid_t parent = getppid();
    auto database = std::make_shared<ChatCacheDatabase>(ChatCacheDirectories{.documents = folder, .temporary = folder});
    // No account callback is given, since rows written directly by upsertRows() do not need a
    // current account.
    ChatCache cache(database, {});
    for (int batch = 0; getppid() == parent; ++batch) {
        QList<ChatMessageRowCompanion> rows;
        const QString account = QStringLiteral("acct-%1").arg(batch / kBatchesPerAccount);
        for (int i = 0; i < kRowsPerBatch; ++i) {
            // Unique over all batches, so no batch replaces rows of another and the total stays a
            // multiple of ten.
            const int n = batch * kRowsPerBatch + i;
            // The batch number is the session id, which lets the reader ask for one batch at a
            // time.
            rows.push_back(row(account, QStringLiteral("k%1").arg(n), batch, n, QStringLiteral("消息 %1 ").arg(n).repeated(20)));
        }
        awaitTask(cache.upsertRows(rows));
        // Printed after the write has finished, so the number never runs ahead of what is stored.
        std::printf("committed %d\n", batch + 1);
        // Output to a pipe is buffered in blocks; without the flush the parent would see the lines
        // late or not at all.
        std::fflush(stdout);
    }
}

TEST_F(ChatCacheFixture, AWriterKilledMidWriteLeavesADatabaseThatOpensWithWholeBatches) {
    QDir().mkpath(documents());
    QProcess writer;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kKillDirVariable), documents());
    writer.setProcessEnvironment(environment);
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    // Starts this same program again, limited to the writer test and with disabled tests allowed.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ChatCacheKillChild.DISABLED_WritesUntilKilled"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    const int limitMs = int(testing::waitLimit().count());
    ASSERT_TRUE(writer.waitForStarted(limitMs));

    int committed = 0;
    // Holds an unfinished line between two polls. Parsing it early could read "committed 3" where
    // "committed 30" is on its way.
    QByteArray pending;
    const auto enoughWritten = [&] {
        pending += writer.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            // Skips the test framework's own output; the number starts after the ten characters of
            // the prefix.
            if (line.startsWith("committed ")) committed = line.mid(10).toInt();
        }
        // Also ends the wait when the child has stopped early, which the check below then reports
        // with its error output.
        return committed >= 30 || writer.state() == QProcess::NotRunning;
    };
    ASSERT_TRUE(testing::waitUntil(enoughWritten));
    ASSERT_NE(writer.state(), QProcess::NotRunning) << writer.readAllStandardError().toStdString();
    writer.kill();  // SIGKILL: no clean-up of any kind
    ASSERT_TRUE(writer.waitForFinished(limitMs));

    // Opened only once the writer is gone. SQLite then recovers from the WAL: finished
    // transactions count, an unfinished one is ignored.
    RawDatabase raw(filePath());
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    const int rows = raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row")).toInt();
    // The writer may have committed more after the last line that was read, so this is a lower
    // bound: 30 reported batches mean at least 300 rows.
    EXPECT_GE(rows, committed * kRowsPerBatch);
    EXPECT_EQ(rows % kRowsPerBatch, 0) << "a batch was stored in part";
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM chat_message_row WHERE content IS NULL OR "
                                        "is_read NOT IN (0, 1)")).toInt(),
              0);

    // Every row reads through the cache itself.
    const int batches = rows / kRowsPerBatch;
    int read = 0;
    // Repeats the writer's split of batches into accounts and sessions. A session has ten rows,
    // below the history limit of fifty, so one read gets it whole.
    for (int batch = 0; batch < batches; ++batch) {
        read += int(history(QStringLiteral("acct-%1").arg(batch / kBatchesPerAccount), batch).size());
    }
    // A sum that falls short would mean a gap in the batch numbers or rows that the cache cannot
    // read.
    EXPECT_EQ(read, rows);
}

}  // namespace
}  // namespace corvane
