#include "standin/chat_server.h"

#include "standin/standin_auth.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <ctime>
#include <exception>
#include <map>
#include <stdexcept>
#include <type_traits>

namespace corvane::standin {
namespace {

using json = nlohmann::json;

std::int64_t nowSeconds() { return std::int64_t(std::time(nullptr)); }

std::string textOf(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
    return {};
}

// The integer of a field given as a number or a numeric text, else none.
std::optional<std::int64_t> integerOf(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::nullopt;
    const auto& value = object.at(key);
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        try {
            std::size_t used = 0;
            const std::string& text = value.get_ref<const std::string&>();
            const auto number = std::stoll(text, &used);
            if (used == text.size()) return number;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The user id as the service sends it: a number when it is one.
json userIdValue(const std::string& userId) {
    try {
        std::size_t used = 0;
        const auto number = std::stoll(userId, &used);
        if (used == userId.size()) return number;
    } catch (const std::exception&) {
    }
    return userId;
}

}  // namespace

std::string ChatFrame::action() const {
    if (!message.is_object() || !message.contains("action")) return {};
    return textOf(message.at("action"));
}

class StandinChatServer::Worker : public QObject {
public:
    explicit Worker(StandinAuth& auth) : m_auth(auth) {}

    int listen(int port) {
        auto server = std::make_unique<QWebSocketServer>(QStringLiteral("corvane-standin-chat"),
                                                         QWebSocketServer::NonSecureMode);
        QObject::connect(server.get(), &QWebSocketServer::newConnection, this, [this] { acceptPending(); });
        if (!server->listen(QHostAddress::LocalHost, quint16(port))) {
            throw std::runtime_error("the chat server cannot listen on port " + std::to_string(port) + ": " +
                                     server->errorString().toStdString());
        }
        m_server = std::move(server);
        m_port = m_server->serverPort();
        return m_port;
    }

    void shutdown() {
        for (auto& [socket, connection] : m_connections) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            delete socket;
        }
        m_connections.clear();
        m_server.reset();
    }

    // A fresh server each time it listens again; the open connections are not the server's.
    void stopListening() { m_server.reset(); }
    void resumeListening() {
        if (!m_server) listen(m_port);
    }

    bool answerPings = true;
    bool answerSessionLists = true;
    bool keepMessages = true;
    bool scriptedReplies = false;

    std::int64_t createSession(const std::string& userId) {
        const auto id = m_nextSessionId++;
        m_sessions[id] = Session{.id = id, .userId = userId, .createdAt = nowSeconds()};
        return id;
    }

    void seedHistory(std::int64_t sessionId, int count) {
        auto& session = sessionById(sessionId);
        for (int i = 0; i < count; ++i) {
            const bool fromUser = i % 2 == 0;
            addMessage(session, fromUser, "历史消息 " + std::to_string(i + 1), {});
        }
    }

    std::int64_t pushAgentMessage(std::int64_t sessionId, const std::string& content) {
        auto& session = sessionById(sessionId);
        const json message = addMessage(session, false, content, {});
        sendToUser(session.userId, {{"action", "chat.message"}, {"data", {{"message", message}}}});
        return message.at("id").get<std::int64_t>();
    }

    void closeSession(std::int64_t sessionId) {
        auto& session = sessionById(sessionId);
        session.status = 2;
        sendToUser(session.userId, {{"action", "chat.session_closed"}, {"session_id", sessionId}});
    }

    void pushText(const std::string& userId, const std::string& text) {
        for (auto& [socket, connection] : m_connections) {
            if (userId.empty() || connection.userId == userId) socket->sendTextMessage(QString::fromStdString(text));
        }
    }

    void dropConnections() {
        const auto sockets = openSockets();
        for (auto* socket : sockets) socket->abort();
    }
    void closeConnections() {
        const auto sockets = openSockets();
        for (auto* socket : sockets) socket->close();
    }

    int connectionCount() const { return int(m_connections.size()); }

    std::vector<json> sessionMessages(std::int64_t sessionId) const {
        const auto it = m_sessions.find(sessionId);
        return it == m_sessions.end() ? std::vector<json>{} : it->second.messages;
    }

    std::vector<ChatFrame> frames;
    std::vector<ChatHandshake> handshakes;

private:
    struct Session {
        std::int64_t id = 0;
        std::string userId;
        int status = 1;  // 1 open, 2 closed
        std::int64_t createdAt = 0;
        std::vector<json> messages;
    };
    struct Connection {
        int id = 0;
        std::string userId;
        std::optional<std::int64_t> boundSession;
    };

    std::vector<QWebSocket*> openSockets() const {
        std::vector<QWebSocket*> sockets;
        for (const auto& [socket, connection] : m_connections) sockets.push_back(socket);
        return sockets;
    }

    Session& sessionById(std::int64_t sessionId) {
        const auto it = m_sessions.find(sessionId);
        if (it == m_sessions.end()) throw std::runtime_error("no chat session " + std::to_string(sessionId));
        return it->second;
    }

    Session* sessionOf(const std::string& userId, std::optional<std::int64_t> sessionId) {
        if (!sessionId) return nullptr;
        const auto it = m_sessions.find(*sessionId);
        return it != m_sessions.end() && it->second.userId == userId ? &it->second : nullptr;
    }

    json addMessage(Session& session, bool fromUser, const std::string& content,
                    std::optional<std::string> clientMessageId) {
        json message = {{"id", m_nextMessageId++},
                        {"session_id", session.id},
                        {"msg_type", 1},
                        {"content", content},
                        {"sender_type", fromUser ? 1 : 2},
                        {"sender_id", fromUser ? userIdValue(session.userId) : json(9001)},
                        {"sender_name", fromUser ? "用户" : kServiceName},
                        {"created_at", nowSeconds()},
                        {"read_at", nullptr}};
        if (clientMessageId) message["client_message_id"] = *clientMessageId;
        session.messages.push_back(message);
        return message;
    }

    json sessionObject(const Session& session) const {
        std::int64_t unread = 0;
        for (const auto& message : session.messages) {
            if (message.at("sender_type") == 2 && message.at("read_at").is_null()) ++unread;
        }
        const json* last = session.messages.empty() ? nullptr : &session.messages.back();
        return {{"session_id", session.id},
                {"status", session.status},
                {"status_text", session.status == 1 ? "进行中" : "已结束"},
                {"service_name", kServiceName},
                {"last_message", last ? last->at("content") : json(nullptr)},
                {"last_message_at", last ? last->at("created_at") : json(nullptr)},
                {"unread_count", unread},
                {"created_at", session.createdAt}};
    }

    static void write(QWebSocket* socket, const json& frame) {
        socket->sendTextMessage(QString::fromStdString(frame.dump()));
    }

    static void writeError(QWebSocket* socket, const std::string& message) {
        write(socket, {{"action", "chat.error"}, {"message", message}});
    }

    void sendToUser(const std::string& userId, const json& frame) {
        for (auto& [socket, connection] : m_connections) {
            if (connection.userId == userId) write(socket, frame);
        }
    }

    void acceptPending() {
        while (m_server && m_server->hasPendingConnections()) accept(m_server->nextPendingConnection());
    }

    std::optional<std::string> check(const QNetworkRequest& request, ChatHandshake& handshake, std::string& refusal) {
        const QUrl url = request.url();
        handshake.path = url.path().toStdString();
        handshake.query = url.query().toStdString();
        handshake.authorization = request.rawHeader("Authorization").toStdString();
        if (handshake.path != kPath) {
            refusal = "unknown path";
            return std::nullopt;
        }
        if (QUrlQuery(url).queryItemValue(QStringLiteral("audience")).toStdString() != kAudience) {
            refusal = "unknown audience";
            return std::nullopt;
        }
        const std::string prefix = "Bearer ";
        if (handshake.authorization.rfind(prefix, 0) != 0 || handshake.authorization.size() == prefix.size()) {
            refusal = "missing token";
            return std::nullopt;
        }
        const auto user = m_auth.userForAccessToken(handshake.authorization.substr(prefix.size()));
        if (!user) refusal = "invalid or expired token";
        return user;
    }

    void accept(QWebSocket* socket) {
        if (!socket) return;
        socket->setParent(this);
        const int id = ++m_nextConnection;
        ChatHandshake handshake;
        handshake.connection = id;
        std::string refusal;
        const auto user = check(socket->request(), handshake, refusal);
        handshake.userId = user;
        handshakes.push_back(handshake);
        if (!user) {
            writeError(socket, refusal);
            QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QString::fromStdString(refusal));
            return;
        }
        m_connections[socket] = Connection{.id = id, .userId = *user, .boundSession = std::nullopt};
        QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                         [this, socket](const QString& text) { onText(socket, text); });
        QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_connections.erase(socket);
            socket->deleteLater();
        });
    }

    void onText(QWebSocket* socket, const QString& text) {
        const auto it = m_connections.find(socket);
        if (it == m_connections.end()) return;
        Connection& connection = it->second;
        const json frame = json::parse(text.toStdString(), nullptr, false);
        frames.push_back(ChatFrame{.userId = connection.userId, .connection = connection.id, .message = frame});
        if (frame.is_discarded() || !frame.is_object()) {
            writeError(socket, "invalid frame");
            return;
        }
        const std::string action = frame.contains("action") ? textOf(frame.at("action")) : std::string();
        const json data = frame.contains("data") && frame.at("data").is_object() ? frame.at("data") : json::object();
        try {
            handle(socket, connection, action, data);
        } catch (const std::exception& error) {
            writeError(socket, error.what());
        }
    }

    void handle(QWebSocket* socket, Connection& connection, const std::string& action, const json& data) {
        if (action == "ping") {
            if (answerPings) write(socket, {{"action", "pong"}});
        } else if (action == "pong") {
            // the answer to pingClients(); nothing to do
        } else if (action == "chat.my_sessions") {
            if (!answerSessionLists) return;
            json sessions = json::array();
            for (const auto& [id, session] : m_sessions) {
                if (session.userId == connection.userId) sessions.push_back(sessionObject(session));
            }
            write(socket, {{"action", "chat.my_sessions"}, {"data", {{"sessions", sessions}}}});
        } else if (action == "chat.enter_session") {
            Session* session = sessionOf(connection.userId, integerOf(data, "session_id"));
            if (!session) return writeError(socket, "session not found");
            connection.boundSession = session->id;
            write(socket, {{"action", "chat.session_update"}, {"data", sessionObject(*session)}});
        } else if (action == "chat.leave_session") {
            connection.boundSession.reset();
        } else if (action == "chat.send") {
            // A message lost on its way is in the frame log but never stored nor echoed.
            if (keepMessages) handleSend(socket, connection, data);
        } else if (action == "chat.history") {
            handleHistory(socket, connection, data);
        } else if (action == "chat.read") {
            Session* session = sessionOf(connection.userId, integerOf(data, "session_id"));
            if (!session) return writeError(socket, "session not found");
            const auto last = integerOf(data, "last_msg_id").value_or(0);
            const auto now = nowSeconds();
            for (auto& message : session->messages) {
                if (message.at("sender_type") == 2 && message.at("id").get<std::int64_t>() <= last) message["read_at"] = now;
            }
            write(socket, {{"action", "chat.read"},
                           {"data", {{"session_id", std::to_string(session->id)}, {"read_at", now}, {"last_msg_id", last}}}});
        } else {
            writeError(socket, "unknown action: " + action);
        }
    }

    void handleSend(QWebSocket* socket, Connection& connection, const json& data) {
        const std::string content = data.contains("content") && data.at("content").is_string()
                                        ? data.at("content").get<std::string>()
                                        : std::string();
        if (content.empty()) return writeError(socket, "content is required");
        const std::string clientMessageId = data.contains("client_message_id") ? textOf(data.at("client_message_id")) : "";
        const auto requested = integerOf(data, "session_id").value_or(0);

        Session* session = nullptr;
        bool created = false;
        if (requested == 0) {
            // The first message without a session opens one, or goes to the user's open one.
            for (auto& [id, candidate] : m_sessions) {
                if (candidate.userId == connection.userId && candidate.status == 1) session = &candidate;
            }
            if (!session) {
                session = &m_sessions[createSession(connection.userId)];
                created = true;
            }
        } else {
            session = sessionOf(connection.userId, requested);
            if (!session) return writeError(socket, "session not found");
        }

        // A message sent again (a retry after a lost connection) is stored once.
        const auto existing = std::find_if(session->messages.begin(), session->messages.end(), [&](const json& message) {
            return !clientMessageId.empty() && message.value("client_message_id", std::string()) == clientMessageId;
        });
        // Decided before the message is added: adding it moves the list, and the iterator with it.
        const bool repeated = existing != session->messages.end();
        const json message = repeated ? *existing
                                      : addMessage(*session, true, content,
                                                   clientMessageId.empty() ? std::nullopt : std::optional(clientMessageId));
        write(socket, {{"action", "chat.sent"}, {"data", {{"message", message}}}});
        if (created) {
            write(socket, {{"action", "chat.session_update"}, {"data", sessionObject(*session)}});
        }
        if (scriptedReplies && !repeated) {
            const json reply = addMessage(*session, false, "您好，客服已收到您的消息：" + content, {});
            sendToUser(connection.userId, {{"action", "chat.message"}, {"data", {{"message", reply}}}});
        }
    }

    void handleHistory(QWebSocket* socket, Connection& connection, const json& data) {
        Session* session = sessionOf(connection.userId, integerOf(data, "session_id"));
        if (!session) return writeError(socket, "session not found");
        const auto page = std::max<std::int64_t>(1, integerOf(data, "page").value_or(1));
        const auto size = std::clamp<std::int64_t>(integerOf(data, "page_size").value_or(50), 1, 50);
        const auto total = std::int64_t(session->messages.size());
        // Page 1 is the newest; each page lists its messages oldest first.
        const auto end = std::max<std::int64_t>(0, total - (page - 1) * size);
        const auto begin = std::max<std::int64_t>(0, end - size);
        json messages = json::array();
        for (auto i = begin; i < end; ++i) messages.push_back(session->messages[std::size_t(i)]);
        write(socket, {{"action", "chat.history"},
                       {"data", {{"session_id", session->id}, {"page", page}, {"page_size", size}, {"messages", messages}}}});
    }

    StandinAuth& m_auth;
    std::unique_ptr<QWebSocketServer> m_server;
    int m_port = 0;
    std::map<QWebSocket*, Connection> m_connections;
    std::map<std::int64_t, Session> m_sessions;
    std::int64_t m_nextSessionId = 1;
    std::int64_t m_nextMessageId = 1;
    int m_nextConnection = 0;
};

