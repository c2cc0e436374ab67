/*
 * Runs chat sockets and whole signed-in sessions against a chat server on a loopback port, with
 * socket timers on a clock the test moves by hand. A test connects or signs in, the socket reports
 * through its event signal, a log collects those events, and the waits poll the log, the socket or
 * what the server received. Setup and teardown keep a fixed order: the server starts before its
 * port is read, and the log lets go before the socket does.
 */
#include "tests/chat/chat_test_support.h"

#include "app/account/auth_session_store.h"
#include "app/chat/chat_connection_manager.h"
#include "app/chat/chat_providers.h"
#include "app/core/app_environment.h"
#include "standin/auth_endpoints.h"
#include "tests/support/await_task.h"

#include <QCoreApplication>

#include <ctime>

namespace corvane::testing {

void deliverPosted() {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
}

void useChinaTime() {
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library read the changed variable again; both steps act on the whole process.
    tzset();
}

ChatEventLog::ChatEventLog(ChatSocket& socket) {
    // The handler captures this and the connection has no context object, so Qt does not end it
    // with the log. The destructor has to, or a later event would write into a destroyed list.
    m_connection = QObject::connect(&socket, &ChatSocket::eventReceived,
                                    [this](const ChatSocketEvent& event) { m_events.push_back(event); });
}

ChatEventLog::~ChatEventLog() { QObject::disconnect(m_connection); }

QList<ChatSocketEvent> ChatEventLog::ofKind(ChatSocketEvent::Kind kind) const {
    QList<ChatSocketEvent> matching;
    for (const auto& event : m_events) {
        if (event.kind == kind) matching.push_back(event);
    }
    return matching;
}

QStringList ChatEventLog::kinds() const {
    QStringList kinds;
    for (const auto& event : m_events) {
        const bool hasText = event.kind == ChatSocketEvent::Kind::transportFailed ||
                             event.kind == ChatSocketEvent::Kind::serverError;
        kinds.push_back(hasText ? toString(event.kind) + QStringLiteral(": ") + event.text : toString(event.kind));
    }
    return kinds;
}

bool ChatEventLog::waitFor(ChatSocketEvent::Kind kind, int wanted) {
    // Counts from the log's start or last clear(), not from this call, so events already recorded
    // can satisfy the wait at once.
    return waitUntil([&] { return count(kind) >= wanted; });
}

// Started here so that derived fixtures can read the port in their member initializers.
ChatServerFixture::ChatServerFixture() { m_chat.start(); }

ChatServerFixture::~ChatServerFixture() {
    deliverPosted();
    m_chat.stop();
    // Outside an event loop a plain sendPostedEvents() leaves deleteLater() objects waiting;
    // naming DeferredDelete frees them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ChatEndpoint ChatServerFixture::endpoint() const {
    return {.apiBaseUrl = QStringLiteral("http://127.0.0.1:9"), .webSocketHost = QStringLiteral("127.0.0.1"),
            .port = m_chat.port()};
}

std::shared_ptr<ChatSocket> ChatServerFixture::makeSocket(std::shared_ptr<platform::Connectivity> connectivity) {
    return std::make_shared<ChatSocket>(endpoint(), std::move(connectivity), m_clock);
}

QString ChatServerFixture::tokenFor(const std::string& userId) {
    return QString::fromStdString(m_auth.issueTokens(userId).accessToken);
}

ChatSocketFixture::ChatSocketFixture() : m_socket(makeSocket()), m_log(std::make_unique<ChatEventLog>(*m_socket)) {}

ChatSocketFixture::~ChatSocketFixture() {
    // The log goes first, while the socket it disconnects from is alive, and so records nothing of
    // dispose().
    m_log.reset();
    m_socket->dispose();
    m_socket.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ChatSocketFixture::connectAndWait(ChatSocketEvent::Kind expected) {
    m_socket->setToken(tokenFor(kUser));
    // Wants one event more than now: with one connected event logged by an earlier connect, the
    // wait is for the second.
    const int before = m_log->count(expected);
    awaitTask(m_socket->connect());
    // A failed ASSERT leaves this method but not the calling test, which goes on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(m_log->waitFor(expected, before + 1)) << m_log->kinds().join(u'\n').toStdString();
    ASSERT_TRUE(m_socket->isConnected());
}

bool ChatSocketFixture::waitForFrames(const std::string& action, std::size_t count) {
    return waitUntil([&] { return m_chat.framesWithAction(action).size() >= count; });
}

ChatAccountFixture::ChatAccountFixture() {
    m_chat.start();
    AppEnvironmentDefines defines;
    defines.appEnv = QStringLiteral("dev");
    defines.apiBaseUrl = m_standin.baseUrl().toString();
    awaitTask(ensureAppEnvironmentLoaded(defines));
    const ChatEndpoint endpoint{
        .apiBaseUrl = defines.apiBaseUrl, .webSocketHost = QStringLiteral("127.0.0.1"), .port = m_chat.port()};
    const auto folder = m_cacheDir.path();
    m_scope = std::make_unique<platform::ProviderScope>(m_harness.rootOverrides(
        {chatEndpointProvider.overrideWithValue(std::make_shared<const ChatEndpoint>(endpoint)),
         chatClockProvider.overrideWithValue(m_clock),
         chatCacheDirectoriesProvider.overrideWithValue(
             std::make_shared<const ChatCacheDirectories>(ChatCacheDirectories{.documents = folder, .temporary = folder}))}));
}

ChatAccountFixture::~ChatAccountFixture() {
    deliverPosted();
    m_log.reset();
    m_scope.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_chat.stop();
    resetAppEnvironmentForTesting();
}

ChatConnectionManager& ChatAccountFixture::manager() {
    // The log is attached on the first call, so m_log is null and events go unrecorded until a
    // test has called manager().
    if (!m_manager) {
        m_manager = m_scope->read(chatConnectionManagerProvider);
        m_log = std::make_unique<ChatEventLog>(socket());
    }
    return *m_manager;
}

ChatSocket& ChatAccountFixture::socket() { return *m_scope->read(chatSocketProvider); }

std::shared_ptr<AuthSessionStore> ChatAccountFixture::store() { return m_scope->read(authSessionStoreProvider); }

standin::AuthTokens ChatAccountFixture::signIn(const std::string& mobile) {
    const auto tokens = standin::signInStandinAccount(m_standin.server(), mobile);
    const auto before = awaitTask(store()->read());
    const auto begun = awaitTask(store()->beginSession(before, QString::fromStdString(tokens.accessToken),
                                                       QString::fromStdString(tokens.refreshToken),
                                                       QString::fromStdString(tokens.userId)));
    // EXPECT, because ASSERT returns without a value and does not compile in a method that returns
    // tokens.
    EXPECT_TRUE(begun.has_value());
    return tokens;
}

void ChatAccountFixture::signOut() { awaitTask(store()->revokeUnconditionally()); }

bool ChatAccountFixture::connectedAs(const standin::AuthTokens& tokens) {
    return waitUntil([&] {
        const auto handshakes = m_chat.handshakes();
        // Looks at the latest handshake, so one from an earlier session does not count; the empty
        // check must precede back().
        return socket().isConnected() && !handshakes.empty() &&
               handshakes.back().authorization == "Bearer " + tokens.accessToken &&
               handshakes.back().userId == tokens.userId;
    });
}

void ChatAccountFixture::loseTheConnection() {
    // Listening stops first; the other way round, a quick reconnect could succeed before the port
    // closes.
    m_chat.stopListening();
    m_chat.dropConnections();
    ASSERT_TRUE(waitUntil([&] { return !socket().isConnected() && !socket().isConnecting(); }));
}

std::vector<std::string> ChatAccountFixture::sentBy(const std::string& userId) {
    std::vector<std::string> ids;
    for (const auto& frame : m_chat.framesWithAction("chat.send")) {
        // Ids are not deduplicated, so a message sent twice appears twice; at() throws when a
        // frame lacks the field.
        if (frame.userId == userId) ids.push_back(frame.message.at("data").at("client_message_id").get<std::string>());
    }
    return ids;
}

}  // namespace corvane::testing
