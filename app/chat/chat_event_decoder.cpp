/*
 * Parses a frame once, reads its "action" and hands the parsed frame to the branch for that
 * action, which checks the shape it needs and builds the result. A missing part ends in an empty
 * optional, which the caller can tell from a result without events, such as the answer to a ping.
 * Nothing is kept between frames, so the outcome depends on the text alone.
 */
#include "app/chat/chat_event_decoder.h"

#include "app/core/json_validators.h"
#include "platform/json_nesting.h"

#include <string>

namespace corvane {
namespace {

using Kind = ChatSocketEvent::Kind;

// The `data` object of a frame, or null when it has none.
const nlohmann::json* dataObject(const nlohmann::json& frame) {
    // The returned pointer refers into the frame, so it may be used only while the parsed frame in
    // decode() lives.
    const auto& data = jsonFieldOrNull(frame, "data");
    return data.is_object() ? &data : nullptr;
}

// Takes null so that the result of dataObject() can be passed straight in. An empty array is still
// a list and leads to an event with no entries, not to an ignored frame.
const nlohmann::json* listIn(const nlohmann::json* data, const char* key) {
    if (!data) return nullptr;
    const auto& list = jsonFieldOrNull(*data, key);
    return list.is_array() ? &list : nullptr;
}

// All or nothing: in a "sessions" list whose second element is the number 5, the first is parsed,
// then the error names sessions[1] and the whole frame yields no event.
template <typename Parse>
auto parseObjects(const nlohmann::json& list, const char* action, const char* key, Parse parse) {
    // decltype only asks for the result type of `parse`; the list itself is never passed to it.
    QList<decltype(parse(list))> items;
    items.reserve(qsizetype(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& element = list[i];
        if (!element.is_object()) {
            throw ChatDecodeError(std::string(action) + " " + key + "[" + std::to_string(i) + "] is not an object");
        }
        items.push_back(parse(element));
    }
    return items;
}

ChatDecodeResult single(ChatSocketEvent event) { return ChatDecodeResult{.events = {std::move(event)}}; }

std::optional<ChatDecodeResult> messageEvent(const nlohmann::json& frame, Kind kind) {
    const auto* data = dataObject(frame);
    if (!data) return std::nullopt;
    const auto& message = jsonFieldOrNull(*data, "message");
    if (!message.is_object()) return std::nullopt;
    return single(ChatSocketEvent::withMessage(kind, parseChatMessage(message)));
}

std::optional<ChatDecodeResult> readReceiptEvent(const nlohmann::json& frame) {
    const auto* data = dataObject(frame);
    if (!data) return std::nullopt;
    // The session id is the one required field; the read time and the last message id may each
    // stay empty.
    const QString sessionId = jsonStringOr(jsonFieldOrNull(*data, "session_id"));
    if (sessionId.isEmpty()) return std::nullopt;
    ChatSocketEvent event = ChatSocketEvent::of(Kind::readReceipt);
    event.receipt = ChatReadReceipt{.sessionId = sessionId,
                                    .readAt = jsonIntOrNull(jsonFieldOrNull(*data, "read_at")),
                                    .lastMessageId = jsonIntOrNull(jsonFieldOrNull(*data, "last_msg_id"))};
    return single(std::move(event));
}

// The error text is reported first in either case. If it reads as an authentication error,
// authRejected follows as a second event and the connection is to be closed; with other errors it
// stays open.
ChatDecodeResult errorEvents(const nlohmann::json& frame) {
    const QString message = jsonStringOr(jsonFieldOrNull(frame, "message"), QStringLiteral("未知错误"));
    ChatDecodeResult result = single(ChatSocketEvent::of(Kind::serverError, message));
    if (isChatAuthError(message)) {
        result.events.push_back(ChatSocketEvent::of(Kind::authRejected));
        result.closeConnection = true;
    }
    return result;
}

}  // namespace

std::optional<ChatDecodeResult> ChatEventDecoder::decode(const QString& frameText) {
    // The string_view below only points at these bytes, so they need a named variable that
    // outlives the parse.
    const QByteArray bytes = frameText.toUtf8();
    const auto frame = platform::parseBoundedJson(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // A discarded value is how nlohmann::json marks failed parsing when it does not throw.
    if (frame.is_discarded() || !frame.is_object()) return std::nullopt;

    const std::string action = jsonStringOr(jsonFieldOrNull(frame, "action")).toStdString();
    if (action == chat_actions::kPing) return ChatDecodeResult{.reply = chatPongAction()};
    if (action == chat_actions::kPong) return ChatDecodeResult{.pongReceived = true};
    if (action == chat_actions::kSent) return messageEvent(frame, Kind::messageSent);
    if (action == chat_actions::kMessage) return messageEvent(frame, Kind::messageReceived);
    if (action == chat_actions::kSessionUpdate) {
        const auto* data = dataObject(frame);
        if (!data) return std::nullopt;
        ChatSocketEvent event = ChatSocketEvent::of(Kind::sessionUpdated);
        // Here `data` is itself the session, whereas message frames hold theirs one level deeper,
        // under "message".
        event.session = parseChatSessionSummary(*data);
        return single(std::move(event));
    }
    if (action == chat_actions::kSessionClosed) {
        // The id is read from the top level of the frame, not from `data`, and the event is
        // emitted even without one.
        return single(ChatSocketEvent::of(Kind::sessionClosed, jsonStringOr(jsonFieldOrNull(frame, "session_id"))));
    }
    if (action == chat_actions::kMySessions) {
        const auto* sessions = listIn(dataObject(frame), "sessions");
        if (!sessions) return std::nullopt;
        ChatSocketEvent event = ChatSocketEvent::of(Kind::sessionList);
        event.sessions = parseObjects(*sessions, chat_actions::kMySessions, "sessions", parseChatSessionSummary);
        return single(std::move(event));
    }
    if (action == chat_actions::kRead) return readReceiptEvent(frame);
    if (action == chat_actions::kHistory) {
        const auto* messages = listIn(dataObject(frame), "messages");
        if (!messages) return std::nullopt;
        ChatSocketEvent event = ChatSocketEvent::of(Kind::historyPage);
        event.messages = parseObjects(*messages, chat_actions::kHistory, "messages", parseChatMessage);
        return single(std::move(event));
    }
    if (action == chat_actions::kError) return errorEvents(frame);
    return std::nullopt;
}

}  // namespace corvane
