// The chat cache on a real SQLite file: 10,000 received messages through the write buffer (ten
// per transaction, mapped to rows, each batch trimming the account) against the same rows put in
// with plain sqlite3 calls in the same batches of ten; and reading the newest 50 rows of a session
// from a file of 10,000. The writes run twice, all for one account: 10,000 messages, with the
// account at its limit of 5,000 from halfway on and so trimmed on every batch, and the first 5,000
// alone, which never need a trim.

#include "app/chat/chat_cache.h"
#include "app/chat/chat_cache_database.h"
#include "app/chat/chat_cache_write_buffer.h"
#include "app/chat/chat_message_row.h"
#include "app/chat/chat_protocol.h"
#include "bench/interleaved_main.h"
#include "platform/manual_clock.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace corvane;

// The number of messages built, and the larger of the two write sizes; the smaller is half of it.
// The summary looks its results up by the literal texts 10000 and 5000, so a change here has to be
// made there as well.
constexpr int kMessages = 10'000;
// Rows per transaction in the plain sqlite3 run. That loop always inserts a full batch, so each
// count it is given must be a multiple of this.
constexpr int kBatch = 10;
const SessionIdentity kAccount{.subject = QStringLiteral("1001"), .sessionEpoch = 1};

// Ids start at 1, so the message at index i has id i + 1, and createdAt rises by one second per
// message, which leaves no ties when the newest are asked for. The plain inserts bind the same
// numbers by hand.
QList<ChatMessage> receivedMessages() {
    QList<ChatMessage> messages;
    messages.reserve(kMessages);
    for (int i = 1; i <= kMessages; ++i) {
        messages.push_back(ChatMessage{.id = QString::number(i),
                                       .messageType = 1,
                                       .content = QStringLiteral("客服回复第 %1 条：您好，请问还有什么可以帮您？").arg(i),
                                       .sessionId = QStringLiteral("1"),
                                       .createdAt = chatLocalIsoTime(1'700'000'000 + i)});
    }
    return messages;
}

// The cache's own file in a fresh folder, with its schema, closed again.
QString preparedFile(const QTemporaryDir& folder) {
    ChatCacheDatabase database({.documents = folder.path(), .temporary = folder.path()});
    // Called for its effect, as the returned connection is not used. The file lies in the caller's
    // temporary folder, so that folder must outlive the returned path.
    database.connection();
    return database.filePath();
}

// Accepts SQLITE_ROW and SQLITE_DONE too, because sqlite3_step reports success with those. The
// error text is read from db, so it must be the connection that gave the code.
void check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

// Each iteration gets its own folder and database, made while the timer is paused, so one never
// writes over the rows of another. Only the adds and the final flush are timed.
void BM_WriteBufferIntoCache(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto messages = receivedMessages();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        auto database = std::make_shared<ChatCacheDatabase>(
            ChatCacheDirectories{.documents = folder.path(), .temporary = folder.path()});
        ChatCache cache(database, [] { return std::optional<SessionIdentity>(kAccount); });
        database->connection();
        // Nothing here moves this clock on, so the time a run takes plays no part in when the
        // buffer hands over a batch.
        auto clock = std::make_shared<platform::ManualClock>();
        // Holds the cache by reference, so the buffer must be declared after it and thus be
        // destroyed first.
        ChatCacheWriteBuffer<ChatMessage> buffer(clock, [&cache](QList<ChatMessage> batch) {
            [[maybe_unused]] auto write = cache.writeMessages(std::move(batch), kAccount);
        });
        state.ResumeTiming();

        for (int i = 0; i < count; ++i) buffer.add(messages[i]);
        buffer.flush();

        state.PauseTiming();
        // Read back with the timer paused. Ids run from 1 to count, so with 5,000 messages the
        // first of the 50 rows must have id 5000.
        const auto newest = QCoro::waitFor(cache.loadHistoryRows(kAccount.subject, 1));
        if (newest.size() != 50 || newest.front().id != count) state.SkipWithError("the rows were not all written");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RawSqliteBatchedInserts(benchmark::State& state) {
    const int count = int(state.range(0));
    const auto messages = receivedMessages();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QByteArray path = preparedFile(folder).toUtf8();
        sqlite3* db = nullptr;
        check(sqlite3_open(path.constData(), &db), db, "open");
        // The synchronous setting belongs to a connection and is not stored in the file, so it
        // must be set on this one. With WAL and NORMAL, a commit does not wait for a sync of its
        // own.
        check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr), db,
              "pragmas");
        // The columns the cache names for a received message, NULL where the message has nothing.
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO chat_message_row (account_id, cache_key, id, session_id, "
                                 "sender_type, msg_type, content, image_url, voice_url, file_url, file_name, file_size, "
                                 "created_at, read_at, is_read, is_sent, local_id, client_message_id) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &insert, nullptr),
              db, "prepare");
        // Keys and texts are converted before the timer resumes, so the loop measures SQLite
        // alone. They must stay unchanged while inserting, since SQLITE_STATIC makes SQLite keep
        // the pointers without copying.
        std::vector<std::string> keys;
        std::vector<std::string> contents;
        for (int i = 0; i < count; ++i) {
            keys.push_back("server:1:" + messages[i].id->toStdString());
            contents.push_back(messages[i].content->toStdString());
        }
        state.ResumeTiming();

        for (int start = 0; start < count; start += kBatch) {
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
            // Runs to the end of the batch without looking at count: for 5,000 the last start is
            // 4990 and the last index 4999.
            for (int i = start; i < start + kBatch; ++i) {
                const auto at = std::size_t(i);
                sqlite3_bind_text(insert, 1, "1001", -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 2, keys[at].c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(insert, 3, i + 1);
                sqlite3_bind_int64(insert, 4, 1);
                sqlite3_bind_int64(insert, 5, 2);
                sqlite3_bind_int64(insert, 6, 1);
                sqlite3_bind_text(insert, 7, contents[at].c_str(), -1, SQLITE_STATIC);
                // Parameters 8 to 12 are image_url, voice_url, file_url, file_name and file_size.
                for (int column = 8; column <= 12; ++column) sqlite3_bind_null(insert, column);
                sqlite3_bind_int64(insert, 13, 1'700'000'000 + i + 1);
                sqlite3_bind_null(insert, 14);
                sqlite3_bind_int64(insert, 15, 0);
                sqlite3_bind_int64(insert, 16, 0);
                sqlite3_bind_null(insert, 17);
                sqlite3_bind_null(insert, 18);
                check(sqlite3_step(insert), db, "insert");
                // A stepped statement must be reset before it can be bound again. Reset keeps the
                // old bindings, so each pass sets all 18.
                sqlite3_reset(insert);
            }
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        }

        state.PauseTiming();
        // The statement goes first, because sqlite3_close refuses with SQLITE_BUSY while one is
        // still open.
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Two accounts of 5,000 rows each, the most the cache keeps per account.
void BM_ReadNewestFiftyOfTenThousand(benchmark::State& state) {
    QTemporaryDir folder;
    {
        const QByteArray path = preparedFile(folder).toUtf8();
        sqlite3* db = nullptr;
        check(sqlite3_open(path.constData(), &db), db, "open");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO chat_message_row (account_id, cache_key, id, session_id, content, "
                                 "created_at) VALUES (?, ?, ?, ?, ?, ?)",
                                 -1, &insert, nullptr),
              db, "prepare");
        for (int i = 0; i < kMessages; ++i) {
            // Even indexes go to 1001, so its newest 50 rows are 9998 down to 9900, interleaved in
            // the file with those of 2002.
            const std::string account = i % 2 == 0 ? "1001" : "2002";
            const std::string key = "server:1:" + std::to_string(i);
            // The account and key strings die at the end of each pass, so SQLite is told to copy
            // them; the literal bound below lives as long as the program.
            sqlite3_bind_text(insert, 1, account.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, i);
            sqlite3_bind_int64(insert, 4, 1);
            sqlite3_bind_text(insert, 5, "客服回复：您好，请问还有什么可以帮您？", -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 6, 1'700'000'000 + i);
            check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        // Closed before the cache opens the same file.
        sqlite3_close(db);
    }

    auto database = std::make_shared<ChatCacheDatabase>(ChatCacheDirectories{.documents = folder.path(), .temporary = folder.path()});
    ChatCache cache(database, {});
    for (auto _ : state) {
        const auto rows = QCoro::waitFor(cache.loadHistoryRows(QStringLiteral("1001"), 1));
        if (rows.size() != 50) state.SkipWithError("not fifty rows");
        benchmark::DoNotOptimize(rows);
    }
    // One item is one read, so items per second can be turned into time per read in the summary.
    state.SetItemsProcessed(state.iterations());
}

// Three iterations in each of five repetitions fill 15 new files per count. Real time is used so
// that waiting counts too, and the item rates are based on it.
BENCHMARK(BM_WriteBufferIntoCache)->Arg(kMessages)->Arg(kMessages / 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_RawSqliteBatchedInserts)->Arg(kMessages)->Arg(kMessages / 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_ReadNewestFiftyOfTenThousand)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5);

// The console report, then the write ratio and the read time (medians of the repetitions).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // Aggregates arrive as runs of their own; the single repetitions, mean and deviation
            // are passed over.
            if (run.aggregate_name != "median") continue;
            const auto found = run.counters.find("items_per_second");
            if (found == run.counters.end()) continue;
            // The key is function name, slash, arguments, as in BM_WriteBufferIntoCache/5000. The
            // read benchmark has no argument, so its key ends in the slash.
            m_rates[run.run_name.function_name + "/" + run.run_name.args] = found->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* count : {"10000", "5000"}) {
            // Looking up a missing name yields 0, so a benchmark that was filtered out or gave no
            // median just loses its summary line.
            const double buffered = m_rates[std::string("BM_WriteBufferIntoCache/") + count];
            const double raw = m_rates[std::string("BM_RawSqliteBatchedInserts/") + count];
            if (buffered <= 0 || raw <= 0) continue;
            std::printf("%s messages: write buffer into the cache %.0f messages/s; plain sqlite3 in batches of ten "
                        "%.0f rows/s; ratio %.2f (goal >= 0.5)\n",
                        count, buffered, raw, buffered / raw);
        }
        const double reads = m_rates["BM_ReadNewestFiftyOfTenThousand/"];
        // At 2,000 reads per second this prints 1000 / 2000 = 0.5 ms.
        if (reads > 0) std::printf("newest 50 of 10,000 rows: %.3f ms per read (goal <= 5 ms)\n", 1000.0 / reads);
    }

private:
    std::map<std::string, double> m_rates;
};

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since QCoro::waitFor spins a Qt event loop until the
    // task is done.
    QCoreApplication app(argc, argv);
    SummaryReporter reporter;
    return runInterleavedBenchmarks(argc, argv, reporter);
}
