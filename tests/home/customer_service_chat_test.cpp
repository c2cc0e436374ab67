#include "app/account/auth_session_view.h"
#include "app/chat/chat_cache.h"
#include "app/chat/chat_message_row_mapping.h"
#include "app/chat/chat_providers.h"
#include "app/chat/chat_repository.h"
#include "app/chat/chat_send_queue.h"
#include "app/chat/chat_session_controller.h"
#include "app/chat/chat_socket.h"
#include "app/chat/customer_service_panel.h"
#include "app/shell/app_shell.h"
#include "app/shell/navigation/app_sidebar.h"
#include "app/shell/navigation/customer_service_entry_button.h"
#include "app/shell/navigation/customer_service_drawer.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "tests/home/home_test_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::clickInWindow;
using testing::waitUntil;

// The app's frame with the real customer-service chat against the stand-in's chat server, the
// chat's cache in a temporary folder and every timer on the manual clock.
class CustomerServiceChatTest : public ::testing::Test {
protected:
    CustomerServiceChatTest() {
        // Set before the harness is built, so that local times do not depend on the machine's own
        // zone.
        qputenv("TZ", "Asia/Shanghai");
        // Built in the body, when the members are already initialised and m_cache has a path to
        // hand over. The sign-in follows at once, so the user is known before any test shows the
        // app; its tokens carry the user id for which the tests create sessions.
        m_harness = std::make_unique<testing::HomeHarness>(testing::HomeHarness::Options{.chatCacheFolder = m_cache.path()});
        m_tokens = m_harness->signInWithTokens("13800000001");
    }

    AppShell* show(int width, int height = 900) {
        m_harness->showApp(width, height);
        return m_harness->shell();
    }
    standin::StandinChatServer& server() { return m_harness->chatServer(); }
    ChatSessionController& sessions() { return *m_harness->scope().read(chatSessionControllerProvider); }
    CustomerServiceDrawer* drawer() { return m_harness->shell()->customerServiceDrawer(); }
    CustomerServicePanel* panel() { return drawer()->findChild<CustomerServicePanel*>(); }
    // Without a panel the answer is -1, so a wait for 0 bubbles cannot succeed before the panel
    // exists.
    int bubbleCount() { return panel() ? int(panel()->bubbles().size()) : -1; }
    // Needs an open panel, unlike bubbleCount(). An empty string means either no bubbles or a last
    // message without content.
    QString lastBubbleText() {
        const auto bubbles = panel()->bubbles();
        return bubbles.isEmpty() ? QString() : bubbles.back()->message().content.value_or(QString());
    }
    // Returns nothing because gtest's ASSERT macros need a void function; a failure leaves this
    // helper, not the test that called it.
    void openDrawer() {
        clickInWindow(m_harness->shell()->sidebar()->customerServiceButton());
        ASSERT_TRUE(drawer()->isOpen());
        ASSERT_NE(panel(), nullptr);
    }
    void closeDrawer() { clickInWindow(drawer()->findChild<QWidget*>(QStringLiteral("customer-service-drawer-close"))); }
    // Both conditions count: a user without sessions becomes usable while there is still no
    // session id. For such a user this wait would run out, so the test has to wait for isUsable()
    // alone.
    bool waitReady() {
        return waitUntil([&] { return sessions().state().isUsable() && sessions().state().sessionId.has_value(); });
    }
    std::size_t framesOf(const std::string& action) { return server().framesWithAction(action).size(); }
    // Received messages reach the list in batches on the chat's clock.
    bool waitForBubbles(int count) {
        // Each poll moves the clock on by 16 ms, so other timers on it advance as well, by an
        // amount that depends on how many polls were needed. The count has to match exactly; more
        // bubbles than expected do not end the wait.
        return waitUntil([&] {
            m_harness->clock->advance(16ms);
            return bubbleCount() == count;
        });
    }
    // Saves into the folder named by CORVANE_SCREENSHOTS, or into a temporary one that goes away
    // with the fixture. A named folder has to exist already, as a picture that cannot be written
    // fails the test.
    void saveShot(const QString& name) {
        const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
        const QDir folder(chosen.isEmpty() ? m_shots.path() : chosen);
        EXPECT_TRUE(m_harness->window()->grab().save(folder.filePath(name)));
    }

