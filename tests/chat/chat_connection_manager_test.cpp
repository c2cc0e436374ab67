#include "app/account/auth_repo.h"
#include "app/account/auth_session_store.h"
#include "app/chat/chat_connection_manager.h"
#include "app/chat/chat_providers.h"
#include "app/chat/chat_socket.h"
#include "app/chat/chat_token_source.h"
#include "app/core/app_environment.h"
#include "platform/completer.h"
#include "platform/service_registry.h"
#include "standin/auth_endpoints.h"
#include "tests/chat/chat_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/root_scope_harness.h"
#include "tests/support/standin_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Kind = ChatSocketEvent::Kind;
using testing::awaitTask;
using testing::ChatEventLog;
using testing::deliverPosted;
using testing::waitUntil;

class ChatConnectionFixture : public testing::ChatAccountFixture {};

// Without a session the call answers false and no handshake reaches the server, so a missing token
// is settled on the client side.
TEST_F(ChatConnectionFixture, ConnectsOnDemandWithTheSessionsToken) {
    EXPECT_FALSE(awaitTask(manager().ensureConnected()));
    EXPECT_TRUE(m_chat.handshakes().empty());

    const auto tokens = signIn("13800000001");
    ASSERT_TRUE(connectedAs(tokens));  // the new token of a sign-in connects by itself
    EXPECT_TRUE(awaitTask(manager().ensureConnected()));
    EXPECT_EQ(manager().lastToken(), QString::fromStdString(tokens.accessToken));
    // The socket is already connected here, yet a condition that returns false still makes the
    // answer false.
    EXPECT_FALSE(awaitTask(manager().ensureConnected([] { return false; })));
}

// Here the manager is first asked for after the sign-in. Exactly one handshake shows that the
// existing session and the explicit request do not each open a connection.
TEST_F(ChatConnectionFixture, ASessionThatExistedBeforeTheChatConnectsWhenAsked) {
    const auto tokens = signIn("13800000001");
    EXPECT_TRUE(awaitTask(manager().ensureConnected()));
    EXPECT_TRUE(connectedAs(tokens));
    EXPECT_EQ(m_chat.handshakes().size(), 1u);
}

TEST_F(ChatConnectionFixture, ARefreshedTokenLeavesTheSessionAndReconnectsWithIt) {
    const auto first = signIn("13800000001");
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));

    ASSERT_TRUE(awaitTask(manager().reconnectWithFreshToken()));
    const auto handshakes = m_chat.handshakes();
    ASSERT_EQ(handshakes.size(), 2u);
    // The second handshake must carry a different token for the same user. If the old token were
    // reused, the count of two alone would not reveal it.
    EXPECT_NE(handshakes[1].authorization, handshakes[0].authorization);
    EXPECT_EQ(handshakes[1].userId, first.userId);
    ASSERT_TRUE(waitUntil([&] { return !m_chat.framesWithAction("chat.leave_session").empty(); }));
    // The leave frame has to travel on the first connection, because that is the one being given
    // up.
    EXPECT_EQ(m_chat.framesWithAction("chat.leave_session").front().connection, handshakes[0].connection);
    // The authorization value is "Bearer " followed by the token. The prefix is 7 characters long,
    // so substr(7) yields the bare token that lastToken() holds.
    EXPECT_EQ(manager().lastToken(), QString::fromStdString(handshakes[1].authorization.substr(7)));
}

TEST_F(ChatConnectionFixture, ARefusedTokenIsReplacedByAFreshOne) {
    const auto tokens = signIn("13800000001");
    m_standin->auth().expireAccessToken(tokens.accessToken);
    // The result is deliberately not checked: the refusal is observed through the authRejected
    // event awaited next.
    awaitTask(manager().ensureConnected());
    ASSERT_TRUE(m_log->waitFor(Kind::authRejected));
    EXPECT_FALSE(socket().isConnected());

    ASSERT_TRUE(awaitTask(manager().reconnectWithFreshToken()));
    EXPECT_TRUE(socket().isConnected());
    EXPECT_TRUE(m_chat.handshakes().back().userId.has_value());
}

