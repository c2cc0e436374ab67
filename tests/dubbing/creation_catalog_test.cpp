#include "app/core/app_error.h"
#include "app/workbench/media/dubbing/creation_catalog.h"
#include "standin/asset_endpoints.h"
#include "tests/support/project_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using nlohmann::json;
using testing::awaitTask;

// Builds one well-formed voice as the service sends it. All fields but the id are json values, so
// a test can put a wrong type or range into one of them and leave the rest valid.
json voice(std::int64_t id, json name = "旁白", json gender = "1", json age = "2", json sort = 0) {
    return {{"id", id}, {"name", name}, {"avatar_url", ""}, {"gender", gender}, {"age", age}, {"audio_url", ""},
            {"sort", sort}};
}

TEST(VoiceOptionTest, TheDescriptionJoinsTheKnownLabelsAndKeepsOtherTexts) {
    struct Case {
        QString gender;
        QString age;
        QString description;
    };
    // Gender and age are looked up separately, and an unknown text stands for itself: "1" with "9"
    // gives 男/9. The slash appears only when both parts have text, so "1" with an empty age gives
    // just 男.
    const std::vector<Case> cases = {
        {QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("女/老年")},
        {QStringLiteral("x"), QString(), QStringLiteral("x")},
        {QStringLiteral("1"), QString(), QStringLiteral("男")},
        {QString(), QStringLiteral("3"), QStringLiteral("成年")},
        {QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("男/9")},
        {QStringLiteral(" 1"), QStringLiteral("4"), QStringLiteral(" 1/中年")},  // exact text, no trimming
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.gender + u'|' + c.age).toStdString());
        const CreationVoice source{.id = 7, .name = QStringLiteral("声"), .gender = c.gender, .age = c.age};
        EXPECT_EQ(voiceOptionOf(source).description, c.description);
    }
    // Integers on the wire become their text and match the labels.
    const auto parsed = parseCreationVoice(voice(8, "声", 2, 5));
    EXPECT_EQ(voiceOptionOf(parsed).description, QStringLiteral("女/老年"));
    EXPECT_EQ(voiceOptionOf(parsed).id, QStringLiteral("8"));
}

class CreationCatalogTest : public testing::ProjectFixture {
protected:
    CreationCatalog catalog() {
        return CreationCatalog(std::make_shared<const CreationCatalogRemoteDataSource>(m_api));
    }
    void storeVoices(json list) {
        // The lock is held until the function returns, so the list is not replaced while the
        // service is reading it.
        const auto lock = standin().lockState();
        standin().state<standin::StandinAssetImages>().voices = std::move(list);
    }
    void storeEmotions(json list) {
        const auto lock = standin().lockState();
        standin().state<standin::StandinAssetImages>().emotions = std::move(list);
    }
    // Counts the GET requests recorded so far for the path, failed ones included, so tests compare
    // it with an earlier count or start from none.
    std::size_t sent(const char* path) { return standin().requestsMatching("GET", path).size(); }
};

