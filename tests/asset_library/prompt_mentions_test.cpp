#include "tests/asset_library/asset_library_test_support.h"

#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/assets/library/prompt_asset_candidates.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/mention_field_decorator.h"
#include "app/workbench/kit/prompt_asset_picker.h"
#include "app/workbench/kit/prompt_editor.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/kit/workbench_chips.h"
#include "app/workbench/kit/workbench_picker_chip.h"
#include "platform/manual_clock.h"
#include "standin/fault.h"
#include "standin/script_copy_endpoints.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/support/await_task.h"
#include "tests/support/wait_until.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using nlohmann::json;

// Where a test leaves a picture to look at: CORVANE_SCREENSHOTS when set, else a folder of this run.
QString screenshotPath(const QString& name) {
    // Created on the first call and removed with its contents when the process ends, so pictures
    // outlast the run only when the variable names a folder. That folder has to exist already, as
    // nothing here creates it and saving a picture does not make directories.
    static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-mentions-XXXXXX")));
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    return QDir(chosen.isEmpty() ? run.path() : chosen).filePath(name + QStringLiteral(".png"));
}

// The route pattern is the key both for counting logged requests and for injecting faults or
// canned answers. The braces stand for any project and copy, so a count covers the whole route and
// not one copy.
constexpr const char* kCandidates = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/prompt-asset-candidates";

// A picker over the stand-in's candidates of one copy, in a shown window, with the highlight and
// the picks it reports.
class PromptAssetPickerTest : public AssetLibraryFixture {
protected:
    PromptAssetPickerTest() {
        const auto lock = standin().lockState();
        auto& project = standin().state<standin::StandinWorkbenchProjects>().addProject(kUserId);
        auto& copy = standin().state<standin::StandinScriptCopies>().addCopy(project.projectId, "初稿");
        m_projectId = project.projectId;
        m_copyId = copy.scriptCopyId;
    }
    // Takes the window down first, with the picker and controller it owns, then waits for the
    // replies still under way. The extra event rounds let callbacks already queued run while the
    // base fixture's client still exists. A test that leaves a request held would make the wait
    // here fail.
    ~PromptAssetPickerTest() override {
        m_window.reset();
        EXPECT_TRUE(waitUntil([this] { return m_api->httpClient().activeReplyCount() == 0; }));
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    // Captures copies of the API handle and the two ids instead of the fixture, and writes the ids
    // over whatever the request carried. A controller built from it thus searches the seeded copy
    // without having to know which one that is.
    MentionCandidateLoader loader() {
        return [api = m_api, projectId = m_projectId, copyId = m_copyId](MentionCandidateRequest request) {
            request.projectId = projectId;
            request.scriptCopyId = copyId;
            return loadProjectMentionCandidates(api, std::move(request));
        };
    }
    // Builds the controller and picker as children of a fresh window, so resetting m_window ends
    // both. The highlight callback plays the host's part: the picker only reports a new index, and
    // the host has to hand it back through setInputs before it counts. It reads m_picker and
    // m_query when it runs, and both are set only after the picker's constructor returns.
    PromptAssetPicker* openPicker(bool projectAssets, const QString& query = {}) {
        m_window = std::make_unique<TestWindow>(360, 420);
        auto* layout = new QVBoxLayout(m_window.get());
        m_controller = new MentionAutocompleteController(loader(), m_window.get());
        m_picker = new PromptAssetPicker(m_controller,
                                         {.query = query,
                                          .projectAssets = projectAssets,
                                          .highlighted = 0,
                                          .onPick = [this](const PromptAssetCandidate& c) { picked.push_back(c); },
                                          .onHighlight =
                                              [this](int index) {
                                                  highlight = index;
                                                  m_picker->setInputs(m_query, index);
                                              }},
                                         m_window.get());
        m_query = query;
        layout->addWidget(m_picker);
        m_window->show();
        EXPECT_TRUE(waitUntilExposed(m_window.get()));
        return m_picker;
    }
    // Counts since the log was last cleared, not since the test's last step. Tests take the count
    // before an action and compare with before + 1, which also catches a duplicate request.
    std::size_t sent() { return standin().requestsMatching("GET", kCandidates).size(); }
    // Needs at least one logged match, since back() has nothing to return on an empty result. Wait
    // on sent() or settled() first.
    standin::RecordedRequest lastSent() { return standin().requestsMatching("GET", kCandidates).back(); }
    // Both flags are needed: loaded alone can describe an earlier search while a newer one is
    // still running. A timeout is reported only through the result, so callers have to assert it.
    bool settled() { return waitUntil([this] { return m_controller->isLoaded() && !m_controller->isSearching(); }); }
    template <typename T>
    T* find(const QString& key) {
        // Yields null when no child has both the type and the object name, which is how tests
        // prove that a chip or list is absent. It needs an open window.
        return m_window->findChild<T*>(key);
    }
    void seedLibrary(int count, const std::string& kind = "person") {
        for (int i = 0; i < count; ++i) seedAsset(kind, "资产" + std::to_string(i));
    }

    std::int64_t m_projectId = 0;
    std::int64_t m_copyId = 0;
    std::unique_ptr<TestWindow> m_window;
    MentionAutocompleteController* m_controller = nullptr;
    PromptAssetPicker* m_picker = nullptr;
    QString m_query;
    int highlight = -1;
    std::vector<PromptAssetCandidate> picked;
};

// With project assets the picker searches by itself on opening, so the test sends nothing by hand.
// The character kind of the interface travels as "person" on the wire.
TEST_F(PromptAssetPickerTest, ProjectPickerStartsOnTheCopysCharactersAndPicksByClick) {
    openPicker(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(lastSent().queryValue("source"), "script_copy");
    EXPECT_EQ(lastSent().queryValue("kind"), "person");
    for (const char* key : {"prompt-asset-source-scriptCopy", "prompt-asset-source-personalLibrary",
                            "prompt-asset-kind-character", "prompt-asset-kind-scene", "prompt-asset-kind-prop"})
        EXPECT_NE(find<WorkbenchChoiceChip>(key), nullptr) << key;
    EXPECT_TRUE(find<WorkbenchChoiceChip>("prompt-asset-source-scriptCopy")->isSelected());
    auto* list = find<PromptAssetCandidateList>("prompt-asset-candidate-list-scriptCopy");
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->rows().isEmpty());
    // Copied out of the row before the click, so the comparison below does not depend on the row
    // outliving the pick.
    const auto first = list->rows().front()->candidate();
    EXPECT_EQ(list->rows().front()->objectName(), "prompt-asset-candidate-scriptCopy:" + QString::number(*first.assetId));
    clickInWindow(list->rows().front());
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], first);
}