    testing::ScopedReducedMotion m_still;
    QTemporaryDir m_cache;
    QTemporaryDir m_shots{QDir::temp().filePath(QStringLiteral("corvane-chat-XXXXXX"))};
    // Declared after both folders and therefore destroyed before them, so the cache's folder still
    // exists while the app shuts down.
    std::unique_ptr<testing::HomeHarness> m_harness;
    standin::AuthTokens m_tokens;
};

TEST_F(CustomerServiceChatTest, TheDrawerShowsTheHistoryThenTalksWithTheService) {
    const auto session = server().createSession(m_tokens.userId);
    server().seedHistory(session, 60);
    // What an earlier run cached: the newest two of them and one the service no longer lists.
    ChatMessage cached;
    cached.sessionId = QString::number(session);
    cached.messageType = kChatTextMessage;
    cached.createdAt = QStringLiteral("2024-03-05T08:07:00.000");
    QList<ChatMessage> rows;
    for (int id : {59, 60}) {
        // Only the id and the content change from row to row; session, type and time carry over
        // from the lines above.
        cached.id = QString::number(id);
        cached.content = QStringLiteral("历史消息 %1").arg(id);
        rows.push_back(cached);
    }
    const auto identity = m_harness->scope().read(authSessionViewProvider)->sessionIdentity();
    ASSERT_TRUE(identity);
    // Written under the signed-in identity and finished before the app is shown, so the rows are
    // in place when the chat first looks at its cache.
    testing::awaitTask(m_harness->scope().read(chatCacheProvider)->writeMessages(rows, *identity));

    show(1440);
    openDrawer();
    // 450 is 1440 × 300 / 960, the proportion that the width test further down relies on.
    EXPECT_EQ(drawer()->panel()->width(), 450);
    ASSERT_TRUE(waitReady());
    // Of the 60 seeded messages the first page brings 50, from 11 to 60. The cached 59 and 60 are
    // among them and have to merge with the served ones; shown twice, they would make 52.
    ASSERT_TRUE(waitForBubbles(50)) << bubbleCount();
    EXPECT_EQ(lastBubbleText(), QStringLiteral("历史消息 60"));
    EXPECT_EQ(panel()->bubbles().front()->message().content, QStringLiteral("历史消息 11"));
    auto* bar = panel()->list()->verticalScrollBar();
    // A list that has not been laid out has a value and a maximum of 0, which would compare as
    // equal; maximum() > 0 rules that out.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.read") >= 1; }));
    // The read mark has to name the newest message shown, not the oldest or a count.
    EXPECT_EQ(server().framesWithAction("chat.read").back().message.at("data").at("last_msg_id"), 60);

    // A message typed and sent shows at once, unread, and its echo takes its place.
    auto* composer = panel()->composer();
    clickInWindow(composer->field());
    // The spaces are part of the test: both the bubble and the message stored by the server have
    // to come without them.
    testing::typeText(composer->field(), QStringLiteral("  我想咨询退款  "));
    ASSERT_TRUE(composer->sendButton()->isEnabled());
    clickInWindow(composer->sendButton());
    EXPECT_TRUE(composer->field()->toPlainText().isEmpty());
    // Checked right after the click without waiting for the server: the 50 from the history and
    // the new one.
    ASSERT_EQ(bubbleCount(), 51);
    EXPECT_EQ(lastBubbleText(), QStringLiteral("我想咨询退款"));
    EXPECT_TRUE(panel()->bubbles().back()->isMine());
    // A message has no id until the server's echo brings one. The count then has to be 51 as
    // before; 52 would mean that the echo had been added beside the local bubble.
    ASSERT_TRUE(waitUntil([&] { return panel()->bubbles().back()->message().id.has_value(); }));
    EXPECT_EQ(bubbleCount(), 51);
    EXPECT_EQ(server().sessionMessages(session).back().at("content"), "我想咨询退款");

    server().pushAgentMessage(session, "您好，请提供订单号");
    ASSERT_TRUE(waitForBubbles(52));
    EXPECT_EQ(lastBubbleText(), QStringLiteral("您好，请提供订单号"));
    EXPECT_FALSE(panel()->bubbles().back()->isMine());
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); })) << "a new message scrolls to the end";
    EXPECT_TRUE(panel()->bubbles().back()->isVisible());
    saveShot(QStringLiteral("chat_drawer_1440.png"));
}