// One bad element fails the whole list with its text, and nothing is cached.
TEST_F(CreationCatalogTest, ABadElementFailsItsListWithTheCheckThatFailed) {
    struct Case {
        const char* name;
        json voices;
        json emotions;
        QString text;
    };
    const json fine = json::array({voice(1)});
    // Each row breaks a single rule. The blank name sits behind a valid voice, which shows that
    // one good element does not save the list. The emotion rows keep the voices valid so that only
    // the emotions can fail.
    const std::vector<Case> cases = {
        {"a blank voice name", json::array({voice(1), voice(2, "  ")}), json::array(), QStringLiteral("Voice name must not be empty")},
        {"sort -1", json::array({voice(1, "声", "1", "2", -1)}), json::array(), QStringLiteral("Voice sort must be a non-negative integer")},
        {"id 0", json::array({voice(0)}), json::array(), QStringLiteral("Voice id must be a positive integer")},
        {"gender a list", json::array({voice(1, "声", json::array())}), json::array(), QStringLiteral("Voice gender must be a string or integer")},
        {"a voice not an object", json::array({"声"}), json::array(), QStringLiteral("Voice must be an object")},
        {"an emotion without prompt", fine, json::array({{{"id", 1}, {"name", "平静"}, {"sort", 0}}}),
         QStringLiteral("Emotion prompt must be a string")},
        {"an emotion name a number", fine, json::array({{{"id", 1}, {"name", 3}, {"prompt", ""}, {"sort", 0}}}),
         QStringLiteral("Emotion name must be a string")},
        {"a list that is an object", json::object({{"list", json::array()}}), json::array(),
         QStringLiteral("creation voices returned success without list data: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeVoices(c.voices);
        storeEmotions(c.emotions);
        // A new catalogue per row, because a list kept from the previous row would be answered
        // without reading the bad one.
        auto fresh = catalog();
        // The expected text decides which list is fetched: texts starting with Voice or creation
        // voices belong to the voices, the others to the emotions.
        const bool voicesBad = c.text.startsWith(u"Voice") || c.text.startsWith(u"creation voices");
        try {
            if (voicesBad) {
                awaitTask(fresh.fetchVoices());
            } else {
                awaitTask(fresh.fetchEmotions());
            }
            ADD_FAILURE() << "the list was accepted";
        } catch (const AppError& error) {
            // Only a part of the message is compared; the last row's text ends in a colon, leaving
            // room for whatever detail follows it.
            EXPECT_TRUE(error.message().contains(c.text)) << error.message().toStdString();
        }
        // Nothing was kept: the next read asks again and now succeeds.
        storeVoices(fine);
        storeEmotions(json::array());
        // Taken after the failed fetch, so the count must rise by exactly one when the same
        // catalogue reads again.
        const std::size_t before = voicesBad ? sent("/api/mobile/voices") : sent("/api/mobile/emotions");
        if (voicesBad) {
            EXPECT_EQ(awaitTask(fresh.fetchVoices()).size(), 1u);
            EXPECT_EQ(sent("/api/mobile/voices"), before + 1);
        } else {
            EXPECT_TRUE(awaitTask(fresh.fetchEmotions()).empty());
            EXPECT_EQ(sent("/api/mobile/emotions"), before + 1);
        }
    }
}

TEST_F(CreationCatalogTest, AFirstFailureIsFetchedAgainAndASuccessIsKeptEvenWhenEmpty) {
    auto kept = catalog();
    // The fault hits the first fetch and no longer the second, so the same catalogue recovers
    // without being rebuilt.
    standin().injectFault("GET", "/api/mobile/voices", standin::Fault::status(404));
    EXPECT_THROW(awaitTask(kept.fetchVoices()), AppError);
    const auto voices = awaitTask(kept.fetchVoices());
    ASSERT_EQ(voices.size(), 3u) << "the stand-in's three voices";
    EXPECT_EQ(voices[0].name, QStringLiteral("温柔女声"));
    EXPECT_TRUE(voices[0].audioUrl.endsWith(QStringLiteral("/standin/media/samples/voice-11-3s.m4a")));
    EXPECT_TRUE(voices[0].avatarUrl.startsWith(u"http://127.0.0.1:"));
    const std::size_t asked = sent("/api/mobile/voices");
    // The service would now answer with an empty list, so getting the three voices again proves
    // that they came from the cache.
    storeVoices(json::array());
    EXPECT_EQ(awaitTask(kept.fetchVoices()), voices);
    EXPECT_EQ(sent("/api/mobile/voices"), asked) << "no request after a success";

    // An empty answer is a success like another, kept and answered empty.
    storeEmotions(json::array());
    EXPECT_TRUE(awaitTask(kept.fetchEmotions()).empty());
    // The service now has one emotion, yet the kept empty list is still the answer and the count
    // stays at 1. Whether a list was fetched therefore cannot be judged by whether it is empty.
    storeEmotions(json::array({{{"id", 1}, {"name", "平静"}, {"prompt", ""}, {"sort", 0}}}));
    EXPECT_TRUE(awaitTask(kept.fetchEmotions()).empty());
    EXPECT_EQ(sent("/api/mobile/emotions"), 1u);
}

TEST_F(CreationCatalogTest, TheServicesEmotionsComeInTheirOrder) {
    auto kept = catalog();
    const auto emotions = awaitTask(kept.fetchEmotions());
    // Asserted, not just expected, because indexing past the end of a shorter list below would be
    // undefined.
    ASSERT_EQ(emotions.size(), 3u);
    EXPECT_EQ(emotions[0].name, QStringLiteral("平静"));
    EXPECT_EQ(emotions[2].prompt, QStringLiteral("声音低沉，略带哽咽"));
}

}  // namespace
}  // namespace corvane
