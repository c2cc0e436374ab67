/*
 * Checks the limiter that lets eight requests run, queues 32 more and rejects the rest.
 * ConcurrencyLimitTest sends real requests through a whole client: held ones occupy the permits,
 * fast ones wait behind them, and an interceptor placed right after the limiter records who gets
 * through and how many are under way. LimiterHooksTest calls the hooks directly and so decides
 * what happens between two turns of the event loop. Cancelling a holder is the usual way to free a
 * permit, which then goes to the first waiter.
 */
#include "app/core/api_concurrency_interceptor.h"

#include "app/core/api_http_client.h"
#include "platform/logger.h"
#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "tests/http/http_test_support.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"


#include <gtest/gtest.h>

#include <map>

#include <deque>
#include <vector>

namespace corvane {
namespace {

// An answer that lives as long as the hooks given it.
const platform::HttpResponse kNoAnswer{};

using corvane::testing::awaitTask;
using corvane::testing::httpErrorOf;
using corvane::testing::ScopedStandin;
using platform::CancelSource;
using platform::HttpClientErrorKind;
using platform::HttpHookResult;
using platform::HttpRequestHandle;
using platform::HttpRequestOptions;
using platform::HttpResponse;
using standin::Fault;
using standin::StandinRequest;

// Key in a request's extras that is true while the request holds a permit. The tests read it with
// toBool(), which gives false for a missing key too, so a removed flag and one set to false both
// pass.
constexpr char kPermitFlag[] = "apiConcurrencyPermitAcquired";

// Sits in the authentication slot, right behind the limiter: it sees requests in the order the
// limiter lets them through.
// It also counts the requests between the limiter and their end — an answer, an error, or the
// cancel that aborts them: what is on the wire.
struct PastLimiter {
    // Requests under way at the moment; most is the highest value this ever reached.
    int now = 0;
    int most = 0;
    // Maps a request to its "has ended" flag. The flag is shared with the cancel callback, which
    // may run before or after the entry is erased.
    std::map<const HttpRequestOptions*, std::shared_ptr<bool>> open;

    void enter(const HttpRequestHandle& request) {
        auto ended = std::make_shared<bool>(false);
        open[request.get()] = ended;
        most = std::max(most, ++now);
        // A cancel lowers the count at once, without waiting for the error hook, which follows
        // later and finds the flag already set. The callback holds a bare this, so the counter has
        // to outlive any cancel of the request.
        request->cancel.onCancel([this, ended] { leave(ended); });
    }
    void leave(const HttpRequestHandle& request) {
        const auto found = open.find(request.get());
        // A request that never entered can still get here: a waiter cancelled in the queue fails
        // through the error hooks without having passed the limiter.
        if (found == open.end()) return;
        const auto ended = found->second;
        open.erase(found);
        leave(ended);
    }
    void leave(const std::shared_ptr<bool>& ended) {
        // A cancelled request ends twice, by its callback and by the error hook; the flag makes it
        // count once, or now would drop too low.
        if (*ended) return;
        *ended = true;
        --now;
    }
};

// Notes each request's name and passes everything on unchanged. The client takes ownership of the
// interceptor, so the fixture sees its records through the two shared pointers.
class PassedOn : public platform::HttpInterceptor {
public:
    PassedOn(std::shared_ptr<QStringList> order, std::shared_ptr<PastLimiter> past)
        : m_order(std::move(order)), m_past(std::move(past)) {}
    QCoro::Task<HttpHookResult> onRequest(HttpRequestHandle request) override {
        m_order->append(request->query.value(QStringLiteral("name")));
        m_past->enter(request);
        co_return HttpHookResult::next();
    }
    // Response and error both end a request. They find its entry by the address of the options, so
    // this relies on the same options object reaching every hook.
    QCoro::Task<HttpHookResult> onResponse(const HttpResponse&, HttpRequestHandle request) override {
        m_past->leave(request);
        co_return HttpHookResult::next();
    }
    QCoro::Task<HttpHookResult> onError(platform::HttpClientError, HttpRequestHandle request) override {
        m_past->leave(request);
        co_return HttpHookResult::next();
    }

private:
    std::shared_ptr<QStringList> m_order;
    std::shared_ptr<PastLimiter> m_past;
};

class ConcurrencyLimitTest : public ::testing::Test {
protected:
    ConcurrencyLimitTest() {
        server().route("GET", "/t/hold", [](const StandinRequest&) { return standin::ok(); });
        server().route("GET", "/t/fast", [](const StandinRequest&) { return standin::ok(); });
        // The fault overrides the route's answer for any number of requests. If it ran out, a
        // later holder would be answered and free its permit unasked.
        server().injectFault("GET", "/t/hold", Fault::hold(), standin::StandinServer::kUnlimited);
        ApiHttpClientDependencies parts;
        parts.authInterceptor = std::make_unique<PassedOn>(m_order, m_past);
        parts.clock = &m_clock;
        m_client = createApiHttpClient(m_standin.baseUrl(), std::move(parts));
        m_limiter = m_client->findInterceptor<ApiConcurrencyInterceptor>();
    }
    // Everything is cancelled before the first await, since a waiter cannot finish while the
    // holders keep the permits. The tasks must end here, while the client and the server still
    // exist. Tests have often cancelled some sources and awaited some tasks already, so both have
    // to bear a second use.
    ~ConcurrencyLimitTest() override {
        // Held requests end by cancellation; whatever waited behind them then runs and ends.
        for (auto& source : m_holderSources) source.cancel();
        for (auto& task : m_tasks) {
            try {
                awaitTask(task);
            } catch (const std::exception&) {
                // Cancelled holders fail; that is how they end.
            }
        }
    }

