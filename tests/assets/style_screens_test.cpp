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

#include <QBuffer>
#include <QDir>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;
using testing::waitUntil;

void saveShot(QWidget* widget, const QString& name) {
    const QString folder = QString::fromLocal8Bit(qgetenv("CORVANE_STYLE_SCREENSHOTS"));
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void clickOn(QWidget* control) {
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
    clickInWindow(control);
}

class StyleScreensTest : public testing::ProjectFixture {
protected:
    StyleScreensTest() : m_service(std::make_shared<WorkbenchStyleService>(m_api)) {
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
    }
    ~StyleScreensTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        AppToast::reset();
        AppImageLoader::shared().clearCache();
    }

    StyleController controller() {
        auto service = m_service;
        return StyleController({.target = m_page.target,
                                .create = [service](WorkbenchStyleCreateRequest r) { return service->createStyle(r); },
                                .remove = [service](std::int64_t id) { return service->deleteStyle(id); }});
    }
    // Lets the pictures of the window arrive, so that a screenshot shows them.
    void settlePictures() {
        EXPECT_TRUE(waitUntil([&] {
            for (auto* image : m_window.findChildren<AppImage*>())
                if (image->isVisible() && image->state() == AppImageState::loading) return false;
            return true;
        }));
    }

    testing::ScopedReducedMotion m_motion;
    std::shared_ptr<WorkbenchStyleService> m_service;
    testing::TestWorkbenchPage m_page{testing::TestWorkbenchPage::projectState()};
    testing::TestWindow m_window{900, 720};
};

TEST_F(StyleScreensTest, TheSettingsSheetChoosesARatioAndOpensThePicker) {
    QString chosenRatio;
    int pickerOpened = 0;
    int saves = 0;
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

TEST_F(StyleScreensTest, ThePickerShowsTheCatalogueTabsAndDeletesACustomStyle) {
    auto style = controller();
    ASSERT_TRUE(awaitTask(style.saveStyle(QStringLiteral("暖色"), QStringLiteral("暖色调"), false, std::nullopt, {})));
    const auto tabs = buildStylePickerTabs(awaitTask(m_service->fetchStyles()));
    std::optional<StylePickerEntry> chosen;
    int creates = 0;
    StylePicker* picker = showStylePickerDialog(
        &m_window, tabs, 101,
        {.choose = [&](const StylePickerEntry& entry) { chosen = entry; },
         .remove = [&style](std::int64_t id) { return style.deleteStyle(id); },
         .create = [&] { ++creates; }});
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->gallery()->objectName(), QStringLiteral("style-gallery-dialog"));
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    EXPECT_TRUE(picker->findChild<QWidget*>(QStringLiteral("style-tile-check-101")));
    settlePictures();
    saveShot(&m_window, QStringLiteral("style-picker"));

    clickOn(picker->findChild<AppPressable*>(QStringLiteral("style-picker-tab-19")));
    ASSERT_TRUE(waitUntil([&] { return picker->currentTab() == 2; }));
    const std::int64_t id = m_page.state.styles.at(0).styleId;
    const QString deleteKey = QStringLiteral("delete-custom-style-") + QString::number(id);
    QToolButton* remove = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (remove = picker->findChild<QToolButton*>(deleteKey)) && remove->isVisible(); }));
    EXPECT_EQ(remove->toolTip(), QStringLiteral("删除风格"));
    settlePictures();
    saveShot(&m_window, QStringLiteral("style-picker-custom"));
    clickOn(picker->findChild<AppPressable*>(QStringLiteral("create-custom-style-card")));
    EXPECT_EQ(creates, 1);

    clickOn(remove);
    ASSERT_TRUE(waitUntil([&] { return !picker->deletingIds().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return picker->deletingIds().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !picker->findChild<QToolButton*>(deleteKey); }));
    EXPECT_EQ(m_page.state.notice, QStringLiteral("风格已删除"));

    clickOn(picker->findChild<AppPressable*>(QStringLiteral("style-picker-tab-11")));
    ASSERT_TRUE(waitUntil([&] { return picker->currentTab() == 0; }));
    QWidget* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (tile = picker->findChild<StyleTile*>(QStringLiteral("style-tile-102"))) != nullptr; }));
    clickOn(static_cast<StyleTile*>(tile)->pressable());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->styleId, 102);
    EXPECT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr || AppDialogRoute::topOf(&m_window)->isPopped(); }));
}

TEST_F(StyleScreensTest, TheCustomStyleDialogCreatesOnceItsFormIsComplete) {
    auto style = controller();
    CustomStyleDialog* dialog = showCustomStyleDialog(
        &m_window,
        {.save = [&style](QString name, QString prompt, bool generate, std::optional<std::int64_t> model, QString url) {
             return style.saveStyle(std::move(name), std::move(prompt), generate, model, std::move(url));
         },
         .uploadReference = [service = m_service]() -> QCoro::Task<std::optional<QString>> {
             QByteArray png;
             QBuffer buffer(&png);
             buffer.open(QIODevice::WriteOnly);
             QImage picture(64, 48, QImage::Format_RGB32);
             picture.fill(QColor(200, 120, 60));
             picture.save(&buffer, "PNG");
             QString url = co_await service->uploadReferenceImage(QStringLiteral("ref.png"), png);
             co_return url;
         }});
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(dialog->createButton()->isEnabled());
    EXPECT_EQ(dialog->createButton()->label(), QStringLiteral("创建风格"));
    saveShot(&m_window, QStringLiteral("custom-style-dialog-empty"));

    dialog->nameField()->setText(QStringLiteral("胶片"));
    dialog->promptField()->setText(QStringLiteral("胶片颗粒，暖色调"));
    emit dialog->nameField()->changed(dialog->nameField()->text());
    EXPECT_TRUE(dialog->isFormComplete());
    EXPECT_TRUE(dialog->createButton()->isEnabled());
    clickOn(dialog->findChild<AppButton*>(QStringLiteral("custom-style-upload")));
    ASSERT_TRUE(waitUntil([&] { return !dialog->isUploading() && !dialog->referenceImageUrl().isEmpty(); }));
    EXPECT_TRUE(dialog->referenceImageUrl().contains(QStringLiteral("custom_styles")));
    settlePictures();
    saveShot(&m_window, QStringLiteral("custom-style-dialog"));

    QPointer<CustomStyleDialog> alive(dialog);
    clickOn(dialog->createButton());
    ASSERT_TRUE(waitUntil([&] { return m_page.state.styles.size() == 1; }));
    EXPECT_EQ(m_page.state.styles[0].imageUrl.contains(QStringLiteral("custom_styles")), true);
    const auto creates = standin().requestsMatching("POST", "/api/mobile/v2/workbench/styles");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(creates[0].body)["generateReferenceImage"], false);
    EXPECT_TRUE(waitUntil([&] { return !alive || AppDialogRoute::topOf(&m_window) == nullptr ||
                                       AppDialogRoute::topOf(&m_window)->isPopped(); }));
}

TEST_F(StyleScreensTest, TheImageModelSheetWarnsWithoutModelsAndAnswersTheTappedRow) {
    ProjectGenerationSettingsCommands commands(m_page.target, ProjectContextSaveService::over(makeRepository()));
    awaitTask(commands.pickImageModel(&m_window, std::nullopt));
    ASSERT_TRUE(AppToast::current());
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("暂无可用图片模型"));

    std::vector<WorkbenchModelOption> models{{.modelId = 31, .name = QStringLiteral("澜鸢绘图 2.0")},
                                             {.modelId = 32, .name = QStringLiteral("澜鸢绘图 Lite")}};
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
