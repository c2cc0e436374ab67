#include "app/chat/chat_endpoint.h"
#include "app/chat/chat_socket.h"
#include "app/core/app_environment.h"
#include "platform/logger.h"
#include "tests/chat/chat_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Kind = ChatSocketEvent::Kind;
using testing::awaitTask;
using testing::ChatEventLog;
using testing::ChatSocketFixture;
using testing::deliverPosted;
using testing::waitUntil;

TEST(ChatEndpointTest, TheSchemeFollowsTheApiAndThePortIsTheChatsOwn) {
    struct Case {
        const char* name;
        ChatEndpoint endpoint;
        QString url;
    };
    const std::vector<Case> cases{
        {"https", {.apiBaseUrl = QStringLiteral("https://api.lanyuan.example"), .webSocketHost = QStringLiteral("api.lanyuan.example")},
         QStringLiteral("wss://api.lanyuan.example:7272/ws/chat/connect?audience=mobile_app")},
        {"http", {.apiBaseUrl = QStringLiteral("http://127.0.0.1:8787"), .webSocketHost = QStringLiteral("127.0.0.1")},
         QStringLiteral("ws://127.0.0.1:7272/ws/chat/connect?audience=mobile_app")},
        {"own host and port",
         {.apiBaseUrl = QStringLiteral("https://api.lanyuan.example"), .webSocketHost = QStringLiteral("chat.example"), .port = 9000},
         QStringLiteral("wss://chat.example:9000/ws/chat/connect?audience=mobile_app")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.endpoint.connectUrl().toString(), c.url);
    }
}