    standin::StandinServer& server() { return m_standin.server(); }

    // A request that the stand-in holds until the test cancels it.
    void startHolder(const QString& name) {
        m_holderSources.emplace_back();
        m_tasks.push_back(start(QStringLiteral("/t/hold"), name, m_holderSources.back().token()));
    }
    QCoro::Task<HttpResponse>& startFast(const QString& name, platform::CancelToken cancel = {}) {
        m_tasks.push_back(start(QStringLiteral("/t/fast"), name, std::move(cancel)));
        return m_tasks.back();
    }
    // The name travels as a query value, which is where PassedOn picks it up.
    QCoro::Task<HttpResponse> start(const QString& path, const QString& name, platform::CancelToken cancel) {
        HttpRequestOptions options;
        options.path = path;
        options.query.insert(QStringLiteral("name"), name);
        options.cancel = std::move(cancel);
        return m_client->send(std::move(options));
    }
    void fillPermits() {
        for (int i = 1; i <= ApiConcurrencyInterceptor::kMaxConcurrent; ++i) startHolder(QStringLiteral("h%1").arg(i));
        // The loop runs to the constant but the check is against a plain 8, so a changed limit is
        // noticed here.
        ASSERT_EQ(m_limiter->inFlight(), 8);
    }
    void waitForPassed(qsizetype count) {
        // Waits for at least the count, then insists on exactly that many: a release that woke two
        // waiters would otherwise go unnoticed.
        ASSERT_TRUE(testing::waitUntil([&] { return m_order->size() >= count; }));
        EXPECT_EQ(m_order->size(), count);
    }