TEST_F(CustomerServiceChatTest, ScrollingToTheTopLoadsAnOlderPageOnceAndKeepsTheReadersPlace) {
    const auto session = server().createSession(m_tokens.userId);
    // 160 messages make three full pages of 50: 111 to 160 on opening, then 61 to 110, then 11 to
    // 60. Message 111 is thus the first one of the page the reader starts with.
    server().seedHistory(session, 160);
    show(1440);
    openDrawer();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(waitForBubbles(50));
    auto* bar = panel()->list()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    EXPECT_FALSE(panel()->showsJumpButton());
    // The read mark the service answers changes the list in place; it settles first.
    ASSERT_TRUE(waitUntil([&] {
        const auto& messages = m_harness->scope().read(chatRepositoryProvider)->state().messages;
        return std::all_of(messages.begin(), messages.end(), [](const ChatMessage& m) { return !m.isMine || m.isRead; });
    }));
    QCoreApplication::processEvents();
    // Opening the drawer has already asked for history, so the requests below are counted from
    // this number.
    const auto histories = framesOf("chat.history");

    // A bubble's y within the list less the scroll position is its place on screen. An id that is
    // not in the list gives -100000, far from any place on screen.
    const auto topOf = [&](const QString& id) {
        for (auto* bubble : panel()->bubbles()) {
            if (bubble->message().id == id) return bubble->y() - bar->value();
        }
        return -100000;
    };
    // Both 40 and 10 are close enough to the top to ask for an older page. The clock stands still
    // between them, so the second falls into the pause after the first and only one request may
    // reach the server.
    bar->setValue(40);
    EXPECT_TRUE(panel()->showsJumpButton());
    bar->setValue(10);  // within 300 ms of the first request
    // Measured after the last setValue(), because the place on screen depends on the scroll
    // position.
    const int placeBefore = topOf(QStringLiteral("111"));
    ASSERT_TRUE(waitForBubbles(100));
    EXPECT_EQ(framesOf("chat.history"), histories + 1);
    // The older bubbles go in above the reader, so the scroll value has to grow from 10 by their
    // height for message 111 to stay where it was.
    ASSERT_TRUE(waitUntil([&] { return bar->value() > 40; }));
    EXPECT_NEAR(topOf(QStringLiteral("111")), placeBefore, 2) << "the first message read stays in place";

    // Ends the pause for certain; the polls above have moved the clock too, but by no fixed
    // amount.
    m_harness->clock->advance(300ms);
    bar->setValue(0);
    ASSERT_TRUE(waitForBubbles(150));
    EXPECT_EQ(framesOf("chat.history"), histories + 2);
}