// The limit counts characters, not bytes: 32 times 雨 is 96 bytes in UTF-8 and still goes out,
// while 33 are refused before a request is made. The refusal answers with an empty list and leaves
// the controller loaded, so the picker does not fall back to a searching state.
TEST_F(PromptAssetPickerTest, KeywordsUpToTheServicesLimitAreSearchedLongerOnesKeepThePages) {
    openPicker(true);
    ASSERT_TRUE(settled());
    // A copy by value. A reference would follow the controller and make the later comparison of
    // pages compare them with themselves.
    const auto shown = m_controller->pages();
    const std::size_t before = sent();
    const QString at32(32, u'雨');
    const auto found = awaitTask(m_controller->requestCandidates(at32, m_controller->filter()));
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(sent(), before + 1);
    EXPECT_EQ(lastSent().queryValue("keyword"), at32.toStdString());
    const auto tooLong = awaitTask(m_controller->requestCandidates(QString(33, u'雨'), m_controller->filter()));
    EXPECT_TRUE(tooLong.isEmpty());
    EXPECT_EQ(sent(), before + 1) << "33 characters are never sent";
    EXPECT_TRUE(m_controller->isLoaded());
    // The 32-character search emptied the pages; the refused one left them as that search did.
    EXPECT_NE(m_controller->pages(), shown);
    EXPECT_TRUE(m_controller->pages().scriptCopy.items.isEmpty());
}

TEST_F(PromptAssetPickerTest, TheChosenChipAgainSendsNothingAnotherKindResetsTheHighlight) {
    openPicker(true);
    ASSERT_TRUE(settled());
    // The index is set both in the fixture and in the picker. From here only onHighlight can
    // change the fixture's value, so finding 2 again after the clicks proves that the picker
    // reported nothing.
    highlight = 2;
    m_picker->setInputs(m_query, 2);
    const std::size_t before = sent();
    clickInWindow(find<WorkbenchChoiceChip>("prompt-asset-kind-character"));
    clickInWindow(find<WorkbenchChoiceChip>("prompt-asset-source-scriptCopy"));
    // That nothing is sent cannot be waited for, so a few event rounds give an unwanted request
    // the chance to leave before the count is checked.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(highlight, 2);

    clickInWindow(find<WorkbenchChoiceChip>("prompt-asset-kind-scene"));
    // Checked straight after the click, without a wait: the highlight goes back to the first row
    // at once and not when the new page arrives.
    EXPECT_EQ(highlight, 0);
    ASSERT_TRUE(waitUntil([&] { return sent() == before + 1; }));
    EXPECT_EQ(lastSent().queryValue("kind"), "scene");
    EXPECT_EQ(lastSent().queryValue("source"), "script_copy");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(find<WorkbenchChoiceChip>("prompt-asset-kind-scene")->isSelected());
    EXPECT_FALSE(find<WorkbenchChoiceChip>("prompt-asset-kind-character")->isSelected());
    for (const auto& item : m_controller->page(PromptAssetCandidateSource::scriptCopy).items)
        EXPECT_EQ(item.kind, AssetLibraryAssetType::scene);

    // Source and kind are chosen independently, so changing the source has to keep the scene kind
    // picked above. Only this one request is added, giving before + 2.
    clickInWindow(find<WorkbenchChoiceChip>("prompt-asset-source-personalLibrary"));
    ASSERT_TRUE(waitUntil([&] { return sent() == before + 2; }));
    EXPECT_EQ(lastSent().queryValue("source"), "personal_library");
    EXPECT_EQ(lastSent().queryValue("kind"), "scene");
    ASSERT_TRUE(settled());
    EXPECT_NE(find<PromptAssetCandidateList>("prompt-asset-candidate-list-personalLibrary"), nullptr);
}

