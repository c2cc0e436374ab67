#include "app/core/api_retry_interceptor.h"

#include "app/core/api_http_client.h"
#include "platform/logger.h"
#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "tests/http/http_test_support.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::httpErrorOf;
using corvane::testing::ScopedStandin;
using platform::HttpClientErrorKind;
using platform::HttpRequestOptions;
using platform::HttpResponse;
using standin::Fault;
using standin::StandinRequest;
using standin::StandinServer;
using namespace std::chrono_literals;
using std::chrono::milliseconds;


// Fixture with a full API client, retries included. The client keeps a pointer to the clock and a
// callback that writes to m_draws, so it is declared last and destroyed before either of them.
class RetryTest : public ::testing::Test {
protected:
    RetryTest() {
        // Each send is numbered, so the error the caller gets tells which send it came from.
        const auto numbered = [this](const StandinRequest&) {
            const int attempt = ++m_sends;  // handlers run under the state lock
            // m_failures is a send number and not a count of failures still to come: sends up to
            // and including it get a 503, later ones are answered.
            if (attempt <= m_failures) {
                return standin::jsonResponse(503, standin::envelope(503, "busy", {{"attempt", attempt}}));
            }
            return standin::ok({{"attempt", attempt}});
        };
        for (const char* method : {"GET", "HEAD", "POST", "PUT"}) server().route(method, "/t/flaky", numbered);
        for (const char* method : {"GET", "POST"}) {
            server().route(method, "/t/slow", [](const StandinRequest&) { return standin::ok(); });
        }
        ApiHttpClientDependencies parts;
        parts.clock = &m_clock;
        // Records the bounds of each draw, so a test can check both the range that was asked for
        // and whether the back-off was used at all.
        parts.random = [this](qint64 low, qint64 high) {
            m_draws.emplace_back(low, high);
            return high;  // the longest wait the back-off allows
        };
        m_client = createApiHttpClient(m_standin.baseUrl(), std::move(parts));
    }

    StandinServer& server() { return m_standin.server(); }
    // Makes the next sends fail, counted from those already made: after three sends, failNext(2)
    // sets the mark to 5, so sends 4 and 5 fail and the sixth is answered. The lock is needed
    // because the handlers change m_sends under it.
    void failNext(int count) {
        auto lock = server().lockState();
        m_failures = m_sends + count;
    }
    // Not a coroutine itself: it copies method and path into the options before returning, so
    // callers may pass temporaries and await the task later.
    QCoro::Task<HttpResponse> send(const QString& method, const QString& path, platform::CancelToken cancel = {}) {
        HttpRequestOptions options;
        options.method = method;
        options.path = path;
        options.cancel = std::move(cancel);
        return m_client->send(std::move(options));
    }
    // Also lets the client handle what it already has in hand (Qt may report a request as sent
    // in the turn after writing it), so that the clock moves in a known phase.
    // Held by the stand-in and, on the client's side, all out with its answer awaited: the
    // stand-in may hold a request before Qt has told the client so.
    void waitUntilAwaited(int held) {
        waitUntilHeld(held);
        // The two counts differ on purpose. The server goes on counting requests the client has
        // given up on, so held grows during a test, while the client has just one request awaiting
        // its answer.
        ASSERT_TRUE(corvane::testing::waitUntil([&] { return m_client->awaitingAnswerCount() == 1; }));
    }
    void waitUntilHeld(int count) {
        ASSERT_TRUE(testing::waitUntil([&] { return server().heldRequestCount() == count; }));
        QCoreApplication::processEvents();
    }
    // startsWith yields a bool, which adds 0 or 1 to the count. passRetryWait uses this count as
    // the sign that a wait has begun.
    int retryLines() const {
        int count = 0;
        for (const auto& line : m_log.lines()) count += line.message.startsWith(QStringLiteral("Retrying request: "));
        return count;
    }
    // Waits for the given retry to start waiting, then moves the clock through its wait: one
    // millisecond short nothing goes out, at the end the request goes out again.
    void passRetryWait(int retry, milliseconds wait) {
        // The clock must not move before the retry is waiting, or the time would pass unused and
        // the later checks would fail. Old lines count as well, so a test that loops over cases
        // has to clear the log before each one.
        ASSERT_TRUE(testing::waitUntil([&] { return retryLines() >= retry; }));
        if (wait > 0ms) {
            // For a wait of 2000 ms the clock moves 1999 ms, where no reply may be open, and then
            // 1 ms, after which one must be. A wait that is too short or too long is therefore
            // caught to the millisecond.
            m_clock.advance(wait - 1ms);
            EXPECT_EQ(m_client->activeReplyCount(), 0) << "sent again before its wait was over";
        }
        // A zero wait still needs a call to advance(), here by 0 ms, before the new send is
        // expected.
        m_clock.advance(wait > 0ms ? 1ms : 0ms);
        EXPECT_EQ(m_client->activeReplyCount(), 1) << "not sent again after its wait";
    }

