/*
 * Checks how dialogue text becomes a set of dubbing lines, or a set with a reason and no lines.
 * One parser accepts only a JSON list of line objects; the other also takes plain spoken text and
 * turns each row into a line. Both give the same set type, whose edits return a new set and whose
 * payload is the JSON text to send.
 */
#include "app/workbench/media/dubbing/dubbing_line_set.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(DubbingLineSetTest, TheDialogueTextReadsIntoLinesOrItsReason) {
    struct Case {
        const char* name;
        QString text;
        std::size_t lines;
        std::optional<QString> error;
    };
    // An error leaves no lines at all, even when the first element was good. The key line must be
    // present, but its value may be null, as the second of the two lines shows. An empty list is
    // valid and has no error, unlike empty text. The 2000 open brackets must end in an ordinary
    // format error and not exhaust the stack.
    const std::vector<Case> cases = {
        {"empty", QString(), 0, QStringLiteral("台词数据为空")},
        {"blanks", QStringLiteral("  \n "), 0, QStringLiteral("台词数据为空")},
        {"an object", QStringLiteral("{}"), 0, QStringLiteral("台词数据格式异常")},
        {"not JSON", QStringLiteral("他说：走吧"), 0, QStringLiteral("台词数据格式异常")},
        {"a list with a text", QStringLiteral(R"([{"line":"a"},"b"])"), 0, QStringLiteral("台词数据格式异常")},
        {"an object without line", QStringLiteral(R"([{"line":"a"},{"role":"旁白"}])"), 0, QStringLiteral("台词数据缺少内容字段")},
        {"the empty list", QStringLiteral("[]"), 0, std::nullopt},
        {"two lines", QStringLiteral(R"([{"line":"走吧","role":"甲"},{"line":null}])"), 2, std::nullopt},
        {"nested too deep", QString(QStringLiteral("[").repeated(2000)), 0, QStringLiteral("台词数据格式异常")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DubbingLineSet set = parseDubbingLines(c.text);
        EXPECT_EQ(set.lines.size(), c.lines);
        EXPECT_EQ(set.error, c.error);
        // A failed row has zero lines and is asked to match zero, so the error alone must make
        // matches() false.
        EXPECT_EQ(set.matches(c.lines), !c.error);
        EXPECT_EQ(set.toPayload().has_value(), !c.error);
    }
}

TEST(DubbingLineSetTest, EditingALineKeepsTheOthersAndABadIndexOrAnErrorChangesNothing) {
    const DubbingLineSet set = parseDubbingLines(QStringLiteral(R"([{"line":"走吧","role":"甲"},{"line":"等等"}])"));
    const DubbingLineSet edited = set.withLineText(1, QStringLiteral("再等等"));
    // Only the text of the second line changes; the first keeps its role, so fields other than
    // line survive an edit.
    EXPECT_EQ(edited.toPayload(), QStringLiteral(R"([{"line":"走吧","role":"甲"},{"line":"再等等"}])"));
    EXPECT_EQ(set.lines[1]["line"], "等等") << "the set itself is not changed";
    // Index 2 is one past the end of a two-line set, the nearest bad index.
    EXPECT_EQ(set.withLineText(2, QStringLiteral("x")), set);
    const DubbingLineSet broken = parseDubbingLines(QStringLiteral("{}"));
    EXPECT_EQ(broken.withLineText(0, QStringLiteral("x")), broken);
    EXPECT_FALSE(broken.matches(0));
}

// The storyboard's dialogue arrives as the spoken text; only text that is JSON line objects is
// read as such, and a broken one keeps its reason instead of showing as a line.
TEST(DubbingLineSetTest, AShotsDialogueIsItsSpokenTextUnlessItHoldsLineObjects) {
    struct Case {
        const char* name;
        QString dialogue;
        std::vector<std::string> lines;
        std::optional<QString> error;
    };
    // Being valid JSON is not enough to leave the spoken reading: 123 parses as a number but stays
    // a line. A leading bracket is not enough either, as the bracketed narrator row shows. An
    // object, or a list of objects, is taken as data and must then have the right form. Rows are
    // trimmed, and blank ones dropped.
    const std::vector<Case> cases = {
        {"blank", QStringLiteral(" \n "), {}, QStringLiteral("台词数据为空")},
        {"one spoken line", QStringLiteral("  这是……给我的？ "), {"这是……给我的？"}, std::nullopt},
        {"a row per line, blank rows dropped", QStringLiteral("林夏：走吧\n\n  周远：等等\n"), {"林夏：走吧", "周远：等等"},
         std::nullopt},
        {"a bracket that is not JSON", QStringLiteral("[旁白] 夜深了"), {"[旁白] 夜深了"}, std::nullopt},
        {"a bare number", QStringLiteral("123"), {"123"}, std::nullopt},
        {"line objects", QStringLiteral(R"([{"line":"走吧","role":"甲"},{"line":"等等"}])"), {"走吧", "等等"}, std::nullopt},
        {"an object", QStringLiteral(R"({"line":"走吧"})"), {}, QStringLiteral("台词数据格式异常")},
        {"objects without line", QStringLiteral(R"([{"role":"甲"}])"), {}, QStringLiteral("台词数据缺少内容字段")},
        {"nested too deep", QString(QStringLiteral("[").repeated(2000)), {}, QStringLiteral("台词数据格式异常")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DubbingLineSet set = dubbingLinesOfDialogue(c.dialogue);
        EXPECT_EQ(set.error, c.error);
        std::vector<std::string> lines;
        // at() throws on a missing key and get() on a value that is not a string, so a malformed
        // line cannot pass unnoticed.
        for (const auto& line : set.lines) lines.push_back(line.at("line").get<std::string>());
        EXPECT_EQ(lines, c.lines);
    }
    // A spoken line carries only its text, so the payload has no role or other key.
    EXPECT_EQ(dubbingLinesOfDialogue(QStringLiteral("走吧")).withLineText(0, QStringLiteral("快走")).toPayload(),
              QStringLiteral(R"([{"line":"快走"}])"))
        << "an edited spoken line is sent as line objects";
}

}  // namespace
}  // namespace corvane