// With the access token expired and the refresh token revoked there is nothing left to connect
// with, so the call must finish with false instead of waiting.
TEST_F(ChatConnectionFixture, AFailedRefreshAnswersFalse) {
    const auto tokens = signIn("13800000001");
    m_standin->auth().expireAccessToken(tokens.accessToken);
    m_standin->auth().revokeRefreshToken(tokens.refreshToken);
    EXPECT_FALSE(awaitTask(manager().reconnectWithFreshToken()));
    EXPECT_FALSE(socket().isConnected());
}

// The same account's messages survive a refresh; they are still that user's.
TEST_F(ChatConnectionFixture, ARefreshKeepsWhatTheSameAccountQueued) {
    const auto tokens = signIn("13800000001");
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));
    loseTheConnection();
    // The message is written while the connection is down, so it can only reach the server from
    // the queue after listening resumes.
    socket().sendChatMessage(QStringLiteral("cm_keep"), 0, QStringLiteral("断线时写的"));
    m_chat.resumeListening();

    ASSERT_TRUE(awaitTask(manager().reconnectWithFreshToken()));
    ASSERT_TRUE(waitUntil([&] { return !sentBy(tokens.userId).empty(); }));
    // Comparing the whole list also catches a message that is delivered twice.
    EXPECT_EQ(sentBy(tokens.userId), std::vector<std::string>{"cm_keep"});
}

TEST_F(ChatConnectionFixture, SigningOutLeavesTheSessionAndStaysDisconnected) {
    signIn("13800000001");
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));
    // Taken before signing out, so the leave frame can be matched to the connection that was open
    // at the time.
    const auto connection = m_chat.handshakes().back().connection;

    signOut();
    EXPECT_FALSE(socket().isConnected());
    ASSERT_TRUE(waitUntil([&] { return !m_chat.framesWithAction("chat.leave_session").empty(); }));
    EXPECT_EQ(m_chat.framesWithAction("chat.leave_session").front().connection, connection);

    // Ten minutes on the test clock give a leftover reconnect timer the chance to fire. The
    // handshake count staying at 1 then shows that none did.
    m_clock->advance(10min);
    EXPECT_FALSE(awaitTask(manager().ensureConnected()));
    deliverPosted();
    EXPECT_EQ(m_chat.handshakes().size(), 1u);
    EXPECT_FALSE(socket().hasScheduledReconnect());
    EXPECT_EQ(socket().sendQueue().size(), 0);
}

// What one account wrote while offline must never go out on another account's connection,
// whichever way the other account's session begins.
TEST_F(ChatConnectionFixture, NoMessageOfOneAccountGoesOutOnAnothersConnection) {
    struct Case {
        const char* name;
        bool signOutFirst;
    };
    for (const auto& c : {Case{"signed out, then another account signs in", true},
                          Case{"another account's sign-in replaces the session", false}}) {
        SCOPED_TRACE(c.name);
        // Both cases use the same two accounts, so the log is emptied to keep the first round's
        // frames out of the second round's checks.
        m_chat.clearLog();
        const auto first = signIn("13800000001");
        ASSERT_TRUE(awaitTask(manager().ensureConnected()));
        loseTheConnection();
        socket().sendChatMessage(QStringLiteral("cm_first_1"), 0, QStringLiteral("第一个账号的消息"));
        // A message, an entered session and a read mark are three different kinds of pending
        // traffic, and none of them may cross over to the other account.
        socket().sendEnterSession(77);
        socket().markRead(77, 3);
        // Guards the test itself: with an empty queue the later checks would pass without proving
        // anything.
        ASSERT_GT(socket().sendQueue().size(), 0);

        if (c.signOutFirst) signOut();
        m_chat.resumeListening();
        const auto second = signIn("13800000002");
        ASSERT_NE(second.userId, first.userId);
        ASSERT_TRUE(connectedAs(second));

        socket().sendChatMessage(QStringLiteral("cm_second_1"), 0, QStringLiteral("第二个账号的消息"));
        ASSERT_TRUE(waitUntil([&] { return !sentBy(second.userId).empty(); }));
        // An exact match fails if cm_first_1 comes along under the second user's id, while the
        // check on the first user below catches it under its own.
        EXPECT_EQ(sentBy(second.userId), std::vector<std::string>{"cm_second_1"});
        for (const auto& frame : m_chat.frames()) {
            if (frame.userId != second.userId) continue;
            EXPECT_NE(frame.action(), "chat.enter_session");
            EXPECT_NE(frame.action(), "chat.read");
        }
        EXPECT_TRUE(sentBy(first.userId).empty());
        signOut();
    }
}