// The environment is state of the whole process: ensureAppEnvironmentLoaded() fills it and
// ChatEndpoint::fromProcessValues() reads it back without arguments. The load has to be awaited
// before the endpoint is read.
TEST(ChatEndpointTest, TheLoadedEnvironmentGivesTheHostAndProdAlwaysUsesTheProductionPort) {
    struct Case {
        const char* name;
        AppEnvironmentDefines defines;
        ChatEndpoint expected;
    };
    const QString canonical = QStringLiteral("api.lanyuan.example");
    const std::vector<Case> cases{
        {"dev without a socket host",
         {.appEnv = QStringLiteral("dev"), .apiBaseUrl = QStringLiteral("http://127.0.0.1:8787"), .wsHost = {},
          .canonicalApiHost = canonical},
         {.apiBaseUrl = QStringLiteral("http://127.0.0.1:8787"), .webSocketHost = QStringLiteral("127.0.0.1"), .port = 7272}},
        {"dev with a socket host",
         {.appEnv = QStringLiteral("dev"), .apiBaseUrl = QStringLiteral("http://127.0.0.1:8787"),
          .wsHost = QStringLiteral("localhost"), .canonicalApiHost = canonical},
         {.apiBaseUrl = QStringLiteral("http://127.0.0.1:8787"), .webSocketHost = QStringLiteral("localhost"), .port = 7272}},
        {"prod",
         {.appEnv = QStringLiteral("prod"), .apiBaseUrl = QStringLiteral("https://api.lanyuan.example"), .wsHost = {},
          .canonicalApiHost = canonical},
         {.apiBaseUrl = QStringLiteral("https://api.lanyuan.example"), .webSocketHost = canonical, .port = kChatSocketPort}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset environment, so the values loaded for the case before
        // cannot be the ones compared.
        resetAppEnvironmentForTesting();
        awaitTask(ensureAppEnvironmentLoaded(c.defines));
        EXPECT_EQ(ChatEndpoint::fromProcessValues(), c.expected);
    }
    // Leaves no loaded values behind for tests that run later in the same process. The checks
    // above are EXPECTs, which do not return early, so a mismatch does not skip this reset.
    resetAppEnvironmentForTesting();
}

TEST_F(ChatSocketFixture, ConnectsWithTheBearerTokenInTheHeaderAndNeverLogsIt) {
    // The capture has to exist before connect(), because the line it looks for is written while
    // the connection is being made.
    platform::LogCapture logs;
    const QString token = tokenFor(kUser);
    m_socket->setToken(token);
    awaitTask(m_socket->connect());
    ASSERT_TRUE(m_log->waitFor(Kind::connected));

    const auto handshakes = m_chat.handshakes();
    // An ASSERT, since the lines below index handshakes[0] and would read past the end of an empty
    // list.
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_EQ(handshakes[0].path, "/ws/chat/connect");
    EXPECT_EQ(handshakes[0].query, "audience=mobile_app");
    EXPECT_EQ(handshakes[0].authorization, "Bearer " + token.toStdString());
    // The server resolved the token to a user, which shows that the header was not only sent but
    // also understood.
    EXPECT_EQ(handshakes[0].userId, std::optional<std::string>(kUser));
    EXPECT_EQ(m_log->kinds(), QStringList{QStringLiteral("connected")});
    EXPECT_TRUE(m_socket->isConnected());

    // The log line gives the token's length in place of the token. The two fragments are searched
    // separately, and the whole captured text is then searched for the token itself.
    EXPECT_TRUE(logs.contains(QStringLiteral("[WS] connecting to ws://127.0.0.1:%1/ws/chat/connect with Bearer").arg(m_chat.port())));
    EXPECT_TRUE(logs.contains(QStringLiteral("(len=%1), audience=mobile_app").arg(token.size())));
    EXPECT_FALSE(logs.joined().contains(token));
}

// The refusal comes after the WebSocket is open, so the event order is connected, then the
// server's error, then authRejected. A caller must therefore not take connected as proof that the
// token was accepted.
TEST_F(ChatSocketFixture, ARefusedTokenIsReportedAndNotRetried) {
    struct Case {
        const char* name;
        std::function<QString()> token;
    };
    // Tokens come from functions so that each is made when its case runs. The expired one has to
    // be issued first and then expired in m_auth, which makes it a token the service once knew,
    // unlike the second.
    const std::vector<Case> cases{
        {"expired", [this] {
             const QString token = tokenFor(kUser);
             m_auth.expireAccessToken(token.toStdString());
             return token;
         }},
        {"unknown", [] { return QStringLiteral("not-a-token"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        m_socket->setToken(c.token());
        awaitTask(m_socket->connect());
        ASSERT_TRUE(m_log->waitFor(Kind::authRejected)) << m_log->kinds().join(u'\n').toStdString();
        EXPECT_EQ(m_log->kinds(), (QStringList{QStringLiteral("connected"),
                                               QStringLiteral("serverError: invalid or expired token"),
                                               QStringLiteral("authRejected")}));
        EXPECT_FALSE(m_socket->isConnected());
        EXPECT_FALSE(m_socket->hasScheduledReconnect());

        // Handshakes add up over the cases, so the count is compared with its value just after the
        // rejection rather than with a fixed number. Sixty seconds is past the longest reconnect
        // delay of 30 seconds, so a scheduled retry would have fired.
        const auto attempts = m_chat.handshakes().size();
        m_clock->advance(60s);
        deliverPosted();
        EXPECT_EQ(m_chat.handshakes().size(), attempts);
        EXPECT_EQ(m_log->count(Kind::transportFailed), 0);
    }
}

// These attempts fail inside the client, before any handshake, yet they count as transport
// failures and follow the normal backoff. That differs from a token the service refuses, which
// ends all retries.
TEST_F(ChatSocketFixture, WithoutATokenOrANetworkTheAttemptFailsAndIsScheduledAgain) {
    struct Case {
        const char* name;
        std::optional<QString> token;
        platform::ConnectivityState network;
        QString text;
    };
    // An empty token is handled like an absent one, with the same text. The offline case does have
    // a token, so its different text can only come from the network state.
    const std::vector<Case> cases{
        {"no token", std::nullopt, platform::ConnectivityState::online, QStringLiteral("未登录，无法建立连接")},
        {"empty token", QString(), platform::ConnectivityState::online, QStringLiteral("未登录，无法建立连接")},
        {"offline", QStringLiteral("token"), platform::ConnectivityState::offline, QStringLiteral("网络不可用")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto connectivity = std::make_shared<testing::SwitchableConnectivity>();
        connectivity->set(c.network);
        auto socket = makeSocket(connectivity);
        // The log is attached before connect() so that the first failure cannot be missed.
        ChatEventLog log(*socket);
        socket->setToken(c.token);

        awaitTask(socket->connect());
        ASSERT_TRUE(log.waitFor(Kind::transportFailed));
        EXPECT_EQ(log.ofKind(Kind::transportFailed).front().text, c.text);
        EXPECT_EQ(socket->reconnectAttempts(), 1);
        EXPECT_TRUE(socket->hasScheduledReconnect());

        // 500 ms is the first reconnect delay. The second failure shows that the retry really ran,
        // and the attempt counter goes from 1 to 2 because nothing has succeeded in between.
        m_clock->advance(500ms);
        ASSERT_TRUE(log.waitFor(Kind::transportFailed, 2));
        EXPECT_EQ(socket->reconnectAttempts(), 2);
        EXPECT_TRUE(m_chat.handshakes().empty());
        // Ends the pending retry. The clock is shared by the cases, so a socket left alive with a
        // schedule could act when the next case advances it.
        socket->dispose();
    }
}

// Each incoming frame, sent by the server as it is, and the events the socket makes of it. A
// marker frame after each one shows where its events end.
TEST_F(ChatSocketFixture, EachIncomingFrameBecomesItsEvents) {
    // The expected createdAt strings are local times, so the zone must be fixed first. 1700000000
    // is 2023-11-14 22:13:20 in UTC, and eight hours later gives the 2023-11-15T06:13:20 used
    // below.
    testing::useChinaTime();
    connectAndWait();
    m_log->clear();

    const auto received = [](ChatMessage message) { return ChatSocketEvent::withMessage(Kind::messageReceived, message); };
    const auto sessions = [](QList<ChatSessionSummary> list) {
        auto event = ChatSocketEvent::of(Kind::sessionList);
        event.sessions = std::move(list);
        return event;
    };
    // Ids are strings in the message even when the frame carries numbers, so 7 becomes "7" and 12
    // becomes "12". Sender type 2 maps to the role "service" and leaves isMine at its default.
    const ChatMessage agentHello{.id = QStringLiteral("7"),
                                 .messageType = 1,
                                 .content = QStringLiteral("您好"),
                                 .senderRole = QStringLiteral("service"),
                                 .sessionId = QStringLiteral("12"),
                                 .createdAt = QStringLiteral("2023-11-15T06:13:20.000")};

    struct Case {
        const char* name;
        std::string frame;
        QList<ChatSocketEvent> events;
    };
    // The decoding is lenient about types and field names: numbers may come as strings, "text"
    // stands in for "content", and a created_at that is no number gives way to the raw "created"
    // value. Fractional seconds are cut, so 1700000000.9 gives the same time as 1700000000. A
    // frame that is broken as a whole yields no event, whereas a bad element inside a list yields
    // one serverError naming its index, and none of the good elements are delivered.
    std::vector<Case> cases{
        {"agent message",
         R"({"action":"chat.message","data":{"message":{"id":7,"msg_type":1,"content":"您好","sender_type":2,"created_at":1700000000,"session_id":12}}})",
         {received(agentHello)}},
        {"own message echoed with other field names",
         R"({"action":"chat.sent","data":{"message":{"id":"8","msg_type":1,"text":"问题","sender_type":1,"from_user_id":1001,"from_user":"我","created_at":"1700000000","read_at":1700000100,"client_message_id":"cm_1_2"}}})",
         {ChatSocketEvent::withMessage(Kind::messageSent,
                                       {.id = QStringLiteral("8"),
                                        .messageType = 1,
                                        .content = QStringLiteral("问题"),
                                        .senderId = QStringLiteral("1001"),
                                        .senderName = QStringLiteral("我"),
                                        .senderRole = QStringLiteral("user"),
                                        .createdAt = QStringLiteral("2023-11-15T06:13:20.000"),
                                        .isMine = true,
                                        .isRead = true,
                                        .readAt = 1700000100,
                                        .clientMessageId = QStringLiteral("cm_1_2")})}},
        {"no sender type and a time that is no number",
         R"({"action":"chat.message","data":{"message":{"content":"x","created_at":"yesterday","created":"昨天"}}})",
         {received({.content = QStringLiteral("x"), .createdAt = QStringLiteral("昨天")})}},
        {"a time in fractional seconds",
         R"({"action":"chat.message","data":{"message":{"created_at":1700000000.9,"file_size":"12"}}})",
         {received({.fileSize = 12, .createdAt = QStringLiteral("2023-11-15T06:13:20.000")})}},
        {"session update",
         R"({"action":"chat.session_update","data":{"session_id":"abc","status":1,"unread_count":"3","service_name":"x"}})",
         {[] {
             auto event = ChatSocketEvent::of(Kind::sessionUpdated);
             // A session id that is present but not numeric, like "abc", becomes 0, whereas the
             // null id in the next case stays empty. The two must not be mixed up: 0 is a value,
             // nullopt means none was given. A missing last_message_at is also nullopt, and the
             // string "3" is read as the number 3.
             event.session = ChatSessionSummary{.sessionId = 0, .status = 1, .lastMessageAt = std::nullopt, .unreadCount = 3};
             return event;
         }()}},
        {"my sessions",
         R"({"action":"chat.my_sessions","data":{"sessions":[{"session_id":12,"unread_count":2,"last_message_at":1700000000},{"session_id":null,"status":2}]}})",
         {sessions({{.sessionId = 12, .status = std::nullopt, .lastMessageAt = 1700000000, .unreadCount = 2},
                    {.sessionId = std::nullopt, .status = 2, .lastMessageAt = std::nullopt, .unreadCount = 0}})}},
        {"read receipt",
         R"({"action":"chat.read","data":{"session_id":12,"read_at":"1700000100","last_msg_id":9}})",
         {[] {
             auto event = ChatSocketEvent::of(Kind::readReceipt);
             // The receipt keeps its session id as a string but its time as a number, so here 12
             // turns into "12" and "1700000100" into 1700000100. A receipt with an empty session
             // id is dropped, as the next case shows.
             event.receipt = ChatReadReceipt{.sessionId = QStringLiteral("12"), .readAt = 1700000100, .lastMessageId = 9};
             return event;
         }()}},
        {"read receipt without a session", R"({"action":"chat.read","data":{"session_id":"","read_at":1}})", {}},
        {"history page",
         R"({"action":"chat.history","data":{"messages":[{"id":1,"content":"a"},{"id":2,"content":"b","sender_type":1}]}})",
         {[] {
             auto event = ChatSocketEvent::of(Kind::historyPage);
             // Sender type 1 marks the user's own message, setting both the role and isMine. The
             // first message has no sender type, so both stay at their defaults instead of being
             // guessed.
             event.messages = {ChatMessage{.id = QStringLiteral("1"), .content = QStringLiteral("a")},
                               ChatMessage{.id = QStringLiteral("2"), .content = QStringLiteral("b"),
                                           .senderRole = QStringLiteral("user"), .isMine = true}};
             return event;
         }()}},
        {"history with something that is no message",
         R"({"action":"chat.history","data":{"messages":[{"id":1},"two"]}})",
         {ChatSocketEvent::of(Kind::serverError, QStringLiteral("消息解析失败: chat.history messages[1] is not an object"))}},
        {"sessions with something that is no session", R"({"action":"chat.my_sessions","data":{"sessions":[3]}})",
         {ChatSocketEvent::of(Kind::serverError, QStringLiteral("消息解析失败: chat.my_sessions sessions[0] is not an object"))}},
        {"an error of the service", R"({"action":"chat.error","message":"session not found"})",
         {ChatSocketEvent::of(Kind::serverError, QStringLiteral("session not found"))}},
        {"an error without a message", R"({"action":"chat.error"})",
         {ChatSocketEvent::of(Kind::serverError, QStringLiteral("未知错误"))}},
        {"a closed session", R"({"action":"chat.session_closed","session_id":12})",
         {ChatSocketEvent::of(Kind::sessionClosed, QStringLiteral("12"))}},
        {"a closed session without its id", R"({"action":"chat.session_closed"})",
         {ChatSocketEvent::of(Kind::sessionClosed, QString())}},
        {"not JSON", R"({"action":"chat.message",)", {}},
        {"not an object", R"([{"action":"chat.message"}])", {}},
        {"no data", R"({"action":"chat.message"})", {}},
        {"a message that is no object", R"({"action":"chat.sent","data":{"message":"hi"}})", {}},
        {"sessions that are no list", R"({"action":"chat.my_sessions","data":{"sessions":{}}})", {}},
        {"messages that are no list", R"({"action":"chat.history","data":{}})", {}},
        {"an unknown action", R"({"action":"chat.typing","data":{}})", {}},
        {"a pong nobody waits for", R"({"action":"pong"})", {}},
    };

    // Each marker id is new, so a marker from an earlier case, still in the log because the log is
    // not cleared between cases, cannot end the wait for this one.
    int marker = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = m_log->events().size();
        const QString markerId = QStringLiteral("marker-%1").arg(++marker);
        m_chat.pushText(kUser, c.frame);
        // A closed-session frame serves as marker because its session id comes out unchanged as
        // the event's text. Frames are handled in the order they were sent, so whatever the case
        // produced is logged before the marker, and a case that yields nothing needs no timed
        // wait.
        m_chat.pushText(kUser, R"({"action":"chat.session_closed","session_id":")" + markerId.toStdString() + "\"}");
        ASSERT_TRUE(waitUntil([&] {
            return std::ranges::any_of(m_log->events(), [&](const ChatSocketEvent& event) { return event.text == markerId; });
        }));
        const auto& events = m_log->events();
        QList<ChatSocketEvent> produced;
        // Needs no bound of its own: the ASSERT above returns from the test unless the marker is
        // in the log, so the loop meets it at the latest there.
        for (auto i = start; events[i].text != markerId; ++i) produced.push_back(events[i]);
        EXPECT_EQ(produced, c.events) << produced.size() << " events";
        // Even unreadable frames must not cost the connection, and the next case depends on it
        // being open.
        EXPECT_TRUE(m_socket->isConnected());
    }
}

// The ping is answered inside the socket and never surfaces as an event, which is why the log
// still holds only connected after the pong has reached the server.
TEST_F(ChatSocketFixture, AServerPingIsAnsweredWithAPong) {
    connectAndWait();
    m_chat.pingClients();
    ASSERT_TRUE(waitForFrames("pong"));
    deliverPosted();
    EXPECT_EQ(m_log->kinds(), QStringList{QStringLiteral("connected")});
}

TEST_F(ChatSocketFixture, AnAuthenticationErrorOnAnOpenConnectionEndsItWithoutReconnecting) {
    connectAndWait();
    // This has the same form as the "session not found" error in the frame table, which leaves the
    // connection open. Only the message text sets an authentication error apart, so a change of
    // wording can change how the socket reacts.
    m_chat.pushText(kUser, R"({"action":"chat.error","message":"token expired"})");
    ASSERT_TRUE(m_log->waitFor(Kind::authRejected));
    EXPECT_EQ(m_log->kinds(), (QStringList{QStringLiteral("connected"), QStringLiteral("serverError: token expired"),
                                           QStringLiteral("authRejected")}));
    EXPECT_FALSE(m_socket->isConnected());
    EXPECT_FALSE(m_socket->hasScheduledReconnect());
    m_clock->advance(60s);
    EXPECT_EQ(m_chat.handshakes().size(), 1u);
}

// The stand-in answers every action the client sends.
TEST_F(ChatSocketFixture, TheServiceAnswersEveryAction) {
    const auto session = m_chat.createSession(kUser);
    m_chat.seedHistory(session, 60);
    connectAndWait();

    m_socket->requestMySessions();
    ASSERT_TRUE(m_log->waitFor(Kind::sessionList));
    const auto list = m_log->ofKind(Kind::sessionList).front().sessions;
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].sessionId, session);
    EXPECT_EQ(list[0].unreadCount, 30);

    m_socket->sendEnterSession(session);
    ASSERT_TRUE(m_log->waitFor(Kind::sessionUpdated));
    EXPECT_EQ(m_log->ofKind(Kind::sessionUpdated).front().session->sessionId, session);

    // Both pages are requested before either is answered, and the checks below rely on the answers
    // coming back in that order. Page 1 holds the newest 50 messages, 11 to 60, oldest first; page
    // 2 holds the remaining 10, numbers 1 to 10.
    m_socket->requestHistory(session, 1);
    m_socket->requestHistory(session, 2);
    ASSERT_TRUE(m_log->waitFor(Kind::historyPage, 2));
    const auto pages = m_log->ofKind(Kind::historyPage);
    ASSERT_EQ(pages[0].messages.size(), 50);
    EXPECT_EQ(pages[0].messages.last().content, QStringLiteral("历史消息 60"));
    EXPECT_EQ(pages[1].messages.size(), 10);
    EXPECT_EQ(pages[1].messages.first().content, QStringLiteral("历史消息 1"));

    // The client makes up this id before sending, and the echo carries it back. That is how a sent
    // message is matched with its echo before the client knows the id given by the service.
    const QString clientId = chatClientMessageId();
    m_socket->sendChatMessage(clientId, session, QStringLiteral("你好"));
    ASSERT_TRUE(m_log->waitFor(Kind::messageSent));
    const auto sent = *m_log->ofKind(Kind::messageSent).front().message;
    EXPECT_EQ(sent.clientMessageId, clientId);
    EXPECT_EQ(sent.sessionId, QString::number(session));
    EXPECT_TRUE(sent.isMine);

    m_socket->markRead(session, pages[0].messages.last().id->toLongLong());
    ASSERT_TRUE(m_log->waitFor(Kind::readReceipt));
    EXPECT_EQ(m_log->ofKind(Kind::readReceipt).front().receipt->sessionId, QString::number(session));

    m_chat.pushAgentMessage(session, "客服回复");
    ASSERT_TRUE(m_log->waitFor(Kind::messageReceived));
    EXPECT_EQ(m_log->ofKind(Kind::messageReceived).front().message->content, QStringLiteral("客服回复"));

    m_chat.closeSession(session);
    ASSERT_TRUE(m_log->waitFor(Kind::sessionClosed));
    EXPECT_EQ(m_log->ofKind(Kind::sessionClosed).front().text, QString::number(session));
    // A request the service refused would show up here even if the events waited for above had all
    // arrived.
    EXPECT_EQ(m_log->count(Kind::serverError), 0) << m_log->kinds().join(u'\n').toStdString();
}

TEST_F(ChatSocketFixture, AFirstMessageWithoutASessionOpensOne) {
    connectAndWait();
    // Session 0 stands for no session yet. The service opens one, and the echo and the session
    // update must both name it.
    m_socket->sendChatMessage(QStringLiteral("cm_1_1"), 0, QStringLiteral("在吗"));
    ASSERT_TRUE(m_log->waitFor(Kind::sessionUpdated));
    // Only sessionUpdated has been waited for, so this relies on the echo being logged before the
    // update.
    const auto sent = *m_log->ofKind(Kind::messageSent).front().message;
    const auto opened = *m_log->ofKind(Kind::sessionUpdated).front().session;
    EXPECT_EQ(sent.sessionId, QString::number(*opened.sessionId));
    EXPECT_GT(*opened.sessionId, 0);
}

TEST_F(ChatSocketFixture, AMissedPongEndsTheConnectionAndReconnects) {
    m_chat.setAnswerPings(false);
    connectAndWait();

    m_clock->advance(ChatSocket::kHeartbeatInterval);
    ASSERT_TRUE(waitForFrames("ping"));
    EXPECT_TRUE(m_socket->isAwaitingPong());
    // Stops one millisecond short of the timeout to pin the boundary: the connection has to
    // survive until then and end on the very next millisecond. A check after the full timeout
    // alone would also pass if the socket gave up too early.
    m_clock->advance(ChatSocket::kPongTimeout - 1ms);
    deliverPosted();
    EXPECT_TRUE(m_socket->isConnected());
    EXPECT_EQ(m_log->count(Kind::transportFailed), 0);

    m_clock->advance(1ms);
    ASSERT_TRUE(m_log->waitFor(Kind::transportFailed));
    EXPECT_EQ(m_log->ofKind(Kind::transportFailed).front().text, QStringLiteral("心跳超时"));
    EXPECT_FALSE(m_socket->isConnected());
    EXPECT_EQ(m_socket->reconnectAttempts(), 1);

    // A missed pong is treated like any lost connection, so the first delay of 500 ms applies and
    // the new connection is reported as reconnected.
    m_clock->advance(500ms);
    ASSERT_TRUE(m_log->waitFor(Kind::reconnected));
    EXPECT_EQ(m_chat.handshakes().size(), 2u);
}

TEST_F(ChatSocketFixture, AnsweredPingsKeepTheConnection) {
    connectAndWait();
    for (std::size_t beat = 1; beat <= 3; ++beat) {
        m_clock->advance(ChatSocket::kHeartbeatInterval);
        ASSERT_TRUE(waitForFrames("ping", beat));
        // The clock may not move on until the pong has been handled. The pong travels in real time
        // while the timeout runs on m_clock, so advancing early could time out a ping that was
        // being answered.
        ASSERT_TRUE(waitUntil([&] { return !m_socket->isAwaitingPong(); }));
    }
    // Passes the full timeout once more: a timeout left running by the last answered ping would
    // fire here and end the connection.
    m_clock->advance(ChatSocket::kPongTimeout);
    deliverPosted();
    EXPECT_TRUE(m_socket->isConnected());
    EXPECT_EQ(m_log->kinds(), QStringList{QStringLiteral("connected")});
}

TEST_F(ChatSocketFixture, ReconnectsBackOffFromHalfASecondToThirtyAndStopAfterTen) {
    m_chat.stopListening();
    m_socket->setToken(tokenFor(kUser));
    awaitTask(m_socket->connect());
    ASSERT_TRUE(m_log->waitFor(Kind::transportFailed));
    EXPECT_TRUE(m_log->ofKind(Kind::transportFailed).front().text.startsWith(u"WebSocket 连接失败: "));

    // The delay doubles from 500 ms up to 16 s; the next doubling would be 32 s and is capped at
    // 30 s. There are ten entries, one for each retry allowed.
    const std::vector<std::chrono::milliseconds> delays{500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s, 30s};
    for (std::size_t i = 0; i < delays.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(m_socket->reconnectAttempts(), int(i + 1));
        // The advance is split so that each delay is checked from both sides: no attempt one
        // millisecond early, and one under way exactly on time.
        m_clock->advance(delays[i] - 1ms);
        EXPECT_FALSE(m_socket->isConnecting());
        m_clock->advance(1ms);
        EXPECT_TRUE(m_socket->isConnecting());
        // The first connect() already logged one failure, so after retry i + 1 there are i + 2.
        // The last pass, with i at 9, waits for the eleventh.
        ASSERT_TRUE(m_log->waitFor(Kind::transportFailed, int(i + 2)));
    }
    // One initial failure and ten failed retries make eleven. The twelfth is no further attempt
    // but the notice that the limit is reached, after which nothing is scheduled.
    ASSERT_TRUE(m_log->waitFor(Kind::transportFailed, 12));
    EXPECT_EQ(m_log->ofKind(Kind::transportFailed).last().text, QStringLiteral("重连次数已达上限"));
    EXPECT_FALSE(m_socket->hasScheduledReconnect());
    m_clock->advance(10min);
    EXPECT_FALSE(m_socket->isConnecting());

    // Starting afresh counts from zero, so the next connection is a first one.
    m_chat.resumeListening();
    m_socket->restartFresh();
    ASSERT_TRUE(m_log->waitFor(Kind::connected));
    EXPECT_EQ(m_log->count(Kind::reconnected), 0);
    EXPECT_EQ(m_socket->reconnectAttempts(), 0);
}

TEST_F(ChatSocketFixture, ALostConnectionComesBackAsReconnected) {
    struct Case {
        const char* name;
        bool drop;           // else the service closes it with a close frame
        bool refuseOnce;     // the first retry finds nobody listening
    };
    const std::vector<Case> cases{
        {"dropped", true, false},
        {"closed by the service", false, false},
        {"dropped and refused once", true, true},
    };
    connectAndWait();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        // The server stops listening before the connection is cut, so the first retry is certain
        // to be refused.
        if (c.refuseOnce) m_chat.stopListening();
        if (c.drop) {
            m_chat.dropConnections();
        } else {
            m_chat.closeConnections();
        }
        // Both conditions are needed before the clock moves. Until the loss is noticed no retry is
        // scheduled, and advancing then would use up the delay to no effect.
        ASSERT_TRUE(waitUntil([&] { return !m_socket->isConnected() && m_socket->hasScheduledReconnect(); }));
        auto delay = chatReconnectDelay(1);
        if (c.refuseOnce) {
            m_clock->advance(delay);
            // A count of 2 with no attempt running means that the refused retry has finished and
            // the second delay has started. Listening resumes only then, so the first retry cannot
            // succeed by accident.
            ASSERT_TRUE(waitUntil([&] { return m_socket->reconnectAttempts() == 2 && !m_socket->isConnecting(); }));
            m_chat.resumeListening();
            delay = chatReconnectDelay(2);
        }
        m_clock->advance(delay);
        ASSERT_TRUE(m_log->waitFor(Kind::reconnected)) << m_log->kinds().join(u'\n').toStdString();
        EXPECT_EQ(m_log->count(Kind::connected), 0);
        // A successful connection sets the count back to zero, which is also why the next case can
        // begin again with chatReconnectDelay(1).
        EXPECT_EQ(m_socket->reconnectAttempts(), 0);
    }
}

