#include "app/workbench/assets/workbench_style_records.h"
#include "app/workbench/assets/workbench_style_service.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "standin/style_endpoints.h"
#include "tests/support/project_test_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using nlohmann::json;
using testing::messageOf;

// The default name is not blank because the parser refuses blank names; a case that wants that
// error passes " " instead.
json preset(std::int64_t id, std::int64_t category, const char* name = "电影") {
    return {{"kind", "preset"}, {"styleId", id}, {"name", name}, {"prompt", "p"}, {"categoryId", category}};
}

// Carries no image keys, so a test that needs a picture adds generatedImageUrl or
// referenceImageUrl to its own copy.
json custom(std::int64_t id) {
    return {{"kind", "custom"}, {"styleId", id}, {"name", "我的"}, {"prompt", "p"}, {"taskStatus", "none"},
            {"createdAt", 1}, {"updatedAt", 2}};
}

json category(std::int64_t id, const char* name, std::int64_t sort, json styles, bool isDefault = false) {
    return {{"categoryId", id}, {"categoryName", name}, {"isDefault", isDefault}, {"sort", sort}, {"styles", styles}};
}

// Adds the two parts a catalogue needs besides its styles: the limit and an image model list with
// one default. The argument is taken by value, so the caller's JSON stays as it was.
json withTail(json data) {
    data["limit"] = {{"max", 10}, {"used", 0}};
    // json::array keeps the outer braces a list; the inner key and value pairs alone become one
    // object.
    data["imageModelOptions"] = json::array({{{"imageModelId", 31}, {"name", "绘图"}, {"isDefault", true}}});
    return data;
}

// Keeps the tabs in their order, so comparing the result checks order and names at once.
std::vector<QString> tabNames(const std::vector<StylePickerTab>& tabs) {
    std::vector<QString> names;
    for (const auto& tab : tabs) names.push_back(tab.name);
    return names;
}

class StyleCatalogueTest : public testing::ProjectFixture {
protected:
    WorkbenchStyleCatalogue fetch() { return testing::awaitTask(WorkbenchStyleService(m_api).fetchStyles()); }
    // The lock is held until this function returns, so the shape is in place, and the lock given
    // back, before the next fetch().
    void setShape(standin::StandinStyles::Shape shape) {
        const auto lock = standin().lockState();
        standin().state<standin::StandinStyles>().shape = shape;
    }
};

TEST_F(StyleCatalogueTest, TheThreeShapesOfTheStandinReadAsOneCatalogue) {
    // A custom style of the user, so that every shape carries one.
    auto created = testing::awaitTask(
        WorkbenchStyleService(m_api).createStyle({.name = QStringLiteral("暖色"), .prompt = QStringLiteral("暖色调")}));
    // No reference image was asked for, so the answer must carry no task.
    EXPECT_FALSE(created.referenceTask);
    const auto byCategories = fetch();
    setShape(standin::StandinStyles::Shape::presetCategories);
    const auto byPresetCategories = fetch();
    setShape(standin::StandinStyles::Shape::flat);
    const auto flat = fetch();

    for (const auto* catalogue : {&byCategories, &byPresetCategories, &flat}) {
        // The size is asserted, not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(catalogue->presets.size(), 5u);
        EXPECT_EQ(catalogue->presets.front().name, QStringLiteral("电影质感"));
        ASSERT_EQ(catalogue->customStyles.size(), 1u);
        EXPECT_EQ(catalogue->customStyles.front().styleId, created.style.styleId);
        // The style created above is the one counted in used.
        EXPECT_EQ(catalogue->limit, (WorkbenchStyleLimit{.max = 10, .used = 1}));
        ASSERT_EQ(catalogue->imageModelOptions.size(), 2u);
        EXPECT_TRUE(catalogue->presets.front().referenceImageUrl);
    }
    // Both nested shapes keep the grouping; the flat one has presets but no categories, which is
    // why its tabs are checked apart.
    EXPECT_EQ(byCategories.categories.size(), 3u);
    EXPECT_EQ(byPresetCategories.categories.size(), 3u);
    EXPECT_TRUE(flat.categories.empty());

    EXPECT_EQ(tabNames(buildStylePickerTabs(byCategories)),
              (std::vector<QString>{QStringLiteral("热门"), QStringLiteral("动漫"), QStringLiteral("自定义")}));
    const auto flatTabs = buildStylePickerTabs(flat);
    // Without categories the presets share a single tab, which is the default one. The custom tab
    // still follows, with id 0 and sort 1000.
    EXPECT_EQ(tabNames(flatTabs), (std::vector<QString>{QStringLiteral("常用"), QStringLiteral("自定义")}));
    EXPECT_TRUE(flatTabs[0].isDefault);
    EXPECT_EQ(flatTabs[0].id, 11);
    EXPECT_EQ(flatTabs[1].entries.size(), 1u);
    EXPECT_EQ(flatTabs[1].id, 0);
    EXPECT_EQ(flatTabs[1].sort, 1000);
}