TEST_F(CustomerServiceChatTest, AFailedBindingAfterADroppedSocketShowsTheRetryBanner) {
    server().createSession(m_tokens.userId);
    show(1024);
    openDrawer();
    EXPECT_EQ(drawer()->panel()->width(), customerServiceDrawerWidth(1024));
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(waitUntil([&] { return panel()->composer()->field()->isEnabled(); }));

    // Answers to session lists stop before the connection drops, so the socket can connect again
    // while the binding that follows gets no answer and runs into its time limit.
    server().setAnswerSessionLists(false);
    server().dropConnections();
    ASSERT_TRUE(waitUntil([&] { return sessions().state().businessStatus == CustomerServiceBusinessStatus::reconnecting; }));
    EXPECT_TRUE(panel()->banner()->isHidden()) << "reconnecting is no failure";
    EXPECT_FALSE(panel()->composer()->field()->isEnabled());
    // Lets the first reconnect come due. The binding state is then awaited in real time, because
    // the clock may move on only once the binding's time limit is running.
    m_harness->clock->advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return sessions().state().businessStatus == CustomerServiceBusinessStatus::bindingSession; }));
    // Advancing the clock runs the timers that come due, so the banner has to be there without a
    // further wait.
    m_harness->clock->advance(10s);
    ASSERT_FALSE(panel()->banner()->isHidden());
    EXPECT_EQ(panel()->banner()->message(), QString::fromUtf8(kChatBindTimeoutText));
    saveShot(QStringLiteral("chat_drawer_1024_failed.png"));

    // The lists are answered again before the click, so the retry can complete its binding.
    server().setAnswerSessionLists(true);
    ASSERT_NE(panel()->banner()->actionButton(), nullptr);
    clickInWindow(panel()->banner()->actionButton());
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(waitUntil([&] { return panel()->banner()->isHidden(); }));
    EXPECT_TRUE(panel()->composer()->field()->isEnabled());
    saveShot(QStringLiteral("chat_drawer_1024.png"));
}

TEST_F(CustomerServiceChatTest, TheSocketGoesTenMinutesAfterClosingAndComesBackOnReopening) {
    const auto session = server().createSession(m_tokens.userId);
    server().seedHistory(session, 3);
    show(1440);
    openDrawer();
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(waitForBubbles(3));
    // Both numbers are taken before closing, so the checks after reopening see only new frames:
    // exactly one more request for the sessions and at least one more entry into a session.
    const auto asked = framesOf("chat.my_sessions");
    const auto entered = framesOf("chat.enter_session");

    closeDrawer();
    // Leaving is awaited before the clock moves, so that the ten minutes start from a drawer that
    // the chat knows to be closed.
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.leave_session") >= 1; }));
    m_harness->clock->advance(10min);
    ASSERT_TRUE(waitUntil([&] { return server().connectionCount() == 0; }));

    openDrawer();
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.my_sessions") == asked + 1; }));
    ASSERT_TRUE(waitReady());
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.enter_session") > entered; }));
    // The count has to come back to 3; messages loaded again after the reconnect must not appear
    // beside the earlier ones.
    ASSERT_TRUE(waitForBubbles(3));
    EXPECT_TRUE(panel()->composer()->field()->isEnabled());
}