// Both calls replace a live connection but report it differently: reconnectNow() counts as a
// continuation, restartFresh() as a first connection. The second connected event is therefore the
// one after the one from connectAndWait(), and the three handshakes are one for each step.
TEST_F(ChatSocketFixture, ForcedReconnectsReportReconnectedOrConnected) {
    connectAndWait();
    awaitTask(m_socket->reconnectNow());
    ASSERT_TRUE(m_log->waitFor(Kind::reconnected));

    m_socket->restartFresh();
    ASSERT_TRUE(m_log->waitFor(Kind::connected, 2));
    EXPECT_EQ(m_chat.handshakes().size(), 3u);
    // The server notices the closing of the older connections in its own time, hence a wait rather
    // than a direct check.
    ASSERT_TRUE(waitUntil([&] { return m_chat.connectionCount() == 1; }));
}

// Calls made while an attempt is running do not start their own; they share a single follow-up. If
// the attempt connects, nothing is left to do and there is one handshake. If it is refused, one
// more attempt is made for both waiting calls, giving two failures and not three.
TEST_F(ChatSocketFixture, ConnectRequestsDuringAnAttemptFoldIntoOneMore) {
    struct Case {
        const char* name;
        bool listening;
        int attempts;  // handshakes or refusals
    };
    for (const auto& c : {Case{"the attempt connects", true, 1}, Case{"the attempt is refused", false, 2}}) {
        SCOPED_TRACE(c.name);
        auto socket = makeSocket();
        ChatEventLog log(*socket);
        m_chat.clearLog();
        if (!c.listening) m_chat.stopListening();
        socket->setToken(tokenFor(kUser));

        auto first = socket->connect();
        ASSERT_TRUE(socket->isConnecting());
        auto second = socket->connect();
        auto third = socket->connect();
        // The later calls must not finish at once, since their callers are waiting for a result
        // that is not known yet. They are ready by the time the first one is.
        EXPECT_FALSE(second.isReady());
        awaitTask(first);
        EXPECT_TRUE(second.isReady());
        EXPECT_TRUE(third.isReady());
        if (c.listening) {
            ASSERT_TRUE(log.waitFor(Kind::connected));
            EXPECT_EQ(int(m_chat.handshakes().size()), c.attempts);
        } else {
            ASSERT_TRUE(log.waitFor(Kind::transportFailed, c.attempts));
            ASSERT_TRUE(waitUntil([&] { return !socket->isConnecting(); }));
            // Gives a surplus attempt the chance to report its failure before the count is
            // checked. The clock is not advanced in this test, so a scheduled retry cannot add to
            // the number.
            deliverPosted();
            EXPECT_EQ(log.count(Kind::transportFailed), c.attempts);
        }
        socket->dispose();
        m_chat.resumeListening();
    }
}

