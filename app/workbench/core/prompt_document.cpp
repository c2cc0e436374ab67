/*
 * Checks a prompt's segments into a document and derives from it what its readers need: JSON,
 * rendered text, character ranges, asset ids and distinct references. promptDocumentOf raises on
 * the first broken rule, so the later functions do not check a mention's identity again.
 * mentionText is shared by the rendering and the spans, which keeps their positions in step as
 * long as the label function answers the same both times. Reference keys and lookup keys are two
 * notations with their own prefixes and cannot stand in for each other.
 */
#include "app/workbench/core/prompt_document.h"

#include "app/core/app_exceptions.h"

#include <algorithm>
#include <map>

namespace corvane {

namespace {

[[noreturn]] void violation(const QString& message) { throw ArgumentError(QStringLiteral("segments"), message); }

// The identity test compares presence only: both ids absent or both present make the two sides
// equal and raise. The value tests after it then look at the one id that is there, so a script
// asset id of spaces or a source asset id of 0 still fails.
void checkMention(const PromptMention& mention) {
    if (mention.mentionId.trimmed().isEmpty()) violation(QStringLiteral("mentionId must not be blank"));
    if (mention.scriptAssetId.has_value() == mention.sourceAssetId.has_value())
        violation(QStringLiteral("mention must contain exactly one asset identity"));
    if (mention.scriptAssetId && mention.scriptAssetId->trimmed().isEmpty())
        violation(QStringLiteral("scriptAssetId must not be blank"));
    if (mention.sourceAssetId && *mention.sourceAssetId < 1) violation(QStringLiteral("sourceAssetId must be positive"));
}

// Text that is no integer, or one too large for 64 bits, gives nothing instead of 0, so the caller
// can tell it from a real 0.
std::optional<std::int64_t> integerOf(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

}  // namespace

QString memberName(MentionOrigin origin) {
    switch (origin) {
        case MentionOrigin::systemGenerated: return QStringLiteral("systemGenerated");
        case MentionOrigin::userInserted: return QStringLiteral("userInserted");
    }
    return {};
}

QString promptKindName(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::character: return QStringLiteral("character");
        case WorkbenchAssetKind::scene: return QStringLiteral("scene");
        case WorkbenchAssetKind::prop: return QStringLiteral("prop");
    }
    return {};
}

// Takes the vector by value so that it can be moved into the document once every mention has
// passed. Text segments are not checked, and mention ids are compared as given, without trimming.
PromptDocument promptDocumentOf(std::vector<PromptSegment> segments) {
    std::set<QString> seen;
    for (const auto& segment : segments) {
        const auto* mention = std::get_if<PromptMention>(&segment);
        if (!mention) continue;
        checkMention(*mention);
        if (!seen.insert(mention->mentionId).second)
            violation(QStringLiteral("Duplicate prompt mentionId: ") + mention->mentionId);
    }
    return PromptDocument{.segments = std::move(segments), .sections = {}};
}

PromptDocument promptDocumentOfText(const QString& text) {
    if (text.isEmpty()) return {};
    return promptDocumentOf({PromptTextSegment{text}});
}

nlohmann::ordered_json toJson(const PromptTextSegment& segment) {
    nlohmann::ordered_json json;
    json["kind"] = "text";
    json["text"] = segment.text.toStdString();
    return json;
}

// ordered_json writes the keys in the order they are assigned here, so moving a line changes the
// serialised form.
nlohmann::ordered_json toJson(const PromptMention& mention) {
    nlohmann::ordered_json json;
    json["kind"] = "mention";
    json["mentionId"] = mention.mentionId.toStdString();
    if (mention.scriptAssetId) json["scriptAssetId"] = mention.scriptAssetId->toStdString();
    if (mention.sourceAssetId) json["sourceAssetId"] = *mention.sourceAssetId;
    json["assetType"] = promptKindName(mention.kind).toStdString();
    json["origin"] = memberName(mention.origin).toStdString();
    json["textState"] = "visible";
    if (!mention.nameSnapshot.isEmpty()) json["fallbackText"] = mention.nameSnapshot.toStdString();
    if (!mention.canonicalRefKey.isEmpty()) json["canonicalRefKey"] = mention.canonicalRefKey.toStdString();
    json["useAsReferenceImage"] = mention.useAsReferenceImage;
    return json;
}

nlohmann::ordered_json toJson(const PromptDocument& document) {
    nlohmann::ordered_json segments = nlohmann::ordered_json::array();
    // std::visit picks the toJson overload for the segment's actual type, so a new alternative in
    // PromptSegment needs an overload of its own.
    for (const auto& segment : document.segments)
        segments.push_back(std::visit([](const auto& each) { return toJson(each); }, segment));
    nlohmann::ordered_json json;
    json["segments"] = std::move(segments);
    json["sections"] = nlohmann::ordered_json::array();
    return json;
}

std::optional<QString> promptAssetKeyFor(const std::optional<QString>& scriptAssetId,
                                         std::optional<std::int64_t> sourceAssetId) {
    // A script id that is not an integer counts as absent here. So "12" alone gives
    // "scriptCopy:12", "abc" alone gives nothing, and "12" together with a source id also gives
    // nothing.
    const std::optional<std::int64_t> scriptId = scriptAssetId ? integerOf(*scriptAssetId) : std::nullopt;
    if (scriptId && *scriptId > 0 && !sourceAssetId) return QStringLiteral("scriptCopy:") + QString::number(*scriptId);
    if (sourceAssetId && *sourceAssetId > 0 && !scriptId)
        return QStringLiteral("personalLibrary:") + QString::number(*sourceAssetId);
    return std::nullopt;
}

std::optional<QString> promptAssetKeyFor(const PromptMention& mention) {
    return promptAssetKeyFor(mention.scriptAssetId, mention.sourceAssetId);
}

QString canonicalReferenceKey(const PromptMention& mention) {
    if (!mention.canonicalRefKey.isEmpty()) return mention.canonicalRefKey;
    if (mention.sourceAssetId && !mention.scriptAssetId)
        return QStringLiteral("personal::") + QString::number(*mention.sourceAssetId);
    return QStringLiteral("script_copy_asset:") + mention.scriptAssetId.value_or(QString()) + u':';
}

QString mentionText(const PromptMention& mention, const PromptLabel& label) {
    // The test of label comes first because calling an empty std::function throws
    // std::bad_function_call.
    const QString given = label ? label(mention) : QString();
    return u'@' + (given.isEmpty() ? mention.nameSnapshot : given);
}

QString renderPromptDocument(const PromptDocument& document, const PromptLabel& label) {
    QString text;
    for (const auto& segment : document.segments) {
        if (const auto* plain = std::get_if<PromptTextSegment>(&segment)) {
            text += plain->text;
        } else {
            text += mentionText(std::get<PromptMention>(segment), label);
        }
    }
    return text;
}

// Positions count QString's UTF-16 units, so they match indexes into the rendered QString. With
// "Hi " followed by a mention labelled "Ana", the spans are [0, 3) and [3, 7): the "@" counts
// toward the mention.
std::vector<PromptSpan> promptSpans(const PromptDocument& document, const PromptLabel& label) {
    std::vector<PromptSpan> spans;
    spans.reserve(document.segments.size());
    int position = 0;
    for (std::size_t i = 0; i < document.segments.size(); ++i) {
        const auto& segment = document.segments[i];
        const auto* plain = std::get_if<PromptTextSegment>(&segment);
        const int length = int(plain ? plain->text.size() : mentionText(std::get<PromptMention>(segment), label).size());
        spans.push_back({.index = int(i), .segment = segment, .start = position, .end = position + length});
        position += length;
    }
    return spans;
}

std::set<std::int64_t> mentionedPersonalAssetIds(const PromptDocument& document) {
    std::set<std::int64_t> ids;
    for (const auto& segment : document.segments) {
        const auto* mention = std::get_if<PromptMention>(&segment);
        if (mention && mention->sourceAssetId) ids.insert(*mention->sourceAssetId);
    }
    return ids;
}

std::vector<QString> referencedScriptAssetIds(const PromptDocument& document) {
    std::vector<QString> ids;
    for (const auto& segment : document.segments) {
        const auto* mention = std::get_if<PromptMention>(&segment);
        if (!mention || !mention->scriptAssetId) continue;
        // A linear search over the result keeps the order of first mention, which a std::set would
        // lose.
        if (std::find(ids.begin(), ids.end(), *mention->scriptAssetId) == ids.end()) ids.push_back(*mention->scriptAssetId);
    }
    return ids;
}

std::vector<PromptReference> distinctPromptReferences(const PromptDocument& document) {
    std::map<QString, PromptReference> byKey;
    for (const auto& segment : document.segments) {
        const auto* mention = std::get_if<PromptMention>(&segment);
        if (!mention) continue;
        const QString key = canonicalReferenceKey(*mention);
        // try_emplace leaves an existing entry alone, so the first mention of a key stays. The
        // next line then ORs the flag in for first and repeated mentions alike: flags false, true,
        // false under one key end as true.
        auto [it, fresh] = byKey.try_emplace(key, PromptReference{.key = key, .mention = *mention});
        it->second.useAsReferenceImage = it->second.useAsReferenceImage || mention->useAsReferenceImage;
    }
    std::vector<PromptReference> references;
    references.reserve(byKey.size());
    for (auto& [key, reference] : byKey) references.push_back(std::move(reference));
    return references;
}

}  // namespace corvane
