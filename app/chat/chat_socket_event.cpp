/*
 * Turns an event kind into a fixed text that spells the enumerator's own name, through one switch
 * with a case for each of the fourteen kinds.
 */
#include "app/chat/chat_socket_event.h"

namespace corvane {

QString toString(ChatSocketEvent::Kind kind) {
    using Kind = ChatSocketEvent::Kind;
    switch (kind) {
    case Kind::connected: return QStringLiteral("connected");
    case Kind::reconnected: return QStringLiteral("reconnected");
    case Kind::disconnected: return QStringLiteral("disconnected");
    case Kind::transportFailed: return QStringLiteral("transportFailed");
    case Kind::authRejected: return QStringLiteral("authRejected");
    case Kind::serverError: return QStringLiteral("serverError");
    case Kind::messageSent: return QStringLiteral("messageSent");
    case Kind::messageReceived: return QStringLiteral("messageReceived");
    case Kind::sessionUpdated: return QStringLiteral("sessionUpdated");
    case Kind::sessionClosed: return QStringLiteral("sessionClosed");
    case Kind::sessionList: return QStringLiteral("sessionList");
    case Kind::readReceipt: return QStringLiteral("readReceipt");
    case Kind::historyPage: return QStringLiteral("historyPage");
    case Kind::messageNotSent: return QStringLiteral("messageNotSent");
    }
    // Reached only by a value outside the enum, such as one cast from an integer. It stands after
    // the switch instead of in a default case, so a compiler can still warn when a new kind has no
    // case.
    return QStringLiteral("unknown");
}

}  // namespace corvane