TEST_F(ChatSocketFixture, QueuedMessagesGoOutOnConnectCollapsedAndInOrder) {
    const auto session = m_chat.createSession(kUser);
    m_socket->sendEnterSession(session + 100);
    m_socket->requestMySessions();
    m_socket->sendEnterSession(session);
    m_socket->requestMySessions();
    m_socket->sendChatMessage(QStringLiteral("cm_a"), session, QStringLiteral("一"));
    m_socket->sendChatMessage(QStringLiteral("cm_a"), session, QStringLiteral("一"));
    m_socket->markRead(session, 5);
    // Seven calls leave five entries and only four frames reach the server, so some repeats are
    // dropped when queued and a last one when the queue is written. The surviving enter request is
    // the later one, for session and not for session + 100.
    EXPECT_EQ(m_socket->sendQueue().size(), 5);

    // Each event is seen with the queue already written.
    int queuedAtConnected = -1;
    // The value stays at -1 unless a connected event arrives, so the 0 expected below proves both
    // that the handler ran and that the queue was already empty at that moment.
    QObject::connect(m_socket.get(), &ChatSocket::eventReceived, [&](const ChatSocketEvent& event) {
        if (event.kind == Kind::connected) queuedAtConnected = m_socket->sendQueue().size();
    });
    connectAndWait();
    EXPECT_EQ(queuedAtConnected, 0);
    // The read mark was queued last, so once it has arrived every earlier frame has too and the
    // list of actions is complete.
    ASSERT_TRUE(waitForFrames("chat.read"));

    std::vector<std::string> actions;
    for (const auto& frame : m_chat.frames()) actions.push_back(frame.action());
    EXPECT_EQ(actions, (std::vector<std::string>{"chat.my_sessions", "chat.enter_session", "chat.send", "chat.read"}));
    EXPECT_EQ(m_chat.framesWithAction("chat.enter_session").front().message.at("data").at("session_id"), session);
    ASSERT_TRUE(m_log->waitFor(Kind::messageSent));
    EXPECT_EQ(m_chat.sessionMessages(session).size(), 1u);
}