// With 25 assets and pages of 20 there is exactly one further page, holding 5. That lets one test
// cover the distance that triggers loading, the guard against a second load and the stop at the
// end.
TEST_F(PromptAssetPickerTest, ScrollingNearTheEndLoadsTheNextPageOnce) {
    seedLibrary(25);
    openPicker(true);
    ASSERT_TRUE(settled());
    clickInWindow(find<WorkbenchChoiceChip>("prompt-asset-source-personalLibrary"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return m_controller->page(PromptAssetCandidateSource::personalLibrary).items.size() == 20; }));
    auto* list = find<PromptAssetCandidateList>("prompt-asset-candidate-list-personalLibrary");
    ASSERT_NE(list, nullptr);
    // The range has to be well over 100, otherwise the position used for "not yet near the end"
    // would be clamped to the top or lie within the loading distance.
    ASSERT_TRUE(waitUntil([&] { return list->verticalScrollBar()->maximum() > 200; }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();  // the rows' layout settles
    auto* bar = list->verticalScrollBar();

    // Hold the next page on the wire so that further scrolling happens while it loads.
    standin().injectFault("GET", kCandidates, standin::Fault::delayed(std::chrono::milliseconds::max()), 1);
    // The limit is 48 from the end. At maximum − 100 nothing may be sent; at maximum − 40 the
    // remaining 40 lies within it and the next page is asked for.
    const std::size_t before = sent();
    bar->setValue(bar->maximum() - 100);  // still more than 48 from the end
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent(), before);
    bar->setValue(bar->maximum() - 40);
    ASSERT_TRUE(waitUntil([&] { return sent() == before + 1; }));
    EXPECT_TRUE(list->showsLoadingRow());
    // Both positions lie within the loading distance while the held request is still out, so each
    // would ask again if the controller did not allow just one load per source.
    bar->setValue(bar->maximum());
    bar->setValue(bar->maximum() - 10);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent(), before + 1) << "one page load per source at a time";
    // Compared while the answer is held, when the page still carries the cursor of the first 20
    // items. After the release the cursor would be that of the second answer.
    EXPECT_EQ(lastSent().queryValue("cursorId"),
              std::to_string(m_controller->page(PromptAssetCandidateSource::personalLibrary).nextCursorId));
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return m_controller->page(PromptAssetCandidateSource::personalLibrary).items.size() == 25; }));
    ASSERT_TRUE(waitUntil([&] { return !list->showsLoadingRow(); }));
    EXPECT_EQ(list->rows().size(), 25);
    EXPECT_FALSE(m_controller->page(PromptAssetCandidateSource::personalLibrary).hasMore);
    // Going to the top first makes the jump to the end a real movement: a scroll bar signals
    // nothing when it is set to the value it already has.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent(), before + 1) << "the last page asks for nothing";
}

// Page one holds a and b, page two repeats a under a new name and adds 99. Merging by asset gives
// 2 + 2 − 1 = 3 items, with the renamed one still in first place, so rows do not jump while the
// user scrolls.
TEST_F(PromptAssetPickerTest, ANextPageThatRepeatsACandidateReplacesItInPlace) {
    const auto a = seedAsset("person", "林夏");
    const auto b = seedAsset("person", "周远");
    auto item = [](std::int64_t id, const std::string& name) {
        return json{{"sourceAssetId", id}, {"sourceRevision", 1}, {"kind", "person"}, {"name", name}, {"description", ""}};
    };
    const json empty{{"list", json::array()}, {"hasMore", false}, {"nextCursorId", 0}};
    // The two canned answers are used up in order, the first by the search and the second by
    // loadMore. The picker is opened without project assets because it then sends nothing itself
    // and cannot take the first answer. The second answer leaves out the total, so the 3 checked
    // below has to come from the first.
    answerOnce("GET", kCandidates,
               {{"scriptCopy", empty},
                {"personalLibrary", {{"list", {item(a, "林夏"), item(b, "周远")}}, {"hasMore", true}, {"nextCursorId", 2}, {"total", 3}}}});
    answerOnce("GET", kCandidates,
               {{"scriptCopy", empty},
                {"personalLibrary", {{"list", {item(a, "林夏·新"), item(99, "沈舟")}}, {"hasMore", false}, {"nextCursorId", 0}}}});
    openPicker(false);
    awaitTask(m_controller->requestCandidates({}, std::nullopt));
    awaitTask(m_controller->loadMore(PromptAssetCandidateSource::personalLibrary));
    const auto& page = m_controller->page(PromptAssetCandidateSource::personalLibrary);
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items[0].name, "林夏·新");
    EXPECT_EQ(page.items[1].name, "周远");
    EXPECT_EQ(page.items[2].name, "沈舟");
    EXPECT_EQ(page.total, 3) << "the first page's total stays";
    EXPECT_FALSE(page.hasMore);
    auto* list = find<PromptAssetCandidateList>("prompt-asset-candidate-list-personalLibrary");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows().size(), 3);
}

// In this mode the picker only shows what the controller holds: neither opening it nor changing
// its query sends a request, and the owner has to search. A search without a filter fills the
// pages of both sources at once, and the picker chooses between them.
TEST_F(PromptAssetPickerTest, WithoutProjectAssetsNoChipsAndTheCopysPageWhenTheLibraryIsEmpty) {
    openPicker(false, QStringLiteral("林"));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent(), 0u) << "only the editor searches without project assets";
    EXPECT_EQ(find<WorkbenchChoiceChip>("prompt-asset-source-scriptCopy"), nullptr);
    EXPECT_EQ(find<WorkbenchChoiceChip>("prompt-asset-kind-character"), nullptr);
    m_picker->setInputs(QStringLiteral("林夏"), 0);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent(), 0u);
    awaitTask(m_controller->requestCandidates({}, std::nullopt));
    ASSERT_FALSE(m_controller->page(PromptAssetCandidateSource::scriptCopy).items.isEmpty());
    // The library has no assets yet, so the copy's page is shown in its place. Once 旧信封 is seeded
    // and the keyword 信 finds it, the library has a row and takes precedence again.
    EXPECT_EQ(m_picker->shownSource(), PromptAssetCandidateSource::scriptCopy);
    EXPECT_NE(find<PromptAssetCandidateList>("prompt-asset-candidate-list-scriptCopy"), nullptr);
    seedAsset("prop", "旧信封");
    awaitTask(m_controller->requestCandidates(QStringLiteral("信"), std::nullopt));
    EXPECT_EQ(m_picker->shownSource(), PromptAssetCandidateSource::personalLibrary);
}

