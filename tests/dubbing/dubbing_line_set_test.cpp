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
        EXPECT_EQ(set.matches(c.lines), !c.error);
        EXPECT_EQ(set.toPayload().has_value(), !c.error);
    }
}

TEST(DubbingLineSetTest, EditingALineKeepsTheOthersAndABadIndexOrAnErrorChangesNothing) {
    const DubbingLineSet set = parseDubbingLines(QStringLiteral(R"([{"line":"走吧","role":"甲"},{"line":"等等"}])"));
    const DubbingLineSet edited = set.withLineText(1, QStringLiteral("再等等"));
    EXPECT_EQ(edited.toPayload(), QStringLiteral(R"([{"line":"走吧","role":"甲"},{"line":"再等等"}])"));
    EXPECT_EQ(set.lines[1]["line"], "等等") << "the set itself is not changed";
    EXPECT_EQ(set.withLineText(2, QStringLiteral("x")), set);
    const DubbingLineSet broken = parseDubbingLines(QStringLiteral("{}"));
    EXPECT_EQ(broken.withLineText(0, QStringLiteral("x")), broken);
    EXPECT_FALSE(broken.matches(0));
}

}  // namespace
}  // namespace corvane
