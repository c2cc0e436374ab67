#include "tests/asset_library/asset_library_test_support.h"

#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_dropdown.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/workbench/assets/library/asset_library_page.h"
#include "app/workbench/assets/library/asset_library_providers.h"
#include "app/workbench/assets/library/personal_asset_editor.h"
#include "app/workbench/core/workbench_providers.h"
#include "tests/support/root_scope_harness.h"
#include "tests/support/toast_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane::testing {
namespace {

using nlohmann::json;

// The one thing this machine cannot show: the system's file dialog. It answers a file written here.
class FakeImagePicker : public platform::FilePicker {
public:
    // An empty path answers like a dialog closed without a choice. The request and the parent
    // widget are not looked at.
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest, QWidget*) override {
        if (path.isEmpty()) co_return std::nullopt;
        co_return QStringList{path};
    }
    QString path;
};

class AssetLibraryPageTest : public AssetLibraryFixture {
protected:
    // The picker's image is written to a temporary folder. QImage::save opens the unopened QFile
    // itself, and the file is closed when png leaves scope, before a test can pick it.
    AssetLibraryPageTest() {
        QFile png(m_files.filePath(QStringLiteral("参考.png")));
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(QColor(90, 120, 200));
        image.save(&png, "PNG");
        m_picker->path = png.fileName();
    }
    // The window goes first, and pending events run while the scope and the other members still
    // exist.
    ~AssetLibraryPageTest() override {
        m_window.reset();
        QCoreApplication::processEvents();
    }

    // The observer is copied when the overrides are built, so setting m_observer after openPage
    // has no effect on that page. Left empty, the provider is not overridden.
    std::vector<platform::ProviderOverride> overrides() {
        std::vector<platform::ProviderOverride> list{assetLibraryRepositoryProvider.overrideWithValue(m_repository),
                                                     workbenchClockProvider.overrideWithValue(m_sharedClock),
                                                     assetLibraryImagePickerProvider.overrideWithValue(m_picker)};
        if (m_observer)
            list.push_back(personalAssetTaskObserverProvider.overrideWithValue(
                std::make_shared<const PersonalAssetTaskObserverFactory>(*m_observer)));
        return list;
    }