TEST_F(ChatSocketFixture, MessagesQueuedMoreThanFiveMinutesAgoAreNotSent) {
    const auto session = m_chat.createSession(kUser);
    m_socket->sendChatMessage(QStringLiteral("stale"), session, QStringLiteral("很早以前"));
    // One second beyond the maximum age makes the first message too old while the second is brand
    // new when the connection opens.
    m_clock->advance(ChatSendQueue::kMaxAge + 1s);
    m_socket->sendChatMessage(QStringLiteral("fresh"), session, QStringLiteral("刚才"));
    connectAndWait();
    ASSERT_TRUE(m_log->waitFor(Kind::messageSent));
    deliverPosted();
    const auto stored = m_chat.sessionMessages(session);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().at("content"), "刚才");
    // Its copy is told it never went.
    const auto notSent = m_log->ofKind(Kind::messageNotSent);
    ASSERT_EQ(notSent.size(), 1);
    EXPECT_EQ(notSent.front().text, QStringLiteral("stale"));
}

TEST_F(ChatSocketFixture, TheHundredAndFirstQueuedMessagePushesOutTheOldest) {
    const auto session = m_chat.createSession(kUser);
    for (int i = 1; i <= 101; ++i) {
        m_socket->sendChatMessage(QStringLiteral("cm_%1").arg(i), session, QStringLiteral("消息 %1").arg(i));
    }
    connectAndWait();
    // Of 101 messages 100 remain, so exactly 100 echoes are due. The queue gives up the oldest,
    // cm_1, to make room for the newest, and names it in a messageNotSent event.
    ASSERT_TRUE(m_log->waitFor(Kind::messageSent, 100));
    const auto stored = m_chat.sessionMessages(session);
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored.front().at("content"), "消息 2");
    EXPECT_EQ(stored.back().at("content"), "消息 101");
    const auto notSent = m_log->ofKind(Kind::messageNotSent);
    ASSERT_EQ(notSent.size(), 1);
    EXPECT_EQ(notSent.front().text, QStringLiteral("cm_1"));
}

