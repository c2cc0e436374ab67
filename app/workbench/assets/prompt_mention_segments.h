#pragma once

#include "app/ui/app_theme.h"
#include "app/workbench/assets/library/personal_asset_records.h"
#include "app/workbench/assets/library/prompt_asset_candidates.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// Where a mention was picked from.
enum class PromptMentionOrigin { scriptCopy, personalLibrary };
QString memberName(PromptMentionOrigin origin);       // "scriptCopy", "personalLibrary"
QString memberName(AssetLibraryAssetType kind);       // "character", "scene", "prop"

struct PromptTextSegment final {
    QString text;

    bool operator==(const PromptTextSegment&) const = default;
};

struct PromptMentionSegment final {
    QString mentionId;
    std::optional<QString> scriptAssetId;
    std::optional<std::int64_t> sourceAssetId;
    AssetLibraryAssetType assetType = AssetLibraryAssetType::character;
    PromptMentionOrigin origin = PromptMentionOrigin::scriptCopy;
    QString fallbackText;
    QString canonicalRefKey;
    bool useAsReferenceImage = false;

    bool operator==(const PromptMentionSegment&) const = default;
};

nlohmann::json toJson(const PromptTextSegment& segment);
// Keys in a fixed order; the optional ids and the empty texts are left out.
nlohmann::ordered_json toJson(const PromptMentionSegment& segment);

// The key naming the asset a mention points to: "scriptCopy:<id>" or "personalLibrary:<id>" when
// exactly one of the two ids is given and above 0 (the script asset id read as an integer).
std::optional<QString> promptAssetKeyFor(const std::optional<QString>& scriptAssetId,
                                         std::optional<std::int64_t> sourceAssetId);
std::optional<QString> promptAssetKeyFor(const PromptMentionSegment& mention);

// A prompt as the editor holds it: its text and the segments over it, each covering a range;
// a mention's range ends in its one placeholder character.
struct PromptDocumentSegment final {
    std::variant<PromptTextSegment, PromptMentionSegment> segment;
    int start = 0;
    int length = 0;

    bool operator==(const PromptDocumentSegment&) const = default;
};

struct PromptDocument final {
    QString text;
    std::vector<PromptDocumentSegment> segments;

    bool operator==(const PromptDocument&) const = default;
};

inline constexpr QColor kMentionHighlightColor{130, 230, 202};

// What the editor draws: a run of text in a style, or an inline slot for a mentioned asset's
// image in place of the placeholder (3 of space before it, 1 after).
struct MentionTextSpan final {
    enum class Kind { text, inlineImage };

    Kind kind = Kind::text;
    int start = 0;
    int length = 0;
    QString text;
    AppTextStyle style;
    QString key;       // inline images: "asset-mention-inline-image-" + the mention key, or "null"
    QString imageUrl;  // inline images: empty when the lookup has no asset
    int spaceBefore = 0;
    int spaceAfter = 0;

    bool operator==(const MentionTextSpan&) const = default;
};

using PromptAssetLookup = std::function<std::optional<PromptAssetCandidate>(const QString& key)>;

// The spans of the editor's text: plain text in the base style once the text no longer is the
// document's (the user typed since the document was built), else one or two spans per segment.
std::vector<MentionTextSpan> buildMentionTextSpans(const QString& editorText, const PromptDocument& document,
                                                   const AppTextStyle& baseStyle, const PromptAssetLookup& lookup);

// The small picture at a mention: a 16 by 16 clip of a 22 by 22 thumbnail tile, centred.
class AssetMentionInlineImage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 16;
    static constexpr int kTileSide = 22;

    explicit AssetMentionInlineImage(const QString& imageUrl, QWidget* parent = nullptr);
};

}  // namespace corvane
