#include "app/workbench/core/workbench_model_options.h"

#include "app/core/app_exceptions.h"
#include "app/workbench/core/workbench_model_options_store.h"
#include "standin/fault.h"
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
using Status = WorkbenchModelOptionsLoad::Status;

const std::string kOptionsPath = "/api/mobile/v2/workbench/model-options";

class ModelOptionsTest : public ProjectFixture {
public:
    void answerCatalogue(const json& catalogue) {
        const auto lock = standin().lockState();
        standin().state<standin::StandinWorkbenchProjects>().modelOptions = catalogue;
    }

    // The API object is a temporary that lives until the end of the full expression, so it is
    // still there while the task is awaited.
    WorkbenchModelOptions load() { return awaitTask(WorkbenchModelOptionsApi(m_api).load()); }
    QString loadFailure() { return messageOf(failureOf(WorkbenchModelOptionsApi(m_api).load())); }

    static json catalogue() { return standin::StandinWorkbenchProjects::defaultModelOptions(); }
};

// Also shows how fields that do not belong to a model family read: a text model has an empty list
// of ratios and an image model has no default duration, and neither is an error.
TEST_F(ModelOptionsTest, TheDefaultCatalogueIsReadWithItsDefaults) {
    const auto options = load();
    EXPECT_EQ(options.defaults.textModelId, 1);
    EXPECT_EQ(options.defaults.videoRatio, QStringLiteral("9:16"));
    EXPECT_FALSE(options.defaults.styleId.has_value());
    ASSERT_EQ(options.videoModels.size(), 2u);
    EXPECT_EQ(options.videoModels[0].durations, (std::vector<std::int64_t>{5, 10}));
    EXPECT_EQ(options.videoModels[0].defaultDuration, 5);
    EXPECT_TRUE(options.textModels[0].aspectRatios.empty());
    EXPECT_FALSE(options.imageModels[0].defaultDuration.has_value());
}

// Trimming comes before the comparison: " 9:16 " and "9:16" are the same value after it, so the
// three ratios shrink to "9:16" and "1:1". Durations 5, 10, 5 become 5, 10, keeping the place
// where each was first seen.
TEST_F(ModelOptionsTest, ListsAreTrimmedAndFreedOfDuplicatesInFirstSeenOrder) {
    json data = catalogue();
    data["imageModels"][0]["aspectRatios"] = {" 9:16 ", "9:16", "1:1"};
    data["imageModels"][0]["name"] = "  精绘  ";
    data["videoModels"][0]["durations"] = {5, 10, 5};
    data["videoModels"][0]["defaultDuration"] = 10;
    data["defaults"]["videoResolution"] = " 720p ";
    answerCatalogue(data);
    const auto options = load();
    EXPECT_EQ(options.imageModels[0].aspectRatios, (std::vector<QString>{QStringLiteral("9:16"), QStringLiteral("1:1")}));
    EXPECT_EQ(options.imageModels[0].name, QStringLiteral("精绘"));
    EXPECT_EQ(options.videoModels[0].durations, (std::vector<std::int64_t>{5, 10}));
    EXPECT_EQ(options.videoModels[0].defaultDuration, 10);
    EXPECT_EQ(options.defaults.videoResolution, QStringLiteral("720p"));
}

