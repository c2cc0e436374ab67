#include "tests/asset_library/asset_library_test_support.h"

#include "app/workbench/assets/library/prompt_asset_candidates.h"
#include "standin/script_copy_endpoints.h"
#include "standin/workbench_project_endpoints.h"

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using nlohmann::json;

class PromptAssetCandidatesTest : public AssetLibraryFixture {
protected:
    static constexpr const char* kCandidates =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/prompt-asset-candidates";

    std::pair<std::int64_t, std::int64_t> seedCopy() {
        const auto lock = standin().lockState();
        auto& project = standin().state<standin::StandinWorkbenchProjects>().addProject(kUserId);
        auto& copy = standin().state<standin::StandinScriptCopies>().addCopy(project.projectId, "初稿");
        return {project.projectId, copy.scriptCopyId};
    }
};

TEST_F(PromptAssetCandidatesTest, BothPagesArriveFromTheCopyAndTheLibrary) {
    const auto [projectId, copyId] = seedCopy();
    seedAsset("person", "林夏·库");
    const auto pages = awaitTask(loadPromptAssetCandidates(m_api, {.projectId = projectId, .scriptCopyId = copyId}));
    EXPECT_EQ(pages.scriptCopy.items.size(), 5);
    EXPECT_EQ(pages.scriptCopy.items[0].source, PromptAssetCandidateSource::scriptCopy);
    ASSERT_EQ(pages.personalLibrary.items.size(), 1);
    EXPECT_EQ(pages.personalLibrary.items[0].name, "林夏·库");
    EXPECT_TRUE(pages.personalLibrary.items[0].sourceRevision.has_value());
    const auto sent = standin().requestsMatching("GET", kCandidates).back();
    // The query sets none of these, so the values are its defaults. A missing keyword is left out
    // of the request and not sent as an empty one.
    EXPECT_EQ(sent.queryValue("source"), "all");
    EXPECT_EQ(sent.queryValue("kind"), "all");
    EXPECT_EQ(sent.queryValue("limit"), "20");
    EXPECT_FALSE(sent.queryValue("keyword"));
}

