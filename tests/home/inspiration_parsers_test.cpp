/*
 * Tests the functions that turn the server's inspiration JSON into typed works, pages, play tokens
 * and fork results. Three builders return valid samples, and the tests either parse a sample and
 * compare its fields or break one part of a copy and compare the error text. failureOf turns the
 * outcome into a string, so a table of cases can check refusals in one loop. The error texts are
 * compared in full, which ties each case to the field that must be named.
 */
#include "app/discover/inspiration_parsers.h"

#include "app/core/app_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using nlohmann::json;

// A valid official work. The last part of workKey repeats the id, and its first part agrees with
// sourceType; the parser checks both, so a test that changes one of them alone gets an invalid
// reference. isPinned is the number 1, as a bool is refused.
json feedItem() {
    return {{"id", 5},
            {"sourceType", "platform_upload"},
            {"workKey", "official:drama:work:5"},
            {"title", "逆光而行"},
            {"creator_name", "澜鸢官方"},
            {"creator_avatar", nullptr},
            {"cover_url", "https://cdn.example.com/5.png"},
            {"description", "简介"},
            {"drama_type", "都市"},
            {"view_count", 10},
            {"fork_count", 2},
            {"published_at", 1767000000},
            {"isPinned", 1},
            {"pinOrder", 3},
            {"episodeCount", 4},
            {"totalDurationSeconds", 240},
            {"usageCount", 9}};
}

// A valid user work that leans on the fallback keys. cover_url and video_url are null, with poster
// and video beside them, and the time comes as text. Of the two characters the first has no image
// at all and the second only a reference_url.
json userDetail() {
    return {{"id", 8},
            {"title", "长安夜雨"},
            {"creator", {{"name", "创作者"}, {"avatar", "https://cdn.example.com/a.png"}}},
            {"cover_url", nullptr},
            {"poster", "https://cdn.example.com/p.png"},
            {"description", "简介"},
            {"drama_type", "古风"},
            {"view_count", 1},
            {"fork_count", 0},
            {"published_at", "1767000000"},
            {"episodes", json::array({{{"id", 81}, {"episode_no", 1}, {"video_url", nullptr}, {"video", "v.mp4"},
                                       {"cover_url", nullptr}, {"duration_ms", 1500}}})},
            {"characters", json::array({{{"image_url", nullptr}, {"reference_url", nullptr}},
                                        {{"image_url", nullptr}, {"reference_url", "r.png"}}})}};
}

// The official form uses camelCase keys, seconds for durations and a real number for the time. It
// states two episodes in total but lists one, so a test can tell which of the two the parser takes
// as episodeCount.
json officialDetail() {
    return {{"id", 9},
            {"title", "星河彼岸"},
            {"authorName", "澜鸢官方"},
            {"coverUrl", "https://cdn.example.com/9.png"},
            {"description", "简介"},
            {"viewCount", 3},
            {"forkCount", 1},
            {"publishedAt", 1767000000.0},
            {"totalEpisodeCount", 2},
            {"totalDurationSeconds", 84},
            {"forkable", false},
            {"episodes", json::array({{{"episodeNumber", 1}, {"durationSeconds", 42}, {"episodeId", 91},
                                       {"width", 720}, {"height", 1280}}})}};
}

// Returns the error's message, or "parsed" when nothing was thrown, so a case that should fail but
// does not shows up as a text mismatch. Exceptions of other types are not caught here and make the
// test fail.
std::string failureOf(const std::function<void()>& parse) {
    try {
        parse();
    } catch (const WorkbenchDataException& error) {
        return error.message().toStdString();
    }
    return "parsed";
}

// Covers the values that are not plain copies. The number 5 becomes the text "5" as well as the id
// in the reference, the null avatar becomes an empty string, and the title serves as storyName
// because the item has none. An item without a forkable flag counts as forkable.
TEST(InspirationParsersTest, AFeedItemReadsItsFieldsAndItsReference) {
    const auto work = parseInspirationFeedItem(feedItem());
    EXPECT_EQ(work.id, QStringLiteral("5"));
    EXPECT_EQ(work.ref, (InspirationWorkRef{.source = InspirationSource::official, .id = 5}));
    EXPECT_EQ(work.storyName, work.title);
    EXPECT_EQ(work.creatorAvatarUrl, QString());
    EXPECT_TRUE(work.isPinned);
    EXPECT_EQ(work.pinOrder, 3);
    EXPECT_TRUE(work.episodes.isEmpty());
    EXPECT_TRUE(work.forkable);
}

