#pragma once

#include "app/ui/app_theme.h"
#include "app/workbench/kit/prompt_asset_candidate.h"
#include "app/workbench/core/prompt_document.h"
#include "app/workbench/kit/asset_mention_inline_image.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// How a prompt field draws its document: mentions highlighted, with the mentioned asset's small
// picture in place of the placeholder character that ends each mention's label.

namespace corvane {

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

// The spans of the editor's text, whose labels end in the placeholder: plain text in the base
// style once the text no longer is the document's rendering (the user typed since the document
// was built), else one span per text segment and two per mention.
std::vector<MentionTextSpan> buildMentionTextSpans(const QString& editorText, const PromptDocument& document,
                                                   const PromptLabel& label, const AppTextStyle& baseStyle,
                                                   const PromptAssetLookup& lookup);

}  // namespace corvane