    platform::ManualClock m_clock;
    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    platform::LogCapture m_log;
    std::vector<std::pair<qint64, qint64>> m_draws;
    int m_sends = 0;
    // Number of the last send that is answered with 503; 0 lets every send succeed. Set through
    // failNext.
    int m_failures = 0;
    std::unique_ptr<platform::HttpClient> m_client;
};

// One send and three retries, with the waits doubling from 2 to 8 seconds. The body says attempt
// 1, so the caller gets the error of the first send and not of the last, yet the request attached
// to it carries the final retryCount of 3.
TEST_F(RetryTest, AFailingReadIsSentFourTimesAndFailsWithItsFirstError) {
    failNext(100);
    auto task = send(QStringLiteral("GET"), QStringLiteral("/t/flaky"));
    // The task is already running when send() returns, so the waits can be played through before
    // anyone awaits the result.
    passRetryWait(1, 2000ms);
    passRetryWait(2, 4000ms);
    passRetryWait(3, 8000ms);
    const auto error = httpErrorOf(task);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 503);
    EXPECT_EQ(error->response()->body.at("data").at("attempt"), 1);
    EXPECT_EQ(error->request().extras.value(QStringLiteral("retryCount")), 3);
    EXPECT_EQ(server().requests().size(), 4u);
    // The lower end is 0 in each draw, so a wait may be anything up to the doubled limit.
    const std::vector<std::pair<qint64, qint64>> bounds = {{0, 2000}, {0, 4000}, {0, 8000}};
    EXPECT_EQ(m_draws, bounds);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_TRUE(m_log.contains(QStringLiteral("Retrying request: /t/flaky (attempt %1/3)").arg(attempt)));
    }
    EXPECT_EQ(retryLines(), 3);
}

// Sends 1 and 2 fail and send 3 is answered, so the body says attempt 3 while retryCount, which
// leaves out the first send, says 2.
TEST_F(RetryTest, ARetryThatIsAnsweredResolvesTheRequest) {
    failNext(2);
    auto task = send(QStringLiteral("GET"), QStringLiteral("/t/flaky"));
    passRetryWait(1, 2000ms);
    passRetryWait(2, 4000ms);
    const auto response = awaitTask(task);
    EXPECT_EQ(response.body.at("data").at("attempt"), 3);
    EXPECT_EQ(response.request.extras.value(QStringLiteral("retryCount")), 2);
}

