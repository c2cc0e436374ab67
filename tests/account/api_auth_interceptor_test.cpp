#include "app/account/api_auth_interceptor.h"

#include "app/account/token_refresh_exception.h"
#include "platform/logger.h"
#include "standin/standin_server.h"
#include "tests/account/account_harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace corvane {
namespace {

using platform::HttpClientError;
using platform::HttpClientErrorKind;
using platform::HttpResponse;
using standin::Fault;
using testing::AccountHarness;
using testing::awaitTask;
using testing::waitUntil;

constexpr const char* kRefreshPath = "/api/mobile/auth/refresh";
const QString kEcho = QString::fromLatin1(AccountHarness::kEchoPath);

// Awaiting rethrows what the request threw. Success or an exception of another type records a test
// failure and gives nullopt, so callers assert on the result before they dereference it.
std::optional<HttpClientError> failureOf(QCoro::Task<HttpResponse>& task) {
    try {
        awaitTask(task);
        ADD_FAILURE() << "the request succeeded";
    } catch (const HttpClientError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the request threw " << other.what();
    }
    return std::nullopt;
}

// Accepts temporaries. The named parameter is an lvalue, so the call inside picks the overload
// above and does not recurse.
std::optional<HttpClientError> failureOf(QCoro::Task<HttpResponse>&& task) { return failureOf(task); }

// A stale session reaches the caller as an error of kind cancel, which alone could also mean that
// the caller cancelled; the message and the inner exception tell the two apart.
void expectStaleSessionError(const std::optional<HttpClientError>& error) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(error->message(), QStringLiteral("Request belongs to a stale authentication session"));
    try {
        // The inner error is an exception_ptr, whose type can be seen only by rethrowing it.
        std::rethrow_exception(error->inner());
    } catch (const AuthSessionChangedException& inner) {
        EXPECT_EQ(inner.message(), QStringLiteral("Authentication session changed during token refresh"));
    } catch (...) {
        ADD_FAILURE() << "the inner error is not AuthSessionChangedException";
    }
}

// A missing header gives an empty string, which never equals a "Bearer ..." value.
std::string bearerOf(const standin::RecordedRequest& request) { return request.header("Authorization").value_or(""); }

TEST(ApiAuthInterceptorTest, ConcurrentAuthFailuresShareOneRefreshAndEachRequestIsResentOnce) {
    AccountHarness h;
    const auto tokens = h.signIn();
    // Taken before the refresh, so that the last check can show the refresh did not start a new
    // session.
    const auto before = h.snapshot();
    h.standin().auth().expireAllAccessTokens();
    // The refresh waits until every request has met its 401, so all of them must share it.
    h.standin().injectFault("POST", kRefreshPath, Fault::hold());

    std::vector<QCoro::Task<HttpResponse>> requests;
    // The tasks start running when they are created, so all eight requests are under way before
    // the first is awaited. The number in n lets each answer be matched to its request.
    for (int i = 0; i < 8; ++i) requests.push_back(h.api->get(kEcho, {{QStringLiteral("n"), QString::number(i)}}));
    ASSERT_TRUE(waitUntil([&] {
        const auto echoes = h.standin().requestsMatching("GET", AccountHarness::kEchoPath);
        const auto answered =
            std::count_if(echoes.begin(), echoes.end(), [](const auto& r) { return r.status == 401; });
        return answered == 8 && h.standin().heldRequestCount() == 1 && h.api->httpClient().activeReplyCount() == 0;
    }));
    h.standin().releaseHeldRequests();

    // A set drops duplicates, so eight entries mean that no two callers were given the same
    // answer.
    std::set<std::string> answered;
    for (auto& request : requests) {
        const auto response = awaitTask(request);
        EXPECT_EQ(response.body["data"]["user"], tokens.userId);
        answered.insert(response.body["data"]["n"].get<std::string>());
    }
    EXPECT_EQ(answered.size(), 8u);
    EXPECT_EQ(h.requestCount("POST", kRefreshPath), 1u);

    const auto echoes = h.standin().requestsMatching("GET", AccountHarness::kEchoPath);
    ASSERT_EQ(echoes.size(), 16u) << "each request is sent once and re-sent once";
    const auto newToken = awaitTask(h.store->readAccessToken());
    ASSERT_TRUE(newToken);
    EXPECT_NE(newToken->toStdString(), tokens.accessToken);
    // Counts sends by n: for n = 3 there must be two, the refused one and its re-send. The total
    // of 16 alone would also fit one request sent three times and another once.
    std::multiset<std::string> sendsPerRequest;
    for (const auto& echo : echoes) {
        sendsPerRequest.insert(echo.queryValue("n").value_or(""));
        // Only the re-sends are answered with 200, so these are the ones that must carry the
        // refreshed token.
        if (echo.status == 200) {
            EXPECT_EQ(bearerOf(echo), "Bearer " + newToken->toStdString());
        }
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sendsPerRequest.count(std::to_string(i)), 2u) << i;
    EXPECT_TRUE(h.store->isCurrentSnapshot(before)) << "a refresh keeps the session's epoch";
}