TEST_F(CustomerServiceChatTest, TheComposerSendsOnlyTrimmedTextWhileTheSessionIsUsable) {
    show(1440);
    openDrawer();
    // waitReady() would not do here, since it also waits for a session id and this user has no
    // session yet.
    ASSERT_TRUE(waitUntil([&] { return sessions().state().isUsable(); }));
    EXPECT_FALSE(sessions().state().sessionId) << "a user without sessions";
    EXPECT_FALSE(panel()->findChild<QWidget*>(QString::fromLatin1(CustomerServicePanel::kEmptyKey))->isHidden());
    auto* composer = panel()->composer();
    ASSERT_TRUE(waitUntil([&] { return composer->field()->isEnabled(); }));

    clickInWindow(composer->field());
    testing::typeText(composer->field(), QStringLiteral("   "));
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    // The key goes to the window and not to the field, so it reaches the field only if the click
    // above gave it the focus.
    QTest::keyClick(composer->window()->windowHandle(), Qt::Key_Return);
    // Refused text stays in the field, whereas a message that is sent empties it.
    EXPECT_EQ(composer->field()->toPlainText(), QStringLiteral("   "));
    EXPECT_EQ(bubbleCount(), 0);

    composer->field()->clear();
    testing::typeText(composer->field(), QStringLiteral("第一条"));
    QTest::keyClick(composer->window()->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(bubbleCount(), 1);
    EXPECT_EQ(panel()->bubbles().front()->findChild<QLabel*>(QStringLiteral("chat-bubble-read-state"))->text(),
              QStringLiteral("未读"));
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.send") == 1; }));
    // With no session yet, the frame carries 0 as its session id; the real id becomes known
    // through the echo awaited below.
    EXPECT_EQ(server().framesWithAction("chat.send").front().message.at("data").at("session_id"), 0);
    ASSERT_TRUE(waitUntil([&] { return sessions().state().sessionId.has_value(); })) << "the echo opened a session";
}

// A message lost with the connection waits for its echo and would go out again on the next one;
// when the service stays away longer than five minutes the queue gives it up, and it shows as not
// sent, on screen and in what a restart reads, instead of as sent.
TEST_F(CustomerServiceChatTest, AMessageLostWithTheConnectionShowsAsNotSentOnceFiveMinutesPass) {
    const auto session = server().createSession(m_tokens.userId);
    show(1440);
    openDrawer();
    ASSERT_TRUE(waitReady());
    auto* composer = panel()->composer();
    ASSERT_TRUE(waitUntil([&] { return composer->field()->isEnabled(); }));

    // The frame still arrives and is counted, but the server does not keep the message, so it
    // stays without its echo.
    server().setKeepMessages(false);
    clickInWindow(composer->field());
    testing::typeText(composer->field(), QStringLiteral("订单还没到"));
    clickInWindow(composer->sendButton());
    ASSERT_TRUE(waitUntil([&] { return framesOf("chat.send") == 1; }));
    ASSERT_EQ(bubbleCount(), 1);
    EXPECT_EQ(panel()->bubbles().front()->findChild<QLabel*>(QStringLiteral("chat-bubble-read-state"))->text(),
              QStringLiteral("未读"));

    // Listening stops before the connections drop, so reconnects that come due while the clock
    // jumps find no server and the message stays in the queue.
    server().stopListening();
    server().dropConnections();
    ASSERT_TRUE(waitUntil([&] { return sessions().state().businessStatus == CustomerServiceBusinessStatus::reconnecting; }));
    // One second past the queue's limit, so the message is already too old when the next
    // connection stands.
    m_harness->clock->advance(ChatSendQueue::kMaxAge + 1s);
    // Keeping is switched on again before the server returns: if the message went out a second
    // time after all, it would be stored and the check for an empty session below would fail.
    server().setKeepMessages(true);
    server().resumeListening();
    // The back-off runs on the chat's clock; the binding's time limit must not.
    const auto socket = m_harness->scope().read(chatSocketProvider);
    ASSERT_TRUE(waitUntil([&] {
        // Moves the clock only while a reconnect is scheduled, and only by that attempt's own
        // delay. Once the socket is connected the clock stands still, so the binding may take as
        // long as it needs in real time.
        if (socket->hasScheduledReconnect()) m_harness->clock->advance(chatReconnectDelay(socket->reconnectAttempts()));
        return sessions().state().isUsable();
    }));
    QLabel* notSent = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The label is looked up anew at each poll, as the bubble may be replaced when its message
        // changes. The count is checked first because front() needs at least one bubble.
        notSent = bubbleCount() == 1
                      ? panel()->bubbles().front()->findChild<QLabel*>(QString::fromLatin1(ChatBubble::kNotSentKey))
                      : nullptr;
        return notSent != nullptr;
    }));
    EXPECT_EQ(notSent->text(), QStringLiteral("未发送"));
    EXPECT_EQ(panel()->bubbles().front()->findChild<QLabel*>(QStringLiteral("chat-bubble-read-state")), nullptr);
    EXPECT_TRUE(server().sessionMessages(session).empty());
    saveShot(QStringLiteral("chat_drawer_not_sent.png"));

    const auto identity = m_harness->scope().read(authSessionViewProvider)->sessionIdentity();
    ASSERT_TRUE(identity);
    const auto rows =
        testing::awaitTask(m_harness->scope().read(chatCacheProvider)->loadHistoryRows(identity->subject, session));
    ASSERT_EQ(rows.size(), 1);
    // The row goes through the mapping back to a message, so the mark has to survive in the stored
    // row and not only in the bubble.
    const ChatMessage cached = chatMessageFromRow(rows.front());
    EXPECT_TRUE(cached.isMine);
    EXPECT_TRUE(cached.notSent);
    EXPECT_EQ(cached.content, QStringLiteral("订单还没到"));
}