// The service stored count different messages in the session, none of them twice.
void expectEachStoredOnce(standin::StandinChatServer& chat, std::int64_t session, int count) {
    std::map<std::string, int> stored;
    for (const auto& message : chat.sessionMessages(session)) ++stored[message.at("content").get<std::string>()];
    EXPECT_EQ(stored.size(), std::size_t(count));
    for (const auto& [content, times] : stored) EXPECT_EQ(times, 1) << content;
}

// A frame written just before the connection drops never reaches the service; the message waits
// for its echo and goes out again, first of all, after the reconnect, and the service keeps it once.
TEST_F(ChatSocketFixture, AMessageWrittenRightBeforeADropReachesTheServiceOnceAfterTheReconnect) {
    const auto session = m_chat.createSession(kUser);
    connectAndWait();
    constexpr int kRounds = 20;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        // The log is kept over all rounds, so the reconnect of this round is recognised by the
        // count having grown by one.
        const int reconnects = m_log->count(Kind::reconnected);
        m_socket->sendChatMessage(QStringLiteral("cm_%1").arg(round), session, QStringLiteral("消息 %1").arg(round));
        // The message counts as unconfirmed as soon as it is written, without waiting for the
        // server. The drop on the next line can then come before the echo.
        EXPECT_EQ(m_socket->unconfirmedCount(), 1);
        m_chat.dropConnections();
        ASSERT_TRUE(waitUntil([&] { return !m_socket->isConnected() && m_socket->hasScheduledReconnect(); }));
        m_clock->advance(chatReconnectDelay(m_socket->reconnectAttempts()));
        ASSERT_TRUE(m_log->waitFor(Kind::reconnected, reconnects + 1)) << m_log->kinds().join(u'\n').toStdString();
        // Waiting for the echo as well as for storage starts each round with nothing unconfirmed,
        // which the check for exactly 1 above depends on.
        ASSERT_TRUE(waitUntil([&] {
            return m_chat.sessionMessages(session).size() == std::size_t(round) && m_socket->unconfirmedCount() == 0;
        }));
    }
    expectEachStoredOnce(m_chat, session, kRounds);
    EXPECT_EQ(m_log->count(Kind::messageNotSent), 0);
}

