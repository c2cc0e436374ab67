#include "app/core/app_exceptions.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/workbench/assets/custom_style_dialog.h"
#include "app/workbench/assets/image_model_picker_sheet.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/style_controller.h"
#include "app/workbench/assets/style_picker_dialog.h"
#include "app/workbench/assets/style_settings_sheet.h"
#include "app/workbench/assets/style_tiles.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "tests/support/project_test_support.h"
#include "tests/ui/shell_test_support.h"
#include "tests/workbench/workbench_page_fixture.h"

#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_status_view.h"
#include "app/ui/widgets/app_text_field.h"
#include "platform/file_dialogs.h"
#include "standin/style_endpoints.h"

#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QDir>
#include <QScrollArea>
#include <set>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;
using testing::waitUntil;

// Does nothing unless the variable names a folder, so ordinary runs write no pictures. A missing
// folder is created, and a picture of the same name is overwritten.
void saveShot(QWidget* widget, const QString& name) {
    const QString folder = QString::fromLocal8Bit(qgetenv("CORVANE_STYLE_SCREENSHOTS"));
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Two rounds of events let pending layout and show events run first, so the click lands where the
// control ends up.
void clickOn(QWidget* control) {
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
    clickInWindow(control);
}

// The one thing this machine cannot show: the system's file dialog. It answers one path.
class OneFilePicker : public platform::FilePicker {
public:
    // Counts the request before answering, so a test can tell that the dialog was asked for. An
    // empty path gives no value at all rather than an empty list.
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest, QWidget*) override {
        ++asked;
        if (path.isEmpty()) co_return std::nullopt;
        co_return QStringList{path};
    }
    QString path;
    int asked = 0;
};

