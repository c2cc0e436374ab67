#include "app/account/auth_session_view.h"
#include "app/chat/chat_cache.h"
#include "app/chat/chat_cache_write_buffer.h"
#include "app/chat/chat_connection_manager.h"
#include "app/chat/chat_message_row_mapping.h"
#include "app/chat/chat_providers.h"
#include "app/chat/chat_repository.h"
#include "app/chat/chat_session_controller.h"
#include "app/chat/chat_socket.h"
#include "tests/chat/chat_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/root_scope_harness.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Business = CustomerServiceBusinessStatus;
using Transport = CustomerServiceTransportStatus;
using testing::awaitTask;
using testing::waitUntil;

// The session controller and the message repository of the root scope over the stand-in.
class ChatSessionFixture : public testing::ChatAccountFixture {
protected:
    ChatSessionFixture() { testing::useChinaTime(); }

    // A login: the session's tokens and the signed-in state of the same user.
    standin::AuthTokens signInUser(const std::string& mobile) {
        // The tokens come first because the signed-in state is built from their user id. Tests
        // that need a refused token do the two steps themselves and expire the token in between,
        // before the state starts a connection.
        const auto tokens = signIn(mobile);
        testing::signInAs(*m_scope, QString::fromStdString(tokens.userId));
        return tokens;
    }

    ChatSessionController& controller() { return *m_scope->read(chatSessionControllerProvider); }
    ChatRepository& repository() { return *m_scope->read(chatRepositoryProvider); }
    CustomerServiceChatController& chat() { return *m_scope->read(customerServiceChatControllerProvider); }
    ChatCache& cache() { return *m_scope->read(chatCacheProvider); }
    // Dereferences the identity, so it may be called only while an account is signed in.
    SessionIdentity identity() { return *m_scope->read(authSessionViewProvider)->sessionIdentity(); }

    // Waits for a status to hold at some moment; a status that already holds passes at once. To
    // see a second binding, a test must first wait for something new, such as another frame or the
    // reconnecting status.
    bool waitForBusiness(Business status) {
        return waitUntil([&] { return controller().state().businessStatus == status; });
    }
    std::size_t framesOf(const std::string& action) { return m_chat.framesWithAction(action).size(); }
    // The session ids of the user's "chat.enter_session" frames, in order.
    std::vector<std::int64_t> enteredSessions() {
        // The order matters to the callers, who compare the whole list to show both which session
        // was entered and that it was entered once.
        std::vector<std::int64_t> ids;
        for (const auto& frame : m_chat.framesWithAction("chat.enter_session")) {
            ids.push_back(frame.message.at("data").at("session_id").get<std::int64_t>());
        }
        return ids;
    }
    void pushFrame(const std::string& userId, const nlohmann::json& frame) { m_chat.pushText(userId, frame.dump()); }
};

TEST_F(ChatSessionFixture, AFirstConnectWithoutSessionsIsReadyAndTheFirstSendOpensOne) {
    const auto tokens = signInUser("13800000001");
    chat();
    ASSERT_TRUE(waitForBusiness(Business::ready));
    EXPECT_EQ(controller().state().transportStatus, Transport::open);
    // An empty list of sessions still completes the binding: ready does not imply that there is a
    // session id.
    EXPECT_FALSE(controller().state().sessionId);
    EXPECT_EQ(framesOf("chat.my_sessions"), 1u);

    // Session 0 stands for no session yet. The local copy is in the list right after the call,
    // still under "0", and takes the real session id when the echo replaces it.
    chat().sendText(0, QStringLiteral("你好"));
    ASSERT_EQ(repository().state().messages.size(), 1);
    EXPECT_EQ(repository().state().messages[0].sessionId, QStringLiteral("0"));
    ASSERT_TRUE(waitUntil([&] { return controller().state().sessionId.has_value(); }));
    const auto session = *controller().state().sessionId;
    // The controller's state can change before the service has logged the enter frame, so the log
    // is polled instead of being read once.
    ASSERT_TRUE(waitUntil([&] { return enteredSessions() == std::vector<std::int64_t>{session}; }));
    ASSERT_TRUE(waitUntil([&] { return repository().state().messages[0].id.has_value(); }));
    const auto& echo = repository().state().messages[0];
    EXPECT_EQ(repository().state().messages.size(), 1) << "the echo took the local copy's place";
    EXPECT_EQ(echo.sessionId, QString::number(session));
    EXPECT_TRUE(echo.isMine);
}

