#pragma once

#include "app/discover/inspiration_records.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Readers of the inspiration endpoints' data objects. Every failure raises
// WorkbenchDataException; field failures read "Inspiration field <key> must be ...".

namespace corvane {

// "official:<a>:<b>:<id>" or "user:<a>:<b>:<id>"; none for any other shape.
std::optional<InspirationWorkRef> decodeInspirationWorkKey(const QString& key);

// The id of a text that is exactly the decimal form of an integer above 0 ("7", not "07",
// "+7" or " 7"); none otherwise.
std::optional<qint64> canonicalPositiveId(const QString& text);

InspirationWork parseInspirationFeedItem(const nlohmann::json& item);
InspirationWork parseInspirationUserDetail(const nlohmann::json& data);
InspirationWork parseInspirationOfficialDetail(const nlohmann::json& data);
InspirationPlayToken parseInspirationPlayToken(const nlohmann::json& data);
InspirationForkResult parseInspirationForkResult(const nlohmann::json& data);

// A feed page as the caller asked for it: page 1 keeps only its first `limit` items, and
// hasMore is also true when that dropped some.
InspirationPage parseInspirationPage(const nlohmann::json& data, qint64 limit, qint64 page);

// The first `limit` items of a page (the shared first page cut for one caller).
InspirationPage trimInspirationPage(const InspirationPage& page, qint64 limit);

}  // namespace corvane