// A whole number of seconds from 0 up replaces the back-off, with 120 cut to 30 seconds. A
// negative number, a date or a fraction is ignored, and the wait then comes from the random
// source, which returns its upper end of 2000 ms.
TEST_F(RetryTest, RetryAfterSetsTheWaitWhenItIsWholeSeconds) {
    struct Case {
        const char* name;
        std::string retryAfter;
        milliseconds wait;
        bool drawn;  // the back-off was used
    };
    const std::vector<Case> cases = {
        {"five seconds", "5", 5000ms, false},
        {"capped at thirty", "120", 30000ms, false},
        {"zero", "0", 0ms, false},
        {"negative", "-1", 2000ms, true},
        {"a date", "Wed, 21 Oct 2015 07:28:00 GMT", 2000ms, true},
        {"a fraction", "1.5", 2000ms, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // passRetryWait(1, ...) would take a line left by the previous case for this one's and
        // move the clock too early.
        m_log.clear();
        m_draws.clear();
        server().injectFault("GET", "/t/flaky", Fault::status(503, {{"retry-after", c.retryAfter}}));
        auto task = send(QStringLiteral("GET"), QStringLiteral("/t/flaky"));
        passRetryWait(1, c.wait);
        EXPECT_EQ(awaitTask(task).statusCode, 200);
        EXPECT_EQ(m_draws.size(), c.drawn ? 1u : 0u);
    }
}

// With two Retry-After values the request isn't sent again and the first error comes back without
// the clock being moved. The log line is still written, so it marks a retry that was begun and not
// one that was sent.
TEST_F(RetryTest, ARepeatedRetryAfterEndsTheRetriesWithTheFirstError) {
    server().injectFault("GET", "/t/flaky", Fault::status(503, {{"retry-after", "1"}, {"retry-after", "2"}}));
    const auto error = httpErrorOf(send(QStringLiteral("GET"), QStringLiteral("/t/flaky")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 503);
    EXPECT_EQ(server().requests().size(), 1u);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Retrying request: /t/flaky (attempt 1/3)")));
}

TEST_F(RetryTest, OnlyReadsThatMayRecoverAreRetried) {
    struct Case {
        const char* method;
        int status;
        bool retried;
    };
    // Among these cases, GET and HEAD are repeated after 429, 500 and 503, which may pass with
    // time. Statuses 400, 401 and 404 are final, and POST and PUT aren't repeated whatever the
    // status.
    const std::vector<Case> cases = {
        {"GET", 404, false}, {"GET", 401, false},  {"GET", 400, false}, {"GET", 429, true},  {"GET", 500, true},
        {"HEAD", 503, true}, {"POST", 503, false}, {"PUT", 500, false}, {"POST", 429, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        m_log.clear();
        server().clearLog();
        // The empty method lets the fault match any of the verbs in the table. It applies to one
        // send, so a retry reaches the normal route and gets 200.
        server().injectFault("", "/t/flaky", Fault::status(c.status));
        auto task = send(QString::fromLatin1(c.method), QStringLiteral("/t/flaky"));
        if (c.retried) {
            passRetryWait(1, 2000ms);
            EXPECT_EQ(awaitTask(task).statusCode, 200);
            EXPECT_EQ(server().requests().size(), 2u);
        } else {
            const auto error = httpErrorOf(task);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->statusCode(), c.status);
            EXPECT_EQ(server().requests().size(), 1u);
            EXPECT_EQ(retryLines(), 0);
        }
    }
}

// A write that timed out may already have taken effect at the service, so sending it again could
// do it twice. The POST therefore ends with its time-out, while the GET goes through all four
// sends, each running into the 10 second receive limit.
TEST_F(RetryTest, AReadThatTimesOutIsSentAgainAndAWriteIsNot) {
    server().injectFault("", "/t/slow", Fault::hold(), StandinServer::kUnlimited);
    auto post = send(QStringLiteral("POST"), QStringLiteral("/t/slow"));
    waitUntilAwaited(1);
    m_clock.advance(10s);
    const auto postError = httpErrorOf(post);
    ASSERT_TRUE(postError);
    EXPECT_EQ(postError->kind(), HttpClientErrorKind::receiveTimeout);
    EXPECT_EQ(retryLines(), 0);

    auto get = send(QStringLiteral("GET"), QStringLiteral("/t/slow"));
    const milliseconds waits[] = {2000ms, 4000ms, 8000ms};
    for (int send = 1; send <= 4; ++send) {
        SCOPED_TRACE(send);
        // The server still holds the abandoned POST and the earlier GET sends, so the expected
        // count climbs from 2 to 5.
        waitUntilAwaited(1 + send);
        m_clock.advance(10s);
        // The fourth send has no retry after it; its time-out ends the request.
        if (send < 4) passRetryWait(send, waits[send - 1]);
    }
    const auto getError = httpErrorOf(get);
    ASSERT_TRUE(getError);
    EXPECT_EQ(getError->kind(), HttpClientErrorKind::receiveTimeout);
    EXPECT_EQ(server().requestsMatching("GET", "/t/slow").size(), 4u);
}

TEST_F(RetryTest, ADroppedConnectionIsRepeatedOnlyByTheRetryAndOnlyForReads) {
    struct Case {
        const char* method;
        int drops;  // sends whose connection is closed before the answer; kUnlimited: all
        std::size_t arrivals;
    };
    // The writes have one drop only, so a hidden repeat by the network layer would be answered and
    // the expected error would be missing. The GET is dropped each time, and its 4 arrivals are
    // the first send and three retries.
    const std::vector<Case> cases = {
        {"GET", StandinServer::kUnlimited, 4},
        {"POST", 1, 1},
        {"PUT", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        m_log.clear();
        server().clearLog();
        server().injectFault(c.method, "/t/flaky", Fault::dropConnection(), c.drops);

        auto task = send(QString::fromLatin1(c.method), QStringLiteral("/t/flaky"));
        const int retries = static_cast<int>(c.arrivals) - 1;
        const milliseconds waits[] = {2000ms, 4000ms, 8000ms};
        for (int retry = 1; retry <= retries; ++retry) passRetryWait(retry, waits[retry - 1]);
        const auto error = httpErrorOf(task);
        // An unlimited fault stays until it is removed. Clearing it ahead of the assertions keeps
        // it from outliving a case that fails.
        server().clearFaults();

        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), HttpClientErrorKind::connectionError);
        EXPECT_EQ(server().requestsMatching(c.method, "/t/flaky").size(), c.arrivals);
        EXPECT_EQ(retryLines(), retries);
    }
}

// A cancel has different results depending on its moment. While the request is on the wire, the
// caller gets a cancel error and no retry begins; during a retry wait, the caller gets the 503
// that caused the retry.
TEST_F(RetryTest, ACancelledRequestIsNotRetriedAndACancelDuringTheWaitEndsWithTheFirstError) {
    server().injectFault("GET", "/t/slow", Fault::hold());
    platform::CancelSource onTheWire;
    auto held = send(QStringLiteral("GET"), QStringLiteral("/t/slow"), onTheWire.token());
    waitUntilHeld(1);
    onTheWire.cancel();
    const auto cancelled = httpErrorOf(held);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(retryLines(), 0);

    failNext(1);
    platform::CancelSource waiting;
    auto task = send(QStringLiteral("GET"), QStringLiteral("/t/flaky"), waiting.token());
    ASSERT_TRUE(testing::waitUntil([&] { return retryLines() == 1; }));
    // The clock isn't moved after this, so the cancel itself has to end the wait.
    waiting.cancel();
    const auto error = httpErrorOf(task);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 503);
    EXPECT_EQ(server().requestsMatching("GET", "/t/flaky").size(), 1u);
}

