/*
 * Exercises the unsaved edits of a workbench page at two levels. The first test writes through
 * updateDraftField and reads the merged result back with readLocalDraftSnapshot, while the second
 * works on the registry itself through seed, edit, acknowledge and dispose. Both hydrate a view
 * first, because the draft identity that selects the registry and its keys is derived from that
 * view.
 */
#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_project_title_save.h"
#include "tests/project/workbench_scope_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using corvane::testing::awaitTask;

class WorkbenchDraftRegistryTest : public testing::WorkbenchScopeFixture {
protected:
    WorkbenchDraftRegistryTest() { buildScope({}); }

    WorkbenchDraftRegistry& registryOf(const WorkbenchPageViewState& view) {
        return *scope().read(workbenchDraftRegistryProvider, draftIdentityOf(view));
    }
};

TEST_F(WorkbenchDraftRegistryTest, TheDraftSnapshotOfAPageWithoutProjectCarriesTheLiveEdits) {
    const auto view = hydrate(0);
    updateDraftField(ref(), view, WorkbenchDraftKind::projectTitle, QStringLiteral("夜航"));
    updateDraftField(ref(), view, WorkbenchDraftKind::scriptText, QStringLiteral("第一场"));
    const auto draft = readLocalDraftSnapshot(ref(), view);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->projectTitle, QStringLiteral("夜航"));
    EXPECT_EQ(draft->pastedScriptText, QStringLiteral("第一场"));
    EXPECT_EQ(draft->ideaText, view.state.ideaText) << "an idea never edited comes from the state";
    EXPECT_EQ(draft->styleId, QString());

    const auto projectView = hydrate(seedProject());
    EXPECT_FALSE(readLocalDraftSnapshot(ref(), projectView)) << "a page with project has no local draft";

    try {
        // The call has to throw for the test to pass: ADD_FAILURE is reached only if it returns,
        // and the catch then checks which argument was refused.
        updateDraftField(ref(), view, WorkbenchDraftKind::regenerationPrompt, QStringLiteral("x"));
        ADD_FAILURE() << "a regeneration prompt was edited without its script copy";
    } catch (const ArgumentError& refused) {
        EXPECT_EQ(refused.name(), QStringLiteral("kind"));
        EXPECT_EQ(refused.message(), QStringLiteral("Regeneration drafts require a script copy key."));
    }
}

TEST_F(WorkbenchDraftRegistryTest, AnAcknowledgedSaveKeepsAnEditMadeWhileItRan) {
    const auto view = hydrate(0);
    auto& registry = registryOf(view);
    const auto key = pageDraftKey(draftIdentityOf(view), WorkbenchDraftKind::scriptIdea);
    const nlohmann::json asset = {{"assetId", 3}, {"name", "灯塔"}};
    registry.seedDraft(key, {.text = QStringLiteral("甲"), .items = {asset}});
    registry.editDraft(key, {.text = QStringLiteral("甲乙"), .items = {asset}});
    registry.editDraft(key, {.text = QStringLiteral("甲乙丙"), .items = {asset}});
    // The acknowledged text is the middle edit, not the latest. Only the baseline may move to 甲乙;
    // the current text stays 甲乙丙, so the newer edit still counts as unsaved. The expected revision
    // of 2 equals the two editDraft calls.
    registry.acknowledgeSaved(key, {.text = QStringLiteral("甲乙"), .items = {asset}});
    EXPECT_EQ(registry.requireDraft(key).current.text, QStringLiteral("甲乙丙"));
    EXPECT_EQ(registry.requireDraft(key).baseline.text, QStringLiteral("甲乙"));
    EXPECT_EQ(registry.requireDraft(key).revision, 2);
    // The asset is written with its keys in the other order. nlohmann::json keeps object keys
    // sorted, so it equals the seeded one, and current and baseline match again once the latest
    // text is acknowledged.
    registry.acknowledgeSaved(key, {.text = QStringLiteral("甲乙丙"), .items = {nlohmann::json{{"name", "灯塔"}, {"assetId", 3}}}});
    EXPECT_EQ(registry.requireDraft(key).current, registry.requireDraft(key).baseline);

    registry.dispose();
    try {
        registry.acknowledgeSaved(key, {});
        ADD_FAILURE() << "a disposed registry took an acknowledgement";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("WorkbenchDraftRegistry is disposed"));
    }
}

}  // namespace
}  // namespace corvane