    // The returned page belongs to the window and is gone once another openPage call replaces it.
    // Pass false for waitForLoad when the first request is held, since the wait for loading to end
    // could not succeed.
    AssetLibraryPage* openPage(int width, int height, bool waitForLoad = true) {
        m_scope = std::make_unique<platform::ProviderScope>(overrides());
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, height);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new AssetLibraryPage(refOf(*m_scope), m_window.get());
        layout->addWidget(m_page);
        m_window->show();
        // Non-fatal checks are used because gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(waitUntilExposed(m_window.get()));
        if (waitForLoad) EXPECT_TRUE(waitUntil([&] { return !m_page->isLoading(); }));
        return m_page;
    }

    template <typename T = QWidget>
    T* find(const QString& key) {
        // findChild searches descendants only, so the window itself is compared first.
        if (m_window->objectName() == key) return qobject_cast<T*>(m_window.get());
        return m_window->findChild<T*>(key);
    }

    // Events run first so that pending layout work is done before the control is clicked. A
    // missing control ends this helper, not the calling test, which goes on after the recorded
    // failure.
    void click(const QString& key) {
        for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
        QWidget* control = find(key);
        ASSERT_NE(control, nullptr) << key.toStdString();
        clickInWindow(control);
    }

    // The result is null if no editor opened in time, so callers assert on it. The extra event
    // rounds let a freshly opened editor settle.
    PersonalAssetEditor* waitForEditor() {
        EXPECT_TRUE(waitUntil([&] { return m_page->openEditor() != nullptr; }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return m_page->openEditor();
    }

    // A missing widget gives an empty string, so a wrong key shows up as a text mismatch and not
    // as a crash.
    QString textOf(const QString& key) {
        if (auto* label = find<QLabel>(key)) return label->text();
        if (auto* button = find<QPushButton>(key)) return button->text();
        return {};
    }

    // Counts load-more requests: a search for the first page has no cursor or the cursor 0.
    std::size_t searchesWithCursor() {
        std::size_t count = 0;
        for (const auto& request : standin().requestsMatching("GET", kBase))
            if (request.queryValue("cursorId").value_or("0") != "0") ++count;
        return count;
    }

    // Without CORVANE_SCREENSHOTS the image goes to the temporary folder and is removed with it. A
    // folder named there must already exist, as it is not created here.
    void saveShot(const QString& name) {
        const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
        const QDir folder(chosen.isEmpty() ? m_files.path() : chosen);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(m_window->grab().toImage().save(folder.filePath(name)));
    }

    QTemporaryDir m_files;
    ScopedToastClock m_toasts{&m_clock};
    ScopedReducedMotion m_motion;
    std::shared_ptr<FakeImagePicker> m_picker = std::make_shared<FakeImagePicker>();
    std::optional<PersonalAssetTaskObserverFactory> m_observer;
    // Declared before the window, so that at teardown it outlives the widgets built on it.
    std::unique_ptr<platform::ProviderScope> m_scope;
    std::unique_ptr<QWidget> m_window;
    AssetLibraryPage* m_page = nullptr;
};

// The keys fall at 0, 100 and 200 ms, and the clock then stands at 300. No search has gone out, so
// each key restarts the wait; counted from the first key, 300 ms would have been enough. Another
// 250 ms lets one search go out with the whole text.
TEST_F(AssetLibraryPageTest, TypingWithinTheDebounceSendsOneSearch) {
    seedAsset("person", "林夏");
    seedAsset("person", "周远");
    openPage(1440, 900);
    EXPECT_EQ(countRequests("GET", kBase), 1u);
    EXPECT_EQ(textOf("asset-library-tab-characters"), "人物 2");

    auto* search = find<QLineEdit>("asset-library-search");
    click("asset-library-search");
    for (const QString& typed : {QStringLiteral("林"), QStringLiteral("夏"), QStringLiteral("x")}) {
        typeText(search, typed);
        m_clock.advance(std::chrono::milliseconds(100));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(countRequests("GET", kBase), 1u);
    m_clock.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(waitUntil([&] { return countRequests("GET", kBase) == 2 && !m_page->isLoading(); }));
    EXPECT_EQ(standin().requestsMatching("GET", kBase).back().queryValue("keyword"), "林夏x");
    EXPECT_TRUE(find("asset-library-empty")->isVisible());  // nothing matches: "暂无匹配资产"

    // Back to a matching keyword: the grid shows it with the add card.
    search->setText(QStringLiteral("林"));
    m_clock.advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(waitUntil([&] { return countRequests("GET", kBase) >= 3 && !m_page->isLoading(); }));
    EXPECT_EQ(m_page->shownItems().size(), 1);
    EXPECT_NE(find("asset-library-add-characters"), nullptr);
}

// The first load, for characters, is held while the scenes load completes. When the older answer
// comes in late it must change neither the items nor the counts: the characters tab stays at 0
// although one character is stored.
TEST_F(AssetLibraryPageTest, ASwitchedTabShowsOnlyTheNewerLoad) {
    seedAsset("person", "林夏");
    const auto scene = seedAsset("scene", "雨夜邮局");
    standin().injectFault("GET", kBase, standin::Fault::hold(), 1);
    openPage(1440, 900, false);
    ASSERT_TRUE(waitUntilHeld(standin(), 1));
    click("asset-library-tab-scenes");
    ASSERT_TRUE(waitUntil([&] { return !m_page->isLoading() && m_page->shownItems().size() == 1; }));
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return countRequests("GET", kBase) == 2 && standin().heldRequestCount() == 0; }));
    // The server has finished both requests by now; these rounds give the late answer time to
    // reach the page.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(m_page->selectedTab(), AssetLibraryCategory::scenes);
    ASSERT_EQ(m_page->shownItems().size(), 1);
    EXPECT_EQ(m_page->shownItems()[0].sourceAssetId, scene);
    EXPECT_NE(find(QStringLiteral("asset-library-item-%1").arg(scene)), nullptr);
    EXPECT_EQ(m_page->tabCount(AssetLibraryCategory::characters), 0);
}