TEST_F(PromptAssetCandidatesTest, QueriesAreCheckedAndEmptyOnesSendNothing) {
    standin().clearLog();
    // A missing or zero id means there is nothing to ask for yet, which is answered with empty
    // pages and no request.
    EXPECT_EQ(awaitTask(loadPromptAssetCandidates(m_api, {.scriptCopyId = 3})), PromptAssetCandidatePages::empty());
    EXPECT_EQ(awaitTask(loadPromptAssetCandidates(m_api, {.projectId = 4, .scriptCopyId = 0})), PromptAssetCandidatePages::empty());
    // From here on both ids are positive, so the one bad value in each query is what the error has
    // to name. 33 characters are one over the limit.
    EXPECT_EQ(argumentErrorOf(fetchPromptAssetCandidates(m_api, {.projectId = 1, .scriptCopyId = 2, .keyword = QString(33, u'x')})).name(),
              "keyword");
    EXPECT_EQ(argumentErrorOf(fetchPromptAssetCandidates(m_api, {.projectId = 1, .scriptCopyId = 2, .source = QStringLiteral("mine")})).name(),
              "source");
    // The library's enum has a type called character, but the service's word for a kind differs,
    // so the enum's name is refused here.
    EXPECT_EQ(argumentErrorOf(fetchPromptAssetCandidates(m_api, {.projectId = 1, .scriptCopyId = 2, .kind = QStringLiteral("character")})).message(),
              "must be supported");
    EXPECT_EQ(argumentErrorOf(fetchPromptAssetCandidates(m_api, {.projectId = 1, .scriptCopyId = 2, .cursorId = -1})).name(),
              "cursorId");
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(PromptAssetCandidatesTest, PagesAndItemsAreReadStrictly) {
    const auto [projectId, copyId] = seedCopy();
    // Keeps the library half of the answer acceptable, so a failure must come from the script copy
    // half.
    const json emptyPage{{"list", json::array()}, {"hasMore", false}, {"nextCursorId", 0}};
    auto withCopyPage = [&](json page) { return json{{"scriptCopy", page}, {"personalLibrary", emptyPage}}; };
    auto withItem = [&](json item) {
        return withCopyPage({{"list", json::array({item})}, {"hasMore", false}, {"nextCursorId", 0}});
    };
    const json good{{"assetId", 9}, {"kind", "scene"}, {"name", " 码头 "}, {"description", "雨"}};
    auto changed = [&](const json& patch) {
        json item = good;
        // Overwrites the patched keys and keeps the rest of the good item, so each changed item
        // has a single fault.
        item.update(patch);
        return withItem(item);
    };
    struct Case {
        json data;
        QString message;
    };
    // The checks do not convert: hasMore must be a boolean, so 1 is refused. A total may be absent
    // but not null, whereas referenceImageId may be null but not 0.
    const std::vector<Case> cases{
        {withCopyPage({{"list", json::array()}, {"hasMore", false}, {"nextCursorId", -1}}),
         "V2 prompt asset candidate nextCursorId must not be negative"},
        {withCopyPage({{"list", json::array()}, {"hasMore", 1}, {"nextCursorId", 0}}),
         "V2 prompt asset candidate page has invalid list or hasMore"},
        {withCopyPage({{"list", json::array()}, {"hasMore", false}, {"nextCursorId", 0}, {"total", nullptr}}),
         "V2 prompt asset candidate total must not be negative or null"},
        {withCopyPage({{"list", json::array({3})}, {"hasMore", false}, {"nextCursorId", 0}}), "V2 storyboard item must be an object"},
        {changed({{"referenceImageId", 0}}), "V2 storyboard prompt asset referenceImageId must be positive or null"},
        {changed({{"kind", "character"}}), "V2 storyboard prompt asset kind is invalid"},
        {changed({{"name", 5}}), "V2 storyboard prompt asset name must be a string"},
        {changed({{"assetId", 0}}), "V2 storyboard prompt asset assetId must be a positive integer"},
    };
    for (const auto& testCase : cases) {
        answerOnce("GET", kCandidates, testCase.data);
        EXPECT_EQ(messageOf(failureOf(fetchPromptAssetCandidates(m_api, {.projectId = projectId, .scriptCopyId = copyId}))),
                  testCase.message)
            << testCase.data.dump();
    }
    // The unpatched item has to pass, which shows that the failures above came from the patches.
    // Its name " 码头 " loses the outer spaces, and the absent image address becomes an empty
    // string.
    answerOnce("GET", kCandidates, withItem(good));
    const auto pages = awaitTask(fetchPromptAssetCandidates(m_api, {.projectId = projectId, .scriptCopyId = copyId}));
    ASSERT_EQ(pages.scriptCopy.items.size(), 1);
    EXPECT_EQ(pages.scriptCopy.items[0].name, "码头");
    EXPECT_TRUE(pages.scriptCopy.items[0].imageUrl.isEmpty());
}

TEST_F(PromptAssetCandidatesTest, ThePickersPersonalSearchWaitsForTheDebounce) {
    seedAsset("person", "林夏");
    const auto clock = m_sharedClock;
    auto search = searchPersonalAssetCandidates(m_repository, clock, QStringLiteral("林"), {AssetLibraryAssetType::character},
                                                std::nullopt);
    // Gives a request that was wrongly started a chance to go out, so the count of 0 shows that
    // the search is really waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(countRequests("GET", kBase), 0u);
    // Moves the manual clock past the delay; without this the awaited search would not get going.
    m_clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(awaitTask(search).items.size(), 1);

    platform::CancelSource cancel;
    auto dropped = searchPersonalAssetCandidates(m_repository, clock, {}, {}, std::nullopt, cancel.token());
    // Cancelled while still waiting for the clock, so the search ends with an empty page and not
    // with a failure.
    cancel.cancel();
    EXPECT_TRUE(awaitTask(dropped).items.isEmpty());
    // No repository gives an empty page as well, without the clock having to move.
    EXPECT_TRUE(awaitTask(searchPersonalAssetCandidates({}, clock, {}, {}, std::nullopt)).items.isEmpty());
    // The one request belongs to the first search; neither the cancelled one nor the one without a
    // repository added to it.
    EXPECT_EQ(countRequests("GET", kBase), 1u);
}

}  // namespace
}  // namespace corvane::testing
