/*
 * Keeps a prompt document and its displayed text in step while either side changes. An edit
 * arrives as a complete new field value, which is compared with the stored one to find a single
 * replaced range; that range is widened so no mention is cut, and the segments are rebuilt around
 * it. The document is then rendered again, and if the result differs from the field's text,
 * selection and composing offsets are carried over. Spans index the stored text, so document,
 * spans and value must change together. Separate functions convert offsets between field text and
 * text without placeholders.
 */
#include "app/workbench/kit/prompt_document_editor.h"

#include "app/core/app_exceptions.h"

#include <QTextBoundaryFinder>

namespace corvane {

namespace {

int textLength(const QString& text) { return int(text.size()); }

// Brings a value from outside into range before offsets are used for slicing. A selection with a
// negative or too large end becomes a caret at the end of the text, while a bad composing range is
// dropped instead of moved.
PromptEditingValue sanitised(PromptEditingValue value) {
    const int length = textLength(value.text);
    const auto& s = value.selection;
    if (s.start() < 0 || s.base > length || s.extent > length) value.selection = PromptTextSelection::collapsed(length);
    if (value.composing) {
        const auto& c = *value.composing;
        if (c.start < 0 || c.end < 0 || c.start > c.end || c.end > length) value.composing.reset();
    }
    return value;
}

// Returns the cluster edges including 0 and the text's length, so n clusters give n + 1 entries
// and an empty text gives just {0}. For "a" followed by "e" with a combining accent the result is
// {0, 1, 3}.
std::vector<int> clusterBoundaries(const QString& text) {
    std::vector<int> boundaries{0};
    if (text.isEmpty()) return boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(0);
    int position = 0;
    while (position < textLength(text)) {
        qsizetype next = finder.toNextBoundary();
        if (next < 0) next = text.size();
        // The loop ends only if position grows, so a finder that stands still raises an error
        // instead of spinning forever.
        if (next <= position) throw StateError(QStringLiteral("CharacterBoundary did not advance."));
        position = int(next);
        boundaries.push_back(position);
    }
    return boundaries;
}

QString replaced(const QString& text, int start, int end, const QString& with) {
    return text.left(start) + with + text.mid(end);
}

// The carets tell which of several equal characters went. With "aaa" and the caret at 1, a
// backspace leaves "aa" with the caret at 0: removed is 1, 1 - 0 equals it, and the range is [0,
// 1). A plain comparison of the texts would report [2, 3), which could lie beside a different
// mention.
std::optional<PromptTextChange> deletionAtCaret(const PromptEditingValue& before, const PromptEditingValue& after) {
    const int removed = textLength(before.text) - textLength(after.text);
    if (!before.selection.isCollapsed() || !after.selection.isCollapsed() || removed <= 0) return std::nullopt;
    const int oldCaret = before.selection.base;
    const int newCaret = after.selection.base;
    int start = 0;
    if (oldCaret - newCaret == removed) {
        start = newCaret;  // backspace
    } else if (oldCaret == newCaret) {
        start = oldCaret;  // forward delete
    } else {
        return std::nullopt;
    }
    const int end = start + removed;
    if (start < 0 || end > textLength(before.text)) return std::nullopt;
    // The old text must not be cut inside a cluster, and the caret in the new text must be on an
    // edge too, because the characters that now meet there can join into one cluster.
    if (!isGraphemeBoundary(before.text, start) || !isGraphemeBoundary(before.text, end) ||
        !isGraphemeBoundary(after.text, newCaret))
        return std::nullopt;
    // Matching lengths and carets do not prove a deletion: "ni" turning into one other character
    // also shortens the text by one and moves the caret back by one. Rebuilding the text rules
    // that out.
    if (replaced(before.text, start, end, QString()) != after.text) return std::nullopt;
    return PromptTextChange{.oldStart = start, .oldEnd = end, .newStart = newCaret, .newEnd = newCaret, .inserted = {}};
}

// Tests the guess that just [a, d) of the old text was replaced. For "hello world" with 6 and 11
// becoming "hello you", newEnd is 11 + 9 - 11 = 9 and the inserted text is "you".
std::optional<PromptTextChange> replacementOf(const PromptEditingValue& before, const PromptEditingValue& after, int a,
                                              int d) {
    const int oldLength = textLength(before.text);
    const int newLength = textLength(after.text);
    if (a < 0 || d < a || d > oldLength) return std::nullopt;
    const int newEnd = d + newLength - oldLength;
    // A newEnd before a means the text shrank by more than the range holds, so something outside
    // it changed as well.
    if (newEnd < a || newEnd > newLength) return std::nullopt;
    if (!isGraphemeBoundary(before.text, a) || !isGraphemeBoundary(before.text, d) ||
        !isGraphemeBoundary(after.text, a) || !isGraphemeBoundary(after.text, newEnd))
        return std::nullopt;
    const QString inserted = after.text.mid(a, newEnd - a);
    if (replaced(before.text, a, d, inserted) != after.text) return std::nullopt;
    return PromptTextChange{.oldStart = a, .oldEnd = d, .newStart = a, .newEnd = newEnd, .inserted = inserted};
}

// Compares whole clusters from the front, then from the back, and reports what lies between.
// "abcd" to "abXd" has a prefix of 2 and a suffix of 1, so [2, 3) became "X". Equal neighbours
// make the position ambiguous, and the change is then placed as late as the common prefix allows.
PromptTextChange generalChange(const QString& before, const QString& after) {
    const std::vector<int> oldBounds = clusterBoundaries(before);
    const std::vector<int> newBounds = clusterBoundaries(after);
    const auto cluster = [](const QString& text, const std::vector<int>& bounds, std::size_t i) {
        return QStringView(text).mid(bounds[i], bounds[i + 1] - bounds[i]);
    };
    const std::size_t oldCount = oldBounds.size() - 1;
    const std::size_t newCount = newBounds.size() - 1;
    std::size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && cluster(before, oldBounds, prefix) == cluster(after, newBounds, prefix))
        ++prefix;
    std::size_t suffix = 0;
    // The suffix may use only clusters the prefix has not claimed. Without this limit "aa" to "a"
    // would count the remaining letter twice and give a newEnd of 0 below a newStart of 1.
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           cluster(before, oldBounds, oldCount - 1 - suffix) == cluster(after, newBounds, newCount - 1 - suffix))
        ++suffix;
    PromptTextChange change{.oldStart = oldBounds[prefix],
                            .oldEnd = oldBounds[oldCount - suffix],
                            .newStart = newBounds[prefix],
                            .newEnd = newBounds[newCount - suffix],
                            .inserted = {}};
    change.inserted = after.mid(change.newStart, change.newEnd - change.newStart);
    if (replaced(before, change.oldStart, change.oldEnd, change.inserted) != after)
        throw StateError(QStringLiteral("Computed grapheme change does not reconstruct new text."));
    return change;
}

