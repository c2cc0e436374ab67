/*
 * Checks when a character's missing voice details are filled in from the voice list and when the
 * list is left unloaded. One controller with a counting loader serves the cases in turn, and the
 * loader knows a single voice with id 11. Each case compares the number of loads and the fields of
 * the returned asset.
 */
#include "app/workbench/assets/asset_step_controller.h"
#include "app/workbench/assets/screens/asset_detail_opener.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;

TEST(FillCharacterVoiceTest, OnlyACharacterWithAVoiceIdAndABlankNameOrAvatarLoadsTheVoices) {
    int loads = 0;
    auto assets = std::make_shared<AssetStepController>(AssetStepController::Dependencies{
        .voiceLoader = [&loads]() -> QCoro::Task<std::vector<VoiceOption>> {
            ++loads;
            co_return std::vector<VoiceOption>{{.id = QStringLiteral("11"), .name = QStringLiteral("温柔女声"),
                                                .avatarUrl = QStringLiteral("https://example.test/11.png")}};
        }});
    struct Case {
        const char* name;
        WorkbenchAssetKind kind;
        std::optional<std::int64_t> voiceId;
        QString voiceName;
        QString avatar;
        int loads;
        QString filledName;  // the name afterwards
    };
    const QString avatar = QStringLiteral("https://example.test/old.png");
    const std::vector<Case> cases = {
        {"a scene", WorkbenchAssetKind::scene, 11, {}, {}, 0, {}},
        {"no voice id", WorkbenchAssetKind::character, std::nullopt, {}, {}, 0, {}},
        {"both filled", WorkbenchAssetKind::character, 11, QStringLiteral("旧名"), avatar, 0, QStringLiteral("旧名")},
        {"a blank name", WorkbenchAssetKind::character, 11, QStringLiteral("  "), avatar, 1, QStringLiteral("温柔女声")},
        {"an unknown id", WorkbenchAssetKind::character, 99, {}, {}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller is shared, so the count starts again for each case. The last two cases
        // expect one load each, which means that a list loaded earlier is not reused.
        loads = 0;
        WorkbenchAsset asset;
        asset.id = QStringLiteral("5");
        asset.kind = c.kind;
        asset.voiceId = c.voiceId;
        asset.detailText1 = c.voiceName;
        asset.detailText2 = c.avatar;
        const WorkbenchAsset filled = awaitTask(fillCharacterVoice(assets, asset));
        EXPECT_EQ(loads, c.loads);
        // Id 99 is not in the list, so the voices are loaded but the name stays empty.
        EXPECT_EQ(filled.detailText1.trimmed(), c.filledName);
        // Only the name was blank here, yet the old avatar is replaced too: both fields come from
        // the voice that was found.
        if (c.filledName == QStringLiteral("温柔女声")) EXPECT_EQ(filled.detailText2, QStringLiteral("https://example.test/11.png"));
        if (c.loads == 0) EXPECT_EQ(filled, asset);
    }
}

}  // namespace
}  // namespace corvane
