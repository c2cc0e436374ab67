#pragma once

#include "app/chat/chat_message_row.h"
#include "app/chat/chat_protocol.h"

#include <QString>

namespace corvane {

// The cache key of a message, unique within its account: "client:S:<client message id>", else
// "local:S:<local id>", else "server:S:<id>", with S the session id ("0" when absent). A message
// without an id of any kind is keyed by its time and content ("server:S:t<seconds>:<digest>"), so
// two such messages of one session do not overwrite each other.
QString chatMessageIdentityKey(const ChatMessage& message);

// A message as a row of the account; the video URL, voice duration, sender, recipient and
// source are not cached.
ChatMessageRowCompanion chatMessageToRow(const ChatMessage& message, const QString& accountId);

// A cached row back as a message; the fields not cached stay absent.
ChatMessage chatMessageFromRow(const ChatMessageRowData& row);

}  // namespace corvane