// The agent of a local run answers every message the user sends.
TEST_F(ChatSessionFixture, TheAgentsReplyArrivesAsTheServicesMessageAfterTheEcho) {
    m_chat.setScriptedReplies(true);
    const auto tokens = signInUser("13800000011");
    const auto session = m_chat.createSession(tokens.userId);
    chat();
    ASSERT_TRUE(waitUntil([&] { return controller().state().sessionId == session; }));
    ASSERT_TRUE(waitUntil([&] { return enteredSessions() == std::vector<std::int64_t>{session}; }));
    // Must finish before the send: the repository shows the messages of the session it has
    // entered, and the echo and the reply both belong to this one.
    awaitTask(repository().enterSession(session));
    chat().sendText(session, QStringLiteral("在吗"));
    // Incoming messages reach the list through the cache's write buffer, on the clock.
    ASSERT_TRUE(waitUntil([&] {
        // The clock moves on every poll because the moment of arrival is not known. A single
        // advance could come before the message is in the buffer, and its delay would then never
        // run out. The int is there only to name the template's constant.
        m_clock->advance(ChatCacheWriteBuffer<int>::kDelay);
        return repository().state().messages.size() == 2;
    }));
    const auto& messages = repository().state().messages;
    EXPECT_TRUE(messages[0].isMine);
    EXPECT_TRUE(messages[0].id.has_value()) << "the echo took the local copy's place";
    EXPECT_FALSE(messages[1].isMine);
    EXPECT_EQ(messages[1].senderRole, QStringLiteral("service"));
    EXPECT_EQ(messages[1].content, QStringLiteral("您好，客服已收到您的消息：在吗"));
}

TEST_F(ChatSessionFixture, TheMostRecentSessionIsChosenOnceAndKeptAcrossLaterLists) {
    // With automatic answers off, the binding stays pending and the lists pushed below are the
    // only ones the controller receives.
    m_chat.setAnswerSessionLists(false);
    const auto tokens = signInUser("13800000001");
    ASSERT_TRUE(waitForBusiness(Business::bindingSession));
    // Builds a list of four sessions, the last with id 6 + extra and the newest message time.
    // Session 4 has no time at all, which must neither break the choice nor win it.
    const auto list = [](std::int64_t extra) {
        return nlohmann::json{
            {"action", "chat.my_sessions"},
            {"data",
             {{"sessions",
               {{{"session_id", 3}, {"last_message_at", 5}, {"unread_count", 1}},
                {{"session_id", 4}, {"unread_count", 2}},
                {{"session_id", 5}, {"last_message_at", 9}, {"unread_count", 4}},
                {{"session_id", 6 + extra}, {"last_message_at", 99 + extra}, {"unread_count", 0}}}}}}};
    };
    auto first = list(0);
    // Removes the fourth entry, leaving sessions 3, 4 and 5. Session 5 has the latest message, at
    // 9 against 5, and the unread counts add up to 1 + 2 + 4 = 7.
    first["data"]["sessions"].erase(3);
    pushFrame(tokens.userId, first);
    ASSERT_TRUE(waitForBusiness(Business::ready));
    EXPECT_EQ(controller().state().sessionId, 5);
    EXPECT_EQ(controller().state().unreadCount, 7);
    ASSERT_EQ(controller().state().sessions.size(), 3);
    EXPECT_EQ(controller().state().sessions[1].sessionId, 4) << "kept in the order received";
    ASSERT_TRUE(waitUntil([&] { return enteredSessions() == std::vector<std::int64_t>{5}; }));

    // This list adds session 7 with time 100, which would win a fresh choice. The choice made
    // earlier must stand, or the user would be moved to another conversation by a list update.
    pushFrame(tokens.userId, list(1));
    ASSERT_TRUE(waitUntil([&] { return controller().state().sessions.size() == 4; }));
    EXPECT_EQ(controller().state().sessionId, 5);
    EXPECT_EQ(enteredSessions(), std::vector<std::int64_t>{5}) << "the entered session is not entered again";
}

