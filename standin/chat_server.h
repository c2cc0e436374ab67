#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace corvane::standin {

class StandinAuth;

// One frame the chat server received, with the user of its connection.
struct ChatFrame {
    std::string userId;
    int connection = 0;  // numbered from 1 in order of arrival
    nlohmann::json message;

    std::string action() const;
};

// One WebSocket handshake as it arrived.
struct ChatHandshake {
    std::string path;
    std::string query;
    std::string authorization;
    std::optional<std::string> userId;  // none when the token was refused
    int connection = 0;
};

// The customer-service chat of the stand-in: a WebSocket server on its own port, speaking the
// chat's frames keyed by "action". It checks the bearer token of each handshake against the
// issued tokens (a refused one gets a "chat.error" whose message holds "token", then the close),
// keeps sessions and messages per user, answers every client action and lets tests push agent
// messages, drop connections or stop answering pings.
//
// Threading: the server runs its own event loop on its own thread, as a real service would; every
// method may be called from any other thread and returns once the server has done it.
class StandinChatServer {
public:
    static constexpr const char* kPath = "/ws/chat/connect";
    static constexpr const char* kAudience = "mobile_app";
    static constexpr const char* kServiceName = "澜鸢客服";

    explicit StandinChatServer(StandinAuth& auth);
    ~StandinChatServer();
    StandinChatServer(const StandinChatServer&) = delete;
    StandinChatServer& operator=(const StandinChatServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port) and returns once it accepts connections. Throws
    // std::runtime_error when it cannot listen. A server starts once.
    void start(int port = 0);
    // Closes every connection and ends the thread. Also run by the destructor.
    void stop();
    int port() const { return m_port; }

    // Pings are answered with pongs unless turned off (a service that stopped answering).
    void setAnswerPings(bool answer);
    // "chat.my_sessions" is answered unless turned off (a service too busy to list sessions).
    void setAnswerSessionLists(bool answer);
    // "chat.send" is stored and echoed unless turned off (messages lost before the service got them).
    void setKeepMessages(bool keep);
    // An agent answers every message a user sends, for trying the chat by hand.
    void setScriptedReplies(bool enabled);

    // A new open session of the user; its id.
    std::int64_t createSession(const std::string& userId);
    // Adds count alternating user and agent text messages to the session, oldest first.
    void seedHistory(std::int64_t sessionId, int count);
    // An agent's text message in the session, pushed to the user's connections; its id.
    std::int64_t pushAgentMessage(std::int64_t sessionId, const std::string& content);
    // Marks the session closed and tells the user's connections.
    void closeSession(std::int64_t sessionId);
    // Writes a text frame as it is to every connection of the user ("" for every connection).
    void pushText(const std::string& userId, const std::string& text);
    // A ping of the server to every connection.
    void pingClients();

    // Ends every connection at once, without a close frame, as a crashed service would.
    void dropConnections();
    // Closes every connection with a close frame.
    void closeConnections();
    // New connections are refused until resumeListening(); open ones stay.
    void stopListening();
    void resumeListening();

    int connectionCount() const;
    std::vector<ChatFrame> frames() const;
    std::vector<ChatFrame> framesWithAction(const std::string& action) const;
    std::vector<ChatHandshake> handshakes() const;
    // The messages of a session, oldest first, as the server keeps them.
    std::vector<nlohmann::json> sessionMessages(std::int64_t sessionId) const;
    void clearLog();

    class Worker;

private:
    template <typename Function>
    auto onServerThread(Function function) const;

    StandinAuth& m_auth;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    int m_port = 0;
};

}  // namespace corvane::standin
