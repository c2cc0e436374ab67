/*
 * Turns a prompt document into the runs a field draws, splitting each mention into highlighted
 * label text and a one-character image slot. Offsets are taken from the document's own rendering,
 * so they fit the editor's text only while the two strings are equal; on any difference the whole
 * text becomes one run in the base style.
 */
#include "app/workbench/kit/prompt_mention_segments.h"

namespace corvane {

std::vector<MentionTextSpan> buildMentionTextSpans(const QString& editorText, const PromptDocument& document,
                                                   const PromptLabel& label, const AppTextStyle& baseStyle,
                                                   const PromptAssetLookup& lookup) {
    const QString rendered = renderPromptDocument(document, label);
    if (editorText != rendered)
        return {{.start = 0, .length = static_cast<int>(editorText.size()), .text = editorText, .style = baseStyle}};
    const AppTextStyle highlight = baseStyle.withColor(kMentionHighlightColor).withWeight(800);
    std::vector<MentionTextSpan> shown;
    for (const auto& span : promptSpans(document, label)) {
        const int length = span.end - span.start;
        const QString covered = rendered.mid(span.start, length);
        if (!span.isMention()) {
            shown.push_back({.start = span.start, .length = length, .text = covered, .style = baseStyle});
            continue;
        }
        const auto& mention = std::get<PromptMention>(span.segment);
        // A label of one character is the placeholder alone and gets no highlighted run. A mention
        // from 5 to 10 gives text at 5 with length 4 and an image slot at 9.
        if (length > 1)
            shown.push_back({.start = span.start, .length = length - 1, .text = covered.left(length - 1), .style = highlight});
        const std::optional<QString> key = promptAssetKeyFor(mention);
        // A missing key or an empty lookup leaves the URL empty, but the slot is still emitted so
        // the spans go on covering the placeholder.
        const std::optional<PromptAssetCandidate> asset = key && lookup ? lookup(*key) : std::nullopt;
        shown.push_back({.kind = MentionTextSpan::Kind::inlineImage,
                         .start = span.end - 1,
                         .length = 1,
                         .text = covered.right(1),
                         .style = baseStyle,
                         .key = QStringLiteral("asset-mention-inline-image-") + key.value_or(QStringLiteral("null")),
                         .imageUrl = asset ? asset->imageUrl : QString(),
                         .spaceBefore = 3,
                         .spaceAfter = 1});
    }
    return shown;
}

}  // namespace corvane