// The range widened over every mention it overlaps, or, collapsed, lies strictly inside.
PromptTextRange expandedOverMentions(const std::vector<PromptSpan>& spans, int start, int end) {
    int s = start;
    int e = end;
    // The comparisons are strict, so a range that merely meets a mention's edge leaves it alone.
    // For a mention at 4 to 9, the range 8 to 9 and a caret at 6 both widen to 4 to 9, while 9 to
    // 10 and a caret at 9 stay as they are.
    for (const auto& span : spans) {
        if (!span.isMention() || span.start == span.end) continue;
        const bool overlaps = s != e && s < span.end && span.start < e;
        const bool inside = s == e && span.start < s && s < span.end;
        if (overlaps || inside) {
            s = std::min(s, span.start);
            e = std::max(e, span.end);
        }
    }
    return {.start = s, .end = e};
}

// Drops empty text segments and joins neighbouring ones, so cutting and inserting does not leave
// the text in ever smaller pieces. "ab", "" and "cd" become one "abcd"; a mention between two
// texts keeps them apart.
std::vector<PromptSegment> normalised(std::vector<PromptSegment> segments) {
    std::vector<PromptSegment> merged;
    for (auto& segment : segments) {
        auto* text = std::get_if<PromptTextSegment>(&segment);
        if (text && text->text.isEmpty()) continue;
        if (text && !merged.empty()) {
            if (auto* previous = std::get_if<PromptTextSegment>(&merged.back())) {
                previous->text += text->text;
                continue;
            }
        }
        merged.push_back(std::move(segment));
    }
    return merged;
}

