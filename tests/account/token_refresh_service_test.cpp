/*
 * Checks the exchange of a refresh token for new tokens over HTTP, and what it leaves in the
 * store. A typical test signs in, takes a snapshot, injects a fault that shapes, holds or drops
 * the answer, and passes the snapshot to the refresher. It then looks at the returned token or
 * thrown type, the stored record and the requests sent. The snapshot has to be current for a
 * request to go out.
 */
#include "app/account/token_refresh_service.h"

#include "app/account/auth_session_record.h"
#include "platform/logger.h"
#include "standin/standin_server.h"
#include "tests/account/account_harness.h"
#include "tests/support/test_http_client.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using standin::Fault;
using testing::AccountHarness;
using testing::awaitTask;
using testing::waitUntil;

constexpr const char* kRefreshPath = "/api/mobile/auth/refresh";

std::optional<AuthSessionRecord> storedRecord(AccountHarness& h) {
    const auto text = h.storedRecordText();
    return text ? parseAuthSessionRecord(*text) : std::nullopt;
}

// Runs a task that is expected to throw E and returns a copy of the error. Success or another
// std::exception records a test failure and gives nullopt, so callers check the result before
// reading it. The handler for E stands first, since a std::exception handler above it would catch
// derived errors before it.
template <typename E>
std::optional<E> failureOf(QCoro::Task<QString>& task) {
    try {
        awaitTask(task);
        ADD_FAILURE() << "the refresh succeeded";
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the refresh threw " << other.what();
    }
    return std::nullopt;
}

// A null or missing camel-case access token falls back to the snake-case one. If the answer has no
// usable refresh token, because it is null, missing or empty, the one from sign-in is kept, since
// the next refresh still needs it.
TEST(TokenRefreshServiceTest, ReadsTheTokensFromTheTopLevelUnderEitherSpelling) {
    struct Case {
        const char* name;
        nlohmann::json body;
        QString refreshAfter;  // "" : the one issued at sign-in stays
    };
    const std::vector<Case> cases = {
        {"camel case", {{"accessToken", "at-2"}, {"refreshToken", "rt-2"}}, QStringLiteral("rt-2")},
        {"snake case", {{"access_token", "at-2"}, {"refresh_token", "rt-2"}}, QStringLiteral("rt-2")},
        {"null camel case falls back", {{"accessToken", nullptr}, {"access_token", "at-2"}, {"refreshToken", nullptr}},
         QString()},
        {"only an access token", {{"accessToken", "at-2"}}, QString()},
        {"an empty refresh token", {{"accessToken", "at-2"}, {"refreshToken", ""}}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountHarness h;
        const auto tokens = h.signIn();
        const auto snapshot = h.snapshot();
        h.standin().injectFault("POST", kRefreshPath, Fault::answerWith(standin::jsonResponse(200, c.body)));

        EXPECT_EQ(awaitTask(h.refresher->refresh(snapshot)), QStringLiteral("at-2"));

        const QString expectedRefresh =
            c.refreshAfter.isEmpty() ? QString::fromStdString(tokens.refreshToken) : c.refreshAfter;
        // The answers carry no user id, so the stored one has to survive the change of tokens.
        EXPECT_EQ(storedRecord(h), AuthSessionRecord::active(QStringLiteral("at-2"), expectedRefresh,
                                                             QString::fromStdString(tokens.userId)));
        const auto sent = h.standin().requestsMatching("POST", kRefreshPath);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(sent[0].body), (nlohmann::json{{"refreshToken", tokens.refreshToken}}));
        // The exchange is sent without an access token; the refresh token in the body is what
        // identifies the session.
        EXPECT_FALSE(sent[0].header("Authorization").has_value());
        // New tokens do not end the session, so the snapshot taken before the refresh stays
        // current.
        EXPECT_TRUE(h.store->isCurrentSnapshot(snapshot));
    }
}