TEST_F(ChatSessionFixture, NoSessionListWithinTenSecondsFailsAndALateOneStillMakesItReady) {
    m_chat.setAnswerSessionLists(false);
    const auto tokens = signInUser("13800000001");
    ASSERT_TRUE(waitForBusiness(Business::bindingSession));
    // Stops one millisecond short of the ten seconds, so the next step of 1 ms proves the exact
    // limit. The timer runs on the manual clock, which is why the status can be checked right
    // after each advance.
    m_clock->advance(9999ms);
    EXPECT_EQ(controller().state().businessStatus, Business::bindingSession);
    m_clock->advance(1ms);
    EXPECT_EQ(controller().state().businessStatus, Business::failed);
    EXPECT_EQ(controller().state().errorText, QString::fromUtf8(kChatBindTimeoutText));
    // Only the binding has failed; the socket stays open, and that is what lets the late list
    // below still arrive.
    EXPECT_EQ(controller().state().transportStatus, Transport::open);

    pushFrame(tokens.userId, {{"action", "chat.my_sessions"}, {"data", {{"sessions", nlohmann::json::array()}}}});
    ASSERT_TRUE(waitForBusiness(Business::ready));
    EXPECT_FALSE(controller().state().errorText);

    // The retry of a failed binding asks again even though a request went out before. The stand-in
    // logs frames on its own thread: count only once the first binding's request is in the log.
    m_clock->advance(10s);
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.my_sessions") >= 1; }));
    // Counting from here makes the check independent of how many requests went out before; the
    // retry must add exactly one.
    const auto asked = framesOf("chat.my_sessions");
    controller().bindSession();
    EXPECT_EQ(controller().state().businessStatus, Business::bindingSession);
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.my_sessions") == asked + 1; }));
}

TEST_F(ChatSessionFixture, ALostConnectionReconnectsAndAsksForTheSessionsAgain) {
    const auto tokens = signInUser("13800000001");
    const auto session = m_chat.createSession(tokens.userId);
    ASSERT_TRUE(waitForBusiness(Business::ready));
    ASSERT_EQ(controller().state().sessionId, session);
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 1; }));

    m_chat.dropConnections();
    ASSERT_TRUE(waitForBusiness(Business::reconnecting));
    EXPECT_EQ(controller().state().transportStatus, Transport::reconnecting);
    // The first reconnect waits 500 ms on the manual clock, so without this step the chat would
    // stay in the reconnecting status.
    m_clock->advance(500ms);
    ASSERT_TRUE(waitForBusiness(Business::ready));
    EXPECT_EQ(framesOf("chat.my_sessions"), 2u);
    // A new connection has no entered session on the service's side, so the same session must be
    // entered a second time although its id did not change.
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 2; })) << "the session is entered again";
}

