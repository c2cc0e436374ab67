#pragma once

#include "app/chat/chat_protocol.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace corvane {

// Everything the chat socket reports: changes of its connection and the chat events decoded
// from incoming frames. Only the fields of the event's kind are set.
struct ChatSocketEvent final {
    enum class Kind {
        // connection
        connected,
        reconnected,  // connected again after scheduled attempts or a forced reconnect
        disconnected,
        transportFailed,  // text
        authRejected,
        serverError,  // text
        // chat
        messageSent,      // message
        messageReceived,  // message
        sessionUpdated,   // session
        sessionClosed,    // text: the session id, "" when the service gave none
        sessionList,      // sessions
        readReceipt,      // receipt
        historyPage,      // messages
        // text: the client message id of a chat message the queue gave up on (too many waiting,
        // or waiting longer than it may); the service never got it
        messageNotSent,
    };

    Kind kind = Kind::disconnected;
    QString text;
    std::optional<ChatMessage> message;
    std::optional<ChatSessionSummary> session;
    QList<ChatSessionSummary> sessions;
    std::optional<ChatReadReceipt> receipt;
    QList<ChatMessage> messages;

    static ChatSocketEvent of(Kind kind, QString text = {}) { return {.kind = kind, .text = std::move(text)}; }
    static ChatSocketEvent withMessage(Kind kind, ChatMessage message) {
        return {.kind = kind, .message = std::move(message)};
    }

    bool isConnectionEvent() const { return kind <= Kind::serverError; }

    bool operator==(const ChatSocketEvent&) const = default;
};

QString toString(ChatSocketEvent::Kind kind);  // "connected", "transportFailed", ...

}  // namespace corvane

Q_DECLARE_METATYPE(corvane::ChatSocketEvent)