// The first page holds 20 items. The second answer brings five, but one of them repeats ids[0], so
// 20 + 5 - 1 gives 24 cells, and the repeated asset takes its newer name in place.
TEST_F(AssetLibraryPageTest, LoadMoreKeepsOneCellPerAsset) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 24; ++i) ids.push_back(seedAsset("person", "角色" + std::to_string(i)));
    openPage(1440, 900);
    ASSERT_EQ(m_page->shownItems().size(), 20);
    EXPECT_EQ(textOf("asset-library-tab-characters"), "人物 24");

    // The next page repeats the first item with newer data, then brings the rest.
    json list = json::array({itemJson(ids[0], 9, "角色0·新")});
    for (int i = 20; i < 24; ++i) list.push_back(itemJson(ids[i], 1, "角色" + std::to_string(i)));
    answerOnce("GET", kBase, {{"list", list}, {"hasMore", false}, {"nextCursorId", 0}, {"total", 24}});
    auto* bar = find<QScrollArea>("asset-library-scroll")->verticalScrollBar();
    // With nothing to scroll, setValue would change nothing and the next page would not be asked
    // for.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return m_page->shownItems().size() == 24 && !m_page->isLoadingMore(); }));
    EXPECT_EQ(m_page->shownItems()[0].name, "角色0·新");
    EXPECT_EQ(m_page->findChildren<QPushButton*>(QStringLiteral("asset-library-item-%1").arg(ids[0])).size(), 1);
    // One step up raises another scroll change near the end, where a page could be fetched if a
    // cursor remained.
    bar->setValue(bar->maximum() - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(searchesWithCursor(), 1u);  // no cursor is left to page with
}

// The fault is set after the first load, so that it holds the two loads started by the tab clicks.
// Scrolling to the end meanwhile must not send a search with a cursor, because that cursor would
// continue a list about to be replaced.
TEST_F(AssetLibraryPageTest, NoLoadMoreWhileALoadRuns) {
    for (int i = 0; i < 24; ++i) seedAsset("person", "角色" + std::to_string(i));
    openPage(1440, 900);
    standin().injectFault("GET", kBase, standin::Fault::hold(), 2);
    click("asset-library-tab-scenes");
    click("asset-library-tab-characters");
    ASSERT_TRUE(waitUntilHeld(standin(), 2));
    EXPECT_TRUE(m_page->isLoading());
    auto* bar = find<QScrollArea>("asset-library-scroll")->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(searchesWithCursor(), 0u);
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return !m_page->isLoading(); }));
}

// The height is 780 in both cases. The width is 1420 in a 1500 window, 80 less, and 812 in an 860
// window, 48 less, where the editor also reports itself as stacked.
TEST_F(AssetLibraryPageTest, TheEditorIsSizedByTheWindow) {
    struct Case {
        int width, height;
        QSize editor;
        bool stacked;
    };
    for (const auto& testCase : {Case{1500, 900, {1420, 780}, false}, Case{860, 900, {812, 780}, true}}) {
        openPage(testCase.width, testCase.height);
        click("asset-library-add-characters");
        auto* editor = waitForEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->size(), testCase.editor);
        EXPECT_EQ(editor->isStacked(), testCase.stacked);
        click("asset-library-editor-close");
        ASSERT_TRUE(waitUntil([&] { return m_page->openEditor() == nullptr; }));
    }
}