// 300 messages, one a millisecond, while the service drops the connection 20 times at random:
// every one is stored once, whether it was on the wire when a connection went, written into a
// connection already gone but not yet noticed, or queued while the socket was away.
TEST_F(ChatSocketFixture, ThreeHundredMessagesThroughTwentyDropsEachReachTheServiceOnce) {
    const auto session = m_chat.createSession(kUser);
    connectAndWait();
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced. The
    // numbers drawn through the distribution may still differ between standard libraries.
    std::mt19937 random(20240601);
    // A set, so drawing goes on until there are 20 different positions. They end at 299, so at
    // least one message always follows the last drop.
    std::set<int> dropAfter;
    while (dropAfter.size() < 20) dropAfter.insert(std::uniform_int_distribution<int>(1, 299)(random));

    constexpr int kMessages = 300;
    int next = 1;
    int drops = 0;
    int owed = 0;  // a drop due while the socket was away happens on the next connection
    // The message is sent before the connection is dropped, so that it may be caught on the wire.
    // A call causes one drop at most; when several are owed, the rest wait for later calls.
    const auto sendNext = [&] {
        m_socket->sendChatMessage(QStringLiteral("cm_%1").arg(next), session, QStringLiteral("消息 %1").arg(next));
        if (dropAfter.contains(next)) ++owed;
        if (owed > 0 && m_socket->isConnected()) {
            m_chat.dropConnections();
            --owed;
            ++drops;
        }
        ++next;
        m_clock->advance(1ms);
    };
    while (next <= kMessages) {
        sendNext();
        QCoreApplication::processEvents();
        // A service that keeps up: a few messages at most on the wire without their echo. (The
        // loop alone would write hundreds before the stand-in's thread reads one.)
        ASSERT_TRUE(waitUntil([&] { return m_socket->unconfirmedCount() <= 4 || !m_socket->isConnected(); }));
        // With the socket away but no reconnect scheduled yet, the loop sends on as well. Those
        // messages are written or queued in the short span in which the loss is only partly
        // noticed.
        if (m_socket->isConnected() || !m_socket->hasScheduledReconnect()) continue;
        // The drop is noticed: two more wait in the queue, then the reconnect falls due.
        for (int queued = 0; queued < 2 && next <= kMessages; ++queued) sendNext();
        m_clock->advance(chatReconnectDelay(m_socket->reconnectAttempts()));
        ASSERT_TRUE(waitUntil([&] { return m_socket->isConnected(); })) << m_log->kinds().join(u'\n').toStdString();
    }
    // The wait itself advances the clock, because after the last message the loop above no longer
    // does so and a late drop would otherwise never be followed by a reconnect. Accepting more
    // than kMessages stored lets a duplicate end the wait and be reported by
    // expectEachStoredOnce() rather than as a timeout.
    ASSERT_TRUE(waitUntil([&] {
        if (m_socket->hasScheduledReconnect()) m_clock->advance(chatReconnectDelay(m_socket->reconnectAttempts()));
        return m_chat.sessionMessages(session).size() >= std::size_t(kMessages) && m_socket->isConnected() &&
               m_socket->unconfirmedCount() == 0 && m_socket->sendQueue().isEmpty();
    })) << m_chat.sessionMessages(session).size() << " stored";
    EXPECT_GE(drops, 19) << "only a drop due at the very end may find the socket away";
    expectEachStoredOnce(m_chat, session, kMessages);
    EXPECT_EQ(m_log->count(Kind::messageNotSent), 0);
}