    // Declared ahead of m_client, as is the server, so that both are destroyed after it.
    platform::ManualClock m_clock;
    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    std::shared_ptr<QStringList> m_order = std::make_shared<QStringList>();
    std::shared_ptr<PastLimiter> m_past = std::make_shared<PastLimiter>();
    std::unique_ptr<platform::HttpClient> m_client;
    // Borrowed from m_client, so it is valid only as long as the client is.
    ApiConcurrencyInterceptor* m_limiter = nullptr;
    std::deque<CancelSource> m_holderSources;
    // A deque keeps references to its elements valid when more are appended. startFast() returns
    // such a reference, and tests start further requests while they hold it.
    std::deque<QCoro::Task<HttpResponse>> m_tasks;
};

TEST_F(ConcurrencyLimitTest, TheNinthWaitsAndEachReleaseWakesTheFirstWaiter) {
    fillPermits();
    for (const char* name : {"w1", "w2", "w3"}) startFast(QString::fromLatin1(name));
    EXPECT_EQ(m_limiter->queuedCount(), 3);
    // The holders passed the limiter during their own send calls, with no turn of the event loop,
    // while the three waiters have not reached the next interceptor.
    EXPECT_EQ(m_order->size(), 8);

    m_holderSources[0].cancel();
    waitForPassed(9);
    EXPECT_EQ(m_order->last(), QStringLiteral("w1"));
    EXPECT_EQ(m_limiter->queuedCount(), 2);

    m_holderSources[1].cancel();
    waitForPassed(10);
    EXPECT_EQ(m_order->last(), QStringLiteral("w2"));
    EXPECT_EQ(m_limiter->queuedCount(), 1);
}

// A freed permit belongs to the woken waiter at once, so a request that arrives before the
// waiter resumes queues behind it instead of making a ninth request on the wire.
TEST_F(ConcurrencyLimitTest, ABurstNeverPutsMoreThanEightOnTheWire) {
    fillPermits();
    for (int i = 1; i <= 20; ++i) startFast(QStringLiteral("w%1").arg(i));
    // Round 0 starts with 20 waiting; the hand-over leaves 19, so all 10 late ones fit and make
    // 29. Round 1 goes down to 28 and takes 4, rejecting 6. The queue is now full, so each of the
    // other 6 rounds takes 1 and rejects 9: 6 + 54 = 60.
    int rejected = 0;
    for (int round = 0; round < 8; ++round) {
        m_holderSources[round].cancel();  // frees a permit; its waiter resumes in a later turn
        for (int i = 0; i < 10; ++i) {    // the burst arrives before that turn
            auto& late = startFast(QStringLiteral("late%1-%2").arg(round).arg(i));
            // A rejected request is finished when the call returns, whereas a queued one still
            // waits, so being ready at this point means rejected.
            if (late.isReady()) ++rejected;
        }
        EXPECT_LE(m_limiter->inFlight(), 8);
    }
    ASSERT_TRUE(testing::waitUntil([&] { return m_limiter->inFlight() == 0 && m_limiter->queuedCount() == 0; }));
    // The limiter's own count could be right while too many requests run; this peak was measured
    // behind it.
    EXPECT_LE(m_past->most, 8);
    // The queue had room for 12 late ones, and one more after each of the 8 hand-overs.
    EXPECT_EQ(rejected, 8 * 10 - (32 - 20) - 8);
    // The first eight entries are the holders, so index 8 is the first waiter let through.
    EXPECT_EQ(m_order->mid(8, 3), QStringList({QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")}));
}

TEST_F(ConcurrencyLimitTest, AFullQueueRejectsAtOnceUnseenByRetryAndLogger) {
    fillPermits();
    for (int i = 1; i <= ApiConcurrencyInterceptor::kMaxQueued; ++i) startFast(QStringLiteral("w%1").arg(i));
    ASSERT_EQ(m_limiter->queuedCount(), 32);

    // Opened only after the queue is full, so that it captures nothing but what the rejected
    // request causes.
    platform::LogCapture log;
    auto rejected = start(QStringLiteral("/t/fast"), QStringLiteral("over"), {});
    ASSERT_TRUE(rejected.isReady());  // no turn of the loop needed
    const auto error = httpErrorOf(rejected);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::connectionError);
    EXPECT_EQ(error->message(), QStringLiteral("ApiConcurrencyRejected(maxConcurrent: 8, maxQueued: 32)"));
    try {
        std::rethrow_exception(error->inner());
    } catch (const ApiConcurrencyRejected& inner) {
        EXPECT_EQ(inner.maxConcurrent(), 8);
        EXPECT_EQ(inner.maxQueued(), 32);
        EXPECT_STREQ(inner.what(), "ApiConcurrencyRejected(maxConcurrent: 8, maxQueued: 32)");
    } catch (...) {
        ADD_FAILURE() << "the inner error is not ApiConcurrencyRejected";
    }
    // contains() is stricter than the flag check below it: the key must not be there at all,
    // whatever its value.
    EXPECT_FALSE(error->request().extras.contains(QStringLiteral("retryCount")));
    EXPECT_FALSE(error->request().extras.value(QString::fromLatin1(kPermitFlag)).toBool());
    EXPECT_TRUE(log.lines().empty()) << log.joined().toStdString();
    EXPECT_EQ(m_limiter->inFlight(), 8);
    EXPECT_EQ(m_limiter->queuedCount(), 32);
}

TEST_F(ConcurrencyLimitTest, ACancelledWaiterLeavesWithoutAPermitAndTheOthersKeepTheirOrder) {
    fillPermits();
    CancelSource second;
    startFast(QStringLiteral("w1"));
    auto& cancelled = startFast(QStringLiteral("w2"), second.token());
    startFast(QStringLiteral("w3"));

    platform::LogCapture log;
    second.cancel(QStringLiteral("closed the dialog"));
    // A cancelled waiter ends inside cancel() itself and does not wait for a permit to come free.
    ASSERT_TRUE(cancelled.isReady());
    const auto error = httpErrorOf(cancelled);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(error->message(), QStringLiteral("closed the dialog"));
    EXPECT_TRUE(log.contains(QStringLiteral("│ ❌ CANCEL GET /t/fast")));  // a cancel passes every error hook
    // It held no permit, so the running count stays at 8 and only the queue shrinks, from 3 to 2.
    EXPECT_EQ(m_limiter->inFlight(), 8);
    EXPECT_EQ(m_limiter->queuedCount(), 2);

    m_holderSources[0].cancel();
    waitForPassed(9);
    m_holderSources[1].cancel();
    waitForPassed(10);
    EXPECT_EQ(m_order->mid(8), QStringList({QStringLiteral("w1"), QStringLiteral("w3")}));
}

TEST_F(ConcurrencyLimitTest, CancellingARequestOnTheWireFreesItsPermit) {
    startHolder(QStringLiteral("h1"));
    // Cancelling before the server has the request would test one that is still being sent;
    // waiting for the hold makes sure a live exchange is aborted.
    ASSERT_TRUE(testing::waitUntil([&] { return server().heldRequestCount() == 1; }));
    ASSERT_EQ(server().requests().size(), 1u);  // it reached the stand-in
    EXPECT_EQ(m_limiter->inFlight(), 1);

    m_holderSources[0].cancel();
    const auto error = httpErrorOf(m_tasks.front());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(m_limiter->inFlight(), 0);
    EXPECT_EQ(m_client->activeReplyCount(), 0);
    EXPECT_FALSE(error->request().extras.value(QString::fromLatin1(kPermitFlag)).toBool());
}

// The limiter's hooks alone, for orderings that a real exchange cannot pin down.
class LimiterHooksTest : public ::testing::Test {
protected:
    // Without a source the request keeps its default token, which these tests have no means to
    // cancel.
    HttpRequestHandle request(CancelSource* source = nullptr) {
        auto handle = std::make_shared<HttpRequestOptions>();
        if (source) handle->cancel = source->token();
        return handle;
    }
    std::vector<HttpRequestHandle> fill() {
        std::vector<HttpRequestHandle> holders;
        for (int i = 0; i < ApiConcurrencyInterceptor::kMaxConcurrent; ++i) {
            holders.push_back(request());
            // With a permit free the hook finishes within the call, so its result can be taken
            // without running the event loop.
            auto task = m_limiter.onRequest(holders.back());
            EXPECT_EQ(testing::finishedResult(task).action(), HttpHookResult::Action::next);
        }
        return holders;
    }

    ApiConcurrencyInterceptor m_limiter;
};

TEST_F(LimiterHooksTest, APermitHandedToAWaiterCancelledBeforeItRanPassesToTheNext) {
    const auto holders = fill();
    CancelSource firstSource;
    const auto first = request(&firstSource);
    const auto second = request();
    auto firstWait = m_limiter.onRequest(first);
    auto secondWait = m_limiter.onRequest(second);

    auto done = m_limiter.onResponse(kNoAnswer, holders[0]);  // hands the permit to `first`
    ASSERT_TRUE(done.isReady());
    // The count falls from 2 to 1 although the first waiter has not resumed: it has left the queue
    // and already owns the permit.
    EXPECT_EQ(m_limiter.queuedCount(), 1);
    firstSource.cancel();  // before `first` had its turn of the loop
    // The permit must move on at this point. If it stayed with the cancelled request, no one would
    // be left to release it and the second waiter would never run.
    ASSERT_TRUE(firstWait.isReady());
    const auto firstResult = testing::finishedResult(firstWait);
    EXPECT_EQ(firstResult.action(), HttpHookResult::Action::reject);
    EXPECT_EQ(firstResult.error()->kind(), HttpClientErrorKind::cancel);
    EXPECT_FALSE(first->extras.value(QString::fromLatin1(kPermitFlag)).toBool());

    EXPECT_EQ(awaitTask(secondWait).action(), HttpHookResult::Action::next);
    EXPECT_TRUE(second->extras.value(QString::fromLatin1(kPermitFlag)).toBool());
    // Seven of the original holders and the second waiter.
    EXPECT_EQ(m_limiter.inFlight(), 8);
    EXPECT_EQ(m_limiter.queuedCount(), 0);
}

TEST_F(LimiterHooksTest, ReleasesOnlyWhatARequestHolds) {
    const auto holders = fill();
    const auto waiting = request();
    auto waitTask = m_limiter.onRequest(waiting);

    // Never held a permit: neither count nor queue moves.
    auto stranger = m_limiter.onError(platform::HttpClientError({}), request());
    ASSERT_TRUE(stranger.isReady());
    EXPECT_EQ(m_limiter.inFlight(), 8);
    EXPECT_EQ(m_limiter.queuedCount(), 1);

    // A second release of the same request does nothing.
    auto once = m_limiter.onResponse(kNoAnswer, holders[0]);
    // The same request is released through the other hook. Were it counted again, the total would
    // be 7 instead of 8 once the waiter has its permit.
    auto twice = m_limiter.onError(platform::HttpClientError({}), holders[0]);
    EXPECT_EQ(awaitTask(waitTask).action(), HttpHookResult::Action::next);
    EXPECT_EQ(m_limiter.inFlight(), 8);  // 7 holders and the woken waiter

    // A holder whose token is cancelled gives its permit back at once.
    CancelSource source;
    auto extra = request(&source);
    auto extraTask = m_limiter.onRequest(extra);
    EXPECT_EQ(m_limiter.queuedCount(), 1);
    // Frees a permit for the extra request: 6 original holders, the earlier waiter and this one
    // make 8 again.
    auto freed = m_limiter.onResponse(kNoAnswer, holders[1]);
    EXPECT_EQ(awaitTask(extraTask).action(), HttpHookResult::Action::next);
    EXPECT_EQ(m_limiter.inFlight(), 8);
    source.cancel();
    // No one is waiting any more, so the permit returns to the pool and the count drops, with no
    // turn of the loop in between.
    EXPECT_EQ(m_limiter.inFlight(), 7);
    EXPECT_FALSE(extra->extras.value(QString::fromLatin1(kPermitFlag)).toBool());
}

}  // namespace
}  // namespace corvane