TEST(InspirationParsersTest, AFeedItemNamesTheFirstBadField) {
    struct Case {
        // The name only labels the case in a failure message, through SCOPED_TRACE.
        const char* name;
        std::function<void(json&)> change;
        std::string message;
    };
    // Each case breaks one thing. With id 6 the id itself is valid, but the key still ends in 5,
    // so the reference is what fails. An id of 5.0 is refused because it is a real number,
    // although publication times may have that form. A negative time and a fraction share one
    // message, since both are no Unix seconds.
    const std::vector<Case> cases = {
        {"id zero", [](json& j) { j["id"] = 0; }, "Inspiration field id must be a positive int"},
        {"id real", [](json& j) { j["id"] = 5.0; }, "Inspiration field id must be a positive int"},
        {"source missing", [](json& j) { j.erase("sourceType"); }, "Inspiration field sourceType must be a string"},
        {"unknown source", [](json& j) { j["sourceType"] = "partner"; }, "Inspiration work reference is invalid"},
        {"key of another source", [](json& j) { j["sourceType"] = "user_publish"; }, "Inspiration work reference is invalid"},
        {"key of another id", [](json& j) { j["id"] = 6; }, "Inspiration work reference is invalid"},
        {"key of three parts", [](json& j) { j["workKey"] = "official:work:5"; }, "Inspiration work reference is invalid"},
        {"key with a bad id", [](json& j) { j["workKey"] = "official:drama:work:x"; }, "Inspiration work reference is invalid"},
        {"title null", [](json& j) { j["title"] = nullptr; }, "Inspiration field title must be a string"},
        {"avatar number", [](json& j) { j["creator_avatar"] = 1; }, "Inspiration field creator_avatar must be a string"},
        {"negative views", [](json& j) { j["view_count"] = -1; }, "Inspiration field view_count must be a non-negative int"},
        {"real forks", [](json& j) { j["fork_count"] = 1.5; }, "Inspiration field fork_count must be a non-negative int"},
        {"negative time", [](json& j) { j["published_at"] = -5; }, "Inspiration field published_at must be Unix seconds"},
        {"time with fraction", [](json& j) { j["published_at"] = 1.5; }, "Inspiration field published_at must be Unix seconds"},
        {"time of letters", [](json& j) { j["published_at"] = "soon"; }, "Inspiration field published_at must be Unix seconds"},
        {"pinned bool", [](json& j) { j["isPinned"] = true; }, "Inspiration field isPinned has an invalid value"},
        {"pinned two", [](json& j) { j["isPinned"] = 2; }, "Inspiration field isPinned has an invalid value"},
        {"negative pin order", [](json& j) { j["pinOrder"] = -1; }, "Inspiration field pinOrder must be a non-negative int"},
        {"usage missing", [](json& j) { j.erase("usageCount"); }, "Inspiration field usageCount must be a non-negative int"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sample for each case, so the damage of one does not reach the next.
        json item = feedItem();
        c.change(item);
        EXPECT_EQ(failureOf([&] { parseInspirationFeedItem(item); }), c.message);
    }
}

// The number, the real number without a fraction and the text must all give 1767000000. The
// refusals of 1.5, -5 and "soon" are in the table of the test before.
TEST(InspirationParsersTest, PublicationTimesAcceptWholeNumbersInEveryForm) {
    for (const json& value : {json(1767000000), json(1767000000.0), json("1767000000")}) {
        // dump keeps the three forms apart in a failure message: the real number prints with ".0"
        // and the text in quotes.
        SCOPED_TRACE(value.dump());
        json item = feedItem();
        item["published_at"] = value;
        EXPECT_EQ(parseInspirationFeedItem(item).publishedAt, 1767000000);
    }
}

// Goes through the fallbacks in both directions: a missing story_name is filled from title, and
// further down a missing title from story_name. The label "第1集" is derived from episode_no 1, as
// the sample has no label of its own.
TEST(InspirationParsersTest, AUserDetailFallsBackAcrossItsKeys) {
    const auto work = parseInspirationUserDetail(userDetail());
    EXPECT_EQ(work.ref, (InspirationWorkRef{.source = InspirationSource::userPublish, .id = 8}));
    EXPECT_EQ(work.coverUrl, QStringLiteral("https://cdn.example.com/p.png")) << "poster when cover_url is null";
    EXPECT_EQ(work.storyName, QStringLiteral("长安夜雨")) << "the title when story_name is absent";
    ASSERT_EQ(work.episodes.size(), 1);
    EXPECT_EQ(work.episodes[0].videoUrl, QStringLiteral("v.mp4"));
    EXPECT_EQ(work.episodes[0].label, QStringLiteral("第1集"));
    EXPECT_EQ(work.episodeLabels, QStringList{QStringLiteral("第1集")});
    EXPECT_EQ(work.characterImageUrls, QStringList{QStringLiteral("r.png")}) << "a character without images is dropped";
    EXPECT_EQ(work.creatorAvatarUrl, QStringLiteral("https://cdn.example.com/a.png"));

    json withoutCharacters = userDetail();
    // An absent characters key gives an empty list and no error. A value of the wrong type is
    // refused, as the next test shows.
    withoutCharacters.erase("characters");
    withoutCharacters.erase("title");
    withoutCharacters["story_name"] = "故事名";
    const auto fallback = parseInspirationUserDetail(withoutCharacters);
    EXPECT_TRUE(fallback.characterImageUrls.isEmpty());
    EXPECT_EQ(fallback.title, QStringLiteral("故事名"));
}

TEST(InspirationParsersTest, DetailsNameTheirBadParts) {
    struct Case {
        const char* name;
        // A function instead of a finished value, so the sample is built and changed only when its
        // case runs.
        std::function<json()> data;
        // Selects the parser in the loop; it must match the sample the case was built from.
        bool official;
        std::string message;
    };
    // Wraps a change into a function that builds the broken sample. The change is captured by
    // value because the returned function outlives this call.
    const auto user = [](std::function<void(json&)> change) {
        return [change] {
            json j = userDetail();
            change(j);
            return j;
        };
    };
    const auto official = [](std::function<void(json&)> change) {
        return [change] {
            json j = officialDetail();
            change(j);
            return j;
        };
    };
    // The sample has no story_name, so erasing title leaves no source for the name, and the error
    // speaks of title. The same kind of fault is worded differently by the two parsers:
    // "Inspiration detail episodes" for a user work, "Official inspiration episodes" for an
    // official one.
    const std::vector<Case> cases = {
        {"creator text", user([](json& j) { j["creator"] = "x"; }), false, "Inspiration detail creator must be an object"},
        {"episodes object", user([](json& j) { j["episodes"] = json::object(); }), false,
         "Inspiration detail episodes must be a list"},
        {"episode number", user([](json& j) { j["episodes"] = json::array({1}); }), false,
         "Inspiration detail episode must be an object"},
        {"episode without number", user([](json& j) { j["episodes"][0].erase("episode_no"); }), false,
         "Inspiration field episode_no must be a positive int"},
        {"characters object", user([](json& j) { j["characters"] = json::object(); }), false,
         "Inspiration detail characters must be a list"},
        {"character text", user([](json& j) { j["characters"] = json::array({"x"}); }), false,
         "Inspiration detail character must be an object"},
        {"no title at all", user([](json& j) { j.erase("title"); }), false, "Inspiration field title must be a string"},
        {"creator without name", user([](json& j) { j["creator"].erase("name"); }), false,
         "Inspiration field name must be a string"},
        {"official episodes text", official([](json& j) { j["episodes"] = "x"; }), true,
         "Official inspiration episodes must be a list"},
        {"official episode null", official([](json& j) { j["episodes"] = json::array({nullptr}); }), true,
         "Official inspiration episode must be an object"},
        {"official episode without width", official([](json& j) { j["episodes"][0].erase("width"); }), true,
         "Inspiration field width must be a non-negative int"},
        {"forkable number", official([](json& j) { j["forkable"] = 1; }), true, "Inspiration field forkable must be a bool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json data = c.data();
        // The parsed work is thrown away, as only the error text matters.
        EXPECT_EQ(failureOf([&] { c.official ? parseInspirationOfficialDetail(data) : parseInspirationUserDetail(data); }),
                  c.message);
    }
}

// An episode's 42 seconds become 42000 milliseconds. episodeCount is 2, from totalEpisodeCount and
// not from the single listed episode, and the real 1767000000.0 is read as a whole number.
TEST(InspirationParsersTest, AnOfficialDetailCountsMillisecondsAndKeepsItsForkFlag) {
    const auto work = parseInspirationOfficialDetail(officialDetail());
    EXPECT_EQ(work.ref.source, InspirationSource::official);
    ASSERT_EQ(work.episodes.size(), 1);
    EXPECT_EQ(work.episodes[0].durationMs, 42000);
    EXPECT_EQ(work.episodes[0].width, 720);
    EXPECT_EQ(work.episodeCount, 2);
    EXPECT_FALSE(work.forkable);
    EXPECT_EQ(work.publishedAt, 1767000000);
}

TEST(InspirationParsersTest, PlayTokensAndForksNameTheirFields) {
    const json token{{"episodeId", 81}, {"url", "https://cdn.example.com/e.m3u8"}, {"expiresAt", 1767000600},
                     {"durationSeconds", 60}};
    // An absent width stays without a value and does not turn into 0, while a negative one is
    // refused below.
    EXPECT_EQ(parseInspirationPlayToken(token).width, std::nullopt);
    json empty = token;
    empty["url"] = "";
    // An empty url is a string, so it gets a message of its own instead of the one about the type.
    EXPECT_EQ(failureOf([&] { parseInspirationPlayToken(empty); }), "Inspiration field url must not be empty");
    json badWidth = token;
    badWidth["width"] = -1;
    EXPECT_EQ(failureOf([&] { parseInspirationPlayToken(badWidth); }), "Inspiration field width must be a non-negative int");

    const json fork{{"id", 5001}, {"title", "逆光而行"}, {"current_step", 1}};
    // The server's id becomes projectId and current_step becomes currentStep.
    EXPECT_EQ(parseInspirationForkResult(fork),
              (InspirationForkResult{.projectId = 5001, .title = QStringLiteral("逆光而行"), .currentStep = 1}));
    json noStep = fork;
    // Steps count from 1, so 0 is already out of range.
    noStep["current_step"] = 0;
    EXPECT_EQ(failureOf([&] { parseInspirationForkResult(noStep); }), "Inspiration field current_step must be a positive int");
}

// The second argument is the caller's limit and the third the page number. With a limit of 2 and
// three items, page 1 keeps two and reports hasMore although the data says false; page 2 keeps all
// three and leaves the flag as it came.
TEST(InspirationParsersTest, APageIsCutToTheCallersLimitOnPageOne) {
    json list = json::array();
    for (int i = 1; i <= 3; ++i) {
        json item = feedItem();
        item["id"] = i;
        // The key has to change together with the id, or each item but the one with id 5 would be
        // refused for its reference.
        item["workKey"] = "official:drama:work:" + std::to_string(i);
        list.push_back(item);
    }
    // A null cursor is accepted, whereas a number in its place is refused in the table below.
    const json data{{"list", list}, {"querySnapshotId", "s"}, {"nextCursor", nullptr}, {"hasMore", false}};
    const auto first = parseInspirationPage(data, 2, 1);
    EXPECT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.itemCount, 2);
    EXPECT_TRUE(first.hasMore) << "items were dropped";
    const auto later = parseInspirationPage(data, 2, 2);
    EXPECT_EQ(later.items.size(), 3) << "only page 1 is cut";
    EXPECT_FALSE(later.hasMore);

    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::string message;
    };
    // The empty snapshot id gets the same message as a value of the wrong type, unlike the empty
    // url of a play token.
    const std::vector<Case> cases = {
        {"list object", [](json& j) { j["list"] = json::object(); }, "Inspiration list must be an array"},
        {"item text", [](json& j) { j["list"] = json::array({"x"}); }, "Inspiration list item must be an object"},
        {"empty snapshot", [](json& j) { j["querySnapshotId"] = ""; }, "Inspiration field querySnapshotId must be a string"},
        {"cursor number", [](json& j) { j["nextCursor"] = 20; }, "Inspiration field nextCursor must be a string"},
        {"has more text", [](json& j) { j["hasMore"] = "yes"; }, "Inspiration field hasMore must be a bool"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json bad = data;
        c.change(bad);
        // The limit of 12 is above the three items, so the cut on page 1 plays no part in these
        // failures.
        EXPECT_EQ(failureOf([&] { parseInspirationPage(bad, 12, 1); }), c.message);
    }
}

// An id text counts only in its one plain spelling. "007", "+7" and " 7" could all be read as the
// number 7, yet they give no value, and neither do zero, a negative number, trailing letters or an
// empty text.
TEST(InspirationParsersTest, IdTextsMustBeCanonical) {
    struct Case {
        const char* text;
        std::optional<qint64> id;
    };
    const std::vector<Case> cases = {{"7", 7}, {"007", std::nullopt}, {"+7", std::nullopt}, {" 7", std::nullopt},
                                     {"0", std::nullopt}, {"12a", std::nullopt}, {"-3", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both sides are optionals, so a refused text has to match nullopt and not some number
        // such as 0.
        EXPECT_EQ(canonicalPositiveId(QString::fromLatin1(c.text)), c.id);
    }
}

}  // namespace
}  // namespace corvane