// 300 for 960 is a share of 0.3125, which gives exactly 600 at 1920. At 2560 the share would be
// 800, so 600 is the upper limit; a width of 0 gives 0 and no minimum.
TEST(CustomerServiceScreenTest, TheDrawerWidthFollowsTheScreen) {
    EXPECT_EQ(customerServiceDrawerWidth(960), 300);
    EXPECT_EQ(customerServiceDrawerWidth(1920), 600);
    EXPECT_EQ(customerServiceDrawerWidth(2560), 600);
    EXPECT_EQ(customerServiceDrawerWidth(0), 0);
}

// The label takes hours and minutes from the timestamp, and text that is no time gives an empty
// one. 65 seconds are 1 × 60 + 5, a negative length counts as zero, and minutes do not roll over
// into hours: 6000 / 60 shows as 100.
TEST(CustomerServiceScreenTest, TimesAndDurationsReadAsTheyShow) {
    EXPECT_EQ(ChatBubble::timeLabel(QStringLiteral("2024-03-05T08:07:00.000")), QStringLiteral("08:07"));
    EXPECT_EQ(ChatBubble::timeLabel(QStringLiteral("昨天")), QString());
    EXPECT_EQ(formatMinutesSeconds(65), QStringLiteral("01:05"));
    EXPECT_EQ(formatMinutesSeconds(-3), QStringLiteral("00:00"));
    EXPECT_EQ(formatMinutesSeconds(6000), QStringLiteral("100:00"));
}

TEST(CustomerServiceScreenTest, EachKindOfMessageShowsItsContent) {
    struct Case {
        const char* name;
        qint64 type;
        std::optional<qint64> voice;
        std::optional<QString> fileName;
        QString shown;
    };
    const Case cases[] = {
        {"a file without a name", 4, std::nullopt, std::nullopt, QStringLiteral("文件")},
        {"a named file", 4, std::nullopt, QStringLiteral("合同.pdf"), QStringLiteral("合同.pdf")},
        {"a voice of 65 s", 3, 65, std::nullopt, QStringLiteral("01:05")},
        {"a voice of a negative length", 3, -1, std::nullopt, QStringLiteral("00:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the type, the length and the name are set, so the text shown has to come from
        // these; a file without a name falls back to a general word.
        ChatMessage message;
        message.messageType = c.type;
        message.voiceDuration = c.voice;
        message.fileName = c.fileName;
        ChatBubble bubble(message, std::nullopt, 400);
        QStringList texts;
        // Collects the text of every label in the bubble, so the check does not depend on which
        // one holds the content.
        for (auto* label : bubble.findChildren<QLabel*>()) texts.push_back(label->text());
        EXPECT_TRUE(texts.contains(c.shown)) << texts.join(u'|').toStdString();
        EXPECT_EQ(bubble.findChild<QWidget*>(QString::fromLatin1(ChatBubble::kMetaKey)), nullptr)
            << "no time and not the user's: no meta line";
    }
}

}  // namespace
}  // namespace corvane