TEST_F(ChatSessionFixture, APausedChatDisconnectsTenMinutesLaterUnlessItResumesFirst) {
    const auto tokens = signInUser("13800000001");
    m_chat.createSession(tokens.userId);
    ASSERT_TRUE(waitForBusiness(Business::ready));
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 1; }));

    // Pausing does two things at different times: the session is left at once, while the socket
    // stays open until the idle timer runs out.
    controller().pause();
    EXPECT_FALSE(controller().isActive());
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.leave_session") == 1; })) << "the drawer closed: the session is left";
    EXPECT_TRUE(controller().hasIdleTimer());
    m_clock->advance(5min);
    awaitTask(controller().resume());
    EXPECT_FALSE(controller().hasIdleTimer()) << "reopened in time";
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 2; })) << "the session is entered again";

    controller().pause();
    // The second pause starts a full ten minutes of its own; the five minutes spent in the first
    // do not count. 599999 ms leaves the timer running, and one more millisecond makes 600000 and
    // ends it.
    m_clock->advance(std::chrono::milliseconds(599999));
    EXPECT_TRUE(controller().hasIdleTimer()) << "not yet ten minutes";
    m_clock->advance(1ms);
    EXPECT_FALSE(controller().hasIdleTimer());
    ASSERT_TRUE(waitUntil([&] { return m_chat.connectionCount() == 0; })) << "ten minutes closed: the socket goes";
}

TEST_F(ChatSessionFixture, ARefreshedTokenReconnectsAndBindsAgain) {
    const auto tokens = signInUser("13800000001");
    m_chat.createSession(tokens.userId);
    ASSERT_TRUE(waitForBusiness(Business::ready));
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 1; }));

    ASSERT_TRUE(awaitTask(manager().reconnectWithFreshToken()));
    // The second list request is awaited before the status, because the status is still ready from
    // the first binding and a wait for it alone could pass before the new connection has bound.
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.my_sessions") == 2; }));
    ASSERT_TRUE(waitForBusiness(Business::ready));
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 2; }));
}

TEST_F(ChatSessionFixture, ARefusedTokenFailsAndTheRetryConnectsWithAFreshOne) {
    const auto tokens = signIn("13800000001");
    // Expired between the sign-in and the signed-in state, so the first connection attempt already
    // carries a token the service refuses.
    m_standin->auth().expireAccessToken(tokens.accessToken);
    testing::signInAs(*m_scope, QString::fromStdString(tokens.userId));
    ASSERT_TRUE(waitForBusiness(Business::failed));
    EXPECT_EQ(controller().state().transportStatus, Transport::disconnected);
    EXPECT_EQ(controller().state().errorText, QString::fromUtf8(kChatAuthFailedText));

    awaitTask(controller().retryConnection());
    ASSERT_TRUE(waitForBusiness(Business::ready));
    EXPECT_EQ(controller().state().transportStatus, Transport::open);
    // A successful connection leaves the attempt counter at zero, so a later loss starts again
    // from the shortest delay.
    EXPECT_EQ(socket().reconnectAttempts(), 0);
}

TEST_F(ChatSessionFixture, ARetryWhoseRefreshFailsAsksToSignInAgain) {
    const auto tokens = signIn("13800000001");
    m_standin->auth().expireAccessToken(tokens.accessToken);
    // With the refresh token revoked as well, the retry has no way to get a new access token and
    // must end without a connection.
    m_standin->auth().revokeRefreshToken(tokens.refreshToken);
    testing::signInAs(*m_scope, QString::fromStdString(tokens.userId));
    ASSERT_TRUE(waitForBusiness(Business::failed));

    awaitTask(controller().retryConnection());
    EXPECT_EQ(controller().state().businessStatus, Business::failed);
    EXPECT_EQ(controller().state().transportStatus, Transport::disconnected);
    // The status was already failed before the retry; the text is what changes, from a refused
    // token to an expired login.
    EXPECT_EQ(controller().state().errorText, QString::fromUtf8(kChatLoginExpiredText));
}

TEST_F(ChatSessionFixture, ClosingTheCurrentSessionForgetsItAndAnotherAccountStartsAfresh) {
    const auto first = signInUser("13800000001");
    const auto session = m_chat.createSession(first.userId);
    ASSERT_TRUE(waitForBusiness(Business::ready));
    ASSERT_TRUE(waitUntil([&] { return enteredSessions().size() == 1; }));

    pushFrame(first.userId, {{"action", "chat.session_closed"}, {"session_id", session + 100}});
    m_chat.closeSession(session);
    ASSERT_TRUE(waitUntil([&] { return !controller().state().sessionId; }));
    EXPECT_FALSE(controller().enteredSessionId());

    const auto second = signInUser("13800000002");
    ASSERT_TRUE(connectedAs(second));
    // Waits for the identity together with the status, since ready alone could still be the first
    // account's. The checks after it then show that nothing of that account's sessions is carried
    // over.
    ASSERT_TRUE(waitUntil([&] {
        return controller().identity() && controller().identity()->subject == QString::fromStdString(second.userId) &&
               controller().state().businessStatus == Business::ready;
    }));
    EXPECT_FALSE(controller().state().sessionId);
    EXPECT_TRUE(controller().state().sessions.isEmpty());
}