// When "categories" is there, the custom styles nested in it win and the top-level customStyles
// list is ignored: of 70, 71 and 72 only 70 remains. Presets and custom styles mixed in one
// category are told apart by their kind.
TEST(StyleCatalogueParseTest, CustomStylesComeFromCategoriesWhenThatKeyIsPresent) {
    json data = withTail({{"categories", json::array({category(5, "全部", 1, json::array({preset(1, 5), custom(70)}))})},
                          {"customStyles", json::array({custom(71), custom(72)})}});
    const auto catalogue = parseWorkbenchStyleCatalogue(data);
    ASSERT_EQ(catalogue.customStyles.size(), 1u);
    EXPECT_EQ(catalogue.customStyles[0].styleId, 70);
    EXPECT_EQ(catalogue.presets.size(), 1u);
}

TEST(StyleCatalogueParseTest, TabsSortByTheirSortThenIdAndTheCustomTabComesLast) {
    // Names and input order are chosen against the ids. B and C share sort 2, and B comes first
    // both in the input and by name, so only the tie-break on id (4 before 9) can give A, C, B.
    json data = withTail({{"categories", json::array({category(9, "B", 2, json::array({preset(3, 9)})),
                                                      category(4, "C", 2, json::array({preset(2, 4)})),
                                                      category(8, "A", 1, json::array({preset(1, 8)}), true)})}});
    const auto tabs = buildStylePickerTabs(parseWorkbenchStyleCatalogue(data));
    // The custom tab is there although this catalogue has no custom styles.
    EXPECT_EQ(tabNames(tabs), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B"),
                                                   QStringLiteral("自定义")}));
    EXPECT_TRUE(tabs[0].isDefault);
    EXPECT_FALSE(tabs[3].isDefault);
    // Neither categories nor presets: the custom tab is the default one.
    const auto empty = buildStylePickerTabs(parseWorkbenchStyleCatalogue(withTail({{"presets", json::array()}, {"customStyles", json::array({custom(1)})}})));
    // An empty preset list makes no tab, so the custom tab stands alone.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].isDefault);
    EXPECT_EQ(empty[0].entries[0].position, 0);
}

TEST(StyleCatalogueParseTest, ACustomEntryShowsItsGeneratedImageElseItsReference) {
    json generated = custom(1);
    generated["generatedImageUrl"] = "https://g.png";
    generated["referenceImageUrl"] = "https://r.png";
    generated["taskStatus"] = "running";
    json reference = custom(2);
    reference["referenceImageUrl"] = "https://r2.png";
    reference["generatedImageUrl"] = "  ";  // blank counts as absent
    const auto tabs = buildStylePickerTabs(parseWorkbenchStyleCatalogue(
        withTail({{"presets", json::array()}, {"customStyles", json::array({generated, reference, custom(3)})}})));
    // The custom tab comes last, so back() finds it without looking at names.
    const auto& entries = tabs.back().entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].imageUrl, QStringLiteral("https://g.png"));
    // The tab entry holds the status with its type name in front, not the bare word from the JSON.
    EXPECT_EQ(entries[0].taskStatus, QStringLiteral("WorkbenchStyleTaskStatus.running"));
    EXPECT_EQ(entries[1].imageUrl, QStringLiteral("https://r2.png"));
    // QString() equals an empty string too, so this accepts either a null or an empty address.
    EXPECT_EQ(entries[2].imageUrl, QString());
    // Positions count from 0 within the tab; the style's own id is 3.
    EXPECT_EQ(entries[2].position, 2);
}