StandinChatServer::StandinChatServer(StandinAuth& auth) : m_auth(auth) {}

StandinChatServer::~StandinChatServer() { stop(); }

template <typename Function>
auto StandinChatServer::onServerThread(Function function) const {
    using Result = std::invoke_result_t<Function, Worker&>;
    if (!m_worker) throw std::runtime_error("the chat server is not running");
    Worker& worker = *m_worker;
    if (QThread::currentThread() == m_thread) return function(worker);

    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            m_worker,
            [&] {
                try {
                    function(worker);
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            m_worker,
            [&] {
                try {
                    result.emplace(function(worker));
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) std::rethrow_exception(failure);
        return std::move(*result);
    }
}

void StandinChatServer::start(int port) {
    if (m_thread) throw std::runtime_error("the chat server starts once");
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("standin-chat"));
    m_worker = new Worker(m_auth);
    m_worker->moveToThread(m_thread);
    m_thread->start();
    try {
        m_port = onServerThread([port](Worker& worker) { return worker.listen(port); });
    } catch (...) {
        stop();
        throw;
    }
}

void StandinChatServer::stop() {
    if (!m_thread) return;
    if (m_worker) {
        onServerThread([](Worker& worker) { worker.shutdown(); });
    }
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so its objects may go from here.
    delete m_worker;
    m_worker = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

void StandinChatServer::setAnswerSessionLists(bool answer) {
    onServerThread([answer](Worker& worker) { worker.answerSessionLists = answer; });
}

void StandinChatServer::setAnswerPings(bool answer) {
    onServerThread([answer](Worker& worker) { worker.answerPings = answer; });
}

void StandinChatServer::setKeepMessages(bool keep) {
    onServerThread([keep](Worker& worker) { worker.keepMessages = keep; });
}

void StandinChatServer::setScriptedReplies(bool enabled) {
    onServerThread([enabled](Worker& worker) { worker.scriptedReplies = enabled; });
}

std::int64_t StandinChatServer::createSession(const std::string& userId) {
    return onServerThread([&userId](Worker& worker) { return worker.createSession(userId); });
}

void StandinChatServer::seedHistory(std::int64_t sessionId, int count) {
    onServerThread([sessionId, count](Worker& worker) { worker.seedHistory(sessionId, count); });
}

std::int64_t StandinChatServer::pushAgentMessage(std::int64_t sessionId, const std::string& content) {
    return onServerThread([sessionId, &content](Worker& worker) { return worker.pushAgentMessage(sessionId, content); });
}

void StandinChatServer::closeSession(std::int64_t sessionId) {
    onServerThread([sessionId](Worker& worker) { worker.closeSession(sessionId); });
}

void StandinChatServer::pushText(const std::string& userId, const std::string& text) {
    onServerThread([&userId, &text](Worker& worker) { worker.pushText(userId, text); });
}

void StandinChatServer::pingClients() { pushText({}, R"({"action":"ping"})"); }

void StandinChatServer::dropConnections() {
    onServerThread([](Worker& worker) { worker.dropConnections(); });
}

void StandinChatServer::closeConnections() {
    onServerThread([](Worker& worker) { worker.closeConnections(); });
}

void StandinChatServer::stopListening() {
    onServerThread([](Worker& worker) { worker.stopListening(); });
}

void StandinChatServer::resumeListening() {
    onServerThread([](Worker& worker) { worker.resumeListening(); });
}

int StandinChatServer::connectionCount() const {
    return onServerThread([](Worker& worker) { return worker.connectionCount(); });
}

std::vector<ChatFrame> StandinChatServer::frames() const {
    return onServerThread([](Worker& worker) { return worker.frames; });
}

std::vector<ChatFrame> StandinChatServer::framesWithAction(const std::string& action) const {
    auto all = frames();
    std::erase_if(all, [&action](const ChatFrame& frame) { return frame.action() != action; });
    return all;
}

std::vector<ChatHandshake> StandinChatServer::handshakes() const {
    return onServerThread([](Worker& worker) { return worker.handshakes; });
}

std::vector<nlohmann::json> StandinChatServer::sessionMessages(std::int64_t sessionId) const {
    return onServerThread([sessionId](Worker& worker) { return worker.sessionMessages(sessionId); });
}

void StandinChatServer::clearLog() {
    onServerThread([](Worker& worker) {
        worker.frames.clear();
        worker.handshakes.clear();
    });
}

}  // namespace corvane::standin
