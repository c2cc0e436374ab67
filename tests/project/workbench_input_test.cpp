#include "app/workbench/core/workbench_input.h"

#include "app/workbench/core/workbench_v2_project_repository.h"
#include "app/workbench/core/workbench_v2_project_repository_current_copy.h"
#include "tests/support/project_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ProjectFixture;
using nlohmann::json;
using standin::StandinServer;

// The {id} placeholder stays in the text: answers are registered and requests looked up by this
// pattern, not by a concrete project id.
const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";

class WorkbenchInputTest : public ProjectFixture {
public:
    // The members are initialised in the order they are declared below, so the project is seeded
    // before the repository is made.
    WorkbenchInputTest() : m_projectId(seedProject()), m_repository(makeRepository()) {}

    // The handler holds its own copy of the body, so later changes to the caller's JSON do not
    // reach the answer. The loops call this once per row and count on the latest call deciding
    // what the next fetch gets.
    void answerInputWith(const json& data) {
        standin().route("GET", kProjectPattern + "/input",
                        [data](const standin::StandinRequest&) { return standin::ok(data); },
                        StandinServer::Access::Bearer);
    }
    json goodInput() {
        json input = storedProject(m_projectId).inputJson();
        input["referencedAssets"] = json::array({{{"sourceAssetId", 4}, {"kind", "person"}}});
        // Size 0 is deliberate: it is the lowest accepted value, while the row with -1 is refused.
        input["file"] = {{"id", 9}, {"name", "第一集.txt"}, {"size", 0}};
        return input;
    }

    std::int64_t m_projectId;
    std::unique_ptr<WorkbenchV2ProjectRepository> m_repository;
};

// The messages are compared word for word, so they also fix the order of the checks. Two rows
// break two fields at once: with referencedAssets and projectId both gone the assets are named,
// and with expiresAt 0 and no id the file's expiresAt is named.
TEST_F(WorkbenchInputTest, TheParserNamesTheFirstMissingOrMistypedField) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // The prefix of a message tells which level refused the value, and asset indexes count from
    // zero. The row with two identities appends a second asset behind the good one, so its message
    // names referencedAssets[1]. An asset with both sourceAssetId and assetId is refused just like
    // one with neither.
    const Case cases[] = {
        {"assets missing before a missing project", [](json& i) { i.erase("referencedAssets"); i.erase("projectId"); },
         "workbench input returned invalid list field referencedAssets"},
        {"projectId as text", [](json& i) { i["projectId"] = "1"; },
         "workbench input returned invalid positive integer field projectId"},
        {"scriptCopyId zero", [](json& i) { i["scriptCopyId"] = 0; },
         "workbench input returned invalid optional positive integer field scriptCopyId"},
        {"inputVersion missing", [](json& i) { i.erase("inputVersion"); },
         "workbench input returned invalid positive integer field inputVersion"},
        {"ideaText a number", [](json& i) { i["ideaText"] = 5; },
         "workbench input returned invalid optional string field ideaText"},
        {"asset no object", [](json& i) { i["referencedAssets"][0] = 3; },
         "workbench input referencedAssets[0] returned invalid object field value"},
        {"asset kind unknown", [](json& i) { i["referencedAssets"][0]["kind"] = "monster"; },
         "workbench input referencedAssets[0] returned unknown kind monster"},
        {"asset with two identities",
         [](json& i) { i["referencedAssets"].push_back({{"sourceAssetId", 4}, {"assetId", 5}, {"kind", "scene"}}); },
         "workbench input referencedAssets[1] must contain exactly one asset identity"},
        {"asset without identity", [](json& i) { i["referencedAssets"][0] = {{"kind", "prop"}}; },
         "workbench input referencedAssets[0] must contain exactly one asset identity"},
        {"asset copy id as text", [](json& i) { i["referencedAssets"][0]["copyAssetId"] = "7"; },
         "workbench input referencedAssets[0] returned invalid optional positive integer field copyAssetId"},
        {"asset tokenId a number", [](json& i) { i["referencedAssets"][0]["tokenId"] = 5; },
         "workbench input referencedAssets[0] returned invalid string field tokenId"},
        {"canUploadNewFile a text", [](json& i) { i["canUploadNewFile"] = "yes"; },
         "workbench input returned invalid boolean field canUploadNewFile"},
        {"file no object", [](json& i) { i["file"] = 3; }, "workbench input returned invalid object field file"},
        {"file expiresAt zero before a missing id", [](json& i) { i["file"]["expiresAt"] = 0; i["file"].erase("id"); },
         "workbench input file returned invalid positive integer field expiresAt"},
        {"file size negative", [](json& i) { i["file"]["size"] = -1; },
         "workbench input file returned invalid non-negative integer field size"},
        {"context incomplete", [](json& i) { i["context"] = {{"textModelId", 1}}; },
         "workbench project context returned invalid positive integer field imageModelId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new body for each row keeps one row's damage out of the next.
        json data = goodInput();
        c.change(data);
        answerInputWith(data);
        EXPECT_EQ(messageOf(failureOf(m_repository->fetchProjectInput(m_projectId))).toStdString(), c.message);
    }
}

