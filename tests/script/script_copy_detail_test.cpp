#include "app/workbench/copy/script_copy_detail.h"

#include "app/workbench/copy/script_copy_reads.h"
#include "app/workbench/copy/workbench_asset_records.h"
#include "tests/script/script_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::failureOf;
using corvane::testing::messageOf;
using corvane::testing::ScriptCopyFixture;
using nlohmann::json;

class ScriptCopyDetailTest : public ScriptCopyFixture {
public:
    // The fields are initialised in the order of their declaration, so m_projectId must stay above
    // m_copyId, whose value is looked up from that project. front() relies on the seeded project
    // having at least one copy.
    ScriptCopyDetailTest() : m_projectId(seedScriptProject(1)), m_copyId(copyIdsOf(m_projectId).front()) {}

    std::int64_t m_projectId;
    std::int64_t m_copyId;
};

// Each row damages a good answer and expects the full error text. Rows with two faults pin the
// order of the checks: when scriptCopy is the number 3 and projectId is gone, the text names
// scriptCopy, so that object is looked at before the plain field. Reordering the parser's reads
// can therefore break rows even though each single read is still right.
TEST_F(ScriptCopyDetailTest, TheParserNamesTheFirstBadField) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // Returns a reference into the document, so an assignment through it changes the answer that
    // will be served. Both indexes count from 0, as the error texts do: the array put at shot(d,
    // 0, 2) is reported as shots[2].
    const auto shot = [](json& d, int episode, int index) -> json& {
        return d["scriptData"]["episodes"][episode]["shots"][index];
    };
    // Types are matched strictly: 2.0 is refused as projectVersion and the text "3" as voiceId. A
    // braced list such as {0} or {9, "3"} becomes a JSON array here, and the error gives the index
    // of the first bad element: in [9, "3"] the 9 passes and peopleIds[1] is named. Texts for
    // nested parts start with the part that was being read, such as "script shot" or "script asset
    // mainImage".
    const Case cases[] = {
        {"scriptCopy no object before a missing projectId", [](json& d) { d["scriptCopy"] = 3; d.erase("projectId"); },
         "script copy detail returned invalid object field scriptCopy"},
        {"scriptData missing", [](json& d) { d.erase("scriptData"); },
         "script copy detail returned invalid object field scriptData"},
        {"storyboard flag missing before the locked flag",
         [](json& d) { d["scriptCopy"].erase("isStoryboardGenerated"); d["scriptCopy"]["isScriptLocked"] = 1; },
         "script copy detail returned invalid boolean field isStoryboardGenerated"},
        {"locked flag as text", [](json& d) { d["scriptCopy"]["isScriptLocked"] = "no"; },
         "script copy detail returned invalid boolean field isScriptLocked"},
        {"projectId zero before a bad copy id", [](json& d) { d["projectId"] = 0; d["scriptCopy"]["scriptCopyId"] = 0; },
         "script copy detail returned invalid positive integer field projectId"},
        {"title null", [](json& d) { d["title"] = nullptr; }, "script copy detail returned invalid string field title"},
        {"projectVersion real", [](json& d) { d["projectVersion"] = 2.0; },
         "script copy detail returned invalid positive integer field projectVersion"},
        {"scriptVersion missing", [](json& d) { d["scriptCopy"].erase("scriptVersion"); },
         "script copy detail returned invalid positive integer field scriptVersion"},
        {"isCurrent missing", [](json& d) { d["scriptCopy"].erase("isCurrent"); },
         "script copy detail returned invalid boolean field isCurrent"},
        {"sceneCount negative", [](json& d) { d["scriptData"]["sceneCount"] = -1; },
         "script copy detail returned invalid non-negative integer field sceneCount"},
        {"narrator a number", [](json& d) { d["scriptData"]["narratorVoiceDescription"] = 4; },
         "script copy detail returned invalid nullable string field narratorVoiceDescription"},
        {"people no list", [](json& d) { d["scriptData"]["people"] = json::object(); },
         "scriptData.people returned invalid list field people"},
        {"scene no object", [](json& d) { d["scriptData"]["scenes"][0] = "雨夜"; },
         "scriptData.scenes[0] returned invalid object field value"},
        {"prop of kind scene", [](json& d) { d["scriptData"]["props"][0]["kind"] = "scene"; },
         "script asset returned unexpected kind scene"},
        {"kind checked before the id", [](json& d) { d["scriptData"]["people"][0]["kind"] = 7; d["scriptData"]["people"][0].erase("assetId"); },
         "script asset returned invalid string field kind"},
        {"mainImage a text", [](json& d) { d["scriptData"]["people"][0]["mainImage"] = "x.png"; },
         "script asset returned invalid object field mainImage"},
        {"mainImage without url", [](json& d) { d["scriptData"]["people"][0]["mainImage"].erase("url"); },
         "script asset mainImage returned invalid string field url"},
        {"assetVersion zero", [](json& d) { d["scriptData"]["scenes"][1]["assetVersion"] = 0; },
         "script asset returned invalid positive integer field assetVersion"},
        {"voiceId as text", [](json& d) { d["scriptData"]["people"][1]["voiceId"] = "3"; },
         "script asset returned invalid optional positive integer field voiceId"},
        {"episodes no list", [](json& d) { d["scriptData"]["episodes"] = nullptr; },
         "script copy detail returned invalid list field episodes"},
        {"second episode no object", [](json& d) { d["scriptData"]["episodes"][1] = 2; },
         "script copy detail.episodes[1] returned invalid object field value"},
        {"shots missing before episodeId", [](json& d) { d["scriptData"]["episodes"][0].erase("shots"); d["scriptData"]["episodes"][0].erase("episodeId"); },
         "script episode returned invalid list field shots"},
        {"shot no object", [shot](json& d) { shot(d, 0, 2) = json::array(); },
         "script episode.shots[2] returned invalid object field value"},
        {"camera numeric", [shot](json& d) { shot(d, 0, 0)["camera"] = 3; },
         "script shot returned invalid nullable string field camera"},
        {"peopleIds no list", [shot](json& d) { shot(d, 0, 0)["peopleIds"] = 5; },
         "script shot returned invalid list field peopleIds"},
        {"propIds element zero", [shot](json& d) { shot(d, 0, 1)["propIds"] = {0}; },
         "script shot.propIds[0] returned invalid positive integer"},
        {"peopleIds element as text", [shot](json& d) { shot(d, 1, 1)["peopleIds"] = {9, "3"}; },
         "script shot.peopleIds[1] returned invalid positive integer"},
        {"sceneId zero", [shot](json& d) { shot(d, 0, 0)["sceneId"] = 0; },
         "script shot returned invalid optional positive integer field sceneId"},
        {"durationSeconds negative", [shot](json& d) { shot(d, 0, 1)["durationSeconds"] = -0.5; },
         "script shot returned invalid number field durationSeconds"},
        {"durationSeconds as text", [shot](json& d) { shot(d, 0, 1)["durationSeconds"] = "5"; },
         "script shot returned invalid number field durationSeconds"},
        {"contentVersion zero", [shot](json& d) { shot(d, 1, 2)["contentVersion"] = 0; },
         "script shot returned invalid optional positive integer field contentVersion"},
    };
    // Kept const and copied for each row, so the damage done by one row cannot reach the next.
    const json good = detailJson(m_copyId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json data = good;
        c.change(data);
        // The altered answer goes out over the service's GET route, so a row covers the request
        // and the repository as well as the parser.
        answerWith("GET", kCopyPattern, data);
        EXPECT_EQ(messageOf(failureOf(m_copies->fetchCopy(m_projectId, m_copyId))).toStdString(), c.message);
    }
}