TEST(SessionIdentityTest, IsTheTrimmedSubjectWithItsEpoch) {
    // A subject of blanks is empty after trimming and gives no identity at all, so it cannot act
    // as an account of its own.
    EXPECT_FALSE(sessionIdentityOf(AuthSessionView{.subject = QStringLiteral("  ")}));
    EXPECT_EQ(sessionIdentityOf(AuthSessionView{.subject = QStringLiteral(" u1 "), .sessionEpoch = 3}),
              (SessionIdentity{QStringLiteral("u1"), 3}));
}

// ---------------------------------------------------------------------------------------------

ChatMessage message(QString id, QString session, bool mine, QString content = QStringLiteral("你好")) {
    ChatMessage m;
    if (!id.isEmpty()) m.id = id;
    m.sessionId = session;
    m.isMine = mine;
    m.senderRole = mine ? QStringLiteral("user") : QStringLiteral("service");
    m.messageType = kChatTextMessage;
    m.content = content;
    // A second apart, in the order of their ids.
    m.createdAt = chatLocalIsoTime(QDateTime::fromString(QStringLiteral("2024-03-05T08:00:00"), Qt::ISODate)
                                       .addSecs(id.toLongLong()));
    return m;
}

// Both ends are included, so 31 to 50 gives 20 messages. Even ids are the user's and odd ones the
// service's.
QList<ChatMessage> numbered(int from, int to, const QString& session) {
    QList<ChatMessage> list;
    for (int i = from; i <= to; ++i) list.push_back(message(QString::number(i), session, i % 2 == 0));
    return list;
}

QStringList idsOf(const QList<ChatMessage>& messages) {
    QStringList ids;
    for (const auto& m : messages) ids.push_back(m.id.value_or(QStringLiteral("-")));
    return ids;
}

// The repository of a signed-in account whose chat is not connected.
class ChatRepositoryFixture : public ChatSessionFixture {
protected:
    ChatRepositoryFixture() {
        // Must come before the sign-in: the connection attempt that follows it then finds nothing
        // listening, and the repository works from the cache and the direct calls of the tests.
        m_chat.stopListening();
        testing::signInAs(*m_scope, QStringLiteral("2001"));
        repository();
        chat();
    }
    // The apply methods take the identity their data belongs to; the tests pass the repository's
    // own, so the data counts as the current account's.
    std::optional<SessionIdentity> current() { return repository().identity(); }
};

TEST_F(ChatRepositoryFixture, OfflineTheCachedPageShowsOldestFirstWithoutAskingTheService) {
    awaitTask(cache().writeMessages(numbered(1, 3, QStringLiteral("7")), identity()));
    awaitTask(repository().enterSession(7));
    EXPECT_EQ(idsOf(repository().state().messages), (QStringList{"1", "2", "3"}));
    EXPECT_FALSE(repository().state().loading);
    // Three rows are less than a page of 50, so there is nothing older to load.
    EXPECT_FALSE(repository().state().hasMore);
    EXPECT_EQ(framesOf("chat.history"), 0u);
}