// The expected value is the whole normalised object, so a key left over from the input, such as
// copyAssetId or name, fails the row just as a missing one does.
TEST_F(WorkbenchInputTest, ReferencedAssetsAreNormalised) {
    struct Case {
        const char* name;
        json asset;
        json normalised;
    };
    // Texts are trimmed before they are judged, so "  " counts as no name and " " as no image, and
    // the key is left out rather than kept empty. A name is used only where there is no snapshot:
    // " 阿青 " becomes the nameSnapshot "阿青", but beside the snapshot " 林 " the name "别名" is
    // dropped.
    const Case cases[] = {
        {"copy asset id becomes assetId", {{"copyAssetId", 7}, {"kind", "scene"}}, {{"assetId", 7}, {"kind", "scene"}}},
        {"blank name without snapshot is left out",
         {{"assetId", 3}, {"kind", "prop"}, {"nameSnapshot", nullptr}, {"name", "  "}},
         {{"assetId", 3}, {"kind", "prop"}}},
        {"name stands in for a missing snapshot", {{"sourceAssetId", 4}, {"kind", "person"}, {"name", " 阿青 "}},
         {{"sourceAssetId", 4}, {"kind", "person"}, {"nameSnapshot", "阿青"}}},
        {"snapshot, image and token kept",
         {{"sourceAssetId", 4},
          {"kind", "person"},
          {"nameSnapshot", " 林 "},
          {"name", "别名"},
          {"imageUrl", " https://img.example/a.png "},
          {"tokenId", "t-1"}},
         {{"sourceAssetId", 4},
          {"kind", "person"},
          {"nameSnapshot", "林"},
          {"imageUrl", "https://img.example/a.png"},
          {"tokenId", "t-1"}}},
        {"blank image left out", {{"assetId", 3}, {"kind", "prop"}, {"imageUrl", " "}}, {{"assetId", 3}, {"kind", "prop"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json data = goodInput();
        data["referencedAssets"] = json::array({c.asset});
        answerInputWith(data);
        const auto input = awaitTask(m_repository->fetchProjectInput(m_projectId));
        // Stops the test before the index below could reach into an empty list.
        ASSERT_EQ(input.referencedAssets.size(), 1u);
        EXPECT_EQ(input.referencedAssets[0], c.normalised);
    }
}

// Absence comes in two forms here, a key that is not there (file, ideaText) and a key holding null
// (context). The optional parts read as no value, the idea as an empty string.
TEST_F(WorkbenchInputTest, FileAndContextMayBeAbsent) {
    json data = goodInput();
    data.erase("file");
    data["context"] = nullptr;
    data.erase("ideaText");
    answerInputWith(data);
    // The second argument is the script copy to read the input for. It has to arrive in the
    // request as the query value scriptCopyId, which is checked as the text "12".
    const auto input = awaitTask(m_repository->fetchProjectInput(m_projectId, 12));
    EXPECT_FALSE(input.file.has_value());
    EXPECT_FALSE(input.context.has_value());
    EXPECT_TRUE(input.ideaText.isEmpty());
    EXPECT_EQ(standin().requestsMatching("GET", kProjectPattern + "/input").at(0).queryValue("scriptCopyId"), "12");
}

class ScriptCopyListTest : public ProjectFixture {
public:
    // A complete summary with its three flags false and createdAt at 0, the lowest value accepted,
    // so a row needs to state only what it changes.
    static json copy(std::int64_t id) {
        return {{"scriptCopyId", id},   {"scriptCopyName", "副本"}, {"copyNo", 1},
                {"scriptVersion", 1},   {"isScriptLocked", false}, {"isStoryboardGenerated", false},
                {"isCurrent", false},   {"createdAt", 0}};
    }
    void answerList(const json& data) {
        standin().route("GET", kProjectPattern + "/script-copies",
                        [data](const standin::StandinRequest&) { return standin::ok(data); },
                        StandinServer::Access::Bearer);
    }
};

// The row with the locked flag true and the storyboard flag missing shows that both flags are read
// and checked: a true first flag does not spare the second one. The last row changes nothing and
// expects an empty message, which stands for a load that did not fail.
TEST_F(ScriptCopyListTest, SummariesAreReadStrictly) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;  // empty: parses
    };
    const Case cases[] = {
        {"list not a list", [](json& d) { d["list"] = json::object(); },
         "script copy list returned invalid list field list"},
        {"item no object", [](json& d) { d["list"][0] = 1; }, "script copy list[0] returned invalid object field value"},
        {"locked flag true, storyboard flag missing",
         [](json& d) { d["list"][0]["isScriptLocked"] = true; d["list"][0].erase("isStoryboardGenerated"); },
         "script copy summary returned invalid boolean field isStoryboardGenerated"},
        {"createdAt negative", [](json& d) { d["list"][0]["createdAt"] = -1; },
         "script copy summary returned invalid non-negative integer field createdAt"},
        {"copyNo missing", [](json& d) { d["list"][0].erase("copyNo"); },
         "script copy summary returned invalid positive integer field copyNo"},
        {"createdAt zero", [](json&) {}, ""},
    };
    // One project serves the whole table, since the rows differ only in the answer given for its
    // list.
    const auto id = seedProject();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json data{{"list", json::array({copy(5)})}};
        c.change(data);
        answerList(data);
        EXPECT_EQ(messageOf(failureOf(loadScriptCopyList(m_api, id))).toStdString(), c.message);
    }

    // isScriptLocked stays false in this copy, yet the summary must come out locked: a generated
    // storyboard locks the script by itself.
    json storyboarded = copy(6);
    storyboarded["isStoryboardGenerated"] = true;
    answerList({{"list", json::array({storyboarded})}});
    const auto copies = awaitTask(loadScriptCopyList(m_api, id));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].locked);
    EXPECT_TRUE(copies[0].storyboardGenerated);
}