TEST_F(PromptAssetPickerTest, AnEmptyPageShowsTheRingWhileSearchingAndThenTheEmptyText) {
    // Set up before the picker opens, because opening it with project assets sends the search at
    // once. Holding that request keeps the ring on screen until the release.
    standin().injectFault("GET", kCandidates, standin::Fault::delayed(std::chrono::milliseconds::max()), 1);
    openPicker(true, QStringLiteral("无此资产"));
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    // The same widget is looked at again after the answer, so the ring and the text have to be
    // swapped inside it rather than by building a new one.
    auto* empty = find<QWidget>("prompt-asset-picker-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_TRUE(empty->findChild<AppSpinner*>()->isVisible());
    standin().releaseHeldRequests();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(empty->findChild<AppSpinner*>()->isVisible());
    auto* text = empty->findChild<QLabel*>();
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), "暂无可用资产");
}

// The controller without a picker: one request for callers of the same search, the latest
// search wins, and reset forgets everything.
TEST_F(PromptAssetPickerTest, CallersOfOneSearchShareItsRequestAndANewerSearchWins) {
    // A controller of its own, so the fixture's m_controller stays null here and settled() must
    // not be used. The test awaits the tasks themselves instead.
    MentionAutocompleteController controller(loader());
    const PromptAssetFilter characters{.source = PromptAssetCandidateSource::scriptCopy, .kind = AssetLibraryAssetType::character};
    standin().injectFault("GET", kCandidates, standin::Fault::delayed(std::chrono::milliseconds::max()), 1);
    auto first = controller.requestCandidates({}, characters);
    // Asked while the first request is held, so the two searches truly overlap. Had the first
    // finished already, the second would be answered from the loaded pages and sharing a request
    // would go untested.
    auto second = controller.requestCandidates({}, characters);
    ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
    standin().releaseHeldRequests();
    const auto a = awaitTask(first);
    const auto b = awaitTask(second);
    EXPECT_EQ(sent(), 1u);
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(awaitTask(controller.requestCandidates({}, characters)), a) << "a loaded search answers at once";
    EXPECT_EQ(sent(), 1u);

    standin().injectFault("GET", kCandidates, standin::Fault::delayed(std::chrono::milliseconds::max()), 1);
    auto overtaken = controller.requestCandidates(QStringLiteral("林"), characters);
    ASSERT_TRUE(waitUntil([&] { return sent() == 2; }));
    const auto newer = awaitTask(controller.requestCandidates(QStringLiteral("码头"), characters));
    // Released only after the newer search has finished, so the old answer arrives last. It must
    // neither reach its caller nor replace the keyword and items of the newer search.
    standin().releaseHeldRequests();
    EXPECT_TRUE(awaitTask(overtaken).isEmpty()) << "an overtaken search answers nothing";
    EXPECT_EQ(controller.keyword(), "码头");
    EXPECT_EQ(controller.items(), newer);

    controller.reset();
    EXPECT_FALSE(controller.isLoaded());
    EXPECT_FALSE(controller.filter().has_value());
    EXPECT_TRUE(controller.items().isEmpty());
    EXPECT_EQ(controller.keyword(), "");
}

