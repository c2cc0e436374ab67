#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/prompt_document.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>

// The assets a prompt editor can mention, by lookup key, and the way back from the plain text an
// editor's host holds to a document of text and mentions.

namespace corvane {

struct PromptAssetReference final {
    std::optional<std::int64_t> assetId;        // a script copy asset
    std::optional<std::int64_t> sourceAssetId;  // a personal library asset
    QString kind;                               // "scene", "person" or "prop"
    QString name;
    QString canonicalRefKey;
    QString imageUrl;

    bool operator==(const PromptAssetReference&) const = default;
    std::size_t hash() const { return hashValues(assetId, sourceAssetId, kind, name, canonicalRefKey, imageUrl); }
};

using PromptAssetReferences = std::map<QString, PromptAssetReference>;  // by lookup key

// The list form the hosts exchange: "assetId" and "sourceAssetId" when given, "kind",
// "nameSnapshot" and "canonicalRefKey".
nlohmann::ordered_json toJson(const PromptAssetReference& reference);

// Entry by entry: ids only as integers of at least 1; an entry without a lookup key or a
// non-empty name ("nameSnapshot", else "name") is skipped; a later entry of a key replaces the
// earlier one.
PromptAssetReferences readPromptAssetReferences(const nlohmann::json& list);

// Every "@" + a reference's name becomes a mention of it (the earliest, and of two at one place
// the longer name), with ids "shared:<lookup key>:<n>"; the rest stays text.
PromptDocument parsePromptTextWithReferences(const QString& text, const PromptAssetReferences& references);

}  // namespace corvane