TEST(ApiAuthInterceptorTest, ACallerThatStopsWaitingForTheSharedRefreshIsCancelledAndTheSessionStays) {
    AccountHarness h;
    h.signIn();
    const auto signedIn = h.snapshot();
    h.standin().auth().expireAllAccessTokens();
    h.standin().injectFault("POST", kRefreshPath, Fault::hold());
    platform::CancelSource leaving;

    // Only this request gets the cancel token; the one after it waits for the same refresh without
    // one.
    auto abandoned = h.api->get(kEcho, {}, {}, leaving.token());
    auto waiting = h.api->get(kEcho);
    // Two refused requests with a single held refresh show that both callers are waiting on it
    // when one of them leaves.
    ASSERT_TRUE(waitUntil([&] {
        const auto echoes = h.standin().requestsMatching("GET", AccountHarness::kEchoPath);
        const auto answered =
            std::count_if(echoes.begin(), echoes.end(), [](const auto& r) { return r.status == 401; });
        return answered == 2 && h.standin().heldRequestCount() == 1 && h.api->httpClient().activeReplyCount() == 0;
    }));
    leaving.cancel(QStringLiteral("the page was closed"));

    // Awaited while the refresh is still held, which proves that the cancelled caller does not
    // have to wait for its end.
    const auto error = failureOf(abandoned);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(error->message(), QStringLiteral("the page was closed"));
    h.standin().releaseHeldRequests();
    // The refresh survived the departure of the other caller and still serves this one.
    EXPECT_EQ(awaitTask(waiting).body["code"], 0);
    EXPECT_EQ(h.expiryCallbackCount, 0);
    EXPECT_TRUE(h.store->isCurrentSnapshot(signedIn));
}

TEST(ApiAuthInterceptorTest, ABodyCode401WithStatus200RefreshesAndResendsOnce) {
    AccountHarness h;
    const auto tokens = h.signIn();
    // The access token is still valid; the fault alone makes the first answer an authentication
    // failure. It is spent on that answer, so the re-send reaches the real endpoint.
    h.standin().injectFault("GET", AccountHarness::kEchoPath,
                            Fault::answerWith(standin::envelopeError(401, "token expired", 200)));

    const auto response = awaitTask(h.api->get(kEcho));

    EXPECT_EQ(response.body["code"], 0);
    EXPECT_EQ(response.body["data"]["user"], tokens.userId);
    EXPECT_EQ(h.requestCount("POST", kRefreshPath), 1u);
    EXPECT_EQ(h.requestCount("GET", AccountHarness::kEchoPath), 2u);
    EXPECT_EQ(h.expiryCallbackCount, 0);
}

TEST(ApiAuthInterceptorTest, AResendThatMeetsAnotherAuthFailureIsTerminalAndExpiresTheSession) {
    // The same refusal reaches the caller in two shapes: a status of 401 is thrown, while a code
    // of 401 under status 200 is returned as an ordinary response.
    struct Case {
        const char* name;
        Fault fault;
        bool failsWithStatus;  // else the caller gets the envelope with code 401
    };
    const std::vector<Case> cases = {
        {"status 401", Fault::status(401), true},
        {"body code 401", Fault::answerWith(standin::envelopeError(401, "token expired", 200)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        h.signIn();
        const auto signedIn = h.snapshot();
        // The count of 2 covers the first send and the re-send; the refresh between them succeeds.
        h.standin().injectFault("GET", AccountHarness::kEchoPath, c.fault, 2);

        auto request = h.api->get(kEcho);
        if (c.failsWithStatus) {
            const auto error = failureOf(request);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), HttpClientErrorKind::badResponse);
            EXPECT_EQ(error->statusCode(), 401);
            // The failed request carries the terminal mark, which tells this final 401 from one
            // that may still be refreshed.
            EXPECT_TRUE(
                error->request().extras.value(QString::fromLatin1(ApiAuthInterceptor::kTerminalExtra)).toBool());
        } else {
            const auto response = awaitTask(request);
            EXPECT_EQ(response.body["code"], 401);
        }
        EXPECT_EQ(h.requestCount("POST", kRefreshPath), 1u) << "never refreshed twice";
        EXPECT_EQ(h.requestCount("GET", AccountHarness::kEchoPath), 2u);
        EXPECT_EQ(h.expiryCallbackCount, 1);
        // Though the refresh had succeeded, the second refusal ends the session that was signed in
        // before the request.
        EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
        EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
        EXPECT_EQ(awaitTask(h.store->readAccessToken()), std::nullopt);
    }
}

