/*
 * Checks the parts of the chat client that need no connection: the exact JSON of outgoing actions,
 * the decoding of incoming frames, the reconnect delays, the send queue, and the conversions
 * between messages, cache rows and time texts. Tables of cases run through free functions, with a
 * trace or message naming the case that fails. The queue tests share a fixture with a manual
 * clock, so messages age only when a test advances it. The row tests that compare fixed epoch
 * seconds set China time first, because their time texts carry no offset.
 */
#include "app/chat/chat_event_decoder.h"
#include "app/chat/chat_message_row_mapping.h"
#include "app/chat/chat_protocol.h"
#include "app/chat/chat_send_queue.h"
#include "app/chat/chat_socket.h"
#include "platform/manual_clock.h"
#include "tests/chat/chat_test_support.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Without an indent argument dump() writes the compact form, so comparing this text covers key
// order and spacing as well as the values.
QString textOf(const ChatOutgoingMessage& message) { return QString::fromStdString(message.dump()); }

// The service reads the frames by their exact text: "action" first, the data keys in its order.
TEST(ChatActionsTest, EachClientActionHasTheServicesCompactForm) {
    struct Case {
        const char* name;
        ChatOutgoingMessage message;
        QString text;
    };
    // An action without arguments still carries an empty "data" object, while ping and pong have
    // no "data" key at all. In the send case the raw literal keeps its backslashes, so the quotes
    // are expected escaped on the wire and the Chinese characters as plain text.
    const std::vector<Case> cases{
        {"my sessions", chatMySessionsAction(), QStringLiteral(R"({"action":"chat.my_sessions","data":{}})")},
        {"enter", chatEnterSessionAction(12), QStringLiteral(R"({"action":"chat.enter_session","data":{"session_id":12}})")},
        {"leave", chatLeaveSessionAction(), QStringLiteral(R"({"action":"chat.leave_session","data":{}})")},
        {"send", chatSendTextAction(QStringLiteral("cm_1_2"), 12, QStringLiteral("你好 \"x\"")),
         QStringLiteral(R"({"action":"chat.send","data":{"client_message_id":"cm_1_2","session_id":12,"msg_type":1,"content":"你好 \"x\""}})")},
        {"history", chatHistoryAction(12, 3),
         QStringLiteral(R"({"action":"chat.history","data":{"session_id":12,"page":3,"page_size":50}})")},
        {"read", chatReadAction(12, 99), QStringLiteral(R"({"action":"chat.read","data":{"session_id":12,"last_msg_id":99}})")},
        {"ping", chatPingAction(), QStringLiteral(R"({"action":"ping"})")},
        {"pong", chatPongAction(), QStringLiteral(R"({"action":"pong"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textOf(c.message), c.text);
    }
}

TEST(ChatActionsTest, ClientMessageIdsAreFreshAndCarryTheTimeInMicroseconds) {
    // Present-day microseconds since the epoch have 16 digits, such as 1700000000000000; a
    // millisecond count has 13 and would not match. The number after the second underscore may
    // have any length.
    const QRegularExpression form(QStringLiteral("^cm_(\\d{16,})_(\\d+)$"));
    const QString first = chatClientMessageId();
    const QString second = chatClientMessageId();
    const auto match = form.match(first);
    ASSERT_TRUE(match.hasMatch()) << first.toStdString();
    EXPECT_TRUE(form.match(second).hasMatch());
    // Two calls can fall within the same microsecond, so the time part alone does not guarantee
    // different ids; the trailing number has to tell them apart.
    EXPECT_NE(first, second);
    const qint64 micros = match.captured(1).toLongLong();
    // Dividing by 1000 turns the captured microseconds into milliseconds. The tolerance of one
    // minute leaves room for a slow run but still catches a wrong unit.
    EXPECT_NEAR(double(micros / 1000), double(QDateTime::currentMSecsSinceEpoch()), 60'000.0);
}

TEST(ChatActionsTest, AuthErrorsAreTheTextsNamingATokenOr401Or403) {
    for (const auto* text : {"invalid token", "401 unauthorized", "HTTP 403", "token expired"}) {
        EXPECT_TRUE(isChatAuthError(QString::fromUtf8(text))) << text;
    }
    // The match is case-sensitive: "token expired" above is an auth error, "Token expired" is not.
    // An empty text is no auth error either.
    for (const auto* text : {"session not found", "Token expired", "未知错误", ""}) {
        EXPECT_FALSE(isChatAuthError(QString::fromUtf8(text))) << text;
    }
}

// A frame nested thousands of levels deep would overflow the stack when copied or dumped later,
// so it is ignored like any frame that is not JSON; the same message nested shallowly decodes.
TEST(ChatEventDecoderTest, AFrameNestedTooDeeplyIsIgnored) {
    // Opens and closes the same number of brackets, so the frame is well-formed JSON at any depth
    // and the nesting alone can make the decoder refuse it. A depth of 2 gives "extra":[[]].
    const auto frameWithExtra = [](int depth) {
        return QStringLiteral(R"({"action":"pong","extra":%1%2})")
            .arg(QString(depth, u'['), QString(depth, u']'));
    };
    const auto shallow = ChatEventDecoder::decode(frameWithExtra(8));
    ASSERT_TRUE(shallow.has_value());
    EXPECT_TRUE(shallow->pongReceived);
    EXPECT_FALSE(ChatEventDecoder::decode(frameWithExtra(5000)).has_value());
    // A frame cut off in the middle also gives an empty result instead of an exception.
    EXPECT_FALSE(ChatEventDecoder::decode(QStringLiteral("{\"action\":")).has_value());
}

TEST(ChatReconnectDelayTest, DoublesFromHalfASecondUpToThirtySeconds) {
    // Attempts 0 and 1 both wait 500 ms, and each later one doubles: attempt 6 gives 500 * 32 =
    // 16000 ms. Attempt 7 would give 32000 ms and is held at 30000. Attempt 64 checks that a large
    // count stays at the limit, since plain doubling that often would overflow 64 bits.
    const std::vector<std::pair<int, std::chrono::milliseconds>> cases{
        {0, 500ms},  {1, 500ms},  {2, 1000ms},  {3, 2000ms},  {4, 4000ms},   {5, 8000ms},
        {6, 16000ms}, {7, 30000ms}, {10, 30000ms}, {11, 30000ms}, {64, 30000ms},
    };
    for (const auto& [attempt, delay] : cases) EXPECT_EQ(chatReconnectDelay(attempt), delay) << attempt;
}

class ChatSendQueueTest : public ::testing::Test {
protected:
    // Empties the queue as a side effect, so a test can call it once for a given content;
    // actions() below reads the items and leaves them in place.
    QStringList drainedTexts() {
        QStringList texts;
        for (const auto& item : m_queue.drain()) texts.push_back(textOf(item.message));
        return texts;
    }
    QStringList actions() const {
        QStringList list;
        for (const auto& item : m_queue.items()) list.push_back(chatActionOf(item.message));
        return list;
    }

    // Must stay declared before the queue: members are initialised in declaration order, and the
    // queue is constructed from this pointer.
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>();
    ChatSendQueue m_queue{m_clock};
};

// Six requests shrink to three: one request for the list, one leave, and the enter for session 2.
// The enter for session 1 is gone because a later request overrides it. The leave has to stand
// before the enter, or sending them in order would end with no session entered.
TEST_F(ChatSendQueueTest, SessionRequestsCollapse) {
    m_queue.enqueue(chatMySessionsAction());
    m_queue.enqueue(chatEnterSessionAction(1));
    m_queue.enqueue(chatLeaveSessionAction());
    m_queue.enqueue(chatMySessionsAction());
    m_queue.enqueue(chatLeaveSessionAction());
    m_queue.enqueue(chatEnterSessionAction(2));
    EXPECT_EQ(actions(), (QStringList{QStringLiteral("chat.my_sessions"), QStringLiteral("chat.leave_session"),
                                      QStringLiteral("chat.enter_session")}));
    EXPECT_EQ(drainedTexts().last(), QStringLiteral(R"({"action":"chat.enter_session","data":{"session_id":2}})"));
    EXPECT_TRUE(m_queue.isEmpty());
}

TEST_F(ChatSendQueueTest, TheHundredAndFirstMessagePushesOutTheOldest) {
    for (int i = 1; i <= 101; ++i) {
        const QString id = QStringLiteral("cm_%1").arg(i);
        // The client message id is passed a second time as the queue key; the key is what the
        // checks below read back from the items.
        m_queue.enqueue(chatSendTextAction(id, 1, QStringLiteral("m")), id);
    }
    ASSERT_EQ(m_queue.size(), 100);
    // The limit is 100 messages, so adding cm_101 removes cm_1 from the front and the order of the
    // rest stays as it was.
    EXPECT_EQ(m_queue.items().front().key, QStringLiteral("cm_2"));
    EXPECT_EQ(m_queue.items().back().key, QStringLiteral("cm_101"));
}

TEST_F(ChatSendQueueTest, DrainDropsWhatIsOlderThanFiveMinutesAndWritesEachKeyOnce) {
    m_queue.enqueue(chatSendTextAction(QStringLiteral("old"), 1, QStringLiteral("stale")), QStringLiteral("old"));
    m_clock->advance(1s);
    m_queue.enqueue(chatSendTextAction(QStringLiteral("a"), 1, QStringLiteral("first")), QStringLiteral("a"));
    m_queue.enqueue(chatReadAction(1, 5));
    m_queue.enqueue(chatSendTextAction(QStringLiteral("a"), 1, QStringLiteral("again")), QStringLiteral("a"));
    m_queue.enqueue(chatReadAction(1, 5));
    m_clock->advance(299s + 1ms);  // "old" is now just over five minutes old
    // Five items went in. "old" has aged 300.001 s and is dropped, while the others are 299.001 s
    // old minus nothing more than the same clock and stay within the limit. Of the two with key
    // "a" the earlier text is written, which leaves "first" and the two read reports.
    const QStringList texts = drainedTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].contains(u"first"));
    EXPECT_EQ(texts[1], textOf(chatReadAction(1, 5)));
    EXPECT_EQ(texts[2], textOf(chatReadAction(1, 5)));  // unkeyed messages are all written
}

