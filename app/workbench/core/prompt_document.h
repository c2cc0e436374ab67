#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

// A shot's prompt as the workbench keeps it: plain text alternating with @-mentions of assets of
// the script copy or of the personal library. Every document is built through promptDocumentOf,
// which holds its invariants; the editors, the storyboard records and the shot video request all
// read the same keys, rendering and references from here.

namespace corvane {

// How a mention came to be: made by the service or the script copy, or put in by the user from
// the personal library.
enum class MentionOrigin { systemGenerated, userInserted };
// Every mention this client makes or reads is visible.
enum class MentionTextState { visible };

QString memberName(MentionOrigin origin);          // "systemGenerated", "userInserted"
QString promptKindName(WorkbenchAssetKind kind);   // "character", "scene", "prop"

struct PromptTextSegment final {
    QString text;

    bool operator==(const PromptTextSegment&) const = default;
    std::size_t hash() const { return hashValues(text); }
};

struct PromptMention final {
    QString mentionId;
    std::optional<QString> scriptAssetId;
    std::optional<std::int64_t> sourceAssetId;
    WorkbenchAssetKind kind = WorkbenchAssetKind::character;
    MentionOrigin origin = MentionOrigin::systemGenerated;
    MentionTextState textState = MentionTextState::visible;
    QString nameSnapshot;  // the asset's name when the mention was made; the fallback label
    QString canonicalRefKey;
    bool useAsReferenceImage = true;

    bool operator==(const PromptMention&) const = default;
    std::size_t hash() const {
        return hashValues(mentionId, scriptAssetId, sourceAssetId, kind, origin, textState, nameSnapshot,
                          canonicalRefKey, useAsReferenceImage);
    }
};

using PromptSegment = std::variant<PromptTextSegment, PromptMention>;

struct PromptDocument final {
    std::vector<PromptSegment> segments;
    std::vector<nlohmann::json> sections;  // always empty here; kept for the serialised form

    bool operator==(const PromptDocument&) const = default;
    std::size_t hash() const { return hashValues(segments, sections); }
    bool isEmpty() const { return segments.empty(); }
};

// The segments as a document, after the invariants: the first violation raises
// ArgumentError("segments", one of "mentionId must not be blank", "mention must contain exactly
// one asset identity", "scriptAssetId must not be blank", "sourceAssetId must be positive",
// "Duplicate prompt mentionId: <id>").
PromptDocument promptDocumentOf(std::vector<PromptSegment> segments);
// A document of one text segment (none for an empty text).
PromptDocument promptDocumentOfText(const QString& text);

// The serialised form: {"kind": "text", "text"}; a mention's keys in a fixed order with the
// optional ids and empty texts left out; {"segments": [...], "sections": []}.
nlohmann::ordered_json toJson(const PromptTextSegment& segment);
nlohmann::ordered_json toJson(const PromptMention& mention);
nlohmann::ordered_json toJson(const PromptDocument& document);

// The lookup key of the asset behind a mention: "scriptCopy:<id>" or "personalLibrary:<id>" when
// exactly one of the two ids is given and above 0 (the script asset id read as an integer).
std::optional<QString> promptAssetKeyFor(const std::optional<QString>& scriptAssetId,
                                         std::optional<std::int64_t> sourceAssetId);
std::optional<QString> promptAssetKeyFor(const PromptMention& mention);

// The mention's canonicalRefKey when set; else "personal::<source id>" for a library asset and
// "script_copy_asset:<script id>:" for a script copy asset.
QString canonicalReferenceKey(const PromptMention& mention);

// The label of a mention in a rendering; an empty label shows the name snapshot.
using PromptLabel = std::function<QString(const PromptMention& mention)>;

// "@" + the mention's label (its name snapshot when the label is empty or there is no function).
QString mentionText(const PromptMention& mention, const PromptLabel& label);
QString renderPromptDocument(const PromptDocument& document, const PromptLabel& label = {});

// One segment of a document and its range [start, end) in the rendering.
struct PromptSpan final {
    int index = 0;
    PromptSegment segment;
    int start = 0;
    int end = 0;

    bool isMention() const { return std::holds_alternative<PromptMention>(segment); }
    bool operator==(const PromptSpan&) const = default;
};
// Contiguous from 0, one per segment in order.
std::vector<PromptSpan> promptSpans(const PromptDocument& document, const PromptLabel& label = {});

// The personal library assets the document mentions.
std::set<std::int64_t> mentionedPersonalAssetIds(const PromptDocument& document);
// The script asset ids of the mentions, first mention first, without repeats.
std::vector<QString> referencedScriptAssetIds(const PromptDocument& document);

// One entry per canonical reference key, sorted by key: whether any of its mentions serves as a
// reference image, and the first mention with the key.
struct PromptReference final {
    QString key;
    bool useAsReferenceImage = false;
    PromptMention mention;

    bool operator==(const PromptReference&) const = default;
};
std::vector<PromptReference> distinctPromptReferences(const PromptDocument& document);

}  // namespace corvane