// A chat message the queue gives up on is reported by its client message id, so its copy can show
// as not sent, also one written but never echoed; one that still goes out as a later copy of the
// same id is not. (Age and capacity alone: the two tests above.)
TEST_F(ChatSocketFixture, AnUnechoedMessagePushedOutIsReportedNotSentAndAnOldCopyOfOneThatGoesIsNot) {
    const auto session = m_chat.createSession(kUser);
    struct Case {
        const char* name;
        std::function<void()> arrange;  // leaves the socket disconnected
        QStringList notSent;
        std::size_t stored;
    };
    // The content depends only on the id, so two copies of c1 are the same message in every
    // respect but their age.
    const auto queue = [&](const QString& id) { m_socket->sendChatMessage(id, session, QStringLiteral("内容 ") + id); };
    const std::vector<Case> cases{
        {"an old copy whose newer copy still goes",
         [&] {
             queue(QStringLiteral("c1"));
             m_clock->advance(ChatSendQueue::kMaxAge + 1s);
             queue(QStringLiteral("c1"));
         },
         {}, 1},
        {"written, never echoed, then pushed out behind a full queue",
         [&] {
             // With keeping switched off, the service receives the frame but does not confirm it.
             // Waiting for chat.send shows that d0 really was written, and it is still unconfirmed
             // at the disconnect.
             m_chat.setKeepMessages(false);
             connectAndWait();
             queue(QStringLiteral("d0"));
             ASSERT_TRUE(waitForFrames("chat.send"));
             m_socket->disconnect();
             m_chat.setKeepMessages(true);
             // The unconfirmed d0 still takes up a place, so d1 to d100 bring the total to 101 and
             // push it out as the oldest. The service then stores 100 messages, and d0 alone is
             // reported.
             for (int i = 1; i <= 100; ++i) queue(QStringLiteral("d%1").arg(i));
         },
         {QStringLiteral("d0")}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log->clear();
        m_chat.clearLog();
        // Both cases use one session, so the count is taken relative to what is already there: the
        // second case starts at 1 and ends at 101.
        const auto before = m_chat.sessionMessages(session).size();
        c.arrange();
        connectAndWait();
        ASSERT_TRUE(waitUntil([&] {
            return m_chat.sessionMessages(session).size() == before + c.stored && m_socket->unconfirmedCount() == 0;
        })) << m_chat.sessionMessages(session).size() - before;
        deliverPosted();
        QStringList reported;
        for (const auto& event : m_log->ofKind(Kind::messageNotSent)) reported.push_back(event.text);
        EXPECT_EQ(reported, c.notSent);
        // Each arrange step expects to start without a connection; with one open, the first case's
        // old copy would have gone out at once instead of ageing in the queue.
        m_socket->disconnect();
    }
}

TEST_F(ChatSocketFixture, NothingIsReportedOrConnectedAfterDispose) {
    const auto session = m_chat.createSession(kUser);
    connectAndWait();
    // Sent before dispose() but not yet handled by the event loop, so this covers an event already
    // under way as well as those that come later.
    m_chat.pushAgentMessage(session, "在吗");
    m_socket->dispose();
    m_chat.pushAgentMessage(session, "还在吗");
    // After dispose() the call still has to complete, or awaiting it would hang, but it may not
    // open a connection: the server must have seen just the one handshake.
    awaitTask(m_socket->connect());
    m_socket->sendChatMessage(QStringLiteral("cm_x"), session, QStringLiteral("晚了"));
    // Waits until the server has seen the connection end, then passes the longest reconnect delay,
    // so that a retry triggered by the closing would show.
    ASSERT_TRUE(waitUntil([&] { return m_chat.connectionCount() == 0; }));
    m_clock->advance(60s);
    deliverPosted();

    EXPECT_EQ(m_log->kinds(), QStringList{QStringLiteral("connected")});
    EXPECT_FALSE(m_socket->isConnected());
    EXPECT_EQ(m_chat.handshakes().size(), 1u);
    // The message sent after dispose() must not stay in the queue either, since no later
    // connection would ever carry it.
    EXPECT_EQ(m_socket->sendQueue().size(), 0);
}

}  // namespace
}  // namespace corvane