// A new asset can still change its category, so the choices are shown and the untitled name
// follows them; there is nothing to delete yet. For the stored prop, the category choices and the
// voice field are hidden, and the save button speaks of changes.
TEST_F(AssetLibraryPageTest, ANewCharacterAndAnExistingPropReadAsTheyShould) {
    const auto prop = seedAsset("prop", "旧信封");
    openPage(1440, 900);
    click("asset-library-add-characters");
    auto* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(textOf("asset-library-editor-title"), "未命名人物");
    EXPECT_EQ(textOf("asset-library-editor-source"), "来源 用户新增 · 待保存");
    EXPECT_TRUE(find("asset-library-editor-category-characters")->isVisible());
    EXPECT_TRUE(find("asset-library-editor-voice")->isVisible());
    EXPECT_FALSE(find("asset-library-editor-voice")->isEnabled());
    EXPECT_FALSE(find("asset-library-editor-delete")->isVisible());
    EXPECT_EQ(textOf("asset-library-editor-save"), "保存资产");
    EXPECT_TRUE(find("asset-library-editor-preview-placeholder")->isVisible());  // "主视图未生成"
    click("asset-library-editor-category-scenes");
    EXPECT_EQ(textOf("asset-library-editor-title"), "未命名场景");
    saveShot(QStringLiteral("asset_library_editor_new_1440.png"));
    click("asset-library-editor-close");
    ASSERT_TRUE(waitUntil([&] { return m_page->openEditor() == nullptr; }));

    click("asset-library-tab-props");
    ASSERT_TRUE(waitUntil([&] { return !m_page->isLoading() && find(QStringLiteral("asset-library-item-%1").arg(prop)); }));
    click(QStringLiteral("asset-library-item-%1").arg(prop));
    editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(textOf("asset-library-editor-title"), "旧信封");
    EXPECT_EQ(textOf("asset-library-editor-source"), "来源 用户资产 · 可编辑");
    EXPECT_FALSE(find("asset-library-editor-category-characters")->isVisible());
    EXPECT_FALSE(find("asset-library-editor-voice")->isVisible());
    EXPECT_EQ(textOf("asset-library-editor-save"), "保存修改");
    // The model choice is the kit's drop-down, chosen through its menu.
    auto* models = find<AppDropdown>("asset-library-editor-model-dropdown");
    ASSERT_NE(models, nullptr);
    ASSERT_TRUE(waitUntil([&] { return models->items().size() == 3; }));
    EXPECT_EQ(models->shownText(), models->items().front().label);
    saveShot(QStringLiteral("asset_library_editor_models_1440.png"));
    click("asset-library-editor-model-dropdown");
    ASSERT_TRUE(waitUntil([&] { return models->menu() && models->menu()->isVisible(); }));
    saveShot(QStringLiteral("asset_library_editor_models_open_1440.png"));
    clickInWindow(models->menu()->row(1));
    const auto chosen = models->items().at(1);
    ASSERT_TRUE(waitUntil([&] { return editor->controller()->state().selectedModelId == chosen.value.toLongLong(); }));
    EXPECT_EQ(models->shownText(), chosen.label);
    EXPECT_TRUE(editor->generateEnabled());
    EXPECT_TRUE(textOf("asset-library-editor-generate-image").endsWith("生成图片"));
}

// The observer returns at once with a code and no status set, which has to end up as an unknown
// task. The editor then offers neither a new image nor another model, since the outcome of the
// task is still open.
TEST_F(AssetLibraryPageTest, AnUnknownTaskAwaitsConfirmation) {
    m_observer = [](std::shared_ptr<AssetLibraryRepository>, std::int64_t) -> PersonalAssetTaskObserver {
        return [](std::int64_t, PersonalAssetTaskUpdate) -> QCoro::Task<PersonalAssetTaskSnapshot> {
            co_return PersonalAssetTaskSnapshot{.code = QStringLiteral("observation_stopped")};
        };
    };
    const auto id = seedAsset("person", "林夏", [](auto& asset) {
        asset.generationStatus = "running";
        asset.currentTaskId = 4242;
    });
    openPage(1440, 900);
    click(QStringLiteral("asset-library-item-%1").arg(id));
    auto* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    // The options are waited for as well, so that the disabled button is not merely a sign of
    // models still loading.
    ASSERT_TRUE(waitUntil([&] {
        const auto& generation = editor->controller()->state();
        return generation.task && generation.task->taskStatus == PersonalAssetTaskStatus::unknown && !generation.options.empty();
    }));
    EXPECT_TRUE(textOf("asset-library-editor-generate-image").endsWith("状态确认中"));
    EXPECT_FALSE(find("asset-library-editor-generate-image")->isEnabled());
    EXPECT_FALSE(editor->controller()->selectModel(302));
}