class StyleScreensTest : public testing::ProjectFixture {
protected:
    // Clicks and keys go to the native window, so the constructor waits until that window is
    // exposed before a test may start.
    StyleScreensTest() : m_service(std::make_shared<WorkbenchStyleService>(m_api)) {
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
    }
    // Runs while m_window is still alive: open routes are popped first, then the toast and the
    // shared image cache are emptied, because both are process-wide and would carry over into the
    // next test.
    ~StyleScreensTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        AppToast::reset();
        AppImageLoader::shared().clearCache();
    }

    StyleController controller() {
        auto service = m_service;
        return StyleController({.target = m_page.target,
                                .create = [service](WorkbenchStyleCreateRequest r) { return service->createStyle(r); },
                                .remove = [service](std::int64_t id) { return service->deleteStyle(id); },
                                // The reference task counts as drawn: its following is the supervisor's own test.
                                .observer = [](std::int64_t, WorkbenchCancellationToken) -> QCoro::Task<StyleReferenceObservation> {
                                    co_return StyleReferenceObservation{.finalStatus = WorkbenchTaskStatus::success};
                                }});
    }
    // Lets the pictures of the window arrive, so that a screenshot shows them.
    void settlePictures() {
        // Hidden images are left out. A picture that failed counts as settled too, because just
        // the loading state keeps the wait going.
        EXPECT_TRUE(waitUntil([&] {
            for (auto* image : m_window.findChildren<AppImage*>())
                if (image->isVisible() && image->state() == AppImageState::loading) return false;
            return true;
        }));
    }

    std::shared_ptr<WorkbenchStyleListNotifier> loadedStyles() {
        return std::make_shared<WorkbenchStyleListNotifier>(WorkbenchStyleCatalogueLoad{
            .status = WorkbenchStyleCatalogueLoad::Status::loaded, .catalogue = awaitTask(m_service->fetchStyles())});
    }
    // Several widgets can carry the same key, for example while an old one waits for deletion, so
    // the first visible match counts. Gives null when none is shown.
    QWidget* findShown(const QString& key) {
        for (auto* widget : m_window.findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    // Lets queued rebuilds run, then clicks the shown widget of that key at once.
    void clickShown(const QString& key) {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        // Looked up after the events and clicked with none in between, because a rebuild could
        // replace the widget and leave this pointer dangling.
        QWidget* target = findShown(key);
        if (!target) {
            ADD_FAILURE() << "no shown " << key.toStdString();
            return;
        }
        clickInWindow(target);
    }
    bool shownText(const QString& text) {
        for (auto* label : m_window.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    }
    // A PNG padded to the size asked for: the dialog checks the size, the stand-in is not asked.
    static void writeReference(const QString& path, qint64 bytes) {
        // The image comes first and zero bytes follow, so the file still begins as a PNG. The size
        // asked for must be at least that of the 8 by 8 image, or the padding length would be
        // negative; the smallest used here is 2048.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        png.append(QByteArray(bytes - png.size(), '\0'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }

    // Declared first, so it is set before the window is built and undone after the window is gone.
    testing::ScopedReducedMotion m_motion;
    QTemporaryDir m_files;
    std::shared_ptr<WorkbenchStyleService> m_service;
    testing::TestWorkbenchPage m_page{testing::TestWorkbenchPage::projectState()};
    // Declared last and therefore destroyed first, while the service and the page that its dialogs
    // may use still exist.
    testing::TestWindow m_window{900, 720};
};

TEST_F(StyleScreensTest, TheSettingsSheetChoosesARatioAndOpensThePicker) {
    QString chosenRatio;
    int pickerOpened = 0;
    int saves = 0;
    // The window is the parent and deletes the sheet, so the test does not. The sheet is placed
    // directly and not through a dialog route.
    auto* sheet = new StyleSettingsSheet({.ratio = QStringLiteral("9:16"),
                                          .styleName = QStringLiteral("电影质感"),
                                          .styleImageUrl = m_standin.url(QStringLiteral("/standin/images/styles/preset-101.png")).toString(),
                                          .configLoadFailed = true,
                                          .onRetry = [] {},
                                          .onRatio = [&](const QString& ratio) { chosenRatio = ratio; },
                                          .onOpenStylePicker = [&] { ++pickerOpened; },
                                          .onCreateStyle = [] {},
                                          .onSave = [&] { ++saves; }},
                                         &m_window);
    sheet->setGeometry(0, 0, 420, 720);
    sheet->show();
    auto* wide = sheet->findChild<AppPressable*>(QStringLiteral("storyboard-mobile-settings-ratio-16:9"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->semanticLabel(), QStringLiteral("选择 16:9 画面比例"));
    clickOn(wide);
    EXPECT_EQ(chosenRatio, QStringLiteral("16:9"));
    // The selection moves with the tap itself: the callback just records the ratio and hands
    // nothing back to the sheet.
    EXPECT_TRUE(wide->property("selected").toBool());
    EXPECT_FALSE(sheet->findChild<AppPressable*>(QStringLiteral("storyboard-mobile-settings-ratio-9:16"))->property("selected").toBool());
    clickOn(sheet->findChild<AppPressable*>(QStringLiteral("storyboard-mobile-settings-style")));
    EXPECT_EQ(pickerOpened, 1);
    clickOn(sheet->findChild<AppButton*>(QStringLiteral("storyboard-mobile-settings-save")));
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("storyboard-mobile-settings-load-warning")));
    settlePictures();
    saveShot(sheet, QStringLiteral("settings-sheet"));
}

TEST_F(StyleScreensTest, ATapOnlyChoosesAndApplyingHandsOnOnlyAnotherStyleOnce) {
    // The field current is the style the page has, tapped the card clicked before applying, and
    // applied the id that must reach the callback, where nullopt means no call.
    struct Case {
        const char* name;
        std::optional<std::int64_t> current;
        std::optional<std::int64_t> tapped;
        Qt::Key key;  // Qt::Key_unknown: "确定" is clicked
        int presses;
        QString buttonName;  // the narrow form's apply label, between 「」
        std::optional<QString> applied;
    };
    // The third row starts at 101, taps 102 and presses Enter twice: the button reads 国风水墨 and the
    // callback gets 102 once. The first two rows close the dialog without a call, because nothing
    // other than the current style was chosen.
    const std::vector<Case> cases = {
        {"no current style, nothing tapped", std::nullopt, std::nullopt, Qt::Key_unknown, 1, QStringLiteral("当前风格"), std::nullopt},
        {"the current style tapped again", 101, 101, Qt::Key_unknown, 1, QStringLiteral("电影质感"), std::nullopt},
        {"another style, Enter twice", 101, 102, Qt::Key_Return, 2, QStringLiteral("国风水墨"), QStringLiteral("102")},
    };
    const auto styles = loadedStyles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WorkbenchStyleOption> applied;
        StylePicker* picker = showStylePickerDialog(&m_window, styles, c.current,
                                                    {.apply = [&](const WorkbenchStyleOption& o) { applied.push_back(o); }});
        ASSERT_TRUE(picker);
        // Closing may delete the picker while a wait is still polling; the QPointer turns null
        // then, so the check needs no raw pointer.
        QPointer<StylePicker> alive(picker);
        ASSERT_TRUE(waitUntil([&] { return findShown(QStringLiteral("storyboard-desktop-style-gallery")); }));
        if (c.tapped) {
            clickShown(QStringLiteral("storyboard-desktop-style-card-") + QString::number(*c.tapped));
            // The marker on the card shows that the choice has been taken in; applying earlier
            // could act on the old one.
            ASSERT_TRUE(waitUntil([&] {
                return findShown(QStringLiteral("storyboard-desktop-style-marker-") + QString::number(*c.tapped));
            }));
        }
        EXPECT_TRUE(applied.empty()) << "a tap chooses, it does not apply";
        EXPECT_EQ(picker->buttonName(), c.buttonName);
        if (c.key == Qt::Key_unknown) {
            clickShown(QStringLiteral("workbench-picker-dialog-confirm"));
        } else {
            // The keys follow each other without a wait for the dialog to close, so the second
            // press tests that a picker which has applied once does not do so again.
            for (int i = 0; i < c.presses; ++i) QTest::keyClick(m_window.windowHandle(), c.key);
        }
        EXPECT_TRUE(waitUntil([&] { return !alive || AppDialogRoute::topOf(&m_window) == nullptr; }));
        ASSERT_EQ(applied.size(), c.applied ? 1u : 0u);
        if (c.applied) {
            EXPECT_EQ(applied[0].id, *c.applied);
            EXPECT_EQ(applied[0].categoryName, QStringLiteral("热门"));
        }
    }
}

TEST_F(StyleScreensTest, EscapeCancelAndTheNarrowCloseLeaveWithoutApplying) {
    const auto styles = loadedStyles();
    struct Case {
        const char* name;
        int width;
        QString control;  // empty: Escape
    };
    const std::vector<Case> cases = {{"Escape", 900, {}},
                                     {"取消", 900, QStringLiteral("workbench-picker-dialog-cancel")},
                                     {"关闭", 500, QStringLiteral("storyboard-mobile-style-close")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The width picks the form: 900 gives the wide gallery with its cancel button, 500 the
        // narrow page with its close control.
        m_window.resize(c.width, 720);
        int applied = 0;
        QPointer<StylePicker> picker = showStylePickerDialog(&m_window, styles, 101, {.apply = [&](const auto&) { ++applied; }});
        ASSERT_TRUE(picker);
        const QString gallery = c.width >= 600 ? QStringLiteral("storyboard-desktop-style-gallery")
                                               : QStringLiteral("storyboard-mobile-style-gallery");
        ASSERT_TRUE(waitUntil([&] { return findShown(gallery); }));
        clickShown(c.width >= 600 ? QStringLiteral("storyboard-desktop-style-card-102")
                                         : QStringLiteral("storyboard-mobile-style-card-102"));
        // There must be a choice to throw away, or leaving without a call would prove nothing.
        ASSERT_TRUE(waitUntil([&] { return picker->chosenStyle().has_value(); }));
        if (c.control.isEmpty()) {
            QTest::keyClick(m_window.windowHandle(), Qt::Key_Escape);
        } else {
            clickShown(c.control);
        }
        EXPECT_TRUE(waitUntil([&] { return !picker || AppDialogRoute::topOf(&m_window) == nullptr; }));
        EXPECT_EQ(applied, 0);
    }
}

// 599 px is the narrow page with two columns and "使用「…」"; 600 px the wide gallery of four.
TEST_F(StyleScreensTest, TheFormFollowsTheWindowAt600Pixels) {
    const auto styles = loadedStyles();
    struct Case {
        int width;
        bool wide;
        QString gallery;
        QString card;
        int columns;
    };
    const std::vector<Case> cases = {
        {599, false, QStringLiteral("storyboard-mobile-style-gallery"), QStringLiteral("storyboard-mobile-style-card-"), 2},
        {600, true, QStringLiteral("storyboard-desktop-style-gallery"), QStringLiteral("storyboard-desktop-style-card-"), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        m_window.resize(c.width, 800);
        // No callbacks and no current style, so the narrow button falls back to the wording 当前风格
        // checked below.
        QPointer<StylePicker> picker = showStylePickerDialog(&m_window, styles, std::nullopt, {});
        ASSERT_TRUE(waitUntil([&] { return findShown(c.gallery) && findShown(c.card + QStringLiteral("101")); }));
        EXPECT_EQ(picker->isWide(), c.wide);
        // Counts columns by distinct x positions. Three cards in a grid of 4 stand at 3 positions;
        // in a grid of 2 the third wraps under the first, which leaves 2. That is why the expected
        // number is the smaller of 3 and the column count.
        std::set<int> columns;
        for (const char* id : {"101", "102", "103"}) columns.insert(findShown(c.card + QLatin1String(id))->x());
        EXPECT_EQ(static_cast<int>(columns.size()), std::min(3, c.columns));
        if (!c.wide) {
            auto* use = m_window.findChild<AppButton*>(QStringLiteral("storyboard-mobile-style-apply"));
            ASSERT_TRUE(use);
            EXPECT_EQ(use->label(), QStringLiteral("使用「当前风格」"));
        }
        picker->close();
        ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
    }
}

TEST_F(StyleScreensTest, TheListLoadsFailsWithRetryAndAnEmptyCategorySaysSo) {
    // The notifier starts without a state being set, which the picker shows as loading; each
    // setState() below then changes the view of the same open picker.
    auto styles = std::make_shared<WorkbenchStyleListNotifier>();
    int retries = 0;
    QPointer<StylePicker> picker = showStylePickerDialog(&m_window, styles, std::nullopt, {.retry = [&] { ++retries; }});
    ASSERT_TRUE(waitUntil([&] { return shownText(QStringLiteral("正在加载画面风格")); }));
    styles->setState({.status = WorkbenchStyleCatalogueLoad::Status::failed});
    ASSERT_TRUE(waitUntil([&] { return shownText(QStringLiteral("画面风格加载失败")); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    clickInWindow(m_window.findChild<AppStatusView*>(QStringLiteral("style-picker-status"))->actionButton());
    EXPECT_EQ(retries, 1);
    // Loaded but empty is a case of its own, with its own text and not the one for a failure.
    styles->setState({.status = WorkbenchStyleCatalogueLoad::Status::loaded, .catalogue = WorkbenchStyleCatalogue{}});
    ASSERT_TRUE(waitUntil([&] { return shownText(QStringLiteral("暂无可用画面风格")); }));
    auto catalogue = awaitTask(m_service->fetchStyles());
    catalogue.categories[1].presets.clear();  // "动漫"
    styles->setState({.status = WorkbenchStyleCatalogueLoad::Status::loaded, .catalogue = catalogue});
    ASSERT_TRUE(waitUntil([&] { return findShown(QStringLiteral("style-category-chip-动漫")); }));
    clickShown(QStringLiteral("style-category-chip-动漫"));
    ASSERT_TRUE(waitUntil([&] { return shownText(QStringLiteral("该分类暂无画面风格")); }));
    // The card for creating a style belongs to the 自定义 category, where it also takes the place of
    // the empty text.
    EXPECT_FALSE(findShown(QStringLiteral("create-custom-style-card")));
    clickShown(QStringLiteral("style-category-chip-自定义"));
    ASSERT_TRUE(waitUntil([&] { return findShown(QStringLiteral("create-custom-style-card")); }));
    EXPECT_FALSE(shownText(QStringLiteral("该分类暂无画面风格")));
}

TEST_F(StyleScreensTest, CustomStylesAreDeletedOnlyAfterTheConfirmationAndNotWhileGenerating) {
    {
        // Stored before loadedStyles() runs, since the picker shows what that fetch returns. 9001
        // is still generating and 9002 is finished, and the two must offer different controls.
        const auto lock = standin().lockState();
        auto& custom = standin().state<standin::StandinStyles>().customStyles;
        custom.push_back({.styleId = 9001, .ownerId = kUserId, .name = "暖色", .prompt = "暖", .taskStatus = "running",
                          .createdAt = 1, .updatedAt = 1});
        custom.push_back({.styleId = 9002, .ownerId = kUserId, .name = "冷色", .prompt = "冷", .taskStatus = "succeeded",
                          .createdAt = 1, .updatedAt = 1});
    }
    // The remove callback below refers to this local, so a deletion must be over before the test
    // body ends; the wait for deletingIds() to become empty sees to that.
    auto style = controller();
    const auto styles = loadedStyles();
    QPointer<StylePicker> picker = showStylePickerDialog(
        &m_window, styles, std::nullopt, {.remove = [&style](std::int64_t id) { return style.deleteStyle(id); }});
    ASSERT_TRUE(waitUntil([&] { return findShown(QStringLiteral("style-category-chip-自定义")); }));
    clickShown(QStringLiteral("style-category-chip-自定义"));
    ASSERT_TRUE(waitUntil([&] { return findShown(QStringLiteral("storyboard-desktop-style-card-9001")); }));
    EXPECT_TRUE(findShown(QStringLiteral("storyboard-desktop-style-veil-9001")));
    // Searched among hidden widgets as well: a generating style has no delete button at all, not
    // just a hidden one.
    EXPECT_FALSE(m_window.findChild<QWidget*>(QStringLiteral("delete-custom-style-9001")));
    auto* remove = m_window.findChild<AppIconButton*>(QStringLiteral("delete-custom-style-9002"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->tooltip(), QStringLiteral("删除风格"));

    // A cancelled question sends nothing.
    clickShown(QStringLiteral("delete-custom-style-9002"));
    AppConfirmDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = m_window.findChild<AppConfirmDialog*>()) && question->isVisible(); }));
    EXPECT_EQ(question->title(), QStringLiteral("删除风格"));
    clickOn(question->cancelButton());
    // Waits for the dialog to be gone and not merely closed, or the next search could return this
    // old one.
    ASSERT_TRUE(waitUntil([&] { return !m_window.findChild<AppConfirmDialog*>(); }));
    EXPECT_TRUE(standin().requestsMatching("DELETE", "/api/mobile/v2/workbench/styles/{id}").empty());

    // A failed delete clears its mark and keeps the style.
    standin().injectFault("DELETE", "/api/mobile/v2/workbench/styles/9002", standin::Fault::status(500));
    clickShown(QStringLiteral("delete-custom-style-9002"));
    ASSERT_TRUE(waitUntil([&] { return (question = m_window.findChild<AppConfirmDialog*>()) && question->isVisible(); }));
    clickOn(question->confirmButton());
    // Two waits are needed: deletingIds() is also empty before the deletion starts, so the first
    // sees the mark set and the second sees it cleared.
    ASSERT_TRUE(waitUntil([&] { return !picker->deletingIds().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return picker->deletingIds().empty(); }));
    EXPECT_EQ(standin().requestsMatching("DELETE", "/api/mobile/v2/workbench/styles/{id}").size(), 1u);
    // The button is looked up anew because a rebuild after the failure may have replaced it.
    ASSERT_TRUE(waitUntil([&] {
        auto* again = m_window.findChild<AppIconButton*>(QStringLiteral("delete-custom-style-9002"));
        return again && again->isEnabled();
    }));
    EXPECT_FALSE(m_page.state.notice.isEmpty());
    settlePictures();
    saveShot(&m_window, QStringLiteral("style-picker-custom"));
}

// The screens a person looks at: both picker forms and the custom style dialog.
TEST_F(StyleScreensTest, ScreenshotsOfThePickerAndTheDialog) {
    const auto styles = loadedStyles();
    for (const QSize size : {QSize(1440, 900), QSize(500, 800)}) {
        m_window.resize(size);
        const QString tag = QString::number(size.width());
        QPointer<StylePicker> picker = showStylePickerDialog(&m_window, styles, 101, {.create = [] {}});
        ASSERT_TRUE(waitUntil([&] { return findShown(size.width() >= 600 ? QStringLiteral("storyboard-desktop-style-card-102")
                                                                         : QStringLiteral("storyboard-mobile-style-card-102")); }));
        settlePictures();
        saveShot(&m_window, QStringLiteral("style-picker-") + tag);
        picker->close();
        // A route left open would lie under the custom style dialog and keep the later wait for an
        // empty stack from ending.
        ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
        QPointer<CustomStyleDialog> dialog = showCustomStyleDialog(&m_window, {.settings = styles});
        ASSERT_TRUE(waitUntil([&] { return dialog && dialog->isVisible(); }));
        saveShot(&m_window, QStringLiteral("custom-style-dialog-") + tag);
        AppDialogRoute::topOf(&m_window)->pop();
        ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
    }
}

TEST_F(StyleScreensTest, TheReferenceIsUploadedUpTo5MegabytesAndOneByteMoreIsRefused) {
    // The flags uploaded and uploadFails are not opposites: a file over the limit has both false,
    // because it is not sent at all, while an upload that fails was sent.
    struct Case {
        const char* name;
        qint64 bytes;
        bool uploaded;
        bool uploadFails = false;
    };
    // The limit is 5 × 1024 × 1024 = 5,242,880 bytes and belongs to the accepted side; 5,242,881
    // is refused. The failing upload uses a small file, so size cannot be what stops it.
    const std::vector<Case> cases = {{"exactly 5,242,880 bytes", 5'242'880, true},
                                     {"one byte more", 5'242'881, false},
                                     {"an upload that fails", 2048, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppToast::reset();
        const QString path = m_files.filePath(QStringLiteral("ref-%1.png").arg(c.bytes));
        writeReference(path, c.bytes);
        // A new picker per case starts asked at 0, which the wait for exactly 1 depends on.
        auto picker = std::make_shared<OneFilePicker>();
        picker->path = path;
        std::vector<qsizetype> sent;
        QPointer<CustomStyleDialog> dialog = showCustomStyleDialog(
            &m_window, {.upload = [&](QString, QByteArray bytes) -> QCoro::Task<QString> {
                            // Recorded before the throw, so a refused upload still counts as one
                            // attempt.
                            sent.push_back(bytes.size());
                            if (c.uploadFails) throw StateError(QStringLiteral("upload refused"));
                            co_return QStringLiteral("https://example.test/custom_styles/ref.png");
                        },
                        .picker = picker,
                        .settings = loadedStyles()});
        ASSERT_TRUE(waitUntil([&] { return dialog && dialog->isVisible(); }));
        EXPECT_EQ(dialog->referenceArea()->semanticLabel(), QStringLiteral("上传风格参考图"));
        clickOn(dialog->referenceArea());
        // isUploading() is false before the click as well, so the wait also asks that the file
        // dialog has been requested; together they mean the upload came and went, or was turned
        // down.
        ASSERT_TRUE(waitUntil([&] { return picker->asked == 1 && !dialog->isUploading(); }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        if (c.uploaded) {
            EXPECT_EQ(sent, std::vector<qsizetype>{c.bytes});
            EXPECT_EQ(dialog->referenceImageUrl(), QStringLiteral("https://example.test/custom_styles/ref.png"));
            EXPECT_EQ(dialog->referenceArea()->semanticLabel(), QStringLiteral("更换风格参考图"));
            EXPECT_FALSE(AppToast::current());
        } else if (c.uploadFails) {
            // Uploading ends; nothing else changes and nothing is said.
            EXPECT_EQ(sent.size(), 1u);
            EXPECT_TRUE(dialog->referenceImageUrl().isEmpty());
            EXPECT_EQ(dialog->referenceArea()->semanticLabel(), QStringLiteral("上传风格参考图"));
            EXPECT_FALSE(AppToast::current());
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(dialog->referenceImageUrl().isEmpty());
            ASSERT_TRUE(AppToast::current());
            EXPECT_EQ(AppToast::current()->message, QStringLiteral("参考图需为 jpg / png / webp，且不超过 5MB"));
        }
        AppDialogRoute::topOf(&m_window)->pop();
        ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
    }
}

TEST_F(StyleScreensTest, TheDialogKeepsToTheLimitAndGeneratesWithTheFirstModel) {
    auto style = controller();
    auto styles = loadedStyles();
    CustomStyleDialog* dialog = showCustomStyleDialog(
        &m_window,
        {.save = [&style](QString name, QString prompt, bool generate, std::optional<std::int64_t> model, QString url) {
             return style.saveStyle(std::move(name), std::move(prompt), generate, model, std::move(url));
         },
         .settings = styles});
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_TRUE(dialog->noticeText().isEmpty());
    EXPECT_TRUE(dialog->submitButton()->isEnabled());

    // A 7th character cannot be typed into the name.
    clickOn(dialog->nameField()->lineEdit());
    // Seven characters are typed and six remain; the field drops the last one instead of refusing
    // the input as a whole.
    testing::typeText(dialog->nameField()->lineEdit(), QStringLiteral("胶片颗粒暖调七"));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("胶片颗粒暖调"));
    clickOn(dialog->promptField()->plainTextEdit());
    testing::typeText(dialog->promptField()->plainTextEdit(), QStringLiteral("胶片颗粒，暖色调"));

    // At the limit the notice shows and submit is off; without models another notice.
    struct Case {
        const char* name;
        std::int64_t used;
        bool withModels;
        QString notice;
        bool enabled;
    };
    // A copy taken before the cases change anything. Each case starts from it, so a used count or
    // an emptied model list does not carry over.
    const auto loaded = styles->state();
    // The last row leaves the dialog with models and room below the limit, which the submit that
    // follows needs. Having no model brings a notice but leaves submit enabled; reaching the limit
    // turns it off.
    const std::vector<Case> cases = {
        {"at the limit", loaded.catalogue->limit.max, true, QStringLiteral("自定义风格数量已达上限"), false},
        {"no image model", 0, false, QStringLiteral("参考图生成暂不可用"), true},
        {"below the limit", 0, true, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto next = loaded;
        next.catalogue->limit.used = c.used;
        if (!c.withModels) next.catalogue->imageModelOptions.clear();
        styles->setState(next);
        // Checked without a wait, so the dialog has to take in a new state within setState()
        // itself.
        EXPECT_EQ(dialog->noticeText(), c.notice);
        EXPECT_EQ(dialog->submitButton()->isEnabled(), c.enabled);
    }
    ASSERT_FALSE(loaded.catalogue->imageModelOptions.empty());
    QPointer<CustomStyleDialog> alive(dialog);
    clickOn(dialog->submitButton());
    ASSERT_TRUE(waitUntil([&] { return m_page.state.styles.size() == 1; }));
    const auto creates = standin().requestsMatching("POST", "/api/mobile/v2/workbench/styles");
    ASSERT_EQ(creates.size(), 1u);
    const auto body = nlohmann::json::parse(creates[0].body);
    EXPECT_EQ(body["name"], "胶片颗粒暖调");
    // The test touches no switch, so generation is on by default, and the first model of the list
    // is sent when none is picked.
    EXPECT_EQ(body["generateReferenceImage"], true);
    EXPECT_EQ(body["imageModelId"], loaded.catalogue->imageModelOptions.front().imageModelId);
    EXPECT_TRUE(waitUntil([&] { return !alive || AppDialogRoute::topOf(&m_window) == nullptr; }));
}

TEST_F(StyleScreensTest, TheImageModelSheetWarnsWithoutModelsAndAnswersTheTappedRow) {
    ProjectGenerationSettingsCommands commands(m_page.target, ProjectContextSaveService::over(makeRepository()));
    // This page has no image models to offer: the command ends with a toast and opens no sheet to
    // wait for.
    awaitTask(commands.pickImageModel(&m_window, std::nullopt));
    ASSERT_TRUE(AppToast::current());
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("暂无可用图片模型"));

    std::vector<WorkbenchModelOption> models{{.modelId = 31, .name = QStringLiteral("澜鸢绘图 2.0")},
                                             {.modelId = 32, .name = QStringLiteral("澜鸢绘图 Lite")}};
    // The task is left pending while the test clicks; awaiting it here would block, as the answer
    // comes from the tapped row.
    auto answer = showImageModelPicker(&m_window, models, 31);
    AppPressable* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = m_window.findChild<AppPressable*>(QStringLiteral("workbench-asset-image-model-32"));
        return row && row->isVisible();
    }));
    saveShot(&m_window, QStringLiteral("image-model-sheet"));
    clickOn(row);
    EXPECT_EQ(awaitTask(answer), 32);
}

}  // namespace
}  // namespace corvane
