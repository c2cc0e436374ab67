/*
 * Turns the text and mention segments of a prompt into JSON, into asset keys and into the spans an
 * editor draws. The asset key links a mention to its asset: buildMentionTextSpans derives it from
 * the mention's ids, asks the caller's lookup for the asset and puts the image URL into an inline
 * span. The functions keep no state, so spans have to be built again when the text, the document
 * or the lookup's answers change.
 */
#include "app/workbench/assets/prompt_mention_segments.h"

#include "app/workbench/kit/workbench_asset_image.h"

namespace corvane {

QString memberName(PromptMentionOrigin origin) {
    // There is no default case, so a compiler can warn about an enumerator added later; a value
    // outside the enum gives an empty string.
    switch (origin) {
    case PromptMentionOrigin::scriptCopy: return QStringLiteral("scriptCopy");
    case PromptMentionOrigin::personalLibrary: return QStringLiteral("personalLibrary");
    }
    return {};
}

QString memberName(AssetLibraryAssetType kind) {
    switch (kind) {
    case AssetLibraryAssetType::character: return QStringLiteral("character");
    case AssetLibraryAssetType::scene: return QStringLiteral("scene");
    case AssetLibraryAssetType::prop: return QStringLiteral("prop");
    }
    return {};
}

nlohmann::json toJson(const PromptTextSegment& segment) {
    return {{"kind", "text"}, {"text", segment.text.toStdString()}};
}

nlohmann::ordered_json toJson(const PromptMentionSegment& segment) {
    nlohmann::ordered_json json;
    json["kind"] = "mention";
    json["mentionId"] = segment.mentionId.toStdString();
    // The script asset id is written as a string, the source asset id as a number. A missing id
    // leaves out its key rather than writing null, while useAsReferenceImage is written even when
    // false.
    if (segment.scriptAssetId) json["scriptAssetId"] = segment.scriptAssetId->toStdString();
    if (segment.sourceAssetId) json["sourceAssetId"] = *segment.sourceAssetId;
    json["assetType"] = memberName(segment.assetType).toStdString();
    json["origin"] = memberName(segment.origin).toStdString();
    json["textState"] = "visible";
    if (!segment.fallbackText.isEmpty()) json["fallbackText"] = segment.fallbackText.toStdString();
    if (!segment.canonicalRefKey.isEmpty()) json["canonicalRefKey"] = segment.canonicalRefKey.toStdString();
    json["useAsReferenceImage"] = segment.useAsReferenceImage;
    return json;
}

std::optional<QString> promptAssetKeyFor(const std::optional<QString>& scriptAssetId,
                                         std::optional<std::int64_t> sourceAssetId) {
    // An id that does not parse counts as absent, but 0 counts as present: "abc" with source 7
    // gives "personalLibrary:7", while "0" with source 7 gives no key. The parsed number is
    // printed again, so "042" alone becomes "scriptCopy:42".
    std::optional<std::int64_t> scriptId;
    if (scriptAssetId) {
        bool ok = false;
        const qlonglong parsed = scriptAssetId->toLongLong(&ok);
        if (ok) scriptId = parsed;
    }
    if (scriptId && *scriptId > 0 && !sourceAssetId) return QStringLiteral("scriptCopy:") + QString::number(*scriptId);
    if (sourceAssetId && *sourceAssetId > 0 && !scriptId)
        return QStringLiteral("personalLibrary:") + QString::number(*sourceAssetId);
    return std::nullopt;
}

std::optional<QString> promptAssetKeyFor(const PromptMentionSegment& mention) {
    return promptAssetKeyFor(mention.scriptAssetId, mention.sourceAssetId);
}

std::vector<MentionTextSpan> buildMentionTextSpans(const QString& editorText, const PromptDocument& document,
                                                   const AppTextStyle& baseStyle, const PromptAssetLookup& lookup) {
    // The segment ranges index into document.text and would cut any other text at the wrong
    // places, so one span in the base style covers it whole.
    if (editorText != document.text)
        return {{.start = 0, .length = static_cast<int>(editorText.size()), .text = editorText, .style = baseStyle}};
    const AppTextStyle highlight = baseStyle.withColor(kMentionHighlightColor).withWeight(800);
    std::vector<MentionTextSpan> spans;
    for (const auto& part : document.segments) {
        const QString covered = document.text.mid(part.start, part.length);
        if (std::holds_alternative<PromptTextSegment>(part.segment)) {
            spans.push_back({.start = part.start, .length = part.length, .text = covered, .style = baseStyle});
            continue;
        }
        const auto& mention = std::get<PromptMentionSegment>(part.segment);
        // A mention with start 4 and length 5 gives a highlighted span over 4 to 7 and an image
        // slot at 4 + 5 - 1 = 8. With length 1 there is just the placeholder and no text span.
        if (part.length > 1)
            spans.push_back(
                {.start = part.start, .length = part.length - 1, .text = covered.left(part.length - 1), .style = highlight});
        const std::optional<QString> key = promptAssetKeyFor(mention);
        // Without a key or a lookup function no call is made; the slot is still added with an
        // empty URL, so the placeholder stays covered by a span.
        const std::optional<PromptAssetCandidate> asset = key && lookup ? lookup(*key) : std::nullopt;
        spans.push_back({.kind = MentionTextSpan::Kind::inlineImage,
                         .start = part.start + part.length - 1,
                         .length = 1,
                         .text = covered.right(1),
                         .style = baseStyle,
                         .key = QStringLiteral("asset-mention-inline-image-") + key.value_or(QStringLiteral("null")),
                         .imageUrl = asset ? asset->imageUrl : QString(),
                         .spaceBefore = 3,
                         .spaceAfter = 1});
    }
    return spans;
}

AssetMentionInlineImage::AssetMentionInlineImage(const QString& imageUrl, QWidget* parent) : QWidget(parent) {
    setFixedSize(kSide, kSide);
    auto* tile = new WorkbenchAssetImage({.source = imageUrl, .fit = AppImageFit::cover, .use = AppImageUseCase::thumbnail},
                                         this);
    // The tile is drawn larger than the box and centred, so the box crops its edges.
    const int offset = (kSide - kTileSide) / 2;
    // The offset is (16 - 22) / 2 = -3: the tile reaches 3 pixels past each side, and Qt clips a
    // child to its parent's area.
    tile->setGeometry(offset, offset, kTileSide, kTileSide);
}

}  // namespace corvane