TEST_F(ChatRepositoryFixture, APageMergesBeforeTheHeldMessagesAndEndsPagingWhenShort) {
    awaitTask(cache().writeMessages(numbered(1, 50, QStringLiteral("7")), identity()));
    awaitTask(repository().enterSession(7));
    ASSERT_EQ(repository().state().messages.size(), 50);
    // Exactly 50 rows fill a page, and a full page means that older messages may follow.
    EXPECT_TRUE(repository().state().hasMore);

    // The page holds 31 to 50, which the list already has, and one message of session 8, which is
    // filtered out. The result is 31 to 50 at positions 0 to 19, followed by the held 1 to 30.
    // That keeps 50 messages and puts id 1 at position 20.
    auto page = numbered(31, 50, QStringLiteral("7"));
    page.push_back(message(QStringLiteral("900"), QStringLiteral("8"), false));  // another session's
    repository().applyHistoryPage(page, current());
    const auto& state = repository().state();
    ASSERT_EQ(state.messages.size(), 50) << "no key twice";
    EXPECT_EQ(state.messages.front().id, QStringLiteral("31")) << "the page comes first";
    EXPECT_EQ(state.messages[20].id, QStringLiteral("1"));
    EXPECT_FALSE(state.hasMore);
    EXPECT_FALSE(state.loading);
}

TEST_F(ChatRepositoryFixture, AnswersOfAnotherSessionOnlyEndTheWait) {
    awaitTask(repository().enterSession(7));
    repository().applyHistoryPage({message(QStringLiteral("1"), QStringLiteral("8"), false)}, current());
    EXPECT_TRUE(repository().state().messages.isEmpty());
    // A page with nothing but another session's messages says nothing about this one, so paging
    // stays possible; the truly empty page below ends it.
    EXPECT_TRUE(repository().state().hasMore);

    awaitTask(repository().enterSession(7));
    repository().applyHistoryPage({}, current());
    EXPECT_FALSE(repository().state().hasMore) << "an empty page ends the paging";
}

TEST_F(ChatRepositoryFixture, ReceivedMessagesAreDroppedWhenHeldOrOfAnotherSessionAndTheListKeepsTwoHundred) {
    awaitTask(repository().enterSession(7));
    repository().applyHistoryPage(numbered(1, 50, QStringLiteral("7")), current());
    // A copy, not a reference, so it can be compared with the state after the three calls. They
    // are refused for different reasons: id 50 is already held, 51 belongs to session 8, and 52
    // arrives while no session is current.
    const auto before = repository().state();
    repository().applyIncoming(message(QStringLiteral("50"), QStringLiteral("7"), false), current(), 7);
    repository().applyIncoming(message(QStringLiteral("51"), QStringLiteral("8"), false), current(), 7);
    repository().applyIncoming(message(QStringLiteral("52"), QStringLiteral("7"), false), current(), std::nullopt);
    EXPECT_EQ(repository().state(), before);

    // Adds 210 messages to the 50 held, 260 in all. The limit of 200 cuts the oldest 60, so the
    // list then starts at id 61.
    for (int i = 51; i <= 260; ++i) {
        repository().applyIncoming(message(QString::number(i), QStringLiteral("7"), false), current(), 7);
    }
    EXPECT_EQ(repository().state().messages.size(), 200);
    EXPECT_EQ(repository().state().messages.front().id, QStringLiteral("61"));
}