// A usable token has to sit at the top level of a 200 answer. Status 201 is refused although its
// body would pass, and a token inside an envelope is not searched for. The status goes to the log,
// while the exception keeps a fixed message.
TEST(TokenRefreshServiceTest, AnAnswerWithoutATopLevelAccessTokenIsInvalid) {
    struct Case {
        const char* name;
        standin::StandinResponse answer;
        QString logged;
    };
    const std::vector<Case> cases = {
        {"tokens inside an envelope", standin::ok({{"accessToken", "at-2"}}),
         QStringLiteral("Invalid refresh response (status=200)")},
        {"empty access token", standin::jsonResponse(200, {{"accessToken", ""}}),
         QStringLiteral("Invalid refresh response (status=200)")},
        {"a list", standin::jsonResponse(200, nlohmann::json::array({"at-2"})),
         QStringLiteral("Invalid refresh response (status=200)")},
        {"another success status", standin::jsonResponse(201, {{"accessToken", "at-2"}}),
         QStringLiteral("Invalid refresh response (status=201)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::LogCapture log;
        AccountHarness h;
        h.signIn();
        const auto before = h.storedRecordText();
        h.standin().injectFault("POST", kRefreshPath, Fault::answerWith(c.answer));

        auto refresh = h.refresher->refresh(h.snapshot());
        const auto error = failureOf<TokenRefreshException>(refresh);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QStringLiteral("Invalid refresh response"));
        EXPECT_EQ(QString::fromUtf8(error->what()), QStringLiteral("TokenRefreshException: Invalid refresh response"));
        EXPECT_TRUE(log.contains(c.logged)) << log.joined().toStdString();
        EXPECT_EQ(h.storedRecordText(), before);
    }
}

TEST(TokenRefreshServiceTest, ALogoutDuringTheExchangeEndsItAsASessionChangeAndKeepsTheNewTokensOut) {
    AccountHarness h;
    h.signIn();
    const auto snapshot = h.snapshot();
    h.standin().injectFault("POST", kRefreshPath, Fault::hold());

    auto refresh = h.refresher->refresh(snapshot);
    // The request has to reach the server before the revocation; otherwise the refresh could be
    // refused at the start, and the late answer would not be tested.
    ASSERT_TRUE(waitUntil([&] { return h.standin().heldRequestCount() == 1; }));
    awaitTask(h.store->revokeUnconditionally());
    h.standin().releaseHeldRequests();

    EXPECT_TRUE(failureOf<AuthSessionChangedException>(refresh));
    // The revoked record has no token fields, so this text shows that the late answer wrote
    // nothing back.
    EXPECT_EQ(h.storedRecordText(), QStringLiteral(R"({"version":1,"state":"revoked"})"));
}

TEST(TokenRefreshServiceTest, AFailedExchangeIsForgottenSoTheNextCallSendsAgain) {
    AccountHarness h;
    h.signIn();
    const auto snapshot = h.snapshot();
    h.standin().injectFault("POST", kRefreshPath, Fault::status(503));

    auto first = h.refresher->refresh(snapshot);
    try {
        awaitTask(first);
        ADD_FAILURE() << "the first refresh succeeded";
    } catch (const platform::HttpClientError& error) {
        EXPECT_EQ(error.statusCode(), 503) << "the bare client's error passes unchanged";
    }
    // A failed exchange must not stay registered for the snapshot, or the next call could wait on
    // it instead of sending its own request.
    EXPECT_FALSE(h.refresher->isRefreshing(snapshot));

    EXPECT_FALSE(awaitTask(h.refresher->refresh(snapshot)).isEmpty());
    EXPECT_EQ(h.standin().requestsMatching("POST", kRefreshPath).size(), 2u);
}

TEST(TokenRefreshServiceTest, ARefreshWhoseConnectionDropsIsOnePostAndLeavesTheTokensAsTheyWere) {
    AccountHarness h;
    h.signIn();
    const auto snapshot = h.snapshot();
    const auto before = h.storedRecordText();
    // The fault has no limit, so a silent retry would be dropped too and would show up as a second
    // POST in the count below.
    h.standin().injectFault("POST", kRefreshPath, Fault::dropConnection(), standin::StandinServer::kUnlimited);

    auto refresh = h.refresher->refresh(snapshot);
    const auto error = failureOf<platform::HttpClientError>(refresh);
    h.standin().clearFaults();

    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), platform::HttpClientErrorKind::connectionError);
    EXPECT_EQ(h.standin().requestsMatching("POST", kRefreshPath).size(), 1u);
    EXPECT_EQ(h.storedRecordText(), before);
    EXPECT_FALSE(awaitTask(h.refresher->refresh(snapshot)).isEmpty()) << "the refresh token was not used up";
}

// The snapshot is taken before signing in, so the sign-in makes it out of date. Zero requests
// shows that this is checked before the exchange.
TEST(TokenRefreshServiceTest, ASnapshotThatIsNoLongerCurrentIsRefusedWithoutARequest) {
    AccountHarness h;
    const auto old = h.snapshot();
    h.signIn();

    auto refresh = h.refresher->refresh(old);
    const auto error = failureOf<AuthSessionChangedException>(refresh);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("Authentication session changed during token refresh"));
    EXPECT_EQ(h.standin().requestsMatching("POST", kRefreshPath).size(), 0u);
}

TEST(TokenRefreshServiceTest, ClosingEndsAnOpenExchangeWithoutCountingAgainstTheSession) {
    AccountHarness h;
    h.signIn();
    const auto snapshot = h.snapshot();
    h.standin().injectFault("POST", kRefreshPath, Fault::hold());

    auto refresh = h.refresher->refresh(snapshot);
    ASSERT_TRUE(waitUntil([&] { return h.standin().heldRequestCount() == 1; }));
    // Closing ends the wait while the server still holds the answer. The caller gets the same
    // exception type as after a logout, but the session itself stays current.
    h.refresher->close();

    EXPECT_TRUE(failureOf<AuthSessionChangedException>(refresh));
    auto later = h.refresher->refresh(snapshot);
    EXPECT_TRUE(failureOf<AuthSessionChangedException>(later));
    EXPECT_TRUE(h.store->isCurrentSnapshot(snapshot));
    h.standin().releaseHeldRequests();
}

// The old token is tried first and gets 401; the new one then still works, so a rejected reuse
// does not cancel the token that replaced it. A separate HTTP client sends both, so the refresher
// plays no part in these answers.
TEST(TokenRefreshServiceTest, TheStandinRotatesRefreshTokens) {
    AccountHarness h;
    const auto tokens = h.signIn();

    awaitTask(h.refresher->refresh(h.snapshot()));

    testing::TestHttpClient http;
    const auto url = QUrl(QString::fromStdString(h.standin().baseUrl()) + QString::fromLatin1(kRefreshPath));
    const auto reused = http.postJson(url, {{"refreshToken", tokens.refreshToken}});
    EXPECT_EQ(reused.status, 401) << "a refresh token works once";
    const auto current = storedRecord(h);
    ASSERT_TRUE(current && current->refreshToken);
    EXPECT_NE(current->refreshToken->toStdString(), tokens.refreshToken);
    EXPECT_EQ(http.postJson(url, {{"refreshToken", current->refreshToken->toStdString()}}).status, 200);
}

}  // namespace
}  // namespace corvane
