#pragma once

#include "app/chat/chat_protocol.h"
#include "app/chat/chat_socket_event.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace corvane {

// What one incoming frame asks of the socket, applied in this order: write the reply, stop the
// pong deadline, emit the events, close the connection (without a reconnect).
struct ChatDecodeResult final {
    QList<ChatSocketEvent> events;
    std::optional<ChatOutgoingMessage> reply;
    bool pongReceived = false;
    bool closeConnection = false;

    bool operator==(const ChatDecodeResult&) const = default;
};

// A frame whose shape is right but whose list holds something other than objects.
class ChatDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns one text frame into socket events. Frames that are not JSON objects, actions it does
// not know and actions missing their required shape give nothing; they are ignored.
class ChatEventDecoder {
public:
    // Throws ChatDecodeError for a non-object element of "sessions" or "messages".
    static std::optional<ChatDecodeResult> decode(const QString& frame);
};

}  // namespace corvane
