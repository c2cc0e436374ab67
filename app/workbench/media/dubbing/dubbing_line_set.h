#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace corvane {

inline constexpr auto kDubbingLinesEmpty = "台词数据为空";
inline constexpr auto kDubbingLinesMalformed = "台词数据格式异常";
inline constexpr auto kDubbingLinesWithoutText = "台词数据缺少内容字段";

// A shot's dialogue lines: objects that each carry their text under "line", or, when the
// dialogue could not be read, no lines and the reason.
struct DubbingLineSet final {
    std::vector<nlohmann::json> lines;
    std::optional<QString> error;

    // No error and exactly count lines.
    bool matches(std::size_t count) const;
    // The line at index with its "line" replaced; the same set with an error or a bad index.
    DubbingLineSet withLineText(std::size_t index, const QString& text) const;
    // The lines as compact JSON; none with an error.
    std::optional<QString> toPayload() const;

    bool operator==(const DubbingLineSet&) const = default;
};

// Blank text: 台词数据为空; not JSON, not a list or a non-object element: 台词数据格式异常; an
// object without "line": 台词数据缺少内容字段; otherwise the objects in order.
DubbingLineSet parseDubbingLines(const QString& text);

// A storyboard's dialogue as the service sends it: mostly the spoken text itself, one line per
// non-blank row; text that holds a JSON list or object is read by parseDubbingLines, so a broken
// one reports its reason instead of showing as a line.
DubbingLineSet dubbingLinesOfDialogue(const QString& dialogue);

}  // namespace corvane