TEST_F(ChatConnectionFixture, AfterAResetTheTokenIsReadAgainAndOldMessagesAreDropped) {
    const auto tokens = signIn("13800000001");
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));
    loseTheConnection();
    socket().sendChatMessage(QStringLiteral("cm_before_reset"), 0, QStringLiteral("重置前"));

    // A reset forgets the token and the queue but does not end the session. The next connect
    // therefore reads the same access token again, without a refresh.
    manager().reset();
    EXPECT_EQ(manager().lastToken(), std::nullopt);
    EXPECT_EQ(socket().token(), std::nullopt);
    m_chat.resumeListening();
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));
    EXPECT_EQ(m_chat.handshakes().back().authorization, "Bearer " + tokens.accessToken);

    socket().sendChatMessage(QStringLiteral("cm_after_reset"), 0, QStringLiteral("重置后"));
    ASSERT_TRUE(waitUntil([&] { return !sentBy(tokens.userId).empty(); }));
    // cm_before_reset belongs to the same account and is still dropped, unlike in a token refresh,
    // where queued messages are kept.
    EXPECT_EQ(sentBy(tokens.userId), std::vector<std::string>{"cm_after_reset"});
}

TEST_F(ChatConnectionFixture, RetryNowConnectsAgainAtOnceWithTheHeldToken) {
    signIn("13800000001");
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));
    const auto generation = manager().generation();
    manager().retryNow();
    ASSERT_TRUE(m_log->waitFor(Kind::connected, 2));
    EXPECT_EQ(m_chat.handshakes().size(), 2u);
    // A retry opens a second connection but leaves the generation alone, since the token has not
    // changed.
    EXPECT_EQ(manager().generation(), generation);
}

TEST_F(ChatConnectionFixture, DisposingTheScopeDisposesTheManagerAndItsSocket) {
    signIn("13800000001");
    ASSERT_TRUE(awaitTask(manager().ensureConnected()));
    // These two handles keep the socket and the manager alive past the scope, so their state after
    // disposal can still be inspected.
    const auto keptSocket = m_scope->read(chatSocketProvider);
    const auto keptManager = m_manager;
    m_manager.reset();
    m_log.reset();
    m_scope.reset();

    EXPECT_TRUE(keptManager->isDisposed());
    EXPECT_TRUE(keptSocket->isDisposed());
    EXPECT_FALSE(keptSocket->isConnected());
    EXPECT_FALSE(awaitTask(keptManager->ensureConnected()));
    EXPECT_FALSE(awaitTask(keptManager->reconnectWithFreshToken()));
    // A token that arrives after disposal must not start a new connection attempt.
    keptManager->handleTokenStream(QStringLiteral("another"));
    EXPECT_FALSE(keptSocket->isConnecting());
}

// Tokens fed by the test, so a read can be held while the session changes.
class HeldTokenSource final : public ChatTokenSource {
public:
    QCoro::Task<std::optional<QString>> currentToken() override {
        // Counted before the wait, so a read that is still held already shows up in the count.
        ++reads;
        // The local copy lives in the coroutine's own frame, so the wait does not go through the
        // member after suspending.
        auto answer = pending;
        co_return co_await answer.wait();
    }
    QCoro::Task<QString> freshToken() override { co_return QString(); }
    // Matches the user id that the timing tests pass to tokenFor().
    std::optional<QString> subject() const override { return QStringLiteral("1001"); }