TEST_F(ScriptCopyDetailTest, ADetailIsReadWithItsAssetsEpisodesAndShots) {
    // Version 4 differs from the 1 that a seeded copy starts with, so a default or a constant
    // could not pass the version checks below.
    editStoredCopy(m_copyId, [](standin::StandinScriptCopy& copy) { copy.scriptVersion = 4; });
    const ScriptCopyDetail detail = awaitTask(m_copies->fetchCopy(m_projectId, m_copyId));
    // The asset ids are not fixed in the test, so the expected ones are taken from the store.
    const auto stored = storedCopy(m_copyId);

    EXPECT_EQ(detail.projectId, m_projectId);
    EXPECT_EQ(detail.title, QStringLiteral("雨夜来信"));
    EXPECT_EQ(detail.copy.scriptCopyId, m_copyId);
    EXPECT_EQ(detail.copy.scriptVersion, 4);
    EXPECT_TRUE(detail.copy.current);
    EXPECT_FALSE(detail.copy.locked);
    EXPECT_EQ(detail.script.narratorVoiceDescription, QStringLiteral("温和的女声旁白"));
    // ASSERT ends the test on a wrong count, because the lines below index into the list and would
    // read past its end.
    ASSERT_EQ(detail.script.people.size(), 2u);
    EXPECT_EQ(detail.script.people[0].kind, WorkbenchAssetKind::character);
    EXPECT_EQ(detail.script.people[0].assetId, stored.people[0].assetId);
    // Just the beginning is compared, since the port that follows is not known to the test.
    EXPECT_TRUE(detail.script.people[0].mainImageUrl.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(detail.script.people[1].mainImageUrl.isEmpty());  // mainImage null
    EXPECT_TRUE(detail.script.people[1].thumbnailUrl.isEmpty());
    ASSERT_EQ(detail.script.episodes.size(), 2u);
    // The second shot of the first episode has a null camera, a fractional length and one id in
    // each list. The null is accepted and read as an empty text, whereas a number in the same
    // field is refused in the table above.
    const ScriptShot& second = detail.script.episodes[0].shots[1];
    EXPECT_EQ(second.camera, QString());  // camera null
    // 4.5 has an exact binary form, so comparing the doubles for plain equality is reliable here.
    EXPECT_EQ(second.durationSeconds, 4.5);
    EXPECT_EQ(second.peopleIds, std::vector<std::int64_t>{stored.people[0].assetId});
    EXPECT_EQ(second.propIds, std::vector<std::int64_t>{stored.props[0].assetId});
    EXPECT_EQ(detail.script.episodes[0].shots[0].camera, QStringLiteral("缓慢推进"));

    // The groups the assets step shows come from the same detail.
    const WorkbenchAssetGroups groups = assetGroupsFromDetail(detail);
    EXPECT_EQ(groups.persons.size(), 2u);
    EXPECT_EQ(groups.persons[0].id, QString::number(stored.people[0].assetId));
    // The version belongs to the copy, set to 4 at the top of the test, and is handed down to the
    // person's record.
    EXPECT_EQ(groups.persons[0].scriptVersion, 4);
    EXPECT_EQ(groups.scenes[0].kind, WorkbenchAssetKind::scene);
    EXPECT_EQ(groups.propCount(), 1);
}

// The counterpart of the table of refusals: these answers sit at the edge of the format and must
// parse. A length of 0, for example, is the lowest one allowed, while -0.5 is refused above.
TEST_F(ScriptCopyDetailTest, EdgesOfTheFormatThatParse) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::function<void(const ScriptCopyDetail&)> check;
    };
    // The two lock rows belong together. The first sends a false locked flag with a true
    // storyboard flag and expects a locked copy, so the storyboard flag alone is enough. The
    // second serves the answer unchanged and shows that a seeded copy starts unlocked, without
    // which the first row would prove nothing.
    const Case cases[] = {
        {"storyboard generated locks the copy and each of its shots",
         [](json& d) { d["scriptCopy"]["isScriptLocked"] = false; d["scriptCopy"]["isStoryboardGenerated"] = true; },
         [](const ScriptCopyDetail& detail) {
             EXPECT_TRUE(detail.copy.locked);
             for (const auto& episode : detail.script.episodes) {
                 // The service's lock flags sit on the copy, so the parser has to pass the
                 // combined result down to the shots.
                 for (const auto& shot : episode.shots) EXPECT_TRUE(shot.copyLocked);
             }
         }},
        {"an unlocked copy's shots are unlocked", [](json&) {},
         [](const ScriptCopyDetail& detail) { EXPECT_FALSE(detail.script.episodes[1].shots[2].copyLocked); }},
        {"thumbnail_url stands in for an empty thumbnailUrl",
         [](json& d) {
             // A braced list of pairs that each begin with a string becomes a JSON object, which
             // replaces the whole mainImage. An empty thumbnailUrl counts as missing, so the
             // snake_case key is used.
             d["scriptData"]["people"][0]["mainImage"] = {{"url", "https://cdn/x.png"}, {"thumbnailUrl", ""},
                                                          {"thumbnail_url", "https://cdn/x_s.png"}};
         },
         [](const ScriptCopyDetail& detail) {
             EXPECT_EQ(detail.script.people[0].mainImageUrl, QStringLiteral("https://cdn/x.png"));
             EXPECT_EQ(detail.script.people[0].thumbnailUrl, QStringLiteral("https://cdn/x_s.png"));
         }},
        {"a shot of no length", [](json& d) { d["scriptData"]["episodes"][0]["shots"][0]["durationSeconds"] = 0; },
         [](const ScriptCopyDetail& detail) { EXPECT_EQ(detail.script.episodes[0].shots[0].durationSeconds, 0.0); }},
        {"narrator and optional ids absent",
         [](json& d) {
             // Absent and wrong are different things: a missing contentVersion or sceneId gives no
             // value, while 0 in the same field is refused above.
             d["scriptData"].erase("narratorVoiceDescription");
             d["scriptData"]["episodes"][0]["shots"][0].erase("contentVersion");
             d["scriptData"]["episodes"][0]["shots"][0].erase("sceneId");
         },
         [](const ScriptCopyDetail& detail) {
             EXPECT_FALSE(detail.script.narratorVoiceDescription);
             EXPECT_FALSE(detail.script.episodes[0].shots[0].contentVersion);
             EXPECT_FALSE(detail.script.episodes[0].shots[0].sceneId);
         }},
    };
    const json good = detailJson(m_copyId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json data = good;
        c.change(data);
        answerWith("GET", kCopyPattern, data);
        // Calls the loading function with the client directly instead of going through m_copies,
        // so the repository and its queues play no part in these rows.
        c.check(awaitTask(fetchScriptCopyDetail(m_api, m_projectId, m_copyId)));
    }
}

}  // namespace
}  // namespace corvane
