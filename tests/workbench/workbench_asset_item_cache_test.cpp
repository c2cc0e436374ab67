/*
 * Checks a cache that holds freshly generated asset images until the service's own list shows the
 * asset. remember() stores an asset under project, script copy and asset id, and mergeInto()
 * returns a state with the cached images laid over the listed asset, dropping the entries it could
 * place. An entry that does not fit the given state stays for a later merge. The two character
 * fixtures describe the same asset from both sides, so each checked field shows which side won.
 */
#include "app/workbench/core/workbench_asset_item_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

namespace corvane {
namespace {

constexpr std::int64_t kProject = 12;
constexpr std::int64_t kCopy = 3;

// The service's side of asset 41: current texts and the higher version, but an old image and the
// traces of a failed generation. A merge has to keep the former and replace the latter.
WorkbenchAsset listedCharacter() {
    return {.id = QStringLiteral("41"),
            .kind = WorkbenchAssetKind::character,
            .name = QStringLiteral("林雨"),
            .description = QStringLiteral("新的描述"),
            .imageUrl = QStringLiteral("https://cdn/old.png"),
            .prompt = QStringLiteral("雨中少女"),
            .scriptCopyId = kCopy,
            .assetVersion = 8,
            .generationStatus = QStringLiteral("failed"),
            .voiceId = 2,
            .lastErrorText = QStringLiteral("生成失败")};
}

// The cached side of the same asset, with new images, an outdated name, the lower assetVersion 6
// against 8, and a scriptVersion that the listed one lacks. The second image slot is empty on
// purpose of comparison: the slot list must come through with its gaps.
WorkbenchAsset generatedCharacter() {
    return {.id = QStringLiteral("41"),
            .kind = WorkbenchAssetKind::character,
            .name = QStringLiteral("旧名字"),
            .imageUrl = QStringLiteral("https://cdn/new.png"),
            .thumbnailUrl = QStringLiteral("https://cdn/new-thumb.png"),
            .slotImageUrls = {QStringLiteral("https://cdn/new.png"), QString()},
            .scriptCopyId = kCopy,
            .scriptVersion = 5,
            .assetVersion = 6,
            .mainImageId = 900,
            .isPending = true};
}

// The total is passed apart from the list, since a state may hold fewer assets than the service
// counts, such as one listed of five.
WorkbenchState stateWith(std::vector<WorkbenchAsset> persons, std::int64_t personTotal,
                         std::vector<WorkbenchAsset> scenes = {}) {
    return WorkbenchState{}.copyWith({.projectId = kProject,
                                      .personAssets = std::move(persons),
                                      .sceneAssets = std::move(scenes),
                                      .personTotal = personTotal,
                                      .scriptCopyId = kCopy});
}

// The asset carries its copy and id but no project, which is why remember() takes the project as a
// separate argument and the key needs all three.
const WorkbenchAssetItemKey kGeneratedKey{
    .projectId = kProject, .scriptCopyId = kCopy, .assetId = QStringLiteral("41")};

TEST(WorkbenchAssetItemCacheTest, ListedAssetTakesTheCachedImagesAndLeavesTheCache) {
    WorkbenchAssetItemCache cache;
    cache.remember(generatedCharacter(), kProject);
    // Belongs to the same copy but has no cache entry, so the merge must hand it back unchanged
    // and in its place.
    const WorkbenchAsset other{
        .id = QStringLiteral("40"), .kind = WorkbenchAssetKind::character, .scriptCopyId = kCopy};

    const WorkbenchState merged = cache.mergeInto(stateWith({other, listedCharacter()}, 2));

    // Stops the test on a wrong size, because the lines below index into the list.
    ASSERT_EQ(merged.personAssets.size(), 2u);
    EXPECT_EQ(merged.personAssets[0], other);
    const WorkbenchAsset& asset = merged.personAssets[1];
    EXPECT_EQ(asset.name, QStringLiteral("林雨"));  // texts from the service's list
    EXPECT_EQ(asset.description, QStringLiteral("新的描述"));
    EXPECT_EQ(asset.prompt, QStringLiteral("雨中少女"));
    EXPECT_EQ(asset.voiceId, 2);
    EXPECT_EQ(asset.assetVersion, 8);                                  // the listed version wins
    EXPECT_EQ(asset.scriptVersion, 5);                                 // the list had none
    EXPECT_EQ(asset.imageUrl, QStringLiteral("https://cdn/new.png"));  // images from the cache
    EXPECT_EQ(asset.thumbnailUrl, QStringLiteral("https://cdn/new-thumb.png"));
    EXPECT_EQ(asset.slotImageUrls, generatedCharacter().slotImageUrls);
    EXPECT_EQ(asset.mainImageId, 900);
    // Neither side holds this value: the list said "failed" and the cached asset had no status.
    // The merge sets it because an image now exists, and clears the old error text with it.
    EXPECT_EQ(asset.generationStatus, QStringLiteral("generated"));
    EXPECT_EQ(asset.lastErrorText, QString());
    // The cached asset was pending, so this flag must not be copied along with the images.
    EXPECT_FALSE(asset.isPending);
    EXPECT_EQ(merged.personTotal, 2);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(WorkbenchAssetItemCacheTest, EntriesTheStateCannotTakeStayCached) {
    struct Case {
        const char* name;
        WorkbenchState state;
    };
    WorkbenchAsset ofOtherCopy = listedCharacter();
    // Same asset id 41 but copy 4 instead of 3, so matching by id alone would wrongly put the
    // images here.
    ofOtherCopy.scriptCopyId = kCopy + 1;
    // Each state misses one thing the entry needs: the asset in a list, the matching copy on the
    // asset, or the matching copy or project on the state. The last case avoids stateWith()
    // because that helper sets a copy.
    const std::vector<Case> cases = {
        {"not listed by the service yet", stateWith({}, 0)},
        {"listed for another copy", stateWith({ofOtherCopy}, 1)},
        {"the state shows another copy", stateWith({listedCharacter()}, 1).copyWith({.scriptCopyId = kCopy + 1})},
        {"the state shows another project", stateWith({listedCharacter()}, 1).copyWith({.projectId = kProject + 1})},
        {"the state has no copy",
         WorkbenchState{}.copyWith(
             {.projectId = kProject, .personAssets = std::vector<WorkbenchAsset>{listedCharacter()}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchAssetItemCache cache;
        cache.remember(generatedCharacter(), kProject);
        // The state must come back equal and the entry must remain, otherwise the new images would
        // be lost before the service lists the asset.
        EXPECT_EQ(cache.mergeInto(c.state), c.state);
        EXPECT_TRUE(cache.contains(kGeneratedKey));
    }
}

// Here the service does list id 41, but as a scene, while the cached asset is a character. That is
// enough to place the entry, unlike an id that is listed nowhere, and the asset is appended to the
// character list.
TEST(WorkbenchAssetItemCacheTest, AssetListedUnderAnotherKindIsAddedToItsOwnKindWithItsTotal) {
    struct Case {
        const char* name;
        std::vector<WorkbenchAsset> persons;
        std::int64_t personTotal;
        std::int64_t expectedTotal;
    };
    const WorkbenchAsset person{
        .id = QStringLiteral("40"), .kind = WorkbenchAssetKind::character, .scriptCopyId = kCopy};
    // The new total is the same in both readings when the list is complete: one listed of 1
    // becomes 2, and none of 0 becomes 1. With one listed of 5, the result must be 6 and not the
    // new length 2.
    const std::vector<Case> cases = {
        {"list shorter than the total: the total grows by one", {person}, 5, 6},
        {"list as long as the total: the total becomes the length", {person}, 1, 2},
        {"empty list with total 0", {}, 0, 1},
    };
    WorkbenchAsset listedAsScene = listedCharacter();
    listedAsScene.kind = WorkbenchAssetKind::scene;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchAssetItemCache cache;
        cache.remember(generatedCharacter(), kProject);
        const WorkbenchState merged = cache.mergeInto(stateWith(c.persons, c.personTotal, {listedAsScene}));
        ASSERT_EQ(merged.personAssets.size(), c.persons.size() + 1);
        EXPECT_EQ(merged.personAssets.back().kind, WorkbenchAssetKind::character);
        EXPECT_EQ(merged.personAssets.back().imageUrl, QStringLiteral("https://cdn/new.png"));
        EXPECT_EQ(merged.personTotal, c.expectedTotal);
        // The scene entry with the same id is neither removed nor given the new images.
        EXPECT_EQ(merged.sceneAssets, std::vector<WorkbenchAsset>{listedAsScene});
        EXPECT_EQ(cache.size(), 0u);
    }
}

TEST(WorkbenchAssetItemCacheTest, RemembersOnlyAssetsWithProjectCopyAndImage) {
    struct Case {
        const char* name;
        std::int64_t projectId;
        std::function<void(WorkbenchAsset&)> change;
        bool kept;
    };
    // The fixture has both an image url and main image id 900, so each of the first two cases
    // takes one away to show that the other suffices. A url of spaces counts as none. The
    // thumbnail and slot urls are still filled in the third case, so they do not count as an
    // image.
    const std::vector<Case> cases = {
        {"image url", kProject, [](WorkbenchAsset& a) { a.mainImageId.reset(); }, true},
        {"main image id only", kProject, [](WorkbenchAsset& a) { a.imageUrl = QStringLiteral("  "); }, true},
        {"no image at all", kProject,
         [](WorkbenchAsset& a) {
             a.imageUrl = QStringLiteral("  ");
             a.mainImageId.reset();
         },
         false},
        {"project 0", 0, [](WorkbenchAsset&) {}, false},
        {"no script copy", kProject, [](WorkbenchAsset& a) { a.scriptCopyId.reset(); }, false},
        {"script copy 0", kProject, [](WorkbenchAsset& a) { a.scriptCopyId = 0; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchAsset asset = generatedCharacter();
        c.change(asset);
        WorkbenchAssetItemCache cache;
        cache.remember(asset, c.projectId);
        EXPECT_EQ(cache.size(), c.kept ? 1u : 0u);
    }
}

// The set needs both the hash and the equality of the key. The first lookup uses a separately
// built key with equal values; the other two differ in copy or asset id alone and must not be
// found.
TEST(WorkbenchAssetItemCacheTest, KeysCompareAndHashByProjectCopyAndAsset) {
    std::unordered_set<WorkbenchAssetItemKey> keys{kGeneratedKey};
    EXPECT_TRUE(keys.contains(
        WorkbenchAssetItemKey{.projectId = kProject, .scriptCopyId = kCopy, .assetId = QStringLiteral("41")}));
    EXPECT_FALSE(keys.contains(
        WorkbenchAssetItemKey{.projectId = kProject, .scriptCopyId = kCopy + 1, .assetId = QStringLiteral("41")}));
    EXPECT_FALSE(keys.contains(
        WorkbenchAssetItemKey{.projectId = kProject, .scriptCopyId = kCopy, .assetId = QStringLiteral("42")}));
}

}  // namespace
}  // namespace corvane