// The limit is 2000 ms doubled per retry and capped at 10000: retryCount 2 gives 8000, and 3 would
// give 16000 but stops at the cap. Full jitter draws between 0 and that limit. Partial jitter adds
// up to a fifth on top, so 2000 becomes at most 2400, and the capped 10000 at most 12000, above
// the cap.
TEST(RetryDelay, BackOffDoublesUpToItsCapAndJitterStaysInBounds) {
    struct Case {
        JitterMode mode;
        int retryCount;
        bool highest;  // the random source gives its upper end, else its lower end
        qint64 expected;
    };
    const std::vector<Case> cases = {
        {JitterMode::full, 0, true, 2000},       {JitterMode::full, 0, false, 0},
        {JitterMode::full, 2, true, 8000},       {JitterMode::full, 3, true, 10000},
        {JitterMode::partial, 0, true, 2400},    {JitterMode::partial, 0, false, 2000},
        {JitterMode::partial, 5, true, 12000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.mode).toStdString() + " " + std::to_string(c.retryCount));
        RetryPolicy policy;
        policy.jitter = c.mode;
        policy.random = [highest = c.highest](qint64 low, qint64 high) { return highest ? high : low; };
        // A time-out error without a response has no Retry-After header, so the delay comes from
        // the back-off alone.
        const platform::HttpClientError error({.kind = HttpClientErrorKind::receiveTimeout});
        EXPECT_EQ(retryDelay(policy, error, c.retryCount).count(), c.expected);
    }
    EXPECT_EQ(toString(JitterMode::full), QStringLiteral("JitterMode.full"));
    // The real random source can't be compared with fixed values, so many draws are checked
    // against the bounds, both of which may occur.
    for (int i = 0; i < 200; ++i) {
        const qint64 drawn = processRandomInRange(0, 2000);
        ASSERT_GE(drawn, 0);
        ASSERT_LE(drawn, 2000);
    }
}

}  // namespace
}  // namespace corvane
