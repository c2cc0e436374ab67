/*
 * Checks when a regeneration draft gets a key, and that submitting a regeneration sends the copy's
 * stored draft in preference to the text of the input box.
 */
#include "app/workbench/script/script_drafts.h"

#include "app/workbench/script/script_copy_controller.h"
#include "tests/script/script_command_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::ScriptCommandFixture;

TEST(ScriptDrafts, ARegenerationDraftNeedsAPositiveCopy) {
    const WorkbenchDraftIdentity scope{.number = 12, .epoch = 0, .kind = WorkbenchDraftIdentity::Kind::persisted};
    // A missing copy id and 0 both give no key; 1 is the smallest id that does.
    EXPECT_FALSE(regenerationDraftKeyFor(scope, std::nullopt));
    EXPECT_FALSE(regenerationDraftKeyFor(scope, 0));
    const auto key = regenerationDraftKeyFor(scope, 1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->resourceId, 1);
    EXPECT_EQ(key->kind, WorkbenchDraftKind::regenerationPrompt);
}

class ScriptDraftSubmitTest : public ScriptCommandFixture {};

TEST_F(ScriptDraftSubmitTest, TheCopysDraftIsThePromptWhenItHasOne) {
    const std::int64_t projectId = seedScriptProject(1);
    openProject(projectId);
    const WorkbenchDraftIdentity scope{.number = projectId, .epoch = 0, .kind = WorkbenchDraftIdentity::Kind::persisted};
    // Answers the same draft for whatever key it is asked, so a draft is certain to exist.
    const ScriptDraftTextReader drafts = [](const WorkbenchDraftKey&) { return QStringLiteral("草稿里的修改要求"); };
    // The draft and the input box text differ on purpose: the conversation entry checked below
    // then shows which of them was submitted.
    auto run = submitScriptRegeneration(controller->copies(), scope, state.scriptCopyId, drafts,
                                        QStringLiteral("输入框里的文字"));
    EXPECT_EQ(finish(run), WorkbenchCommandOutcome<>::applied());
    ASSERT_EQ(state.scriptConversation.size(), 1u);
    EXPECT_EQ(state.scriptConversation.front().text, QStringLiteral("草稿里的修改要求"));
}

}  // namespace
}  // namespace corvane