// Rebuilds the segment list as what lies before a, the inserted segments, then what lies after d.
// The spans must come from the current document and the range must already be widened over
// mentions.
PromptDocument spliced(const PromptDocument& document, const std::vector<PromptSpan>& spans, int a, int d,
                       const std::vector<PromptSegment>& inserted) {
    std::vector<PromptSegment> before;
    std::vector<PromptSegment> after;
    for (const auto& span : spans) {
        if (const auto* text = std::get_if<PromptTextSegment>(&span.segment)) {
            // One text span can feed both sides: "hello" at 0 to 5 with a = 1 and d = 3 gives "h"
            // before and "lo" after.
            const int keepUntil = std::min(span.end, a);
            if (span.start < keepUntil) before.emplace_back(PromptTextSegment{text->text.left(keepUntil - span.start)});
            const int resumeAt = std::max(span.start, d);
            if (resumeAt < span.end) after.emplace_back(PromptTextSegment{text->text.mid(resumeAt - span.start)});
            continue;
        }
        // A mention rendered as nothing has no character a range could cover, so it is kept and
        // only its side is chosen: before the insertion when it starts at or before a, otherwise
        // after it.
        if (span.start == span.end) {
            (a >= span.start ? before : after).push_back(span.segment);
        } else if (span.end <= a) {
            before.push_back(span.segment);
        } else if (span.start >= d) {
            after.push_back(span.segment);
        }  // a mention the range overlaps goes whole
    }
    std::vector<PromptSegment> segments = std::move(before);
    segments.insert(segments.end(), inserted.begin(), inserted.end());
    segments.insert(segments.end(), after.begin(), after.end());
    // The new document is made from segments alone, so the sections have to be copied over from
    // the old one.
    PromptDocument next = promptDocumentOf(normalised(std::move(segments)));
    next.sections = document.sections;
    return next;
}

// A mention is as long as its label makes it, so this must be given the same label function as the
// rendering in which the length is used.
int segmentLength(const PromptSegment& segment, const PromptLabel& label) {
    if (const auto* text = std::get_if<PromptTextSegment>(&segment)) return textLength(text->text);
    return textLength(mentionText(std::get<PromptMention>(segment), label));
}

// Where an offset of the field's new value lands in the re-rendered text.
int mappedThroughChange(int offset, const PromptTextChange& change, const PromptTextRange& expanded) {
    if (offset < 0) return offset;
    const int insertedLength = textLength(change.inserted);
    // With a mention at 4 to 9, a backspace at 9 gives the change [8, 9) and the widened range 4
    // to 9. The field's caret at 8 then becomes min(8, 4) = 4, where the mention began.
    if (offset <= change.newStart) return std::min(offset, expanded.start);
    // Inside the inserted text an offset keeps its distance from the insertion's start, which has
    // moved to the start of the widened range.
    if (offset <= change.newEnd) return offset + expanded.start - change.newStart;
    // Past the insertion, the offset is first turned back into one of the old text. In the same
    // example 10 becomes 9 + 10 - 8 = 11, two past the widened end, and so lands at 4 + 0 + 2 = 6.
    const int old = change.oldEnd + offset - change.newEnd;
    if (old > expanded.end) return expanded.start + insertedLength + (old - expanded.end);
    // What remains pointed into the part of a mention that was removed along with the edit, so it
    // goes right behind the inserted text.
    return expanded.start + insertedLength;
}

// The same document rendered twice, under the old labels and the new ones.
struct Renderings {
    // These are references, so the texts and span lists must stay unchanged until the mapping is
    // done. Both lists come from the same document, which lets spans be paired by index.
    const QString& oldText;
    const std::vector<PromptSpan>& oldSpans;
    const QString& newText;
    const std::vector<PromptSpan>& newSpans;
};