// The text before "returned" is the path to the fault, with indexes counted from zero. A list with
// one bad element is refused as a whole instead of being cleaned of it, and a video model without
// defaultDuration gets the same message as one whose default, 8, is not among its durations.
TEST_F(ModelOptionsTest, AMalformedCatalogueNamesItsFirstFault) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"defaults missing", [](json& d) { d.erase("defaults"); },
         "workbench model options returned invalid object field defaults"},
        {"videoModels not a list", [](json& d) { d["videoModels"] = json::object(); },
         "workbench model options returned invalid list field videoModels"},
        {"an option that is no object", [](json& d) { d["textModels"][1] = 3; },
         "workbench model options textModels[1] returned invalid object field value"},
        {"modelId zero", [](json& d) { d["imageModels"][0]["modelId"] = 0; },
         "workbench model options imageModels[0] returned invalid positive integer field modelId"},
        {"blank name", [](json& d) { d["textModels"][0]["name"] = "  "; },
         "workbench model options textModels[0] returned blank field name"},
        {"blank aspect ratio", [](json& d) { d["imageModels"][1]["aspectRatios"] = {"9:16", " "}; },
         "workbench model options imageModels[1] aspectRatios returned an invalid value"},
        {"quality as a number", [](json& d) { d["videoModels"][0]["qualities"] = {720}; },
         "workbench model options videoModels[0] qualities returned an invalid value"},
        {"duration zero", [](json& d) { d["videoModels"][1]["durations"] = {5, 0}; },
         "workbench model options videoModels[1] durations returned an invalid value"},
        {"no durations", [](json& d) { d["videoModels"][0]["durations"] = json::array(); },
         "workbench model options videoModels[0] durations returned no supported value"},
        {"defaultDuration outside durations", [](json& d) { d["videoModels"][0]["defaultDuration"] = 8; },
         "workbench model options videoModels[0] returned a defaultDuration outside durations"},
        {"defaultDuration missing", [](json& d) { d["videoModels"][0].erase("defaultDuration"); },
         "workbench model options videoModels[0] returned a defaultDuration outside durations"},
        {"empty text family", [](json& d) { d["textModels"] = json::array(); },
         "workbench model options returned an empty required model family"},
        {"defaults video model missing", [](json& d) { d["defaults"].erase("videoModelId"); },
         "workbench model options defaults returned invalid positive integer field videoModelId"},
        {"defaults blank ratio", [](json& d) { d["defaults"]["videoRatio"] = ""; },
         "workbench model options defaults returned blank field videoRatio"},
        {"defaults style zero", [](json& d) { d["defaults"]["styleId"] = 0; },
         "workbench model options defaults returned invalid optional positive integer field styleId"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the untouched default catalogue, so its message comes from its own
        // change alone.
        json data = catalogue();
        c.change(data);
        answerCatalogue(data);
        EXPECT_EQ(loadFailure().toStdString(), c.message);
    }
}

// With models 21, 22 and 23 on offer, a preferred 22 wins over the default 21; a preferred 99 is
// not offered, so the default 23 is taken; with 99 and 98 both unknown the first, 21, remains.
TEST(PickOptionIdTest, PrefersTheCurrentIdThenTheDefaultThenTheFirst) {
    const std::vector<WorkbenchModelOption> options{{.modelId = 21}, {.modelId = 22}, {.modelId = 23}};
    struct Case {
        const char* name;
        std::optional<std::int64_t> preferred;
        std::int64_t fallback;
        std::int64_t picked;
    };
    const Case cases[] = {
        {"preferred offered", 22, 21, 22},
        {"preferred gone, default offered", 99, 23, 23},
        {"no preferred", std::nullopt, 23, 23},
        {"neither offered", 99, 98, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickOptionId(options, c.preferred, c.fallback), c.picked);
    }
    // An empty list has no first entry to fall back on, so it throws rather than return an id that
    // nobody offers.
    EXPECT_THROW(pickOptionId({}, 1, 1), StateError);
}

