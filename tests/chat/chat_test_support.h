#pragma once

#include "app/account/auth_session_store.h"
#include "app/chat/chat_connection_manager.h"
#include "app/chat/chat_endpoint.h"
#include "app/chat/chat_socket.h"
#include "app/chat/chat_socket_event.h"
#include "platform/connectivity.h"
#include "platform/manual_clock.h"
#include "standin/chat_server.h"
#include "standin/standin_auth.h"
#include "tests/support/root_scope_harness.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QList>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::testing {

// Delivers what is already posted (the socket's events), without waiting for the network.
void deliverPosted();

// Message times of the chat are local; the tests read them in China's time zone.
void useChinaTime();

// Every event a socket reported, in order.
class ChatEventLog {
public:
    explicit ChatEventLog(ChatSocket& socket);
    ~ChatEventLog();
    ChatEventLog(const ChatEventLog&) = delete;
    ChatEventLog& operator=(const ChatEventLog&) = delete;

    const QList<ChatSocketEvent>& events() const { return m_events; }
    QList<ChatSocketEvent> ofKind(ChatSocketEvent::Kind kind) const;
    int count(ChatSocketEvent::Kind kind) const { return int(ofKind(kind).size()); }
    QStringList kinds() const;  // "connected", "transportFailed: 心跳超时", ...
    // Waits until count events of the kind arrived in all.
    bool waitFor(ChatSocketEvent::Kind kind, int count = 1);
    void clear() { m_events.clear(); }

private:
    QList<ChatSocketEvent> m_events;
    QMetaObject::Connection m_connection;
};

// Says what a test tells it; the machine's own network cannot be switched off on demand.
class SwitchableConnectivity final : public platform::Connectivity {
public:
    platform::ConnectivityState state() const override { return m_state; }
    void set(platform::ConnectivityState state) {
        m_state = state;
        emit stateChanged(state);
    }

private:
    platform::ConnectivityState m_state = platform::ConnectivityState::online;
};

// The stand-in's chat server on a free loopback port with the tokens it checks, and a manual
// clock for the socket's timers.
class ChatServerFixture : public ::testing::Test {
protected:
    ChatServerFixture();
    ~ChatServerFixture() override;

    ChatEndpoint endpoint() const;
    std::shared_ptr<ChatSocket> makeSocket(std::shared_ptr<platform::Connectivity> connectivity = nullptr);
    // An access token the server accepts for the user.
    QString tokenFor(const std::string& userId);

    standin::StandinAuth m_auth;
    standin::StandinChatServer m_chat{m_auth};
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>();
};

// A socket of user 1001 against the server, with its event log.
class ChatSocketFixture : public ChatServerFixture {
protected:
    ChatSocketFixture();
    ~ChatSocketFixture() override;

    // Connects with a valid token and waits for the event.
    void connectAndWait(ChatSocketEvent::Kind expected = ChatSocketEvent::Kind::connected);
    // Waits until the server holds frames with the action, count in all.
    bool waitForFrames(const std::string& action, std::size_t count = 1);

    static constexpr const char* kUser = "1001";
    std::shared_ptr<ChatSocket> m_socket;
    std::unique_ptr<ChatEventLog> m_log;
};

// The signed-in session end to end: the stand-in's account endpoints over loopback HTTP and its
// chat server on its own port, both knowing the same tokens, the root scope's session store,
// token refresh and chat providers, the chat's timers on a manual clock and its cache file in a
// temporary folder.
class ChatAccountFixture : public ::testing::Test {
protected:
    ChatAccountFixture();
    ~ChatAccountFixture() override;

    ChatConnectionManager& manager();
    ChatSocket& socket();
    std::shared_ptr<AuthSessionStore> store();

    // A session of the stand-in account of the number, begun as a login would.
    standin::AuthTokens signIn(const std::string& mobile);
    void signOut();

    bool connectedAs(const standin::AuthTokens& tokens);
    // Makes the socket lose its connection and keep it lost: nobody listens until resumed.
    void loseTheConnection();
    // Client message ids of the "chat.send" frames the server got from the user.
    std::vector<std::string> sentBy(const std::string& userId);

    QTemporaryDir m_cacheDir;
    ScopedStandin m_standin;
    standin::StandinChatServer m_chat{m_standin->auth()};
    std::shared_ptr<platform::ManualClock> m_clock = std::make_shared<platform::ManualClock>();
    RootScopeHarness m_harness;
    std::unique_ptr<platform::ProviderScope> m_scope;
    std::shared_ptr<ChatConnectionManager> m_manager;
    std::unique_ptr<ChatEventLog> m_log;
};

}  // namespace corvane::testing
