/*
 * Turns a shot's dialogue text into a checked list of line objects, edits one of them and writes
 * the list back as JSON. dubbingLinesOfDialogue splits plain text into rows and hands blank or
 * JSON text to parseDubbingLines, whose failures come back as a set with no lines and a reason.
 * Edits return a new set, and a set with an error passes through them unchanged.
 */
#include "app/workbench/media/dubbing/dubbing_line_set.h"

#include "platform/json_nesting.h"

#include <QStringList>

namespace corvane {
namespace {

// A list or an object (or text nested past the bound) is meant as line objects; any other text,
// a bare number included, is the spoken line itself.
bool holdsJsonLines(const std::string& text) {
    if (platform::jsonNestsDeeperThan(text)) return true;
    const nlohmann::json parsed = platform::parseBoundedJson(text);
    return parsed.is_array() || parsed.is_object();
}

}  // namespace

bool DubbingLineSet::matches(std::size_t count) const { return !error && lines.size() == count; }

DubbingLineSet DubbingLineSet::withLineText(std::size_t index, const QString& text) const {
    if (error || index >= lines.size()) return *this;
    DubbingLineSet next = *this;
    // The object's other fields are kept, so toPayload sends them back as they came.
    next.lines[index]["line"] = text.toStdString();
    return next;
}

std::optional<QString> DubbingLineSet::toPayload() const {
    if (error) return std::nullopt;
    // Parentheses matter: with braces the vector could end up as the single element of an outer
    // array.
    const nlohmann::json list(lines);
    return QString::fromStdString(list.dump());
}

DubbingLineSet parseDubbingLines(const QString& text) {
    if (text.trimmed().isEmpty()) return {.lines = {}, .error = QString::fromUtf8(kDubbingLinesEmpty)};
    const DubbingLineSet malformed{.lines = {}, .error = QString::fromUtf8(kDubbingLinesMalformed)};
    nlohmann::json parsed;
    try {
        parsed = platform::parseBoundedJson(text.toStdString());
    } catch (const std::exception&) {
        return malformed;
    }
    if (!parsed.is_array()) return malformed;
    for (const auto& element : parsed)
        if (!element.is_object()) return malformed;
    // A separate pass, so [{"a":1}, 5] reports the non-object 5 and not the missing text.
    for (const auto& element : parsed)
        if (!element.contains("line")) return {.lines = {}, .error = QString::fromUtf8(kDubbingLinesWithoutText)};
    return {.lines = parsed.get<std::vector<nlohmann::json>>(), .error = std::nullopt};
}

DubbingLineSet dubbingLinesOfDialogue(const QString& dialogue) {
    const QString text = dialogue.trimmed();
    if (text.isEmpty() || holdsJsonLines(text.toStdString())) return parseDubbingLines(text);
    DubbingLineSet set;
    for (const QString& row : text.split(u'\n')) {
        const QString line = row.trimmed();
        if (!line.isEmpty()) set.lines.push_back({{"line", line.toStdString()}});
    }
    return set;
}

}  // namespace corvane