TEST_F(ChatRepositoryFixture, AnEchoReplacesItsLocalCopyAndTheCacheKeepsOneRow) {
    struct Case {
        const char* name;
        bool withClientId;
        std::chrono::seconds later;
        bool replaced;
    };
    // An echo without a client message id is matched to the local copy by the time between them,
    // and 120 s is the last distance that still counts.
    const Case cases[] = {
        {"with its client message id", true, 0s, true},
        {"without it, 120 s later", false, 120s, true},
        {"without it, 121 s later", false, 121s, false},
    };
    qint64 session = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sessions 17, 27 and 37: a session of its own for each case keeps the earlier rows and
        // copies out of the matching and of the row count at the end.
        session += 10;
        const QString sessionText = QString::number(session);
        awaitTask(repository().enterSession(session));
        repository().applyHistoryPage({}, current());
        chat().sendText(session, QStringLiteral("你好"));
        const auto copy = repository().state().messages.back();
        ASSERT_EQ(copy.localId, copy.clientMessageId);
        EXPECT_FALSE(copy.isRead);

        // A receipt before the echo marks the copy read, and the echo keeps it read.
        repository().applyReadReceipt({.sessionId = sessionText, .readAt = 1700000000}, current(), session);
        auto echo = message(QStringLiteral("99"), sessionText, true);
        // Measured from the manual clock, which does not move during the case, so the distance
        // between copy and echo is exactly the one in the table.
        echo.createdAt = chatLocalIsoTime(m_clock->currentDateTime().addSecs(c.later.count()));
        if (c.withClientId) echo.clientMessageId = copy.clientMessageId;
        const auto count = repository().state().messages.size();
        repository().applySent(echo, current());
        const auto& held = repository().state().messages;
        // The size stays the same in the third case too: an echo that matches no copy is not added
        // to the list, and the local copy remains the last entry.
        ASSERT_EQ(held.size(), count);
        EXPECT_EQ(held.back().id == QStringLiteral("99"), c.replaced);
        if (c.replaced) {
            EXPECT_TRUE(held.back().isRead);
            EXPECT_EQ(held.back().readAt, 1700000000);
        }
        // What a restart shows of the session.
        EXPECT_EQ(awaitTask(cache().loadHistoryRows(identity().subject, session)).size(), 1);
    }
}

TEST_F(ChatRepositoryFixture, AReadReceiptMarksTheUsersMessagesUpToItsId) {
    awaitTask(repository().enterSession(7));
    // Has no server id, only a client message id that gives it a key when the page is merged.
    auto unnumbered = message({}, QStringLiteral("7"), true);
    unnumbered.clientMessageId = QStringLiteral("cm_1_2");
    repository().applyHistoryPage({message(QStringLiteral("10"), QStringLiteral("7"), true),
                                   message(QStringLiteral("11"), QStringLiteral("7"), true), unnumbered},
                                  current());
    // Id 10 exists in the held list, so the session check alone keeps this receipt from marking
    // it.
    repository().applyReadReceipt({.sessionId = QStringLiteral("8"), .lastMessageId = 10}, current(), 7);
    EXPECT_FALSE(repository().state().messages[0].isRead) << "another session's receipt";
    // Covers ids up to and including 10: message 10 becomes read and 11 does not. The message
    // without an id cannot be compared with the limit and is marked as well.
    repository().applyReadReceipt({.sessionId = QStringLiteral("7"), .readAt = 5, .lastMessageId = 10}, current(), 7);
    const auto& held = repository().state().messages;
    EXPECT_TRUE(held[0].isRead);
    EXPECT_FALSE(held[1].isRead);
    EXPECT_TRUE(held[2].isRead);
    EXPECT_EQ(held[0].readAt, 5);
}

// A stronger id is added at each step while the weaker ones stay set, so every check shows which
// one wins. The merge key leaves out the session; the identity key, used for the cache, includes
// it.
TEST(ChatMessageKeysTest, MergeKeysPreferTheClientThenTheLocalThenTheServerId) {
    ChatMessage m;
    EXPECT_FALSE(chatMessageMergeKey(m));
    m.id = QStringLiteral("0");
    EXPECT_FALSE(chatMessageMergeKey(m)) << "the id 0 is no id";
    m.id = QStringLiteral("12");
    EXPECT_EQ(chatMessageMergeKey(m), QStringLiteral("id:12"));
    m.localId = QStringLiteral("l1");
    EXPECT_EQ(chatMessageMergeKey(m), QStringLiteral("local:l1"));
    m.clientMessageId = QStringLiteral("cm_1_2");
    EXPECT_EQ(chatMessageMergeKey(m), QStringLiteral("client:cm_1_2"));
    m.sessionId = QStringLiteral("12");
    EXPECT_EQ(chatMessageIdentityKey(m), QStringLiteral("client:12:cm_1_2"));
}

}  // namespace
}  // namespace corvane
