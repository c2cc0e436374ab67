/*
 * Converts between stored asset references, JSON and prompt documents. readPromptAssetReferences()
 * checks a JSON list and builds the map by lookup key that parsePromptTextWithReferences() then
 * searches for names in plain text. Each match becomes a mention carrying the reference's ids,
 * kind and canonical key, and the text between matches is kept unchanged. toJson() writes a single
 * reference in a form the reader accepts.
 */
#include "app/workbench/kit/prompt_asset_references.h"

#include "app/core/json_validators.h"

#include <algorithm>

namespace corvane {

namespace {

using nlohmann::json;

// Zero, negative and non-integer values count as no id.
std::optional<std::int64_t> positiveId(const json& value) {
    const auto number = jsonExactInt(value);
    if (!number || *number < 1) return std::nullopt;
    return number;
}

// Gives an empty string for anything but a JSON string, and also for an empty one; callers test
// the result with isEmpty().
QString nonEmptyText(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// "person" is the stored word for a character, and unknown or empty kinds fall back to it as well.
WorkbenchAssetKind mentionKindOf(const QString& kind) {
    if (kind == u"scene") return WorkbenchAssetKind::scene;
    if (kind == u"prop") return WorkbenchAssetKind::prop;
    return WorkbenchAssetKind::character;
}

}  // namespace

// An ordered object keeps the keys in the order written here. The image URL is left out, so a
// reference read back from this form has none.
nlohmann::ordered_json toJson(const PromptAssetReference& reference) {
    nlohmann::ordered_json json;
    if (reference.assetId) json["assetId"] = *reference.assetId;
    if (reference.sourceAssetId) json["sourceAssetId"] = *reference.sourceAssetId;
    json["kind"] = reference.kind.toStdString();
    json["nameSnapshot"] = reference.name.toStdString();
    json["canonicalRefKey"] = reference.canonicalRefKey.toStdString();
    return json;
}

PromptAssetReferences readPromptAssetReferences(const json& list) {
    PromptAssetReferences references;
    if (!list.is_array()) return references;
    for (const json& entry : list) {
        PromptAssetReference reference;
        reference.assetId = positiveId(jsonFieldOrNull(entry, "assetId"));
        reference.sourceAssetId = positiveId(jsonFieldOrNull(entry, "sourceAssetId"));
        const std::optional<QString> key = promptAssetKeyFor(
            reference.assetId ? std::optional(QString::number(*reference.assetId)) : std::nullopt, reference.sourceAssetId);
        // Only a missing or null "nameSnapshot" falls back to "name". One that is present but
        // empty or not a string leaves the name empty, and the entry is skipped.
        const json& snapshot = jsonFieldOrNull(entry, "nameSnapshot");
        reference.name = nonEmptyText(snapshot.is_null() ? jsonFieldOrNull(entry, "name") : snapshot);
        if (!key || reference.name.isEmpty()) continue;
        const json& kind = jsonFieldOrNull(entry, "kind");
        reference.kind = kind.is_string() ? nonEmptyText(kind) : QStringLiteral("person");
        const QString canonical = nonEmptyText(jsonFieldOrNull(entry, "canonicalRefKey"));
        // A stored key wins. Otherwise one is built from the ids: source asset 7 alone gives
        // "personal::7", and asset 12 gives "script_copy_asset:12:", even when a source asset id
        // is present too.
        if (!canonical.isEmpty()) {
            reference.canonicalRefKey = canonical;
        } else if (!reference.assetId) {
            reference.canonicalRefKey = QStringLiteral("personal::") + QString::number(reference.sourceAssetId.value_or(0));
        } else {
            reference.canonicalRefKey = QStringLiteral("script_copy_asset:") + QString::number(*reference.assetId) + u':';
        }
        reference.imageUrl = nonEmptyText(jsonFieldOrNull(entry, "imageUrl")).trimmed();
        references.insert_or_assign(*key, std::move(reference));
    }
    return references;
}

PromptDocument parsePromptTextWithReferences(const QString& text, const PromptAssetReferences& references) {
    if (text.isEmpty()) return {};
    // Checked here because a map built by other means than the reader may hold empty names, and an
    // empty name would match every "@".
    const bool anyName = std::any_of(references.begin(), references.end(),
                                     [](const auto& entry) { return !entry.second.name.isEmpty(); });
    if (!anyName) return promptDocumentOfText(text);

    std::vector<PromptSegment> segments;
    qsizetype position = 0;
    int made = 0;
    // Each pass takes the next mention. In "hi @Ann Lee!" with the names "Ann" and "Ann Lee", both
    // match at 3 and the longer wins; "hi " becomes text, the position moves to 3 + 1 + 7 = 11,
    // and "!" is left as the tail.
    for (;;) {
        qsizetype found = -1;
        const std::pair<const QString, PromptAssetReference>* chosen = nullptr;
        for (const auto& entry : references) {
            if (entry.second.name.isEmpty()) continue;
            const qsizetype at = text.indexOf(u'@' + entry.second.name, position);
            if (at < 0) continue;
            const bool earlier = found < 0 || at < found;
            // Evaluated safely without a null test, as at equals found only after an earlier match
            // has set chosen. Equal names at one place keep the first in key order.
            const bool longerHere = at == found && entry.second.name.size() > chosen->second.name.size();
            if (earlier || longerHere) {
                found = at;
                chosen = &entry;
            }
        }
        if (!chosen) break;
        if (found > position) segments.emplace_back(PromptTextSegment{text.mid(position, found - position)});
        const PromptAssetReference& reference = chosen->second;
        PromptMention mention;
        // The running number keeps ids distinct when one asset is mentioned twice: for a key K
        // first in the text, "shared:K:0" and then "shared:K:1".
        mention.mentionId = QStringLiteral("shared:%1:%2").arg(chosen->first).arg(made++);
        if (reference.assetId) mention.scriptAssetId = QString::number(*reference.assetId);
        mention.sourceAssetId = reference.sourceAssetId;
        mention.kind = mentionKindOf(reference.kind);
        // A source asset id alone decides the origin, whether or not a script copy id is present.
        mention.origin = reference.sourceAssetId ? MentionOrigin::userInserted : MentionOrigin::systemGenerated;
        mention.nameSnapshot = reference.name;
        mention.canonicalRefKey = reference.canonicalRefKey;
        mention.useAsReferenceImage = true;
        segments.emplace_back(std::move(mention));
        position = found + 1 + reference.name.size();
    }
    if (position < text.size()) segments.emplace_back(PromptTextSegment{text.mid(position)});
    return promptDocumentOf(std::move(segments));
}

}  // namespace corvane