// The choice has three stages: the copies marked current are the candidates, or the whole list if
// none is marked; among them the highest copyNo wins; equal numbers are settled by the latest
// createdAt. An empty list gives no id.
TEST(PickCurrentScriptCopyIdTest, PicksTheHighestCopyAmongTheCurrentOnes) {
    const auto summary = [](std::int64_t id, std::int64_t copyNo, bool current, std::int64_t createdAt) {
        return ScriptCopySummary{.scriptCopyId = id, .copyNo = copyNo, .current = current, .createdAt = createdAt};
    };
    struct Case {
        const char* name;
        std::vector<ScriptCopySummary> copies;
        std::optional<std::int64_t> picked;
    };
    // In the row with two current copies, id 3 has the highest copyNo, 9, but is not current;
    // between copyNo 2 and 3 the latter wins, giving id 2. In the row with equal numbers the
    // winner, created at 80, stands in the middle, so taking simply the first or the last
    // candidate would fail.
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"two current copies", {summary(1, 2, true, 0), summary(2, 3, true, 0), summary(3, 9, false, 0)}, 2},
        {"none current: all count", {summary(1, 2, false, 0), summary(2, 4, false, 0)}, 2},
        {"equal copyNo: latest created", {summary(1, 2, true, 50), summary(2, 2, true, 80), summary(3, 2, true, 10)}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickCurrentScriptCopyId(c.copies), c.picked);
    }
}

}  // namespace
}  // namespace corvane