// Opening a failed task does not start the observer. The button offers a reload: it sends one POST
// to the task's reload path and none to image generation, so the existing task is run again, and
// the observer is then called once.
TEST_F(AssetLibraryPageTest, GenerateOnAFailedTaskReloadsItAndFollowsTheRerun) {
    int observed = 0;
    m_observer = [&observed](std::shared_ptr<AssetLibraryRepository>, std::int64_t) -> PersonalAssetTaskObserver {
        return [&observed](std::int64_t, PersonalAssetTaskUpdate) -> QCoro::Task<PersonalAssetTaskSnapshot> {
            ++observed;
            co_return PersonalAssetTaskSnapshot{.status = PersonalAssetTaskStatus::running};
        };
    };
    std::int64_t taskId = 0;
    const auto id = seedAsset("scene", "江边码头", [&](auto& asset) {
        asset.generationStatus = "failed";
        asset.currentTaskId = taskId = 17999;
    });
    // The seeded asset holds just the task id; the failed task itself is added here for the reload
    // to act on.
    editStore([&](auto& store) {
        store.tasks[taskId] = {.taskId = taskId, .sourceAssetId = id, .status = "failed"};
        store.taskReadsUntilDone.reset();
    });
    openPage(1440, 900);
    click("asset-library-tab-scenes");
    ASSERT_TRUE(waitUntil([&] { return !m_page->isLoading() && find(QStringLiteral("asset-library-item-%1").arg(id)); }));
    click(QStringLiteral("asset-library-item-%1").arg(id));
    auto* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !editor->controller()->state().options.empty(); }));
    EXPECT_EQ(observed, 0);  // a failed task is not followed on opening
    EXPECT_TRUE(textOf("asset-library-editor-generate-image").endsWith("重新加载"));
    click("asset-library-editor-generate-image");
    ASSERT_TRUE(waitUntil([&] { return observed == 1 && !editor->isImageBusy(); }));
    EXPECT_EQ(countRequests("POST", std::string(kAsset) + "/image-tasks/{taskId}/reload"), 1u);
    EXPECT_EQ(countRequests("POST", std::string(kAsset) + "/image-generation"), 0u);
}