// Each error names the path to the bad element, such as categories[0] styles[0], so the table
// checks both that bad data is refused and where the fault is reported.
TEST(StyleCatalogueParseTest, MalformedCataloguesFailWithTheirTexts) {
    struct Case {
        const char* name;
        json data;
        QString message;
    };
    // Replaces the valid model list from withTail(). Two defaults out of two are refused, and
    // below so are none out of two, with the same text.
    json twoDefaults = withTail({{"presets", json::array()}, {"customStyles", json::array()}});
    twoDefaults["imageModelOptions"] = json::array({{{"imageModelId", 1}, {"name", "a"}, {"isDefault", true}},
                                                    {{"imageModelId", 2}, {"name", "b"}, {"isDefault", true}}});
    json noDefault = twoDefaults;
    noDefault["imageModelOptions"][0]["isDefault"] = false;
    noDefault["imageModelOptions"][1]["isDefault"] = false;
    // A text that is no known kind is quoted in the error, while a kind of another type is
    // reported as an invalid field. The two task status values below are split in the same way.
    json wrongKind = preset(1, 5);
    wrongKind["kind"] = "shared";
    json numberKind = preset(1, 5);
    numberKind["kind"] = 3;
    json badStatus = custom(1);
    badStatus["taskStatus"] = "done";
    json numericStatus = custom(1);
    numericStatus["taskStatus"] = 2;
    json badImage = preset(1, 5);
    badImage["referenceImageUrl"] = 5;
    // A name of spaces counts as blank.
    json blankName = preset(1, 5, " ");
    json badSort = category(5, "x", -1, json::array());
    // The text "yes" is not read as true; the flag has to be a JSON boolean.
    json badDefault = category(5, "x", 1, json::array());
    badDefault["isDefault"] = "yes";
    // The entry whose styles are no list also lacks a name and a sort, and still the error must be
    // about styles. The last entry skips withTail() because it is the one without a limit.
    const Case cases[] = {
        {"two default image models", twoDefaults,
         QStringLiteral("workbench user styles returned an invalid default image model list")},
        {"no default among several", noDefault,
         QStringLiteral("workbench user styles returned an invalid default image model list")},
        {"an unsupported kind", withTail({{"categories", json::array({category(5, "x", 1, json::array({wrongKind}))})}}),
         QStringLiteral("workbench user styles categories[0] styles[0] returned unsupported kind shared")},
        {"a kind that is no text", withTail({{"categories", json::array({category(5, "x", 1, json::array({numberKind}))})}}),
         QStringLiteral("workbench user styles categories[0] styles[0] returned invalid string field kind")},
        {"styles that are no list", withTail({{"categories", json::array({{{"categoryId", 5}, {"styles", 1}}})}}),
         QStringLiteral("workbench user styles categories[0] returned invalid list field styles")},
        {"an unsupported task status", withTail({{"presets", json::array()}, {"customStyles", json::array({badStatus})}}),
         QStringLiteral("workbench user styles customStyles[0] returned unsupported taskStatus done")},
        {"a task status that is no text", withTail({{"presets", json::array()}, {"customStyles", json::array({numericStatus})}}),
         QStringLiteral("workbench user styles customStyles[0] returned invalid taskStatus")},
        {"a reference image that is no text", withTail({{"presets", json::array({badImage})}, {"customStyles", json::array()}}),
         QStringLiteral("workbench user styles presets[0] returned invalid referenceImageUrl")},
        {"a blank name", withTail({{"presets", json::array({blankName})}, {"customStyles", json::array()}}),
         QStringLiteral("workbench user styles presets[0] returned blank name")},
        {"a negative sort", withTail({{"categories", json::array({badSort})}}),
         QStringLiteral("workbench user styles categories[0] returned invalid non-negative sort")},
        {"a default flag that is no truth value", withTail({{"presetCategories", json::array({[&] {
                                                                  // Turns a category into the presetCategories form,
                                                                  // where the list is called "presets" rather than
                                                                  // "styles". It works on a copy, so badDefault keeps
                                                                  // its shape.
                                                                  json c = badDefault;
                                                                  c.erase("styles");
                                                                  c["presets"] = json::array();
                                                                  return c;
                                                              }()})},
                                                            {"customStyles", json::array()}}),
         QStringLiteral("workbench user styles presetCategories[0] returned invalid boolean isDefault")},
        {"no limit", {{"presets", json::array()}, {"customStyles", json::array()}, {"imageModelOptions", json::array()}},
         QStringLiteral("workbench user styles returned invalid object field limit")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseWorkbenchStyleCatalogue(c.data);
            // Without this, a case that parses would pass unnoticed. An exception of another type
            // leaves the loop and fails the whole test.
            ADD_FAILURE() << "parsed";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(StyleCatalogueParseTest, CreateAndDeleteAnswersAreChecked) {
    // A queued task for the same style as the answer; the refused variants below are copies with
    // one field changed.
    json task{{"taskType", "style_reference_generation"}, {"taskId", 5}, {"taskStatus", "queued"}, {"styleId", 9}};
    const auto created = parseWorkbenchStyleCreateResult({{"style", custom(9)}, {"referenceTask", task}});
    ASSERT_TRUE(created.referenceTask);
    EXPECT_EQ(created.referenceTask->taskId, 5);
    struct Case {
        const char* name;
        // A callable lets create and delete parsers share one table. The lambdas refer to the JSON
        // values above, which live as long as the table does.
        std::function<void()> parse;
        QString message;
    };
    json otherType = task;
    otherType["taskType"] = "image_generation";
    // A reference task that comes with a fresh style may be queued, but not already finished.
    json finished = task;
    finished["taskStatus"] = "success";
    const Case cases[] = {
        {"another task type", [&] { parseWorkbenchStyleCreateResult({{"style", custom(9)}, {"referenceTask", otherType}}); },
         QStringLiteral("workbench user style create referenceTask returned unsupported reference task type image_generation")},
        {"a finished task", [&] { parseWorkbenchStyleCreateResult({{"style", custom(9)}, {"referenceTask", finished}}); },
         QStringLiteral("workbench user style create referenceTask returned unexpected taskStatus success")},
        {"a preset as the created style", [&] { parseWorkbenchStyleCreateResult({{"style", preset(1, 2)}}); },
         QStringLiteral("workbench user style create style returned unexpected kind preset")},
        {"a delete not confirmed, even with its id", [&] { parseWorkbenchStyleDeleteResult({{"deleted", false}, {"styleId", 9}}); },
         QStringLiteral("workbench user style delete did not confirm deletion")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.parse();
            ADD_FAILURE() << "parsed";
        } catch (const WorkbenchDataException& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
    // A confirmed delete answers with the id of the removed style.
    EXPECT_EQ(parseWorkbenchStyleDeleteResult({{"deleted", true}, {"styleId", 9}}), 9);
}

TEST(StyleCreateBodyTest, TheBodyKeepsTheServicesOrderAndChecksItsArguments) {
    // The four texts have spaces around them, which must be trimmed before they go into the body.
    const auto body = workbenchStyleCreateBody({.name = QStringLiteral(" 暖色 "),
                                                .prompt = QStringLiteral(" 暖 "),
                                                .referenceImageUrl = QStringLiteral(" https://r.png "),
                                                .generateReferenceImage = true,
                                                .imageModelId = 31,
                                                .clientMutationId = QStringLiteral(" m-1 ")});
    // Compared as text, since parsed JSON objects would not show the order of the keys.
    EXPECT_EQ(body.toStdString(), R"({"name":"暖色","prompt":"暖","referenceImageUrl":"https://r.png",)"
                                  R"("generateReferenceImage":true,"imageModelId":31,"clientMutationId":"m-1"})");
    // With generation off, the model id and the mutation id are dropped although they were given.
    // The missing reference address leaves no key, but the flag is still written as false.
    EXPECT_EQ(workbenchStyleCreateBody({.name = QStringLiteral("a"), .prompt = QStringLiteral("b"),
                                        .imageModelId = 31, .clientMutationId = QStringLiteral("m")})
                  .toStdString(),
              R"({"name":"a","prompt":"b","generateReferenceImage":false})");
    EXPECT_THROW(workbenchStyleCreateBody({.name = QStringLiteral(" "), .prompt = QStringLiteral("b")}), ArgumentError);
    // An image model id of 0 is refused when an image is to be generated.
    EXPECT_THROW(workbenchStyleCreateBody({.name = QStringLiteral("a"), .prompt = QStringLiteral("b"),
                                           .generateReferenceImage = true, .imageModelId = 0,
                                           .clientMutationId = QStringLiteral("m")}),
                 ArgumentError);
    // Generation with a blank mutation id and no model id must be refused as well.
    EXPECT_THROW(workbenchStyleCreateBody({.name = QStringLiteral("a"), .prompt = QStringLiteral("b"),
                                           .generateReferenceImage = true, .clientMutationId = QStringLiteral(" ")}),
                 ArgumentError);
}

}  // namespace
}  // namespace corvane
