#pragma once

#include "app/workbench/core/prompt_document.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// The editing model behind a prompt field: it keeps the field's text and the prompt document in
// step, applying every edit of the field to the document grapheme by grapheme and treating each
// mention as one unit (touching a mention removes it whole).

namespace corvane {

// The object replacement character a field's label ends each mention with, where it draws the
// mentioned asset's picture.
inline constexpr char16_t kMentionPlaceholder = u'\uFFFC';

enum class PromptTextAffinity { downstream, upstream };

struct PromptTextSelection final {
    int base = -1;
    int extent = -1;
    PromptTextAffinity affinity = PromptTextAffinity::downstream;

    static PromptTextSelection collapsed(int offset) { return {.base = offset, .extent = offset}; }
    bool isCollapsed() const { return base == extent; }
    int start() const { return std::min(base, extent); }
    int end() const { return std::max(base, extent); }
    bool operator==(const PromptTextSelection&) const = default;
};

struct PromptTextRange final {
    int start = 0;
    int end = 0;

    bool operator==(const PromptTextRange&) const = default;
};

// What a text field holds: its text, its selection and the range an input method is composing.
struct PromptEditingValue final {
    QString text;
    PromptTextSelection selection;
    std::optional<PromptTextRange> composing;

    bool operator==(const PromptEditingValue&) const = default;
};

// The change between two field values: what [oldStart, oldEnd) of the old text became, the new
// text's [newStart, newEnd), never splitting a grapheme cluster.
struct PromptTextChange final {
    int oldStart = 0;
    int oldEnd = 0;
    int newStart = 0;
    int newEnd = 0;
    QString inserted;

    bool operator==(const PromptTextChange&) const = default;
};

// Tries, in order, a deletion at the caret, a replacement of the old selection or composing
// range, and the longest common prefix and suffix of grapheme clusters. StateError "Computed
// grapheme change does not reconstruct new text." when even that does not give the new text.
PromptTextChange promptTextChange(const PromptEditingValue& before, const PromptEditingValue& after);

// True at 0, at the end, and where an extended grapheme cluster starts.
bool isGraphemeBoundary(const QString& text, int position);

class PromptDocumentEditor {
public:
    // The value defaults to the rendering with the caret at its end. A given value whose text is
    // not the rendering raises ArgumentError("value", "The initial text must equal the rendered
    // prompt document.").
    PromptDocumentEditor(PromptDocument document, PromptLabel label,
                         std::optional<PromptEditingValue> initial = std::nullopt);

    const PromptDocument& document() const { return m_document; }
    const PromptEditingValue& value() const { return m_value; }
    const std::vector<PromptSpan>& spans() const { return m_spans; }
    const PromptLabel& label() const { return m_label; }

    // Puts the segment in place of the selection (widened over the mentions it touches); the
    // caret lands after it.
    void replaceSelection(const PromptSegment& segment);
    // Takes every change the field makes. A change that touches a mention removes the mention
    // whole; the field then gets the document's rendering with its selection mapped.
    void applyEditedValue(PromptEditingValue next);
    // Renders again after the labels changed (or with a new label function), keeping the
    // selection where it was relative to the segments; an offset inside a relabelled mention
    // snaps to the nearer end.
    void relabel(std::optional<PromptLabel> label = std::nullopt);

private:
    void setDocument(PromptDocument document);

    PromptDocument m_document;
    PromptLabel m_label;
    PromptEditingValue m_value;
    std::vector<PromptSpan> m_spans;
};

// The offset in the plain form (mentions without the placeholder) of a field offset: the
// characters other than the placeholder before it, the offset clamped to the field text first.
int plainOffsetOf(const QString& fieldText, int fieldOffset);
// The field offset of a plain offset (clamped to the plain length): past that many characters
// other than the placeholder, and past any placeholders that follow.
int fieldOffsetOf(const QString& fieldText, int plainOffset);
// The selection mapped offset by offset; one with a negative end becomes a caret at the end of
// the target text.
PromptTextSelection plainSelectionOf(const QString& fieldText, const PromptTextSelection& selection);
PromptTextSelection fieldSelectionOf(const QString& fieldText, const PromptTextSelection& selection);

}  // namespace corvane
