#pragma once

#include "app/core/value_hash.h"

#include <QString>
#include <QUrl>

namespace corvane {

// The chat socket's port in production.
inline constexpr int kChatSocketPort = 7272;
inline constexpr char kChatSocketPath[] = "/ws/chat/connect";
inline constexpr char kChatAudience[] = "mobile_app";

// Where the chat socket connects: the scheme follows the API base URL ("wss" for "https", "ws"
// otherwise), the host is the configured WebSocket host, the port is 7272 unless a development
// build or a test names another.
struct ChatEndpoint final {
    QString apiBaseUrl;
    QString webSocketHost;
    int port = kChatSocketPort;

    // The loaded environment's addresses and this build's port (always 7272 in prod).
    static ChatEndpoint fromProcessValues();

    // "ws(s)://host:port/ws/chat/connect?audience=mobile_app"
    QUrl connectUrl() const;

    bool operator==(const ChatEndpoint&) const = default;
    std::size_t hash() const { return hashValues(apiBaseUrl, webSocketHost, port); }
};

}  // namespace corvane