// Uses the first old span that ends at or after the offset, so an offset on a seam belongs to the
// span before it. When "Ann" at 4 to 7 becomes "Annabel" at 4 to 11, offset 5 goes to 4, while 6
// and 7 go to 11.
int mappedThroughSpans(int offset, const Renderings& r) {
    if (offset < 0) return offset;
    for (std::size_t i = 0; i < r.oldSpans.size() && i < r.newSpans.size(); ++i) {
        const auto& was = r.oldSpans[i];
        if (was.end < offset) continue;
        const auto& now = r.newSpans[i];
        if (offset == was.end) return now.end;
        const bool relabelled = was.isMention() && QStringView(r.oldText).mid(was.start, was.end - was.start) !=
                                                       QStringView(r.newText).mid(now.start, now.end - now.start);
        if (relabelled && was.start < offset) {
            return (offset - was.start) < (was.end - offset) ? now.start : now.end;
        }
        return now.start + std::min(offset - was.start, now.end - now.start);
    }
    return textLength(r.newText);
}

}  // namespace

bool isGraphemeBoundary(const QString& text, int position) {
    if (position < 0 || position > textLength(text)) return false;
    if (position == 0 || position == textLength(text)) return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

PromptTextChange promptTextChange(const PromptEditingValue& before, const PromptEditingValue& after) {
    if (const auto deletion = deletionAtCaret(before, after)) return *deletion;
    const auto& selection = before.selection;
    // An unset selection has negative ends and cannot name a replaced range.
    if (selection.base >= 0 && selection.extent >= 0) {
        if (const auto change = replacementOf(before, after, selection.start(), selection.end())) return *change;
    }
    // An input method often replaces its whole composing range while the selection is just a caret
    // at the end of it, so the selection alone would not explain the change.
    if (before.composing) {
        if (const auto change = replacementOf(before, after, before.composing->start, before.composing->end))
            return *change;
    }
    return generalChange(before.text, after.text);
}

PromptDocumentEditor::PromptDocumentEditor(PromptDocument document, PromptLabel label,
                                           std::optional<PromptEditingValue> initial)
    : m_document(std::move(document)), m_label(std::move(label)) {
    const QString rendered = renderPromptDocument(m_document, m_label);
    // Spans are computed from the document's rendering, so a different starting text would make
    // their offsets point at the wrong characters.
    if (initial && initial->text != rendered)
        throw ArgumentError(QStringLiteral("value"), QStringLiteral("The initial text must equal the rendered prompt document."),
                            initial->text);
    m_value = sanitised(initial.value_or(
        PromptEditingValue{.text = rendered, .selection = PromptTextSelection::collapsed(textLength(rendered)), .composing = {}}));
    m_spans = promptSpans(m_document, m_label);
}

// Replaces document and spans but leaves m_value alone. Until the caller stores the new rendering
// there, the spans do not fit the stored text.
void PromptDocumentEditor::setDocument(PromptDocument document) {
    m_document = std::move(document);
    m_spans = promptSpans(m_document, m_label);
}

void PromptDocumentEditor::replaceSelection(const PromptSegment& segment) {
    const PromptTextRange range = expandedOverMentions(m_spans, m_value.selection.start(), m_value.selection.end());
    setDocument(spliced(m_document, m_spans, range.start, range.end, {segment}));
    const QString rendered = renderPromptDocument(m_document, m_label);
    // The inserted segment begins at the widened start, so its rendered length added to that gives
    // the position right behind it.
    const int caret = range.start + segmentLength(segment, m_label);
    m_value = {.text = rendered, .selection = PromptTextSelection::collapsed(caret), .composing = std::nullopt};
}

void PromptDocumentEditor::applyEditedValue(PromptEditingValue next) {
    next = sanitised(std::move(next));
    // With the text unchanged only the selection and composing range move, and the document is not
    // rebuilt. Callers use this path to set the selection before an edit or a replacement.
    if (next.text == m_value.text) {
        m_value.selection = next.selection;
        m_value.composing = next.composing;
        return;
    }
    // The stored value still has to be the field's state before the edit, because its selection
    // and composing range decide how the change is read.
    const PromptTextChange change = promptTextChange(m_value, next);
    const PromptTextRange expanded = expandedOverMentions(m_spans, change.oldStart, change.oldEnd);
    std::vector<PromptSegment> inserted;
    if (!change.inserted.isEmpty()) inserted.emplace_back(PromptTextSegment{change.inserted});
    setDocument(spliced(m_document, m_spans, expanded.start, expanded.end, inserted));
    const QString rendered = renderPromptDocument(m_document, m_label);
    // When no mention was cut, the rendering equals what the field already shows, and its own
    // selection, affinity and composing range can be kept as they are.
    if (rendered == next.text) {
        m_value = std::move(next);
        return;
    }
    PromptEditingValue mapped{.text = rendered, .selection = next.selection, .composing = std::nullopt};
    mapped.selection.base = mappedThroughChange(next.selection.base, change, expanded);
    mapped.selection.extent = mappedThroughChange(next.selection.extent, change, expanded);
    if (next.composing)
        mapped.composing = PromptTextRange{.start = mappedThroughChange(next.composing->start, change, expanded),
                                           .end = mappedThroughChange(next.composing->end, change, expanded)};
    m_value = sanitised(std::move(mapped));
}

void PromptDocumentEditor::relabel(std::optional<PromptLabel> label) {
    if (label) m_label = std::move(*label);
    // The old spans are copied first because the next statement overwrites them and the mapping
    // needs both sets.
    const std::vector<PromptSpan> oldSpans = m_spans;
    m_spans = promptSpans(m_document, m_label);
    const QString rendered = renderPromptDocument(m_document, m_label);
    const Renderings renderings{.oldText = m_value.text, .oldSpans = oldSpans, .newText = rendered, .newSpans = m_spans};
    PromptEditingValue next{.text = rendered, .selection = m_value.selection, .composing = std::nullopt};
    next.selection.base = mappedThroughSpans(m_value.selection.base, renderings);
    next.selection.extent = mappedThroughSpans(m_value.selection.extent, renderings);
    if (m_value.composing)
        next.composing = PromptTextRange{.start = mappedThroughSpans(m_value.composing->start, renderings),
                                         .end = mappedThroughSpans(m_value.composing->end, renderings)};
    // Assigned last, since renderings refers to the old text inside m_value until the offsets are
    // mapped.
    m_value = std::move(next);
}

int plainOffsetOf(const QString& fieldText, int fieldOffset) {
    const int offset = std::clamp(fieldOffset, 0, textLength(fieldText));
    int plain = 0;
    for (int i = 0; i < offset; ++i) {
        if (fieldText[i] != QChar(kMentionPlaceholder)) ++plain;
    }
    return plain;
}

// For a name "Ann" followed by its placeholder, plain offset 3 first stops at field offset 3 and
// then steps over the placeholder to 4. A caret restored from plain text therefore lands behind
// the mention and not inside it.
int fieldOffsetOf(const QString& fieldText, int plainOffset) {
    const int plainLength = plainOffsetOf(fieldText, textLength(fieldText));
    const int target = std::clamp(plainOffset, 0, plainLength);
    int counted = 0;
    int i = 0;
    while (i < textLength(fieldText) && counted < target) {
        if (fieldText[i] != QChar(kMentionPlaceholder)) ++counted;
        ++i;
    }
    while (i < textLength(fieldText) && fieldText[i] == QChar(kMentionPlaceholder)) ++i;
    return i;
}

PromptTextSelection plainSelectionOf(const QString& fieldText, const PromptTextSelection& selection) {
    if (selection.base < 0 || selection.extent < 0)
        return PromptTextSelection::collapsed(plainOffsetOf(fieldText, textLength(fieldText)));
    // Starting from a copy keeps the affinity, which has no offset to convert.
    PromptTextSelection mapped = selection;
    mapped.base = plainOffsetOf(fieldText, selection.base);
    mapped.extent = plainOffsetOf(fieldText, selection.extent);
    return mapped;
}

// Going from plain to field and back returns the same clamped offsets. Starting from the field
// does not have to, because a position just before a placeholder comes back behind it.
PromptTextSelection fieldSelectionOf(const QString& fieldText, const PromptTextSelection& selection) {
    if (selection.base < 0 || selection.extent < 0) return PromptTextSelection::collapsed(textLength(fieldText));
    PromptTextSelection mapped = selection;
    mapped.base = fieldOffsetOf(fieldText, selection.base);
    mapped.extent = fieldOffsetOf(fieldText, selection.extent);
    return mapped;
}

}  // namespace corvane