// Each model id is settled first, then the ratio, resolution and duration are checked against the
// video model that was settled on. The style is not looked up in the catalogue: the current one is
// kept if set, otherwise the default 7 is used.
TEST(ResolveGenerationSettingsTest, FollowsTheCatalogueFromTheCurrentSettingsOrTheDefaults) {
    WorkbenchModelOptions catalogue;
    // The defaults differ on purpose from the first values of model 31 (16:9, 1080p and 10 against
    // 9:16, 720p and 5), so an expected result tells which of the two sources was used.
    catalogue.defaults = {.textModelId = 2, .imageModelId = 12, .videoModelId = 31, .videoRatio = QStringLiteral("16:9"),
                          .videoResolution = QStringLiteral("1080p"), .videoDuration = 10, .styleId = 7};
    catalogue.textModels = {{.modelId = 1}, {.modelId = 2}};
    catalogue.imageModels = {{.modelId = 11}, {.modelId = 12}};
    catalogue.videoModels = {
        {.modelId = 31, .aspectRatios = {QStringLiteral("9:16"), QStringLiteral("16:9")},
         .qualities = {QStringLiteral("720p"), QStringLiteral("1080p")}, .durations = {5, 10}, .defaultDuration = 5},
        {.modelId = 32, .aspectRatios = {QStringLiteral("1:1")}, .qualities = {QStringLiteral("480p")},
         .durations = {4, 8}, .defaultDuration = 8},
    };
    // The designated initialisers must follow the order in which the struct declares its fields,
    // so styleId is set before the video values although it is the last parameter.
    const auto settings = [](std::int64_t text, std::int64_t image, std::int64_t video, const char* ratio,
                             const char* resolution, std::int64_t duration, std::optional<std::int64_t> style) {
        return WorkbenchProjectGenerationSettings{.textModelId = text, .imageModelId = image, .videoModelId = video,
                                                  .styleId = style, .videoRatio = QString::fromUtf8(ratio),
                                                  .videoResolution = QString::fromUtf8(resolution),
                                                  .videoDuration = duration};
    };
    struct Case {
        const char* name;
        std::optional<WorkbenchProjectGenerationSettings> current;
        WorkbenchProjectGenerationSettings expected;
    };
    // Two rows look alike but differ in their source. Where model 31 is still offered but "4:3",
    // "4k" and 12 are not, the model's own values step in: 9:16, 720p and its defaultDuration 5.
    // Where model 99 itself is gone, the default model 31 comes with the catalogue's defaults
    // 16:9, 1080p and 10, and the former 1:1, 480p and 4 are dropped even though style 3 stays.
    const Case cases[] = {
        {"no settings: the defaults", std::nullopt, settings(2, 12, 31, "16:9", "1080p", 10, 7)},
        {"offered settings stay", settings(1, 11, 32, "1:1", "480p", 4, 3), settings(1, 11, 32, "1:1", "480p", 4, 3)},
        {"values the model no longer offers: its first ones and its default duration",
         settings(1, 11, 31, "4:3", "4k", 12, std::nullopt), settings(1, 11, 31, "9:16", "720p", 5, 7)},
        {"a video model gone: the default model with the defaults' values",
         settings(1, 11, 99, "1:1", "480p", 4, 3), settings(1, 11, 31, "16:9", "1080p", 10, 3)},
        {"models gone: the defaults' ids", settings(9, 19, 32, "1:1", "480p", 8, 3), settings(2, 12, 32, "1:1", "480p", 8, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveGenerationSettings(catalogue, c.current), c.expected);
    }

    // A default video model that is not offered: the first one, with its own first values.
    auto moved = catalogue;
    // The defaults' video values count only together with the default model. Model 31 does offer
    // 16:9, 1080p and 10, yet it is picked here merely as the first in the list and so brings
    // 9:16, 720p and 5. The text, image and style defaults are not affected.
    moved.defaults.videoModelId = 99;
    EXPECT_EQ(resolveGenerationSettings(moved, std::nullopt), settings(2, 12, 31, "9:16", "720p", 5, 7));
}

// Catalogues are compared by value: the changed one is a copy that differs in a single default,
// and that is enough. Having no catalogue to compare with counts as a difference, too.
TEST(SettingsNeedRefreshTest, OnlyMissingSettingsOrANewCatalogueNeedARefresh) {
    WorkbenchModelOptions catalogue;
    catalogue.textModels = {{.modelId = 1}};
    auto changed = catalogue;
    changed.defaults.videoDuration = 10;
    const WorkbenchProjectGenerationSettings settings{.textModelId = 1};
    EXPECT_TRUE(settingsNeedRefresh(std::nullopt, catalogue, catalogue));
    EXPECT_TRUE(settingsNeedRefresh(settings, changed, catalogue));
    EXPECT_TRUE(settingsNeedRefresh(settings, catalogue, std::nullopt));
    EXPECT_FALSE(settingsNeedRefresh(settings, catalogue, catalogue));
}

class ModelOptionsStoreTest : public ModelOptionsTest {
public:
    // The store gets a loader instead of an API object and hands it a cancel token, which is
    // passed on so that a load can be called off when the owner changes. The lambda captures the
    // API itself, not the fixture.
    ModelOptionsStoreTest()
        : m_store([api = m_api](platform::CancelToken cancel) { return WorkbenchModelOptionsApi(api).load(cancel); }) {}

    // The ASSERT ends only this helper; a test that calls it goes on to its next check.
    void waitForStatus(Status status) {
        ASSERT_TRUE(corvane::testing::waitUntil([&] { return m_store.state().status == status; })) << "no change";
    }
    std::size_t loads() { return standin().requestsMatching("GET", kOptionsPath).size(); }

    // The two owners share the session epoch and differ in the user id, so a reload between them
    // comes from the change of user.
    const OwnerScope m_alice{.userId = QStringLiteral("7001"), .sessionEpoch = 1};
    const OwnerScope m_bob{.userId = QStringLiteral("7002"), .sessionEpoch = 1};
    WorkbenchModelOptionsStore m_store;
};

TEST_F(ModelOptionsStoreTest, LoadsForAnOwnerAndAgainOnlyWhenTheOwnerChanges) {
    EXPECT_EQ(m_store.state().status, Status::idle);
    m_store.setOwner(m_alice);
    // The status changes within setOwner itself, before any event is processed.
    EXPECT_EQ(m_store.state().status, Status::loading);
    const auto options = awaitTask(m_store.options());
    EXPECT_EQ(m_store.state().status, Status::loaded);
    EXPECT_EQ(m_store.state().options, options);

    // Setting the same owner again must neither drop the loaded options nor send a request, hence
    // the unchanged count of 1.
    m_store.setOwner(m_alice);
    EXPECT_EQ(m_store.state().status, Status::loaded);
    EXPECT_EQ(loads(), 1u);

    m_store.setOwner(m_bob);
    awaitTask(m_store.options());
    EXPECT_EQ(loads(), 2u);

    // Without an owner the store returns to its initial state, and asking for options is an error
    // instead of a wait that nothing would end.
    m_store.setOwner(std::nullopt);
    EXPECT_EQ(m_store.state(), WorkbenchModelOptionsLoad{});
    EXPECT_THROW(awaitTask(m_store.options()), StateError);
}

TEST_F(ModelOptionsStoreTest, ALoadOfAPreviousOwnerIsDropped) {
    standin().injectFault("GET", kOptionsPath, standin::Fault::hold());
    m_store.setOwner(m_alice);
    ASSERT_TRUE(corvane::testing::waitUntilHeld(standin(), 1));
    auto waiting = m_store.options();

    // The second catalogue carries a duration of its own, so the final checks can recognise whose
    // answer was kept.
    json second = catalogue();
    second["defaults"]["videoDuration"] = 10;
    answerCatalogue(second);
    m_store.setOwner(m_bob);
    // The earlier owner's waiter is ended by the change of owner alone, as its request is still
    // held at this point. Releasing it only afterwards gives a late answer the chance to arrive,
    // and the checks below show that it does not replace the new owner's options.
    EXPECT_THROW(awaitTask(waiting), platform::OperationCancelled);
    standin().releaseHeldRequests();
    const auto options = awaitTask(m_store.options());
    EXPECT_EQ(options.defaults.videoDuration, 10);
    EXPECT_EQ(m_store.state().options->defaults.videoDuration, 10);
}

TEST_F(ModelOptionsStoreTest, AFailedLoadIsKeptUntilAReload) {
    // The fault is used up by the first request: nothing removes it, and the reload below
    // succeeds.
    standin().injectFault("GET", kOptionsPath, standin::Fault::business("model_catalogue_offline", "暂不可用"));
    m_store.setOwner(m_alice);
    waitForStatus(Status::failed);
    EXPECT_FALSE(m_store.state().options.has_value());
    EXPECT_FALSE(m_store.state().errorMessage.isEmpty());

    m_store.reload();
    waitForStatus(Status::loaded);
    // Two requests, the failed one and the reload: the store did not try again by itself in
    // between.
    EXPECT_EQ(loads(), 2u);
}

}  // namespace
}  // namespace corvane