// The first delete finds the asset, the second does not, and both end with the editor closed and
// the list refreshed; the toast tells them apart. Without usage counts the message is just its
// second paragraph.
TEST_F(AssetLibraryPageTest, DeletingAsksWithTheUsageCounts) {
    const auto id = seedAsset("person", "林夏", [](auto& asset) {
        asset.projectCount = 2;
        asset.scriptCopyCount = 3;
    });
    const auto gone = seedAsset("person", "周远");
    openPage(1440, 900);
    click(QStringLiteral("asset-library-item-%1").arg(id));
    ASSERT_NE(waitForEditor(), nullptr);
    click("asset-library-editor-delete");
    ASSERT_TRUE(waitUntil([&] { return find("asset-library-delete-confirm") != nullptr; }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(textOf(AppConfirmDialog::kMessageKey),
              "该资产被 2 个项目、3 个剧本副本引用。\n\n删除后无法恢复，且后续不能再引用该资产。");
    click(AppConfirmDialog::kConfirmKey);
    // All three conditions are needed: the editor may close before the reloaded list has arrived.
    ASSERT_TRUE(waitUntil(
        [&] { return m_page->openEditor() == nullptr && !m_page->isLoading() && m_page->shownItems().size() == 1; }));
    EXPECT_EQ(shownToastMessage(), "资产已删除");
    EXPECT_TRUE(PersonalAssetEditor::deleteMessage(std::nullopt) == "删除后无法恢复，且后续不能再引用该资产。");

    // Another device deleted it already: the list is reloaded and the editor closes.
    click(QStringLiteral("asset-library-item-%1").arg(gone));
    ASSERT_NE(waitForEditor(), nullptr);
    // Cleared so that the first delete's toast cannot be taken for the second's.
    AppToast::reset();
    click("asset-library-editor-delete");
    ASSERT_TRUE(waitUntil([&] { return find("asset-library-delete-confirm") != nullptr; }));
    // Removed after the dialog has opened and before the confirming click, so that the delete
    // request itself meets the missing asset.
    editStore([&](auto& store) { store.assets.erase(gone); });
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(AppConfirmDialog::kConfirmKey);
    ASSERT_TRUE(waitUntil([&] { return m_page->openEditor() == nullptr && m_page->shownItems().isEmpty(); }));
    EXPECT_EQ(shownToastMessage(), "资产已不存在，列表已刷新");
}

// Saving creates the asset first and uploads the picture second. The failed upload leaves the
// asset stored and known to the editor, so the next save updates it: two saves, one POST to kBase,
// one stored asset.
TEST_F(AssetLibraryPageTest, ASaveWhoseUploadFailedUpdatesTheSameAssetNextTime) {
    openPage(1440, 900);
    click("asset-library-add-characters");
    auto* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    click("asset-library-editor-name");
    typeText(find("asset-library-editor-name"), QStringLiteral("沈青"));
    click("asset-library-editor-reference-upload");
    ASSERT_TRUE(waitUntil([&] { return editor->pickedImage().has_value(); }));
    EXPECT_TRUE(find("asset-library-editor-preview-picked")->isVisible());

    standin().injectFault("POST", std::string(kAsset) + "/reference-image", standin::Fault::status(500), 1);
    click("asset-library-editor-save");
    ASSERT_TRUE(waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(m_page->openEditor(), editor);  // still open after the failed upload
    EXPECT_EQ(storedAssetCount(), 1u);
    ASSERT_TRUE(editor->item().has_value());

    AppToast::reset();
    click("asset-library-editor-save");
    ASSERT_TRUE(waitUntil([&] { return m_page->openEditor() == nullptr; }));
    EXPECT_EQ(shownToastMessage(), "资产已保存");
    EXPECT_EQ(storedAssetCount(), 1u);
    editStore([](auto& store) {
        const auto& asset = store.assets.begin()->second;
        EXPECT_EQ(asset.name, "沈青");
        EXPECT_TRUE(asset.referenceImageId.has_value());
    });
    EXPECT_EQ(countRequests("POST", kBase), 1u);
    ASSERT_TRUE(waitUntil([&] { return m_page->shownItems().size() == 1; }));
}

// Nothing is compared with a reference image; the test proves that page and editor open at both
// widths and that the images can be saved.
TEST_F(AssetLibraryPageTest, ScreenshotsAtBothWidths) {
    seedAsset("person", "林夏", [](auto& asset) {
        asset.hasMainImage = true;
        asset.generationStatus = "generated";
        asset.description = "二十八岁的邮局职员，短发，常穿深蓝色风衣，说话轻声细语却格外坚定。";
    });
    seedAsset("person", "周远");
    for (const auto& [width, height] : {std::pair{1440, 900}, std::pair{500, 800}}) {
        openPage(width, height);
        saveShot(QStringLiteral("asset_library_%1.png").arg(width));
        click(QStringLiteral("asset-library-item-%1").arg(m_page->shownItems()[0].sourceAssetId));
        auto* editor = waitForEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !editor->controller()->state().options.empty(); }));
        saveShot(QStringLiteral("asset_library_editor_%1.png").arg(width));
        click("asset-library-editor-close");
        ASSERT_TRUE(waitUntil([&] { return m_page->openEditor() == nullptr; }));
    }
}

}  // namespace
}  // namespace corvane::testing