TEST(ChatMessageRowMappingTest, CacheKeysFollowTheStrongestIdentityOfAMessage) {
    struct Case {
        const char* name;
        ChatMessage message;
        QString key;
    };
    // A key is the kind of id, the session and the id itself, with session 0 when the message
    // names none. In the last case the client id is set but empty and must count as absent;
    // otherwise such messages of one session would all share the key "client:3:".
    const std::vector<Case> cases{
        {"client id", {.id = QStringLiteral("7"), .sessionId = QStringLiteral("12"), .localId = QStringLiteral("l1"),
                       .clientMessageId = QStringLiteral("cm_1_2")},
         QStringLiteral("client:12:cm_1_2")},
        {"local id", {.id = QStringLiteral("7"), .sessionId = QStringLiteral("12"), .localId = QStringLiteral("l1")},
         QStringLiteral("local:12:l1")},
        {"server id", {.id = QStringLiteral("7"), .sessionId = QStringLiteral("12")}, QStringLiteral("server:12:7")},
        {"no session", {.id = QStringLiteral("7")}, QStringLiteral("server:0:7")},
        {"empty client id", {.id = QStringLiteral("7"), .sessionId = QStringLiteral("3"), .clientMessageId = QString()},
         QStringLiteral("server:3:7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chatMessageIdentityKey(c.message), c.key);
    }
}

// Rows are replaced by key: two service messages without ids must not overwrite each other, while
// the same one received twice keeps one row.
TEST(ChatMessageRowMappingTest, MessagesWithoutAnyIdAreKeyedByTimeAndContent) {
    // The creation texts below have no offset. Read as China time, 2023-11-15T06:13:20 is
    // 1700000000 seconds, the number expected inside the key.
    testing::useChinaTime();
    const ChatMessage hello{.messageType = 1, .content = QStringLiteral("您好"), .sessionId = QStringLiteral("5"),
                            .createdAt = QStringLiteral("2023-11-15T06:13:20.000")};
    auto other = hello;
    other.content = QStringLiteral("再见");
    auto later = hello;
    later.createdAt = QStringLiteral("2023-11-15T06:13:21.000");
    // The id "0" counts as no id, so this message must get the same key as the one without an id.
    // Treated as a real id, it would put such messages of a session on one row.
    auto zeroId = hello;
    zeroId.id = QStringLiteral("0");

    const QString key = chatMessageIdentityKey(hello);
    EXPECT_TRUE(key.startsWith(u"server:5:t1700000000:")) << key.toStdString();
    EXPECT_EQ(chatMessageIdentityKey(hello), key);
    EXPECT_EQ(chatMessageIdentityKey(zeroId), key);
    EXPECT_NE(chatMessageIdentityKey(other), key);
    EXPECT_NE(chatMessageIdentityKey(later), key);
}

TEST(ChatMessageRowMappingTest, ARowReadsBackAsTheMessageItWasMadeFrom) {
    testing::useChinaTime();
    const ChatMessage sent{.id = QStringLiteral("41"),
                           .messageType = 1,
                           .content = QStringLiteral("我的问题"),
                           .fileSize = 0,
                           .senderRole = QStringLiteral("user"),
                           .sessionId = QStringLiteral("12"),
                           .createdAt = QStringLiteral("2023-11-15T06:13:20.000"),
                           .isMine = true,
                           .isRead = true,
                           .readAt = 1700000100,
                           .localId = QStringLiteral("cm_9_9"),
                           .clientMessageId = QStringLiteral("cm_9_9")};
    // The expected numbers depend on the China time set above. The account is not part of the
    // message, so it is handed in separately and becomes a column of the row.
    const auto row = chatMessageToRow(sent, QStringLiteral("1001"));
    EXPECT_EQ(row.accountId.value, QStringLiteral("1001"));
    EXPECT_EQ(row.cacheKey.value, QStringLiteral("client:12:cm_9_9"));
    EXPECT_EQ(row.id.value, 41);
    EXPECT_EQ(row.sessionId.value, 12);
    EXPECT_EQ(row.senderType.value, 1);
    // The message has no sender id, and the column is left unset instead of being given a made-up
    // value.
    EXPECT_FALSE(row.senderId.present);
    EXPECT_EQ(row.createdAt.value, 1700000000);
    EXPECT_EQ(row.isSent.value, true);

    // Rebuilds a stored row from the written values. The dereferenced ones must have been set by
    // the conversion; the others pass through as optionals, so an absent value stays absent.
    const ChatMessageRowData stored{.accountId = *row.accountId.value,
                                    .cacheKey = *row.cacheKey.value,
                                    .id = *row.id.value,
                                    .sessionId = *row.sessionId.value,
                                    .senderType = *row.senderType.value,
                                    .msgType = *row.msgType.value,
                                    .content = row.content.value,
                                    .fileSize = row.fileSize.value,
                                    .createdAt = *row.createdAt.value,
                                    .readAt = row.readAt.value,
                                    .isRead = *row.isRead.value,
                                    .isSent = *row.isSent.value,
                                    .localId = row.localId.value,
                                    .clientMessageId = row.clientMessageId.value};
    // Compares whole messages, so a field lost or changed in either direction fails here.
    EXPECT_EQ(chatMessageFromRow(stored), sent);

    // The user's copy the queue gave up on keeps its sender and clears `is_sent`, and reads back
    // as not sent; a service message is neither the user's nor unsent.
    auto unsent = sent;
    unsent.notSent = true;
    const auto unsentRow = chatMessageToRow(unsent, QStringLiteral("1001"));
    EXPECT_EQ(unsentRow.senderType.value, 1);
    EXPECT_EQ(unsentRow.isSent.value, false);
    auto unsentStored = stored;
    unsentStored.isSent = false;
    EXPECT_EQ(chatMessageFromRow(unsentStored), unsent);
    auto service = unsentStored;
    service.senderType = 2;
    EXPECT_FALSE(chatMessageFromRow(service).isMine);
    EXPECT_FALSE(chatMessageFromRow(service).notSent);

    // Ids that are not numbers and unreadable times are stored as 0.
    const auto odd = chatMessageToRow({.id = QStringLiteral("abc"), .sessionId = QStringLiteral("x"),
                                       .createdAt = QStringLiteral("yesterday")},
                                      QStringLiteral("1001"));
    EXPECT_EQ(odd.id.value, 0);
    EXPECT_EQ(odd.sessionId.value, 0);
    EXPECT_EQ(odd.createdAt.value, 0);
}

// A message's time reads as Qt's own ISO reading does, local time for a text without an offset,
// and its local text reads back to the same second.
TEST(ChatTimeTest, AMessageTimeReadsAsTheSameInstantAndRoundTrips) {
    struct Case {
        const char* text;
        std::optional<qint64> msecs;
    };
    // Takes the expected value from Qt in whatever zone the process runs, so the cases without an
    // offset hold in any zone. The cases with an offset use fixed numbers.
    const auto local = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toMSecsSinceEpoch();
    };
    // A space may stand in place of the "T", and a date alone means local midnight. An offset is
    // subtracted: 08:00 at -02:30 is 10:30 UTC. February 30 does not exist and must give no value
    // instead of rolling over into March.
    const std::vector<Case> cases = {
        {"2024-03-05T08:00:00", local("2024-03-05T08:00:00")},
        {"2024-03-05T08:00:00.250", local("2024-03-05T08:00:00.250")},
        {"2024-07-01 23:59:59", local("2024-07-01T23:59:59")},
        {"2024-03-05", local("2024-03-05T00:00:00")},
        {"2024-03-05T08:00:00Z", 1709625600000},
        {"2024-03-05T08:00:00+08:00", 1709596800000},
        {"2024-03-05T08:00:00-02:30", 1709634600000},
        {"2024-02-30T08:00:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(chatMSecsOfIsoTime(QString::fromLatin1(c.text)), c.msecs);
    }
    // Second 0 is a valid time and must give a text, not be taken for a missing value. The text
    // carries milliseconds, which are .000 here, so reading it back gives exactly the second times
    // 1000.
    for (const qint64 second : {qint64(0), qint64(1'700'000'000), qint64(1'719'878'400)}) {
        SCOPED_TRACE(second);
        const auto text = chatLocalIsoTime(second);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(chatMSecsOfIsoTime(*text), second * 1000);
        EXPECT_EQ(*text, QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
}

}  // namespace
}  // namespace corvane