TEST(ApiAuthInterceptorTest, ARefreshThatFailsExpiresTheSessionAndEndsTheRequestAsStale) {
    // The caller sees the same stale-session error in each case, so the logged text is what tells
    // the causes apart. whileWaiting runs between the start of the request and the wait for its
    // result.
    struct Case {
        const char* name;
        bool withRefreshToken;
        std::function<void(AccountHarness&, const standin::AuthTokens&)> arrange;
        std::function<void(AccountHarness&)> whileWaiting;
        QString logged;
    };
    const std::vector<Case> cases = {
        {"no refresh token", false, {}, {}, QStringLiteral("No refresh token available")},
        {"tokens only inside an envelope",
         true,
         [](AccountHarness& h, const standin::AuthTokens&) {
             // ok() puts the tokens under "data". The refresh does not accept them there, so even
             // a status of 200 counts as an invalid answer.
             h.standin().injectFault(
                 "POST", kRefreshPath,
                 Fault::answerWith(standin::ok({{"accessToken", "at-x"}, {"refreshToken", "rt-x"}})));
         },
         {},
         QStringLiteral("Invalid refresh response (status=200)")},
        {"refresh token refused by the service",
         true,
         [](AccountHarness& h, const standin::AuthTokens& tokens) {
             h.standin().auth().revokeRefreshToken(tokens.refreshToken);
         },
         {},
         QStringLiteral("The service answered with HTTP status 401")},
        {"no answer within 12 s",
         true,
         [](AccountHarness& h, const standin::AuthTokens&) {
             h.standin().injectFault("POST", kRefreshPath, Fault::hold());
         },
         [](AccountHarness& h) {
             ASSERT_TRUE(waitUntil([&] { return h.standin().heldRequestCount() == 1; }));
             // 11999 ms leaves the session alone, and the 1 ms added below completes the 12000 ms
             // at which the refresh is given up.
             h.clock.advance(std::chrono::milliseconds(11999));
             EXPECT_EQ(h.expiryCallbackCount, 0) << "not before 12 s";
             h.clock.advance(std::chrono::milliseconds(1));
         },
         QStringLiteral("Token refresh timeout")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the harness, so it is destroyed after it and listens during the whole
        // life of the harness.
        platform::LogCapture log;
        AccountHarness h;
        const auto tokens = h.signIn("13800000001", c.withRefreshToken);
        const auto signedIn = h.snapshot();
        // Makes the echo endpoint answer 401 and so sets off the refresh; the refresh token is not
        // touched here.
        h.standin().auth().expireAccessToken(tokens.accessToken);
        if (c.arrange) c.arrange(h, tokens);

        auto request = h.api->get(kEcho);
        if (c.whileWaiting) c.whileWaiting(h);
        expectStaleSessionError(failureOf(request));

        EXPECT_TRUE(log.contains(c.logged)) << log.joined().toStdString();
        EXPECT_EQ(h.requestCount("GET", AccountHarness::kEchoPath), 1u) << "nothing is re-sent";
        EXPECT_EQ(h.expiryCallbackCount, 1);
        EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
        // The record is overwritten and not removed: what remains says "revoked" and holds no
        // token.
        EXPECT_EQ(h.storedRecordText(), QStringLiteral(R"({"version":1,"state":"revoked"})"));
        EXPECT_EQ(h.notifier->state(), AuthState::signedOut());
        // The reason for the failure is logged, but neither token may appear in the log.
        EXPECT_FALSE(log.contains(QString::fromStdString(tokens.accessToken)));
        EXPECT_FALSE(log.contains(QString::fromStdString(tokens.refreshToken)));
        // Lets go of the refresh still held in the time-out case, so that it does not linger into
        // the teardown; the other cases hold nothing.
        h.standin().releaseHeldRequests();
    }
}

TEST(ApiAuthInterceptorTest, AnAnswerThatArrivesAfterTheSessionChangedIsRejectedAsStale) {
    // The session can change in both directions: a request sent with a token outlives its session,
    // or one sent without a token is overtaken by a sign-in.
    struct Case {
        const char* name;
        bool signedInFirst;
        std::function<void(AccountHarness&)> change;
    };
    const std::vector<Case> cases = {
        {"sign-out before the answer", true, [](AccountHarness& h) { awaitTask(h.notifier->logout()); }},
        {"sign-in before the answer", false, [](AccountHarness& h) { h.signIn(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        if (c.signedInFirst) h.signIn();
        // Read before the change, since both a sign-out and a sign-in alter the answer.
        const bool hadToken = awaitTask(h.store->readAccessToken()).has_value();
        h.standin().injectFault("GET", AccountHarness::kEchoPath, Fault::hold());

        auto request = h.api->get(kEcho);
        ASSERT_TRUE(waitUntil([&] { return h.standin().heldRequestCount() == 1; }));
        c.change(h);
        h.standin().releaseHeldRequests();

        expectStaleSessionError(failureOf(request));
        const auto echoes = h.standin().requestsMatching("GET", AccountHarness::kEchoPath);
        ASSERT_EQ(echoes.size(), 1u);
        // The header matches the session at the time of sending: present in the sign-out case,
        // absent in the sign-in case.
        EXPECT_EQ(echoes[0].header("Authorization").has_value(), hadToken);
        // A stale answer must not start a refresh on behalf of a session that the request never
        // belonged to.
        EXPECT_EQ(h.requestCount("POST", kRefreshPath), 0u);
    }
}

TEST(ApiAuthInterceptorTest, ARequestStartedForAnOldSessionIsRejectedBeforeItIsSent) {
    AccountHarness h;
    h.signIn();
    const auto old = h.snapshot();
    awaitTask(h.notifier->logout());
    // Clears what the sign-in and the sign-out recorded, so the count at the end covers this
    // request alone.
    h.standin().clearLog();

    ApiRequestOptions options;
    // A snapshot already in the extras ties the request to that session instead of the current
    // one, which makes it stale from the start.
    options.extras.insert(QString::fromLatin1(ApiAuthInterceptor::kSnapshotExtra), QVariant::fromValue(old));
    expectStaleSessionError(failureOf(h.api->get(kEcho, {}, options)));
    EXPECT_EQ(h.requestCount("GET", AccountHarness::kEchoPath), 0u);
}

TEST(ApiAuthInterceptorTest, ARefreshPathRequestGetsNeitherHeaderNorSnapshot) {
    AccountHarness h;
    const auto tokens = h.signIn();

    // Sent through the main client on purpose: the refresher uses a bare client without the
    // interceptor, so its own requests would not show the exemption of this path.
    const auto response = awaitTask(
        h.api->post(QString::fromLatin1(kRefreshPath), nlohmann::json{{"refreshToken", tokens.refreshToken}}));

    EXPECT_FALSE(response.request.extras.contains(QString::fromLatin1(ApiAuthInterceptor::kSnapshotExtra)));
    const auto sent = h.standin().requestsMatching("POST", kRefreshPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].header("Authorization").has_value());
}

TEST(ApiAuthInterceptorTest, EveryRequestOfASessionCarriesItsSnapshotAndBearerToken) {
    AccountHarness h;
    const auto tokens = h.signIn();

    const auto response = awaitTask(h.api->get(kEcho));

    // The snapshot travels in the extras of the request and comes back with the response, where
    // the session it was sent for can be read.
    EXPECT_EQ(ApiAuthInterceptor::snapshotOf(response.request), h.snapshot());
    const auto sent = h.standin().requestsMatching("GET", AccountHarness::kEchoPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bearerOf(sent[0]), "Bearer " + tokens.accessToken);
}

// A re-send that fails for another reason than authentication keeps the session: the refresh
// has just shown it to be renewable.
TEST(ApiAuthInterceptorTest, AResendThatFailsWithAServerErrorKeepsTheSessionAndReportsThatError) {
    AccountHarness h;
    h.signIn();
    const auto signedIn = h.snapshot();
    // The two faults are used in the order of their injection: the first POST gets 401 and sets
    // off the refresh, the re-send gets 503.
    h.standin().injectFault("POST", AccountHarness::kEchoPath, Fault::status(401));
    h.standin().injectFault("POST", AccountHarness::kEchoPath, Fault::status(503));

    const auto error = failureOf(h.api->post(kEcho, nlohmann::json::object()));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::badResponse);
    EXPECT_EQ(error->statusCode(), 503);
    EXPECT_EQ(h.requestCount("POST", kRefreshPath), 1u);
    // Only an authentication failure may expire the session; after the 503 the old snapshot is
    // still current.
    EXPECT_EQ(h.expiryCallbackCount, 0);
    EXPECT_TRUE(h.store->isCurrentSnapshot(signedIn));
}

TEST(ApiAuthInterceptorTest, WithoutACallbackTheInterceptorRevokesThroughTheStore) {
    AccountHarness h(AccountHarness::Options{.expiryCallback = false});
    // Without a refresh token the refresh cannot succeed, which is the shortest way to an expiry.
    const auto tokens = h.signIn("13800000001", false);
    const auto signedIn = h.snapshot();
    h.standin().auth().expireAccessToken(tokens.accessToken);

    expectStaleSessionError(failureOf(h.api->get(kEcho)));

    EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
    // The revocation moves the epoch on by exactly one, and that is what makes the earlier
    // snapshot stale.
    EXPECT_EQ(h.store->epoch(), signedIn.epoch + 1);
    EXPECT_EQ(h.storedRecordText(), QStringLiteral(R"({"version":1,"state":"revoked"})"));
}

TEST(ApiAuthInterceptorTest, AnExpiryWhoseRevokedRecordCannotBeWrittenQuarantinesAndALoginStillWorks) {
    // When the revoked record cannot be written, a marker in the preferences takes its place. When
    // that fails too, nothing on disk tells of the revocation, and isQuarantined() is false
    // although the store is unusable.
    struct Case {
        const char* name;
        bool preferencesFail;  // the marker cannot be written either: revoked for this process only
        bool quarantined;
    };
    const std::vector<Case> cases = {
        {"marker written", false, true},
        {"nothing recorded", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        h.loginWithSms();
        const auto signedIn = h.snapshot();
        // The SMS login does not pass through the notifier, so its signed-in state is set by hand;
        // otherwise the sign-out checked below would prove nothing.
        h.notifier->setState(
            AuthState::signedIn(AuthIdentity{.id = QStringLiteral("1001"), .accountName = QStringLiteral("u")}));
        h.standin().auth().expireAllAccessTokens();
        // A locked keychain: neither the refreshed tokens nor the revoked record can be written.
        h.storage.tokens->failWrites = true;
        // Set after the login, which needs working storage. The value decides the case: false lets
        // the marker through, true blocks it as well.
        h.storage.preferencesBackend->setWriteFailure(c.preferencesFail);

        expectStaleSessionError(failureOf(h.api->get(kEcho)));

        EXPECT_EQ(h.expiryCallbackCount, 1);
        EXPECT_EQ(h.notifier->state(), AuthState::signedOut()) << "the session is dead in this process either way";
        EXPECT_FALSE(h.store->isCurrentSnapshot(signedIn));
        // Unusable in both cases, so this check and not isQuarantined() shows that the session is
        // dead in this process.
        EXPECT_FALSE(h.store->isUsable());
        EXPECT_EQ(h.store->isQuarantined(), c.quarantined);
        EXPECT_EQ(h.storage.preference(kAuthSessionQuarantineKey),
                  c.quarantined ? std::optional(QStringLiteral("revoked-v1")) : std::nullopt);
        EXPECT_EQ(awaitTask(h.store->readAccessToken()), std::nullopt);

        // Requests still go out (without a token), so the user can sign in again.
        h.storage.tokens->failWrites = false;
        // Both stores must work again, since the new login has to save its record and the marker
        // has to be cleared.
        h.storage.preferencesBackend->setWriteFailure(false);
        {
            auto lock = h.standin().lockState();
            // The second SMS code for the same number follows the first at once, so the wait
            // between codes is set to zero.
            h.standin().state<standin::StandinAccounts>().resendInterval = std::chrono::milliseconds(0);
        }
        const auto login = h.loginWithSms();
        EXPECT_EQ(login.identity.id, QStringLiteral("1001"));
        // The new login lifts the quarantine in memory and removes the marker from the
        // preferences.
        EXPECT_FALSE(h.store->isQuarantined());
        EXPECT_EQ(h.storage.preference(kAuthSessionQuarantineKey), std::nullopt);
        // A protected request goes through again, so the store hands out the new token.
        EXPECT_EQ(awaitTask(h.api->get(kEcho)).body["data"]["user"], "1001");
    }
}

}  // namespace
}  // namespace corvane