// Hover decides the fill and beats a press. Selection leaves the fill alone but takes over border,
// width and glow, even over hover: selected and hovered together give the hover fill with the
// light border at 1.5. A chip neither hovered nor selected has no visible glow.
TEST(PickerSurfaceDecoration, FollowsHoverPressAndSelection) {
    const QColor gold = appColor(AppPalette::kAccent);
    const QColor lightGold = appColor(AppPalette::kLightAccent);
    struct Case {
        const char* name;
        bool selected, hovered, pressed;
        QColor fill, border;
        qreal width;
        QColor glow;
    };
    const std::vector<Case> cases{
        {"rest", false, false, false, appColor(AppPalette::kWhite, 0.12), appColor(AppPalette::kWhite, 0.22), 1, Qt::transparent},
        {"rest selected", true, false, false, appColor(AppPalette::kWhite, 0.12), lightGold, 1.5, appColor(AppPalette::kLightAccent, 0.18)},
        {"pressed", false, false, true, appColor(AppPalette::kWhite, 0.18), appColor(AppPalette::kWhite, 0.34), 1, Qt::transparent},
        {"hovered wins over pressed", false, true, true, appColor(AppPalette::kAccent, 0.14), appColor(AppPalette::kAccent, 0.72), 1,
         appColor(AppPalette::kAccent, 0.1)},
        {"hovered selected", true, true, false, appColor(AppPalette::kAccent, 0.14), lightGold, 1.5, appColor(AppPalette::kLightAccent, 0.18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto style = pickerSurfaceDecoration(c.selected, c.hovered, c.pressed);
        EXPECT_EQ(style.fill, c.fill);
        EXPECT_EQ(style.border, c.border);
        EXPECT_EQ(style.borderWidth, c.width);
        EXPECT_EQ(style.radius, 999);
        EXPECT_EQ(style.glow.color, c.glow);
    }
    // Blur and spread are not in the table, so one hovered and one selected chip check them here.
    EXPECT_EQ(pickerSurfaceDecoration(false, true, false).glow.blur, 10);
    EXPECT_EQ(pickerSurfaceDecoration(true, false, false).glow.spread, 2);
    (void)gold;
}

// A chip without a tap action must not look clickable: it takes neither hover nor press, and a
// click on it leaves the count at 1. The layout hands both chips to the window, which therefore
// deletes them.
TEST_F(PromptAssetPickerTest, APickerChipFollowsThePointerOnlyWithATapAction) {
    m_window = std::make_unique<TestWindow>(400, 120);
    auto* layout = new QVBoxLayout(m_window.get());
    int taps = 0;
    auto* live = new WorkbenchPickerChip({.label = QStringLiteral("可灵 2.1"), .onTap = [&] { ++taps; }});
    auto* inert = new WorkbenchPickerChip({.label = QStringLiteral("未开放")});
    layout->addWidget(live);
    layout->addWidget(inert);
    m_window->show();
    ASSERT_TRUE(waitUntilExposed(m_window.get()));
    sendEnter(live);
    sendEnter(inert);
    EXPECT_TRUE(live->isHovered());
    EXPECT_FALSE(inert->isHovered());
    EXPECT_EQ(live->surface(), pickerSurfaceDecoration(false, true, false));
    sendLeave(live);
    clickInWindow(live);
    clickInWindow(inert);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(inert->isPressed());
    EXPECT_EQ(live->height(), 34);
}


// An editor over the copy's prompt assets in a 1440 by 900 window, with what it told its host.
class PromptEditorTest : public PromptAssetPickerTest {
protected:
    PromptEditor* openEditor(AssetMentionCandidateSourceKind kind, const QString& text = {}, int width = 1440,
                             int height = 900) {
        m_window = std::make_unique<TestWindow>(width, height);
        auto* layout = new QVBoxLayout(m_window.get());
        m_host.setText(text);
        // The qualifier is needed because the local variable hides the method of the same name
        // from its own initializer on.
        MentionCandidateLoader loader = this->loader();
        if (kind == AssetMentionCandidateSourceKind::personalAssets) {
            // Personal assets go to the library repository instead of the copy's candidates route.
            // The weak pointer keeps the loader, which lives as long as the editor's controller,
            // from prolonging the repository's life.
            loader = [repository = std::weak_ptr<AssetLibraryRepository>(m_repository)](MentionCandidateRequest request) {
                return loadPersonalMentionCandidates(repository, std::move(request));
            };
        }
        m_editor = new PromptEditor(std::move(loader),
                                    {.host = &m_host,
                                     .query = {.sourceKind = kind, .projectId = m_projectId, .scriptCopyId = m_copyId},
                                     .onChanged =
                                         [this](const QString& plain, const std::vector<json>& references) {
                                             told.emplace_back(plain, references);
                                         },
                                     .hint = QStringLiteral("输入 @ 引用资产"),
                                     .clock = &m_motion});
        layout->addWidget(m_editor);
        // The stretch keeps the editor at the top of the window, which leaves room for the list
        // below the caret.
        layout->addStretch();
        m_window->show();
        m_window->activateWindow();
        EXPECT_TRUE(waitUntilExposed(m_window.get()));
        // Focus is given once the window is exposed, because key() sends its keys to the window
        // and they reach the field only through the focus. Taking over the editor's own controller
        // below lets settled() work here too, while m_picker stays null.
        m_editor->field()->editor()->setFocus();
        m_controller = m_editor->autocomplete();
        return m_editor;
    }
    // Text goes straight to the inner editor, whereas key() goes through the window as a real key
    // press would. Arrows, Enter and Escape thus also test how the editor divides keys between its
    // field and the open list.
    void type(const QString& text) { typeText(m_editor->field()->editor(), text); }
    void key(Qt::Key key) { QTest::keyClick(m_window->windowHandle(), key); }
    // Waits for the overlay and for rows in it, since arrows and Enter need something to act on.
    // It does not wait for the appearance to finish; that takes settle().
    bool listShown() { return waitUntil([this] { return m_editor->overlay() && !m_editor->candidates().isEmpty(); }); }
    // This is the field's own text, which carries one placeholder character after each mention.
    // The host's text never has it, so the two differ in length by the number of mentions.
    QString fieldText() const { return m_editor->field()->plainTextEdit()->toPlainText(); }

    // Runs the list's appearance to its end.
    void settle() { m_motion.advance(std::chrono::milliseconds(MentionCandidateOverlay::kAppearMs)); }

    // Time stands still until a test advances it, so a freshly opened list stays at the start of
    // its appearance however slowly the test runs.
    platform::ManualClock m_motion;
    AppTextController m_host;
    PromptEditor* m_editor = nullptr;
    std::vector<std::pair<QString, std::vector<json>>> told;
};

TEST_F(PromptEditorTest, AtListsTheCopysAssetsAndArrowsAndEnterInsertAMentionThatBackspaceRemovesWhole) {
    openEditor(AssetMentionCandidateSourceKind::projectPromptAssets);
    type(QStringLiteral("雨夜 @"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(lastSent().queryValue("source"), "script_copy");
    // Copied because the pick closes the list, and the inserted text is compared with the chosen
    // entry afterwards.
    const auto candidates = m_editor->candidates();
    ASSERT_GE(candidates.size(), 2);
    auto* list = m_window->findChild<PromptAssetCandidateList*>("prompt-asset-candidate-list-scriptCopy");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->rows().size(), candidates.size());
    // Without this the picture would be taken at the very start of the fade, with the list still
    // invisible.
    settle();
    EXPECT_TRUE(m_window->grab().save(screenshotPath(QStringLiteral("prompt-mention-list-1440"))));

    key(Qt::Key_Down);
    EXPECT_EQ(m_editor->highlighted(), 1);
    // The highlight was on 1, so the first Up leads to 0 and the second wraps to the last row.
    // Down then wraps back to 0, and Enter therefore picks the first candidate. With fewer than
    // two rows these steps could not be told apart.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(m_editor->highlighted(), candidates.size() - 1) << "up from the first wraps to the last";
    EXPECT_TRUE(list->rows().back()->isHighlighted());
    key(Qt::Key_Down);
    EXPECT_EQ(m_editor->highlighted(), 0);
    key(Qt::Key_Return);

    const auto& chosen = candidates[0];
    EXPECT_EQ(m_editor->overlay(), nullptr);
    EXPECT_EQ(m_host.text(), QStringLiteral("雨夜 @") + chosen.name);
    EXPECT_EQ(fieldText(), QStringLiteral("雨夜 @") + chosen.name + QChar(kMentionPlaceholder));
    ASSERT_EQ(m_editor->references().size(), 1u);
    EXPECT_EQ(m_editor->references()[0].value("assetId", 0), *chosen.assetId);
    // The key joins a prefix, the asset id and a closing colon, so id 7 gives
    // "script_copy_asset:7:".
    EXPECT_EQ(m_editor->references()[0].value("canonicalRefKey", std::string()),
              "script_copy_asset:" + std::to_string(*chosen.assetId) + ":");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().first, m_host.text());
    EXPECT_EQ(told.back().second, m_editor->references());
    ASSERT_EQ(m_editor->decorator()->images().size(), 1u);
    EXPECT_EQ(m_editor->decorator()->images()[0]->objectName(),
              "asset-mention-inline-image-scriptCopy:" + QString::number(*chosen.assetId));
    {
        // The picture stands in room of its own: the text after the mention starts past it.
        auto* edit = m_editor->field()->plainTextEdit();
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        const QRect image = m_editor->decorator()->images()[0]->geometry();
        EXPECT_TRUE(m_editor->decorator()->images()[0]->isVisible());
        EXPECT_GE(edit->cursorRect(end).left(), image.right()) << "the picture covers what follows it";
        QTextCursor before(edit->document());
        // The placeholder is the last character, so size − 1 is the caret position between the
        // mention's name and the picture. Together with the end position it encloses the room
        // reserved for the picture.
        before.setPosition(static_cast<int>(fieldText().size()) - 1);
        EXPECT_LE(edit->cursorRect(before).left(), image.left()) << "the picture covers the mention's name";
    }

    // One key press removes the @, the name, the placeholder and the reference, leaving just the
    // text typed before. If only a character went, the text would keep a broken name and the
    // reference would point at nothing visible.
    key(Qt::Key_Backspace);
    EXPECT_EQ(m_host.text(), QStringLiteral("雨夜 ")) << "the mention goes as one unit";
    EXPECT_TRUE(m_editor->references().empty());
    EXPECT_TRUE(told.back().second.empty());
    EXPECT_EQ(m_editor->overlay(), nullptr);

    key(Qt::Key_Return);
    EXPECT_EQ(m_host.text(), QStringLiteral("雨夜 \n")) << "Enter with the list closed adds a line";
}

TEST_F(PromptEditorTest, EscapeASpaceOrAnAtAfterAnAtCloseTheList) {
    openEditor(AssetMentionCandidateSourceKind::projectPromptAssets);
    type(QStringLiteral("@"));
    ASSERT_TRUE(listShown());
    key(Qt::Key_Escape);
    EXPECT_EQ(m_editor->overlay(), nullptr);
    EXPECT_FALSE(m_editor->activeQuery().has_value());
    EXPECT_EQ(m_host.text(), "@") << "Escape only closes the list";

    // The leading space separates the new @ from the dismissed one. Without it the two would stand
    // side by side, and that opens no query, as the last check of this test shows.
    type(QStringLiteral(" @林"));
    ASSERT_TRUE(waitUntil([&] { return m_editor->activeQuery() && m_editor->activeQuery()->text == "林"; }));
    ASSERT_TRUE(waitUntil([&] { return m_editor->overlay() != nullptr; }));
    type(QStringLiteral(" "));
    EXPECT_EQ(m_editor->overlay(), nullptr) << "a space ends the query";
    type(QStringLiteral("@@夏"));
    EXPECT_FALSE(m_editor->activeQuery().has_value()) << "two @ in a row open nothing";
}

TEST_F(PromptEditorTest, MentionsOfTheHostsTextAreReadBackFromItsReferences) {
    m_window.reset();
    const std::vector<json> references{
        {{"assetId", 7}, {"kind", "person"}, {"nameSnapshot", "林夏"}, {"canonicalRefKey", "script_copy_asset:7:"}}};
    m_window = std::make_unique<TestWindow>(800, 600);
    auto* layout = new QVBoxLayout(m_window.get());
    m_host.setText(QStringLiteral("@林夏 在雨里"));
    // Built by hand because openEditor passes no initial references. The text alone cannot say
    // which asset @林夏 means; the reference with that name snapshot turns it into a mention, which
    // leaves " 在雨里" as the second segment.
    m_editor = new PromptEditor(loader(), {.host = &m_host,
                                           .initialReferences = references,
                                           .query = {.sourceKind = AssetMentionCandidateSourceKind::projectPromptAssets,
                                                     .projectId = m_projectId, .scriptCopyId = m_copyId}});
    layout->addWidget(m_editor);
    m_window->show();
    ASSERT_TRUE(waitUntilExposed(m_window.get()));
    ASSERT_EQ(m_editor->document().segments.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<PromptMention>(m_editor->document().segments[0]));
    EXPECT_EQ(fieldText(), QStringLiteral("@林夏") + QChar(kMentionPlaceholder) + QStringLiteral(" 在雨里"));
    EXPECT_EQ(m_editor->references().size(), 1u);
    // Text set by the host from outside is read again, its mentions with it.
    m_host.setText(QStringLiteral("改写：@林夏"));
    // The field gains its placeholder again, but the host's text must stay exactly as set. Writing
    // the field's form back would alter the host's text on each round.
    EXPECT_EQ(fieldText(), QStringLiteral("改写：@林夏") + QChar(kMentionPlaceholder));
    EXPECT_EQ(m_host.text(), QStringLiteral("改写：@林夏"));
}

// The list fades in and slides into place over 200 ms of the clock, ending wholly shown where
// its placement puts it, over its shadow; the field's keys work all the while.
TEST_F(PromptEditorTest, TheListAppearsOverItsDurationWhileItsKeysKeepWorking) {
    openEditor(AssetMentionCandidateSourceKind::projectPromptAssets);
    type(QStringLiteral("雨夜 @"));
    ASSERT_TRUE(listShown());
    // Valid for the first list only. After Escape the editor has no overlay, and the reopened one
    // has to be fetched from it again.
    MentionCandidateOverlay* overlay = m_editor->overlay();
    ASSERT_GE(m_editor->candidates().size(), 2);
    EXPECT_EQ(overlay->appearance(), 0.0);
    EXPECT_EQ(overlay->effect()->opacity(), 0.0);
    EXPECT_EQ(overlay->effect()->offset(), QPointF(0, -MentionCandidateOverlay::kAppearShift))
        << "below the caret it drops into place";
    const QRect placed = overlay->geometry();

    m_motion.advance(std::chrono::milliseconds(48));
    key(Qt::Key_Down);
    EXPECT_EQ(m_editor->highlighted(), 1) << "the arrows move the highlight while the list appears";
    m_motion.advance(std::chrono::milliseconds(48));
    const qreal midway = overlay->appearance();
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    EXPECT_EQ(overlay->effect()->opacity(), midway);
    EXPECT_LT(std::abs(overlay->effect()->offset().y()), MentionCandidateOverlay::kAppearShift);
    key(Qt::Key_Up);
    EXPECT_EQ(m_editor->highlighted(), 0);

    // Two steps of 48 have passed, so this adds the remaining 104 of the 200 ms and lands exactly
    // on the end, where opacity, offset and appearance must be at their final values without
    // rounding.
    m_motion.advance(std::chrono::milliseconds(MentionCandidateOverlay::kAppearMs - 96));
    EXPECT_EQ(overlay->appearance(), 1.0);
    EXPECT_EQ(overlay->effect()->opacity(), 1.0);
    EXPECT_EQ(overlay->effect()->offset(), QPointF(0, 0));
    EXPECT_EQ(overlay->geometry(), placed) << "the motion moves the picture, not the list's place";
    EXPECT_GT(overlay->effect()->boundingRectFor(QRectF(overlay->rect())).height(), overlay->height())
        << "the shadow reaches past the surface";
    m_motion.advance(std::chrono::milliseconds(500));
    EXPECT_EQ(overlay->appearance(), 1.0) << "it stays in place";

    // A list opened again appears again, and Enter picks from it before it has finished.
    key(Qt::Key_Escape);
    ASSERT_EQ(m_editor->overlay(), nullptr);
    type(QStringLiteral(" @"));
    ASSERT_TRUE(listShown());
    EXPECT_LT(m_editor->overlay()->appearance(), 1.0);
    // Copied before Enter, which closes the list. At 32 of 200 ms the list is still fading in, so
    // the pick proves that keys do not wait for the motion.
    const PromptAssetCandidate first = m_editor->candidates()[0];
    m_motion.advance(std::chrono::milliseconds(32));
    key(Qt::Key_Return);
    EXPECT_EQ(m_editor->overlay(), nullptr);
    EXPECT_TRUE(m_host.text().endsWith(QStringLiteral("@") + first.name)) << m_host.text().toStdString();
}

// With reduced motion the list is in place at once.
TEST_F(PromptEditorTest, WithReducedMotionTheListIsInPlaceAtOnce) {
    // Has to be in force before the list opens and stay in scope to the end. The clock is not
    // advanced in this test, so a value of 1.0 cannot come from a motion that has simply run out.
    testing::ScopedReducedMotion still;
    openEditor(AssetMentionCandidateSourceKind::projectPromptAssets);
    type(QStringLiteral("@"));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(m_editor->overlay()->appearance(), 1.0);
    EXPECT_EQ(m_editor->overlay()->effect()->opacity(), 1.0);
}

TEST_F(PromptEditorTest, APersonalEditorListsTheLibraryOnlyAndClosesWhenNothingMatches) {
    seedAsset("person", "林夏");
    seedAsset("scene", "雨夜邮局");
    openEditor(AssetMentionCandidateSourceKind::personalAssets, {}, 500, 800);
    // Starts the count anew after the editor is open, so the check below speaks only of what
    // typing the @ caused.
    standin().clearLog();
    type(QStringLiteral("@"));
    ASSERT_TRUE(listShown());
    settle();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(m_window->grab().save(screenshotPath(QStringLiteral("prompt-mention-list-personal-500"))));
    EXPECT_TRUE(standin().requestsMatching("GET", kCandidates).empty()) << "the copy's candidates are not asked";
    EXPECT_EQ(m_window->findChild<WorkbenchChoiceChip*>("prompt-asset-source-scriptCopy"), nullptr);
    for (const auto& candidate : m_editor->candidates())
        EXPECT_EQ(candidate.source, PromptAssetCandidateSource::personalLibrary);
    EXPECT_EQ(m_editor->candidates().size(), 2);
    EXPECT_NE(m_window->findChild<PromptAssetCandidateList*>("prompt-asset-candidate-list-personalLibrary"), nullptr);
    clickInWindow(m_window->findChild<PromptAssetCandidateList*>("prompt-asset-candidate-list-personalLibrary")->rows()[0]);
    EXPECT_EQ(m_editor->overlay(), nullptr);
    ASSERT_EQ(m_editor->references().size(), 1u);
    // A library pick is recorded under sourceAssetId, whereas a pick from the copy uses assetId.
    EXPECT_TRUE(m_editor->references()[0].contains("sourceAssetId"));
    EXPECT_TRUE(m_editor->field()->editor()->hasFocus()) << "a click in the list leaves the caret in the field";

    type(QStringLiteral(" @无此资产"));
    // The list has loaded once already, so the loaded flag alone could still describe the earlier
    // search. The keyword ties it to this one.
    ASSERT_TRUE(waitUntil([&] { return m_controller->isLoaded() && m_controller->keyword() == "无此资产"; }));
    EXPECT_TRUE(waitUntil([&] { return m_editor->overlay() == nullptr; })) << "nothing matches: the list closes";
}

// The list sits 4 below the caret: 100 + 20 + 4 = 124. At the right edge x stops at 1440 − 228 =
// 1212, and the width shrinks to 220 to keep 8 free. Near the bottom 724 + 320 passes 900, so the
// list goes above, at 700 − 4 − 320 = 376. When neither side fits, 200 − 4 − 320 = −124 is raised
// to 0.
TEST(MentionOverlayGeometry, StaysOnScreenAndGoesAboveWhenBelowDoesNotFit) {
    struct Case {
        const char* name;
        QRect caret;
        QSize box;
        QRect expected;
    };
    const std::vector<Case> cases{
        {"below the caret", {100, 100, 2, 20}, {1440, 900}, {100, 124, 320, 320}},
        {"x at least 8", {2, 100, 2, 20}, {1440, 900}, {8, 124, 320, 320}},
        {"x at most width − 228", {1400, 100, 2, 20}, {1440, 900}, {1212, 124, 220, 320}},
        {"above near the bottom", {100, 700, 2, 20}, {1440, 900}, {100, 376, 320, 320}},
        {"narrow screen", {300, 100, 2, 20}, {500, 800}, {272, 124, 220, 320}},
        {"no room above either", {100, 200, 2, 20}, {500, 400}, {100, 0, 320, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mentionOverlayGeometry(c.caret, c.box), c.expected);
    }
}

// Positions in the text are x 0, @ 1, 林 2, space 3, a 4, @ 5, @ 6, b 7. A query starts at its @
// and ends at the caret, so caret 3 gives 1 to 3 with 林, and caret 2 gives an empty query that
// still opens the list.
TEST(MentionQueryRules, FindTheWordAfterAnAtInText) {
    const PromptDocument text = promptDocumentOfText(QStringLiteral("x@林 a@@b"));
    const auto spans = promptSpans(text);
    const auto at = [&](int caret) {
        return detectMentionQuery({.text = renderPromptDocument(text), .selection = PromptTextSelection::collapsed(caret)}, spans);
    };
    EXPECT_EQ(at(3), (MentionQuery{.start = 1, .end = 3, .text = QStringLiteral("林")}));
    EXPECT_EQ(at(2), (MentionQuery{.start = 1, .end = 2, .text = QString()}));
    EXPECT_FALSE(at(4).has_value()) << "a space ends the query";
    EXPECT_FALSE(at(8).has_value()) << "after @@ there is none";
    EXPECT_FALSE(at(0).has_value());
    // The same caret under the other rule: a doubled @ is no obstacle here, so the query runs from
    // the second one at 6 to the caret at 8.
    const auto shot = detectShotMentionQuery({.text = renderPromptDocument(text), .selection = PromptTextSelection::collapsed(8)}, spans);
    EXPECT_EQ(shot, (MentionQuery{.start = 6, .end = 8, .text = QStringLiteral("b")})) << "the shot editor takes the last @";
    PromptMention mention{.mentionId = QStringLiteral("m"), .scriptAssetId = QStringLiteral("3"), .nameSnapshot = QStringLiteral("林夏")};
    const PromptDocument withMention = promptDocumentOf({mention});
    // Position 3 is just past @林夏. As plain text this would be a query for 林夏; the spans tell the
    // detection that this @ belongs to a finished mention.
    EXPECT_FALSE(detectMentionQuery({.text = renderPromptDocument(withMention), .selection = PromptTextSelection::collapsed(3)},
                                    promptSpans(withMention))
                     .has_value())
        << "a mention's own @ opens nothing";
}

}  // namespace
}  // namespace corvane::testing