    // Raises the change signal directly, so a test chooses the exact moment at which the session
    // changes.
    void announce(std::optional<QString> token) { emit accessTokenChanged(std::move(token)); }

    platform::Completer<std::optional<QString>> pending;
    int reads = 0;
};

class ChatConnectionTimingTest : public testing::ChatServerFixture {
protected:
    ~ChatConnectionTimingTest() override {
        // Disposal and the delivery of posted work happen in the destructor body, while the
        // socket, the token source and the base fixture still exist.
        m_manager->dispose();
        deliverPosted();
    }

    // Members are initialised in declaration order, so the token source and the socket must stay
    // above the manager that is built from them.
    std::shared_ptr<HeldTokenSource> m_tokens = std::make_shared<HeldTokenSource>();
    std::shared_ptr<ChatSocket> m_socket = makeSocket();
    std::shared_ptr<ChatConnectionManager> m_manager = std::make_shared<ChatConnectionManager>(m_socket, m_tokens);
};

TEST_F(ChatConnectionTimingTest, ATokenChangeWhileTheTokenIsReadVoidsTheConnect) {
    auto connecting = m_manager->ensureConnected();
    // Confirms that the connect is suspended on the token read; otherwise the announcement below
    // would not land in the middle of it.
    ASSERT_FALSE(connecting.isReady());
    m_tokens->announce(std::nullopt);  // signed out meanwhile
    // The read still yields a usable token for 1001, but it was begun before the change, so its
    // result must be discarded and no handshake made.
    m_tokens->pending.complete(tokenFor("1001"));
    EXPECT_FALSE(awaitTask(connecting));
    EXPECT_FALSE(m_socket->isConnected());
    EXPECT_TRUE(m_chat.handshakes().empty());
}

TEST_F(ChatConnectionTimingTest, AConnectedSocketNeedsNoToken) {
    m_tokens->pending.complete(tokenFor("1001"));
    ASSERT_TRUE(awaitTask(m_manager->ensureConnected()));
    ASSERT_EQ(m_tokens->reads, 1);
    EXPECT_TRUE(awaitTask(m_manager->ensureConnected()));
    // An unchanged count shows that the second call was answered from the socket's state, without
    // going back to the token source.
    EXPECT_EQ(m_tokens->reads, 1);
}

TEST_F(ChatConnectionTimingTest, TheSameTokenAgainChangesNothing) {
    const QString token = tokenFor("1001");
    m_tokens->pending.complete(token);
    ASSERT_TRUE(awaitTask(m_manager->ensureConnected()));
    const auto generation = m_manager->generation();
    m_tokens->announce(token);
    // Lets posted work run first, so a reconnect set off by the repeated token would be visible to
    // the checks below.
    deliverPosted();
    EXPECT_EQ(m_manager->generation(), generation);
    EXPECT_TRUE(m_socket->isConnected());
    EXPECT_EQ(m_chat.handshakes().size(), 1u);
}

TEST(ChatRootOverridesTest, TheRegistrysConnectivityDecidesWhetherTheChatTries) {
    platform::ServiceRegistry registry;
    auto connectivity = std::make_shared<testing::SwitchableConnectivity>();
    connectivity->set(platform::ConnectivityState::offline);
    registry.add<platform::Connectivity>(QString::fromLatin1(platform::kConnectivityChannel), connectivity);

    platform::ProviderScope bound(chatRootOverrides(&registry));
    // Compares the pointers, so the scope must hand out the very object that was registered, not
    // another one that happens to be offline too.
    EXPECT_EQ(bound.read(chatConnectivityProvider), connectivity);

    platform::ServiceRegistry empty;
    // An empty registry and a null one both give no overrides, which leaves the provider's default
    // in place. That default reports online, as the unbound scope shows.
    EXPECT_TRUE(chatRootOverrides(&empty).empty());
    EXPECT_TRUE(chatRootOverrides(nullptr).empty());
    platform::ProviderScope unbound;
    EXPECT_TRUE(unbound.read(chatConnectivityProvider)->isOnline());
}

}  // namespace
}  // namespace corvane
