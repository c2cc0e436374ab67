/*
 * Shows the script step's pages, the generated-script board and the inspiration grid in a window
 * and checks them by object name, text, size and simulated clicks. Two fixtures fill a handler
 * struct with callbacks that record what they are given, so a test clicks and then reads the
 * record. View state goes in at mount and again through setViewState or setState, and settle()
 * runs the pending events before the next lookup. Plain tests cover the helpers that compute
 * texts, counts and history items without a window. Dialogs are routes on the window, and each
 * fixture pops them before its window is destroyed.
 */
#include "app/core/app_error.h"
#include "app/discover/compact_count.h"
#include "app/discover/inspiration_grid.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/core/pending_edit_autosave.h"
#include "app/workbench/kit/prompt_editor.h"
#include "app/workbench/kit/asset_card.h"
#include "app/workbench/kit/script_board.h"
#include "app/workbench/kit/workbench_chips.h"
#include "app/workbench/script/script_model_controls.h"
#include "app/workbench/script/script_step_body.h"
#include "platform/file_dialogs.h"
#include "platform/manual_clock.h"
#include "standin/script_copy_endpoints.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/support/await_task.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/toast_test_support.h"
#include "tests/support/wait_until.h"
#include "tests/ui/shell_test_support.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;
using testing::waitUntil;

// Writes a PNG of the widget into the folder named by the environment variable, creating the
// folder if needed. With the variable unset or empty it returns at once, so an ordinary run leaves
// no pictures. The name comes without its extension.
void saveShot(QWidget* widget, const QString& name) {
    const QString folder = QString::fromLocal8Bit(qgetenv("CORVANE_SCRIPT_SCREENSHOTS"));
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Runs the pending events three times, because handling one round can post the next, such as a
// layout after a state change. It does not wait for anything that takes time; tests use waitUntil
// for that.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Settles first so the control has its final place, and again afterwards so the effects of the
// click have run. On null the ASSERT leaves just this helper: the failure is recorded and the
// calling test carries on with its next line.
void clickOn(QWidget* control) {
    settle();
    ASSERT_NE(control, nullptr);
    clickInWindow(control);
    settle();
}

// The three lists default to empty, as the text and image models here leave them; the video models
// on the mounted pages fill them in.
WorkbenchModelOption model(std::int64_t id, const QString& name, std::vector<QString> ratios = {},
                           std::vector<QString> qualities = {}, std::vector<std::int64_t> durations = {}) {
    return {.modelId = id, .name = name, .aspectRatios = std::move(ratios), .qualities = std::move(qualities),
            .durations = std::move(durations),
            .defaultDuration = durations.empty() ? std::nullopt : std::optional<std::int64_t>(durations.front())};
}

// The state most tests start from, changing a few fields of it. There are two text models so that
// a test can pick one that is not selected yet, and the selection names ids 1, 11 and 21, which
// exist in the lists, with a ratio, quality and duration that the video model offers.
ScriptStepViewState readyState() {
    return {.styleName = QStringLiteral("电影质感"),
            .textModels = {model(1, QStringLiteral("文本模型 A")), model(2, QStringLiteral("文本模型 B"))},
            .imageModels = {model(11, QStringLiteral("图像模型 A"))},
            .videoModels = {model(21, QStringLiteral("视频模型 A"), {QStringLiteral("16:9"), QStringLiteral("9:16")},
                                  {QStringLiteral("720p"), QStringLiteral("1080p")}, {5, 10})},
            .selection = ScriptModelSelection{.textModelId = 1, .imageModelId = 11, .videoModelId = 21,
                                              .videoSetting1 = QStringLiteral("16:9"),
                                              .videoSetting2 = QStringLiteral("720p"), .videoDuration = 5}};
}

// A file picker that answers the paths a test gives it.
class ScriptedFilePicker : public platform::FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest request, QWidget*) override {
        // Recorded before the answer goes out, so a cancelled pick can be checked too. The
        // coroutine never suspends, so the answer is ready as soon as the call returns.
        requests.push_back(request);
        co_return std::optional<QStringList>(answer);  // a copy: co_return of a member moves it out
    }

    // Empty until a test sets it, which is the same answer as a cancelled pick. It stays in place
    // after a pick, so several picks can get the same files.
    std::optional<QStringList> answer;
    std::vector<platform::FilePickRequest> requests;
};

// Hosts a ScriptStepBody in a window of a chosen size, with handlers that count calls or keep
// their arguments. Tests that need another handler assign it to m_handlers before they call mount.
class ScriptScreensTest : public ::testing::Test {
protected:
    ScriptScreensTest() {
        auto* layout = new QVBoxLayout(&m_window);
        // Without margins the body gets the full width of the window, so the sizes given to mount
        // and resize, such as 599 and 600, are the widths the layout choice works with.
        layout->setContentsMargins(0, 0, 0, 0);
        m_handlers.scriptTextChanged = [this](const QString& text) { scriptEdits.push_back(text); };
        m_handlers.ideaTextChanged = [this](const QString& text) { ideaEdits.push_back(text); };
        m_handlers.generate = [this]() -> QCoro::Task<void> {
            ++generated;
            co_return;
        };
        m_handlers.polish = [this] { ++polished; };
        m_handlers.removeUploadedFile = [this] { ++removed; };
        m_handlers.retryModelOptions = [this] { ++retried; };
        m_handlers.goToStep = [this](WorkbenchStep step) { steps.push_back(step); };
        m_handlers.openStylePicker = [this](QWidget*) { ++stylePickers; };
        // The handlers share the picker with the fixture, so a test can change the answer after
        // the page has been mounted.
        m_handlers.filePicker = m_picker;
        m_handlers.importScriptFile = [this](PickedScriptFile file) -> QCoro::Task<void> {
            imported.push_back(file);
            co_return;
        };
    }
    // Pops the open routes while the window, the handlers and the controllers still exist. The
    // image cache is shared by the whole process, so it is emptied to keep one test's pictures out
    // of the next.
    ~ScriptScreensTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        AppImageLoader::shared().clearCache();
    }

    // The window's layout takes the new body in and the window becomes its parent, so the returned
    // pointer is for looking and not for ownership. A test may still delete it, either to mount
    // another body in its place or to see what happens when the page goes away.
    ScriptStepBody* mount(const ScriptStepViewState& state, QSize size, ScriptIdeaPageHooks hooks = {}) {
        m_window.resize(size);
        auto* body = new ScriptStepBody(state, m_handlers, &m_idea, &m_script, std::move(hooks));
        m_window.layout()->addWidget(body);
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        settle();
        return body;
    }

    // Gives the first widget of type W with this object name that is not hidden, or null. Skipping
    // hidden widgets is what lets a test read null as "not on the page". The type counts as well:
    // a name that now belongs to another widget class is not found under the old one.
    template <typename W = QWidget>
    W* find(const QString& key) {
        for (W* widget : m_window.findChildren<W*>(key))
            if (widget->isVisibleTo(&m_window)) return widget;
        return nullptr;
    }

    // Goes through all ancestors and does not stop at the first scroll area, because a control can
    // sit in a sideways row inside a page that scrolls itself. Each area found is moved until the
    // control shows with a margin of 4.
    static void scrollTo(QWidget* control) {
        for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(control, 4, 4);
        settle();
    }

    // Null when no route is open, so callers cast the result and then assert on it.
    QWidget* topRouteContent() {
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? route->content() : nullptr;
    }

    std::vector<QString> scriptEdits;
    std::vector<QString> ideaEdits;
    int generated = 0;
    int polished = 0;
    int removed = 0;
    int retried = 0;
    int stylePickers = 0;
    std::vector<WorkbenchStep> steps;
    std::vector<PickedScriptFile> imported;

    // Declared ahead of the window, so it is in force before the first widget is made and until
    // the last one is gone.
    testing::ScopedReducedMotion m_motion;
    std::shared_ptr<ScriptedFilePicker> m_picker = std::make_shared<ScriptedFilePicker>();
    ScriptStepHandlers m_handlers;
    AppTextController m_idea;
    AppTextController m_script;
    // Declared last and therefore destroyed first: the widgets in it hold pointers to the
    // controllers above and call into the handlers.
    testing::TestWindow m_window{1000, 800};
};

TEST_F(ScriptScreensTest, TheWideStepShowsTheIdeaPageWithTheComposerAndItsControls) {
    auto* body = mount(readyState(), {1000, 800});
    EXPECT_FALSE(body->isCompact());
    ASSERT_NE(find<QScrollArea>(QStringLiteral("workbench-script-target-scroll")), nullptr);
    EXPECT_NE(find(QStringLiteral("workbench-script-target-layout")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-script-target-heading"))->text(), QStringLiteral("请输入您的想法！"));
    auto* card = find(QStringLiteral("workbench-script-reference-composer"));
    ASSERT_NE(card, nullptr);
    // The window is 1000 wide, so the card has to stay narrower than the page; it does not simply
    // stretch with it.
    EXPECT_LE(card->width(), 980);
    EXPECT_GE(card->height(), 228);
    EXPECT_EQ(find<AppTextArea>(QStringLiteral("workbench-idea-input"))->config().hint,
              QStringLiteral("请输入您的创意描述、故事梗概或任意想法，AI 将为您生成完整剧本..."));
    EXPECT_EQ(find<AppButton>(QStringLiteral("workbench-script-upload"))->label(), QStringLiteral("上传剧本文件"));
    auto* style = find<ScriptPickerChip>(QStringLiteral("workbench-script-style-picker"));
    EXPECT_EQ(style->caption(), QStringLiteral("选择画面风格"));
    EXPECT_EQ(style->value(), QStringLiteral("电影质感"));
    EXPECT_EQ(find<AppSelectField>(QStringLiteral("workbench-script-text-model-picker"))->shownText(),
              QStringLiteral("文本模型 A"));
    EXPECT_EQ(find<AppSelectField>(QStringLiteral("workbench-script-text-model-picker"))->fieldWidth(), 280);
    EXPECT_EQ(find<AppSelectField>(QStringLiteral("workbench-script-image-model-picker"))->label(),
              QStringLiteral("选择图片模型"));
    // The chip joins the name of the selected model with ratio and quality. The duration of 5 in
    // the selection is not part of the text.
    EXPECT_EQ(find<ScriptPickerChip>(QStringLiteral("workbench-script-video-settings-picker"))->value(),
              QStringLiteral("视频模型 A · 16:9 · 720p"));
    auto* generate = find<AppButton>(QStringLiteral("workbench-generate-script"));
    EXPECT_EQ(generate->label(), QStringLiteral("生成剧本"));
    EXPECT_EQ(generate->variant(), AppButtonVariant::secondary);
    // The row scrolls sideways when it is wider than the card, as it is here.
    scrollTo(generate);
    clickOn(generate);
    EXPECT_EQ(generated, 1);
    clickOn(style);
    EXPECT_EQ(stylePickers, 1);

    // Typing has two effects that must agree: the change handler receives the text, and the
    // controller passed to mount holds it. The last report is compared because typing may report
    // more than once.
    testing::typeText(find<AppTextArea>(QStringLiteral("workbench-idea-input"))->editor(), QStringLiteral("雨夜"));
    ASSERT_FALSE(ideaEdits.empty());
    EXPECT_EQ(ideaEdits.back(), QStringLiteral("雨夜"));
    EXPECT_EQ(m_idea.text(), QStringLiteral("雨夜"));
}

// The service's longer names crowd the composer's row: the chips give way and "生成剧本" stays whole.
TEST_F(ScriptScreensTest, AtTheWidestWindowTheGenerateButtonStaysWholeBesideLongNames) {
    auto state = readyState();
    state.styleName = QStringLiteral("赛博朋克霓虹都市夜景");
    state.textModels = {model(1, QStringLiteral("剧本模型 长篇版（推荐）"))};
    state.imageModels = {model(11, QStringLiteral("画面模型 精绘版（高质量）"))};
    state.videoModels = {model(21, QStringLiteral("视频模型 高清版（电影级）"), {QStringLiteral("16:9")},
                               {QStringLiteral("1080p")}, {10})};
    state.selection = ScriptModelSelection{.textModelId = 1, .imageModelId = 11, .videoModelId = 21,
                                           .videoSetting1 = QStringLiteral("16:9"),
                                           .videoSetting2 = QStringLiteral("1080p"), .videoDuration = 10};
    mount(state, {1440, 900});
    auto* generate = find(QStringLiteral("workbench-generate-script"));
    auto* composer = find(QStringLiteral("workbench-script-reference-composer"));
    ASSERT_TRUE(generate && composer);
    auto* scroll = composer->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means the sideways scroll bar has no range, so the whole row fits into the
    // card.
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "nothing of the row is out of sight";
    // The button's rectangle is moved into viewport coordinates, since contains() compares it with
    // the viewport's own rectangle, which starts at 0, 0.
    const QRect shown = QRect(generate->mapTo(scroll->viewport(), QPoint(0, 0)), generate->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    // Being inside the viewport is not enough, as a squeezed button would be too; at its size hint
    // or wider it has the room it asks for.
    EXPECT_GE(generate->width(), generate->sizeHint().width());
}

TEST_F(ScriptScreensTest, EveryControlFollowsTheEnablingInputsAndNextStaysEnabled) {
    // Four input flags, then the label and loading mark they should give. Whether a control is
    // enabled is derived from the flags in the loop below.
    struct Case {
        const char* name;
        bool canGenerate;
        bool busy;
        bool generating;
        bool pending;
        QString label;
        bool loading;
    };
    // The rows keep the flags apart. The generate button is enabled by canGenerate alone, even
    // while busy. Its label follows generating, and its spinner shows for generating or for the
    // pending marker. The four pickers look at busy alone, so they stay usable in the "generating"
    // row, where busy is false.
    const std::vector<Case> cases{
        {"idle", true, false, false, false, QStringLiteral("生成剧本"), false},
        {"generating", false, false, true, false, QStringLiteral("生成中…"), true},
        {"pending marker before generating", true, false, false, true, QStringLiteral("生成剧本"), true},
        {"busy with another step", true, true, false, false, QStringLiteral("生成剧本"), false},
        {"cannot generate", false, true, false, false, QStringLiteral("生成剧本"), false},
    };
    for (const bool compact : {false, true}) {
        auto* body = mount(readyState(), compact ? QSize(500, 800) : QSize(1000, 800));
        ASSERT_EQ(body->isCompact(), compact);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compact ? " (compact)" : " (wide)"));
            ScriptStepViewState state = readyState();
            state.canGenerate = c.canGenerate;
            state.busy = c.busy;
            state.generating = c.generating;
            state.pendingGeneration = c.pending;
            body->setViewState(state);
            settle();
            auto* generate = find<AppButton>(QStringLiteral("workbench-generate-script"));
            ASSERT_NE(generate, nullptr);
            EXPECT_EQ(generate->label(), c.label);
            EXPECT_EQ(generate->isEnabled(), c.canGenerate);
            EXPECT_EQ(generate->isLoading(), c.loading);
            // A null spinner makes the left side false before its name is read. The comparison
            // therefore demands the named spinner in the loading rows and its absence in the
            // others.
            EXPECT_EQ(generate->spinner() && generate->spinner()->objectName() ==
                                                     QStringLiteral("workbench-script-generation-loading"),
                      c.loading);
            EXPECT_EQ(find(QStringLiteral("workbench-script-style-picker"))->isEnabled(), !c.busy);
            EXPECT_EQ(find(QStringLiteral("workbench-script-text-model-picker"))->isEnabled(), !c.busy);
            EXPECT_EQ(find(QStringLiteral("workbench-script-image-model-picker"))->isEnabled(), !c.busy);
            EXPECT_EQ(find(QStringLiteral("workbench-script-video-settings-picker"))->isEnabled(), !c.busy);
            // Polish and next are checked in the compact layout, upload in the wide one. Next is
            // expected to be enabled in every row, the busy ones included.
            if (compact) {
                EXPECT_EQ(find(QStringLiteral("workbench-script-polish"))->isEnabled(), c.canGenerate);
                EXPECT_TRUE(find(QStringLiteral("workbench-script-next"))->isEnabled());
            } else {
                EXPECT_EQ(find(QStringLiteral("workbench-script-upload"))->isEnabled(), c.canGenerate);
            }
        }
        // The next pass mounts another body into the same window; with the old one still there,
        // find could return its controls, which carry the same names.
        delete body;
    }
}

TEST_F(ScriptScreensTest, AnUploadedFileShowsItsChipAndItsRemovalWaitsForProcessing) {
    ScriptStepViewState state = readyState();
    // With a file name in the state, the chip takes the place of the upload button, as the null
    // lookup below shows.
    state.uploadedFileName = QStringLiteral("雨夜来信-第一稿-最终版-修订.md");
    state.uploadProcessing = true;
    auto* body = mount(state, {1000, 800});
    auto* chip = find(QStringLiteral("workbench-script-uploaded-file"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(find(QStringLiteral("workbench-script-upload")), nullptr);
    auto* close = chip->findChild<AppIconButton*>();
    EXPECT_EQ(close->tooltip(), QStringLiteral("移除已上传剧本"));
    EXPECT_FALSE(close->isEnabled());
    state.uploadProcessing = false;
    body->setViewState(state);
    settle();
    // Looked up again and not taken from the earlier pointer, since a new view state may have
    // replaced the widgets.
    clickOn(find(QStringLiteral("workbench-script-uploaded-file"))->findChild<AppIconButton*>());
    EXPECT_EQ(removed, 1);

    // The same body is carried over to the compact layout. That layout starts in idea mode, so the
    // import tab has to be opened before its file controls can be found.
    m_window.resize(500, 800);
    settle();
    ASSERT_TRUE(body->isCompact());
    clickOn(find(QStringLiteral("workbench-script-mobile-tab-import")));
    state.uploadProcessing = true;
    body->setViewState(state);
    settle();
    auto* removeFile = find<AppButton>(QStringLiteral("workbench-script-mobile-remove-file"));
    ASSERT_NE(removeFile, nullptr);
    EXPECT_EQ(removeFile->label(), QStringLiteral("处理中…"));
    EXPECT_TRUE(removeFile->isLoading());
    EXPECT_FALSE(removeFile->isEnabled());
    state.uploadProcessing = false;
    body->setViewState(state);
    settle();
    removeFile = find<AppButton>(QStringLiteral("workbench-script-mobile-remove-file"));
    EXPECT_EQ(removeFile->label(), QStringLiteral("移除文件"));
    // Both layouts end in the same handler: the chip's close button took the count to 1, and this
    // button takes it to 2.
    clickOn(removeFile);
    EXPECT_EQ(removed, 2);
}

TEST_F(ScriptScreensTest, Below600TheCompactLayoutShowsAndEachRelayoutStartsInIdeaMode) {
    // The boundary itself: 599 is still compact, and 600, further down, is already wide.
    auto* body = mount(readyState(), {599, 800});
    EXPECT_TRUE(body->isCompact());
    EXPECT_NE(find(QStringLiteral("workbench-script-mobile-scroll")), nullptr);
    // These labels are found by their text, so the check holds wherever in the page they are
    // placed.
    for (const QString& text : {QStringLiteral("第 1 / 4 步"), QStringLiteral("把故事变成剧本"),
                               QStringLiteral("从一句想法开始，或导入已有剧本。")}) {
        const auto labels = m_window.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; }))
            << text.toStdString();
    }
    EXPECT_NE(find(QStringLiteral("workbench-script-mobile-idea-card")), nullptr);
    EXPECT_EQ(find<AppTextArea>(QStringLiteral("workbench-idea-input"))->config().hint,
              QStringLiteral("请输入您的创意描述、故事梗概或任意想法…"));
    // The same button under the same name, but outlined here, while the wide layout uses the
    // secondary variant.
    EXPECT_EQ(find<AppButton>(QStringLiteral("workbench-generate-script"))->variant(), AppButtonVariant::outline);
    EXPECT_EQ(find<AppButton>(QStringLiteral("workbench-script-mobile-tab-idea"))->label(), QStringLiteral("灵感生成"));
    auto* next = find<AppButton>(QStringLiteral("workbench-script-next"));
    EXPECT_EQ(next->label(), QStringLiteral("下一步 · 场景生成"));
    EXPECT_EQ(next->height(), 44);
    clickOn(next);
    EXPECT_EQ(steps, std::vector<WorkbenchStep>{WorkbenchStep::assets});

    // The two modes exclude each other: the upload zone appears and the idea card is gone from the
    // visible widgets.
    clickOn(find(QStringLiteral("workbench-script-mobile-tab-import")));
    EXPECT_EQ(body->compactComposer()->entryMode(), ScriptCompactComposer::EntryMode::import);
    EXPECT_NE(find(QStringLiteral("workbench-script-mobile-upload-zone")), nullptr);
    EXPECT_EQ(find(QStringLiteral("workbench-script-mobile-idea-card")), nullptr);

    // Going wide and back lays the page out anew, and the import mode chosen above is not carried
    // over. compactComposer() is asked again after the change, as an earlier pointer might belong
    // to the former layout.
    m_window.resize(600, 800);
    settle();
    EXPECT_FALSE(body->isCompact());
    EXPECT_NE(find(QStringLiteral("workbench-script-reference-composer")), nullptr);
    m_window.resize(599, 800);
    settle();
    ASSERT_TRUE(body->isCompact());
    EXPECT_EQ(body->compactComposer()->entryMode(), ScriptCompactComposer::EntryMode::idea);
    EXPECT_NE(find(QStringLiteral("workbench-script-mobile-idea-card")), nullptr);
}

TEST_F(ScriptScreensTest, TheModelControlsShowTheRetryChipThePlaceholdersOrTheVideoChip) {
    // A failed load of the options puts one retry chip where the pickers were, so the text model
    // picker can no longer be found.
    ScriptStepViewState failed = readyState();
    failed.modelOptionsFailed = true;
    auto* body = mount(failed, {500, 800});
    auto* retry = find<ScriptPickerChip>(QStringLiteral("workbench-script-model-options-retry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->toolTip(), QStringLiteral("模型配置加载失败，重试"));
    EXPECT_EQ(retry->caption(), QStringLiteral("模型配置加载失败"));
    EXPECT_EQ(retry->value(), QStringLiteral("重试"));
    EXPECT_EQ(find(QStringLiteral("workbench-script-text-model-picker")), nullptr);
    clickOn(retry);
    settle();
    EXPECT_EQ(retried, 1);
    EXPECT_NE(find(QStringLiteral("workbench-script-style-picker")), nullptr);  // the rest stays usable

    // Starts from readyState() again, so the failure flag is off and loading is the one
    // difference.
    ScriptStepViewState loading = readyState();
    loading.modelOptionsLoading = true;
    body->setViewState(loading);
    settle();
    // While loading, the pickers keep their object names but are plain chips; in the ready state
    // the text and image names belong to select fields. Looking them up as ScriptPickerChip
    // therefore checks the swap as well.
    const std::pair<QString, QString> placeholders[] = {
        {QStringLiteral("workbench-script-text-model-picker"), QStringLiteral("文本模型加载中")},
        {QStringLiteral("workbench-script-image-model-picker"), QStringLiteral("图片模型加载中")},
        {QStringLiteral("workbench-script-video-settings-picker"), QStringLiteral("视频模型加载中")},
    };
    for (const auto& [key, caption] : placeholders) {
        auto* chip = find<ScriptPickerChip>(key);
        ASSERT_NE(chip, nullptr) << key.toStdString();
        EXPECT_EQ(chip->caption(), caption);
        EXPECT_EQ(chip->value(), QStringLiteral("模型加载中…"));
        EXPECT_FALSE(chip->isEnabled());
    }

    // With the list empty the chip is disabled but keeps its form: stock text in place of the
    // name, followed by the ratio and quality that are still in the selection.
    ScriptStepViewState noVideo = readyState();
    noVideo.videoModels.clear();
    body->setViewState(noVideo);
    settle();
    auto* video = find<ScriptPickerChip>(QStringLiteral("workbench-script-video-settings-picker"));
    EXPECT_EQ(video->caption(), QStringLiteral("选择视频生成设置"));
    EXPECT_EQ(video->value(), QStringLiteral("暂无可选视频模型 · 16:9 · 720p"));
    EXPECT_FALSE(video->isEnabled());
}

TEST(ScriptVideoChipTest, TheNameIsTheSelectedModelsElseTheFirstElseTheStockText) {
    const std::vector<WorkbenchModelOption> models{model(21, QStringLiteral("视频 A")), model(22, QStringLiteral("视频 B"))};
    const ScriptModelSelection selection{.videoModelId = 22, .videoSetting1 = QStringLiteral("9:16"),
                                         .videoSetting2 = QStringLiteral("1080p")};
    // Id 22 finds the second model. Id 99 matches none, so the first model's name is used, and an
    // empty list gives the stock text. Ratio and quality come from the selection in all three
    // calls.
    EXPECT_EQ(scriptVideoChipText(models, selection), QStringLiteral("视频 B · 9:16 · 1080p"));
    ScriptModelSelection unknown = selection;
    unknown.videoModelId = 99;
    EXPECT_EQ(scriptVideoChipText(models, unknown), QStringLiteral("视频 A · 9:16 · 1080p"));
    EXPECT_EQ(scriptVideoChipText({}, unknown), QStringLiteral("暂无可选视频模型 · 9:16 · 1080p"));
}

TEST_F(ScriptScreensTest, TheVideoChipOpensTheSettingsDialogAndPassesTheChoiceOn) {
    std::vector<WorkbenchSettingsChoice> chosen;
    // Set before mounting, so that the page is built with this handler.
    m_handlers.videoSettingsChosen = [&chosen](const WorkbenchSettingsChoice& choice) { chosen.push_back(choice); };
    mount(readyState(), {500, 800});
    auto* chip = find(QStringLiteral("workbench-script-video-settings-picker"));
    scrollTo(chip);
    clickOn(chip);
    auto* body = qobject_cast<AppDialog*>(topRouteContent());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->title(), QStringLiteral("视频生成设置"));
    clickOn(find(QStringLiteral("workbench-video-settings-confirm")));
    // The choice arrives after the dialog has closed, which can take more rounds of events than
    // one settle() runs.
    ASSERT_TRUE(waitUntil([&] { return !chosen.empty(); }));
    // Confirming without touching anything hands back the selection of readyState(): model 21, 5,
    // 16:9 and 720p.
    EXPECT_EQ(chosen.front(), (WorkbenchSettingsChoice{.videoModelId = 21, .videoDuration = 5,
                                                       .videoRatio = QStringLiteral("16:9"),
                                                       .videoResolution = QStringLiteral("720p")}));
    clickOn(chip);
    clickOn(find(QStringLiteral("workbench-video-settings-cancel")));
    settle();
    EXPECT_EQ(chosen.size(), 1u);  // a dismissed dialog changes nothing
}

TEST_F(ScriptScreensTest, ChoosingAModelHandsItsIdOnAndABusyStepOffersNoChoice) {
    std::vector<std::int64_t> textChoices;
    m_handlers.textModelChosen = [&textChoices](std::int64_t id) { textChoices.push_back(id); };
    auto* body = mount(readyState(), {1000, 800});
    auto* field = find<AppSelectField>(QStringLiteral("workbench-script-text-model-picker"));
    scrollTo(field);
    clickOn(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    // An ASSERT, because row(1) below needs a second row. Rows count from 0, so row 1 is the
    // second text model, whose id is 2.
    ASSERT_EQ(field->menu()->count(), 2);
    clickOn(field->menu()->row(1));
    ASSERT_TRUE(waitUntil([&] { return !textChoices.empty(); }));
    EXPECT_EQ(textChoices, std::vector<std::int64_t>{2});

    // The busy field still receives the click but opens no menu, so there is nothing to choose
    // from.
    ScriptStepViewState busy = readyState();
    busy.busy = true;
    body->setViewState(busy);
    settle();
    field = find<AppSelectField>(QStringLiteral("workbench-script-text-model-picker"));
    clickOn(field->trigger());
    EXPECT_EQ(field->menu(), nullptr);
}

TEST_F(ScriptScreensTest, CopyPutsTheScriptOnTheClipboardAndClearIsSavedByTheAutosaveLater) {
    // The autosave's delay runs on this clock, so the test decides to the millisecond when it
    // ends.
    auto clock = std::make_shared<platform::ManualClock>();
    std::vector<QString> drafts;
    std::vector<QString> saved;
    // saveTitle is left empty because the test changes just the script text. Returning true
    // reports a successful save, after which nothing may be pending.
    const auto flusher = PendingEditFlusher::create({.saveTitle = {}, .saveScriptText = [&saved](QString text) -> QCoro::Task<bool> {
        saved.push_back(text);
        co_return true;
    }});
    // Two outlets with different timing: drafts receives a change at once, while the flusher's
    // save comes after the delay.
    PendingEditAutosave autosave(
        flusher, clock, [&drafts](const QString& text) { drafts.push_back(text); }, {});
    // Replaces the fixture's recorder, so in this test the edits go to the autosave and
    // scriptEdits stays empty.
    m_handlers.scriptTextChanged = [&autosave](const QString& text) { autosave.scriptTextChanged(text); };
    m_script.setText(QStringLiteral("第一集：雨夜。"));
    mount(readyState(), {500, 800});

    clickOn(find(QStringLiteral("workbench-script-copy")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("第一集：雨夜。"));

    auto* clear = find<AppIconButton>(QStringLiteral("workbench-script-clear"));
    EXPECT_EQ(clear->tooltip(), QStringLiteral("清空剧本"));
    clickOn(clear);
    EXPECT_TRUE(m_script.text().isEmpty());
    EXPECT_EQ(m_script.cursorPosition(), 0);
    // One report, holding the empty text, before any time has passed on the clock.
    EXPECT_EQ(drafts, std::vector<QString>{QString()});
    // The save is due 1500 ms after the change. At 1499 nothing has been saved, and the one
    // millisecond further down sets it off.
    clock->advance(std::chrono::milliseconds(1499));
    settle();
    EXPECT_TRUE(saved.empty());
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return !saved.empty(); }));
    // Clearing is an edit like any other: the empty text is handed to the save and not skipped.
    EXPECT_EQ(saved, std::vector<QString>{QString()});
    EXPECT_FALSE(flusher->pendingScriptText()) << "nothing left to save";
}

TEST_F(ScriptScreensTest, TheImmersiveEditorEditsTheSameTextAndClosesByBackOrDone) {
    m_script.setText(QStringLiteral("第一集"));
    mount(readyState(), {500, 800});
    auto* edit = find<AppIconButton>(QStringLiteral("workbench-script-edit"));
    EXPECT_EQ(edit->tooltip(), QStringLiteral("进入沉浸编辑"));
    EXPECT_EQ(edit->glyphSize(), 22);
    // Each round opens the editor with the same button and closes it in one of the two ways.
    for (const QString& closer : {QStringLiteral("workbench-script-editor-back"), QStringLiteral("workbench-script-editor-done")}) {
        SCOPED_TRACE(closer.toStdString());
        clickOn(edit);
        auto* page = m_window.findChild<ScriptImmersiveEditor*>();
        ASSERT_NE(page, nullptr);
        auto* back = page->findChild<AppIconButton*>(QStringLiteral("workbench-script-editor-back"));
        EXPECT_EQ(back->tooltip(), QStringLiteral("返回剧本概览"));
        EXPECT_EQ(back->squareSize(), 44);
        EXPECT_EQ(back->glyphSize(), 19);
        auto* input = page->findChild<AppTextArea*>(QStringLiteral("workbench-script-input"));
        // The editor works on the page's own controller, so closing it has nothing to copy back
        // and both ways of closing keep the text.
        EXPECT_EQ(input->controller(), &m_script);
        EXPECT_EQ(input->config().hint, QStringLiteral("在此粘贴已有剧本内容，AI 将自动解析并渲染为统一格式..."));
        // The second round types another mark into the text left by the first, so the checks ask
        // for the mark and for equal texts, not for one fixed string.
        testing::typeText(input->editor(), QStringLiteral("。"));
        EXPECT_TRUE(m_script.text().contains(u'。'));
        // The handler is given the full text and not just the character typed.
        EXPECT_EQ(scriptEdits.back(), m_script.text());
        clickOn(page->findChild<QWidget*>(closer));
        // The loop may go on only when the route is gone; otherwise the next findChild could
        // return the page that is closing.
        ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) == nullptr; }));
    }
}

TEST_F(ScriptScreensTest, TheImportPicksOneTextOrMarkdownFileAndHandsItOnOrEndsSilently) {
    // The import reads a real file, so the test writes one into a folder that is removed when this
    // object goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("雨夜.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("# 第一集\n雨夜。"));
    file.close();
    mount(readyState(), {1000, 800});

    // The picker is asked, as the recorded request shows, but nothing is imported.
    m_picker->answer = std::nullopt;  // cancelled
    clickOn(find(QStringLiteral("workbench-script-upload")));
    settle();
    EXPECT_TRUE(imported.empty());
    ASSERT_EQ(m_picker->requests.size(), 1u);
    EXPECT_EQ(m_picker->requests[0].extensions, (QStringList{QStringLiteral("txt"), QStringLiteral("md")}));

    // The picker returns the full path. What is handed on is the bare file name and the bytes
    // exactly as written.
    m_picker->answer = QStringList{file.fileName()};
    clickOn(find(QStringLiteral("workbench-script-upload")));
    ASSERT_TRUE(waitUntil([&] { return !imported.empty(); }));
    EXPECT_EQ(imported[0].fileName, QStringLiteral("雨夜.md"));
    EXPECT_EQ(imported[0].bytes, QByteArray("# 第一集\n雨夜。"));

    // The compact upload button uses the same picker, whose answer is still set, so the same file
    // arrives a second time.
    m_window.resize(500, 800);
    settle();
    clickOn(find(QStringLiteral("workbench-script-mobile-tab-import")));
    auto* zone = find<AppButton>(QStringLiteral("workbench-script-mobile-upload"));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->label(), QStringLiteral("上传 TXT 或 Markdown 剧本"));
    scrollTo(zone);
    clickOn(zone);
    ASSERT_TRUE(waitUntil([&] { return imported.size() == 2; }));
}

TEST(InspirationGridTest, ColumnsBadgesAndCountsFollowTheirRules) {
    // Each boundary is tested from both sides: four columns from 1100 up, three from 820 up, and
    // two below that.
    EXPECT_EQ(inspirationGridColumns(1100), 4);
    EXPECT_EQ(inspirationGridColumns(1099), 3);
    EXPECT_EQ(inspirationGridColumns(820), 3);
    EXPECT_EQ(inspirationGridColumns(819), 2);

    // durations become the work's episodes and episodes becomes the number of its labels, since
    // the badge can be drawn from either.
    struct BadgeCase {
        const char* name;
        QList<qint64> durations;
        int episodes;
        QString badge;
    };
    // A first duration above 0 wins and is rounded to whole seconds: 65400 ms gives 65 s, shown as
    // 01:05, and the second video is not added. Minutes run past 59, so 3600000 ms is 60:00, and
    // 500 ms rounds up to 00:01. Without videos, or with a first one of 0 ms, the number of labels
    // is shown, and with no labels either the fixed word.
    const std::vector<BadgeCase> badges{
        {"65.4 s", {65400, 1000}, 0, QStringLiteral("01:05")},
        {"an hour is not capped", {3600000}, 0, QStringLiteral("60:00")},
        {"half a second rounds up", {500}, 0, QStringLiteral("00:01")},
        {"no videos, 12 episodes", {}, 12, QStringLiteral("12集")},
        {"a first video of 0 ms", {0}, 3, QStringLiteral("3集")},
        {"nothing", {}, 0, QStringLiteral("详情")},
    };
    for (const auto& c : badges) {
        SCOPED_TRACE(c.name);
        InspirationWork work;
        for (const qint64 ms : c.durations) work.episodes.append(InspirationEpisode{.durationMs = ms});
        // The labels differ just to look real; the badge depends on how many there are.
        for (int i = 0; i < c.episodes; ++i) work.episodeLabels.append(QStringLiteral("第%1集").arg(i + 1));
        EXPECT_EQ(inspirationBadgeText(work), c.badge);
    }

    // Below 1000 the number is shown as it is; from there it is divided and rounded to one
    // decimal, with a trailing .0 dropped. The unit is chosen before rounding: 999999 is still in
    // the thousands and rounds to 1000.0, hence 1000K and not 1M.
    const std::pair<std::int64_t, QString> counts[] = {
        {0, QStringLiteral("0")},          {999, QStringLiteral("999")},       {1000, QStringLiteral("1K")},
        {1500, QStringLiteral("1.5K")},   {999999, QStringLiteral("1000K")}, {1000000, QStringLiteral("1M")},
        {2345678, QStringLiteral("2.3M")},
    };
    for (const auto& [count, text] : counts) EXPECT_EQ(formatCompactCount(count), text) << count;
    // The rounding by itself: 2.0 loses its decimal and 2.24 goes down to 2.2.
    EXPECT_EQ(formatCompactDecimal(2.0), QStringLiteral("2"));
    EXPECT_EQ(formatCompactDecimal(2.24), QStringLiteral("2.2"));
}

// A work with known texts and counts: 2345678 views show as 2.3M, 1500 forks as 1.5K, and one
// label without episodes gives the badge 1集. The id has to be a number in text form, since
// toLongLong gives 0 for anything else.
InspirationWork work(const QString& id, const QString& title) {
    InspirationWork w;
    w.id = id;
    w.ref = {.source = InspirationSource::official, .id = id.toLongLong()};
    w.title = title;
    w.description = QStringLiteral("一封迟到十年的信。");
    w.creatorName = QStringLiteral("林夏");
    w.viewCount = 2345678;
    w.forkCount = 1500;
    w.episodeLabels = {QStringLiteral("第1集")};
    return w;
}

// The idea page's hooks as the root binds them, with a bare grid for a section: a card opens
// its work through loader.
ScriptIdeaPageHooks gridHooks(QPointer<InspirationGrid>* grid,
                              std::shared_ptr<InspirationWorkDetailLoader> loader = nullptr) {
    // The page calls this when it builds the section. It writes through the grid pointer, so the
    // test's QPointer has to live at least that long; being a QPointer, it turns null once the
    // grid is deleted.
    return {.inspirationSection = [grid, loader](QWidget* parent) -> QWidget* {
        auto* made = new InspirationGrid(parent);
        // With the grid as context object the connection ends together with the grid. The lambda
        // holds the shared loader, so the loader lasts as long as the connection does; it may be
        // null for tests that open no card.
        QObject::connect(made, &InspirationGrid::openRequested, made, [made, loader](const InspirationWork& work) {
            openInspirationWorkDetail(made, loader, {}, work);
        });
        *grid = made;
        return made;
    }};
}

TEST_F(ScriptScreensTest, TheGridLaysOutCardsInFeedOrderAndACardOpensItsWork) {
    auto loader = std::make_shared<InspirationWorkDetailLoader>(
        [](InspirationWorkRef ref) -> QCoro::Task<AppResult<InspirationWork>> {
            // Work 2 fails and the others succeed, so one grid serves both outcomes. The loaded
            // title differs from the titles on the cards, so the dialog's title proves that it
            // shows the loaded detail.
            if (ref.id == 2) co_return AppFailure(NetworkError(QStringLiteral("socket closed")));
            InspirationWork detail = work(QString::number(ref.id), QStringLiteral("详情标题"));
            co_return AppSuccess<InspirationWork>{detail};
        });
    // Declared before the scoped object that points to it, so it is destroyed after it. The test
    // never advances it, so no time passes for a toast while its text is read.
    platform::ManualClock toastClock;
    testing::ScopedToastClock toasts(&toastClock);
    QPointer<InspirationGrid> grid;
    mount(readyState(), {1148, 800}, gridHooks(&grid, loader));
    // An empty grid stays hidden and appears once it has items.
    EXPECT_FALSE(grid->isVisible());
    grid->setItems({work(QStringLiteral("1"), QStringLiteral("雨夜来信")), work(QStringLiteral("2"), QStringLiteral("江边")),
                    work(QStringLiteral("3"), QStringLiteral("旧信")), work(QStringLiteral("4"), QStringLiteral("码头")),
                    work(QStringLiteral("5"), QStringLiteral("重逢"))});
    settle();
    ASSERT_TRUE(grid->isVisible());
    // Taken from the grid's real width, which depends on the page around it and not just on the
    // window's 1148.
    const int columns = inspirationGridColumns(grid->width());
    EXPECT_EQ(grid->columns(), columns);
    auto* first = find<InspirationFeedCard>(QStringLiteral("workbench-inspiration-card-1"));
    auto* second = find<InspirationFeedCard>(QStringLiteral("workbench-inspiration-card-2"));
    auto* fifth = find<InspirationFeedCard>(QStringLiteral("workbench-inspiration-card-5"));
    ASSERT_TRUE(first && second && fifth);
    EXPECT_EQ(first->height(), 236);
    // The gaps of 14 come off first and the rest is shared out: a grid 1100 wide with four columns
    // gives (1100 - 42) / 4 = 264.5. Widget widths are whole numbers, so one pixel of difference
    // is allowed.
    EXPECT_NEAR(first->width(), (grid->width() - (columns - 1) * 14) / double(columns), 1.0);
    // QRect::right() is x + width - 1, so one more has to be subtracted: a card at 0 with a width
    // of 264 has its right edge at 263, and with the next card at 278 the gap is 278 - 263 - 1 =
    // 14.
    EXPECT_EQ(second->x() - first->geometry().right() - 1, 14);
    // Five cards need a second row exactly when there are fewer than five columns.
    EXPECT_EQ(fifth->y() > first->y(), columns < 5);
    EXPECT_EQ(first->toolTip(), QStringLiteral("打开灵感 雨夜来信"));
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("workbench-inspiration-views-1-text"))->text(),
              QStringLiteral("2.3M"));
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("workbench-inspiration-copies-1-text"))->text(),
              QStringLiteral("1.5K"));
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("workbench-inspiration-badge-1"))->text(), QStringLiteral("1集"));

    // The colour at rest is kept for comparison, so the test names just the accent colour that
    // hovering brings.
    const QColor faint = first->borderColor();
    testing::sendEnter(first);
    EXPECT_TRUE(first->isHovered());
    EXPECT_EQ(first->borderColor(), appColor(AppPalette::kAccent));
    testing::sendLeave(first);
    EXPECT_EQ(first->borderColor(), faint);

    // A failed load ends in a toast with the general network message and opens no route.
    clickOn(second);
    ASSERT_TRUE(waitUntil([] { return !testing::shownToastMessage().isEmpty(); }));
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_EQ(AppDialogRoute::topOf(&m_window), nullptr);

    clickOn(first);
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::topOf(&m_window) != nullptr; }));
    auto* dialog = qobject_cast<AppDialog*>(topRouteContent());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("详情标题"));
}

TEST_F(ScriptScreensTest, ADetailThatArrivesAfterThePageWentShowsNothing) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto loader = std::make_shared<InspirationWorkDetailLoader>(
        [clock](InspirationWorkRef ref) -> QCoro::Task<AppResult<InspirationWork>> {
            // Keeps the load pending until the test moves the clock. The test's own loader pointer
            // outlives the page, and with it the closure that holds the captured clock.
            co_await clock->sleep(std::chrono::seconds(1));
            // A failure is the telling case here, since on a living page it would bring up a
            // toast.
            co_return AppFailure(NetworkError(QStringLiteral("late ") + QString::number(ref.id)));
        });
    platform::ManualClock toastClock;
    testing::ScopedToastClock toasts(&toastClock);
    QPointer<InspirationGrid> grid;
    auto* body = mount(readyState(), {1000, 800}, gridHooks(&grid, loader));
    grid->setItems({work(QStringLiteral("3"), QStringLiteral("旧信"))});
    settle();
    clickOn(find(QStringLiteral("workbench-inspiration-card-3")));
    // The page goes while its load is still waiting. Advancing the clock then lets the load finish
    // with no page left to show it on.
    delete body;
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_TRUE(testing::shownToastMessage().isEmpty());
    EXPECT_EQ(AppDialogRoute::topOf(&m_window), nullptr);
}

TEST_F(ScriptScreensTest, TheInspirationSectionHookSitsUnderTheComposerAndHoldsTheGrid) {
    QPointer<InspirationGrid> handed;
    mount(readyState(), {1000, 800},
          {.inspirationSection = [&handed](QWidget* parent) {
               // Made without a parent; adding it to the column below makes the section its
               // parent, and the page must leave that as it is.
               auto* grid = new InspirationGrid;
               handed = grid;
               auto* section = new QWidget(parent);
               section->setObjectName(QStringLiteral("test-inspiration-section"));
               auto* column = new QVBoxLayout(section);
               column->addWidget(new QLabel(QStringLiteral("灵感广场")));
               column->addWidget(grid);
               return section;
           }});
    auto* section = find(QStringLiteral("test-inspiration-section"));
    ASSERT_NE(section, nullptr);
    ASSERT_TRUE(handed);
    EXPECT_GT(section->y(), find(QStringLiteral("workbench-script-reference-composer"))->y());
    // The grid is hidden while it has no items, so it needs one before its visibility says
    // anything.
    handed->setItems({work(QStringLiteral("7"), QStringLiteral("雨夜"))});
    settle();
    EXPECT_EQ(handed->parentWidget(), section) << "the page leaves the grid where the section put it";
    EXPECT_TRUE(handed->isVisible());
}

// createdAt is in seconds, while the times of conversations and history items are in milliseconds:
// 50 here becomes a timeMs of 50'000.
ScriptCopySummary copy(std::int64_t id, std::int64_t copyNo, bool current, std::int64_t createdAt) {
    return {.scriptCopyId = id, .scriptCopyName = QStringLiteral("副本 %1").arg(copyNo), .copyNo = copyNo,
            .current = current, .createdAt = createdAt};
}

TEST(ScriptHistoryTest, ItemsTargetsSelectionKindsAndTimes) {
    const std::vector<ScriptCopySummary> copies{copy(501, 1, false, 100), copy(502, 2, true, 300)};
    const std::vector<ScriptHistoryConversation> conversations{
        {.conversationId = 9, .title = QStringLiteral("更悬疑一些"), .status = ScriptHistoryStatus::generated,
         .copyId = 502, .createdAtMs = 200'000},
        {.conversationId = 10, .title = QStringLiteral("加一场雨"), .status = ScriptHistoryStatus::failed, .copyId = 501,
         .createdAtMs = 400'000},
        {.conversationId = 11, .title = QStringLiteral("再短一点"), .status = ScriptHistoryStatus::generating,
         .createdAtMs = 500'000},
    };
    const auto items = buildScriptHistoryItems(copies, conversations, std::nullopt);
    // Both copies are named by a conversation, so each rides on its conversation's card.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].key(), QStringLiteral("workbench-script-conversation-card-9"));
    // The card shows the conversation's own time and not the copy's, which would be 300'000.
    EXPECT_EQ(items[0].timeMs, 200'000);
    EXPECT_EQ(items[0].targetCopyId, 502);
    EXPECT_TRUE(items[0].selected);  // no current id: the copy with the current flag
    EXPECT_EQ(items[0].statusText(), QStringLiteral("已生成"));
    EXPECT_EQ(items[0].kindText(), QStringLiteral("重新生成"));
    EXPECT_EQ(items[1].key(), QStringLiteral("workbench-script-conversation-card-10"));
    EXPECT_EQ(items[1].statusText(), QStringLiteral("生成失败"));
    EXPECT_EQ(items[1].targetCopyId, 501);
    EXPECT_TRUE(items[1].canReplicate());
    EXPECT_FALSE(items[1].selected);
    EXPECT_EQ(items[2].statusText(), QStringLiteral("生成中"));
    // A request still being generated names no copy, so there is nothing to switch to or
    // replicate.
    EXPECT_FALSE(items[2].targetCopyId);
    EXPECT_FALSE(items[2].canReplicate());

    // An explicit current id outranks the flag: copy 502 is still flagged as current, but the card
    // that targets 501 is the selected one.
    const auto chosen = buildScriptHistoryItems(copies, conversations, 501);
    EXPECT_FALSE(chosen[0].selected);
    EXPECT_TRUE(chosen[1].selected);  // the failed request targets the shown copy

    // A copy no conversation names has a card of its own, at its creation time, in time order.
    const auto mixed = buildScriptHistoryItems({copy(500, 1, false, 50), copy(503, 2, false, 900)},
                                               {conversations[0]}, std::nullopt);
    // Copies and conversations are merged by time: 50'000, then the conversation at 200'000, then
    // 900'000.
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].key(), QStringLiteral("workbench-script-copy-card-500"));
    EXPECT_EQ(mixed[0].timeMs, 50'000);
    EXPECT_EQ(mixed[0].kindText(), QStringLiteral("生成剧本"));
    EXPECT_FALSE(mixed[0].statusText());
    EXPECT_EQ(mixed[0].targetCopyId, 500);
    EXPECT_EQ(mixed[1].key(), QStringLiteral("workbench-script-conversation-card-9"));
    EXPECT_FALSE(mixed[1].canReplicate());  // its copy 502 is not in the list
    EXPECT_EQ(mixed[2].key(), QStringLiteral("workbench-script-copy-card-503"));

    // The kind follows the copy's number and not its place in the list: copy 2 counts as
    // regenerated even when it is the sole item, while number 1 above was a first generation.
    const auto regenerated = buildScriptHistoryItems({copy(503, 2, false, 10)}, {}, std::nullopt);
    EXPECT_EQ(regenerated[0].kindText(), QStringLiteral("重新生成"));
    EXPECT_TRUE(buildScriptHistoryItems({}, {}, std::nullopt).empty());

    // The expected text is built in local time as well, so the check holds in any time zone. The
    // next line fixes the form: ten characters of date, a space and five of time.
    EXPECT_EQ(scriptHistoryTimeText(0), QDateTime::fromSecsSinceEpoch(0).toLocalTime().toString(
                                            QStringLiteral("yyyy-MM-dd HH:mm")));
    EXPECT_EQ(scriptHistoryTimeText(0).size(), 16);
    // The heading carries the number of the current copy. A single copy that is not flagged as
    // current leaves the plain heading.
    EXPECT_EQ(scriptBoardHeading(copies), QStringLiteral("已生成 · 副本2"));
    EXPECT_EQ(scriptBoardHeading({copy(501, 1, false, 1)}), QStringLiteral("已生成"));
}

TEST(ScriptHistoryTest, ConversationEntriesKeepTheCopyTheyWereAskedForOnceTheyEnd) {
    ScriptConversationEntry entry{.taskId = 7, .sourceScriptCopyId = 501, .text = QStringLiteral("改")};
    // The source copy 501 is already known, but with the entry's initial status it is not offered
    // as a target.
    EXPECT_EQ(scriptHistoryConversationOf(entry).copyId, std::nullopt);
    entry.status = WorkbenchScriptConversationStatus::failed;
    // A failed request made no copy of its own, so it leads back to the one it started from; after
    // a success the result copy takes over.
    EXPECT_EQ(scriptHistoryConversationOf(entry).copyId, 501);
    EXPECT_EQ(scriptHistoryConversationOf(entry).status, ScriptHistoryStatus::failed);
    entry.status = WorkbenchScriptConversationStatus::success;
    entry.resultScriptCopyId = 502;
    EXPECT_EQ(scriptHistoryConversationOf(entry).copyId, 502);
    EXPECT_EQ(scriptHistoryConversationOf(entry).status, ScriptHistoryStatus::generated);
}

// Does for the generated-script board what the fixture above does for the script step: one window,
// recording handlers and a lookup among the visible widgets.
class ScriptBoardTest : public ::testing::Test {
protected:
    ScriptBoardTest() {
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_handlers.switchCopy = [this](std::int64_t id) { switched.push_back(id); };
        m_handlers.replicateCopy = [this](std::int64_t id) { replicated.push_back(id); };
        m_handlers.regenerate = [this](QString text) -> QCoro::Task<void> {
            regenerated.push_back(text);
            co_return;
        };
        // The mentions are checked inside the handler, so each report of a revision has to come
        // without any.
        m_handlers.revisionTextChanged = [this](const QString& text, const std::vector<nlohmann::json>& mentions) {
            revisions.push_back(text);
            EXPECT_TRUE(mentions.empty());
        };
        m_handlers.next = [this] { ++nexts; };
        m_handlers.uploadScriptFile = [this] { ++uploads; };
    }
    ~ScriptBoardTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        AppImageLoader::shared().clearCache();
    }

    // Conversation 9 names copy 502 and carries it on its card. Conversation 11 is still
    // generating and names none, so copy 501 is left with a card of its own. imageModelId stays
    // unset, which lets a test see the first option shown.
    static ScriptBoardState boardState() {
        ScriptBoardState state;
        state.copies = {copy(501, 1, false, 100), copy(502, 2, true, 300)};
        state.conversations = {{.conversationId = 9, .title = QStringLiteral("更悬疑一些"),
                                .status = ScriptHistoryStatus::generated, .copyId = 502, .createdAtMs = 200'000},
                               {.conversationId = 11, .title = QStringLiteral("再短一点"),
                                .status = ScriptHistoryStatus::generating, .createdAtMs = 500'000}};
        state.currentCopyId = 502;
        state.styleName = QStringLiteral("电影质感");
        state.imageModels = {model(11, QStringLiteral("图像模型 A"))};
        state.videoModels = {model(21, QStringLiteral("视频模型 A"), {QStringLiteral("16:9")}, {QStringLiteral("720p")}, {5})};
        state.videoModelId = 21;
        state.outlineTitle = QStringLiteral("雨夜来信");
        state.outlineText = QStringLiteral("第一集：旧信重现。第二集：真相与和解。");
        state.narratorVoiceName = QStringLiteral("温和的女声旁白");
        WorkbenchAsset lin;
        lin.id = QStringLiteral("9001");
        lin.kind = WorkbenchAssetKind::character;
        lin.name = QStringLiteral("林夏");
        lin.description = QStringLiteral("二十八岁的邮局职员，沉静而执着。");
        lin.generationStatus = QStringLiteral("generated");
        state.characters = {lin};
        // The count is a value of its own, not taken from the list, and the section's count label
        // shows it.
        state.characterCount = 1;
        return state;
    }

    ScriptBoardStepBody* mount(const ScriptBoardState& state, QSize size) {
        m_window.resize(size);
        auto* body = new ScriptBoardStepBody(state, m_handlers, &m_draft);
        m_window.layout()->addWidget(body);
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        settle();
        return body;
    }

    template <typename W = QWidget>
    W* find(const QString& key) {
        for (W* widget : m_window.findChildren<W*>(key))
            if (widget->isVisibleTo(&m_window)) return widget;
        return nullptr;
    }

    std::vector<std::int64_t> switched;
    std::vector<std::int64_t> replicated;
    std::vector<QString> regenerated;
    std::vector<QString> revisions;
    int nexts = 0;
    int uploads = 0;
    testing::ScopedReducedMotion m_motion;
    ScriptBoardHandlers m_handlers;
    AppTextController m_draft;
    // Last, so that it is destroyed before the draft controller and the handlers its widgets use.
    testing::TestWindow m_window{1200, 900};
};

TEST_F(ScriptBoardTest, TheBoardShowsHeadingOutlineSectionsAndFooter) {
    auto* body = mount(boardState(), {1200, 900});
    EXPECT_NE(find(QStringLiteral("workbench-assets-regeneration-composer")), nullptr);
    EXPECT_GE(body->composer()->height(), 236);
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-result-heading"))->text(), QStringLiteral("已生成 · 副本2"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-outline-title"))->text(), QStringLiteral("雨夜来信"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-narrator-voice"))->text(), QStringLiteral("温和的女声旁白"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-section-characters-count"))->text(), QStringLiteral("1"));
    EXPECT_NE(find(QStringLiteral("workbench-asset-card-9001")), nullptr);
    // A section without assets is still on the page, just without cards.
    EXPECT_EQ(find(QStringLiteral("workbench-assets-section-scenes"))->findChildren<AssetCard*>().size(), 0);
    auto* footerMenu = find<AssetModelMenuChip>(QStringLiteral("workbench-assets-footer-model-menu"));
    EXPECT_EQ(footerMenu->faceText(), QStringLiteral("视频 视频模型 A"));
    EXPECT_TRUE(footerMenu->isTappable());
    clickOn(find(QStringLiteral("workbench-assets-next")));
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(find<AppSelectField>(QStringLiteral("workbench-assets-image-model-menu"))->shownText(),
              QStringLiteral("图像模型 A"));

    // Takes away the texts and the image models together; the video models stay.
    ScriptBoardState bare = boardState();
    bare.outlineTitle.clear();
    bare.outlineText.clear();
    bare.narratorVoiceName.clear();
    bare.imageModels.clear();
    body->setState(bare);
    settle();
    // Empty outline texts are replaced by stock ones, whereas an empty narrator voice removes its
    // label altogether.
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-outline-title"))->text(), QStringLiteral("故事大纲"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-outline-text"))->text(), QStringLiteral("暂无故事大纲"));
    EXPECT_EQ(find(QStringLiteral("workbench-assets-narrator-voice")), nullptr);
    // With options the image menu was a select field; without any, the same name belongs to a
    // disabled chip that shows just the word for pictures.
    auto* imageMenu = find<AssetModelMenuChip>(QStringLiteral("workbench-assets-image-model-menu"));
    ASSERT_NE(imageMenu, nullptr);
    EXPECT_EQ(imageMenu->faceText(), QStringLiteral("图片"));
    EXPECT_FALSE(imageMenu->isEnabled());
    EXPECT_FALSE(find<AssetModelMenuChip>(QStringLiteral("workbench-assets-footer-model-menu"))->isTappable());
}

TEST_F(ScriptBoardTest, TheHistorySwitchesReplicatesAndKeepsTheDraftWhileBusy) {
    ScriptBoardState state = boardState();
    // Makes 501 the shown copy although 502 has the current flag, so that the card of conversation
    // 9 leads to another copy.
    state.currentCopyId = 501;
    auto* body = mount(state, {1200, 900});
    auto* generating = find(QStringLiteral("workbench-script-conversation-card-11"));
    ASSERT_NE(generating, nullptr);
    EXPECT_EQ(generating->findChild<QLabel*>(QStringLiteral("workbench-script-conversation-card-11-status"))->text(),
              QStringLiteral("生成中"));
    EXPECT_EQ(generating->findChildren<AppButton*>().size(), 0);  // no "复刻" without a target
    // Without a target the card takes the click and switches nothing.
    clickOn(generating);
    EXPECT_TRUE(switched.empty());

    clickOn(find(QStringLiteral("workbench-script-copy-card-501")));  // the shown copy: nothing
    EXPECT_TRUE(switched.empty());
    clickOn(find(QStringLiteral("workbench-script-conversation-card-9")));
    EXPECT_EQ(switched, std::vector<std::int64_t>{502});
    // The button's name carries the id of the copy it replicates, not that of the conversation it
    // sits on.
    auto* replicate = find<AppButton>(QStringLiteral("workbench-script-copy-replicate-502"));
    ASSERT_NE(replicate, nullptr);
    EXPECT_EQ(replicate->label(), QStringLiteral("复刻"));
    clickOn(replicate);
    EXPECT_EQ(replicated, std::vector<std::int64_t>{502});
    EXPECT_EQ(switched.size(), 1u);  // the button's tap does not switch

    auto* input = find<AppTextArea>(QStringLiteral("workbench-assets-regeneration-input"));
    EXPECT_EQ(input->config().hint, QStringLiteral("请输入对当前剧本的修改要求…"));
    testing::typeText(input->editor(), QStringLiteral("更紧张"));
    EXPECT_EQ(revisions.back(), QStringLiteral("更紧张"));
    clickOn(find(QStringLiteral("workbench-assets-regenerate-script")));
    EXPECT_EQ(regenerated, std::vector<QString>{QStringLiteral("更紧张")});

    // From here on the board is busy: the editor becomes read-only and the actions around it are
    // disabled, while the text typed above waits in m_draft.
    state.busy = true;
    body->setState(state);
    settle();
    input = find<AppTextArea>(QStringLiteral("workbench-assets-regeneration-input"));
    // The field holds the editor's own text; the editor's host is what swaps while busy.
    const auto hostOf = [](AppTextArea* field) { return qobject_cast<PromptEditor*>(field->parentWidget())->host(); };
    EXPECT_NE(hostOf(input), &m_draft);
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(input->editor())->isReadOnly());
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-regenerate-script"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-add-primary"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-style-menu"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("workbench-assets-image-model-menu"))->isEnabled());
    state.busy = false;
    body->setState(state);
    settle();
    // After the busy spell the editor is back on the same controller, and the text is unchanged.
    EXPECT_EQ(hostOf(find<AppTextArea>(QStringLiteral("workbench-assets-regeneration-input"))), &m_draft);
    EXPECT_EQ(m_draft.text(), QStringLiteral("更紧张"));

    EXPECT_EQ(find<AppButton>(QStringLiteral("workbench-assets-style-menu"))->label(), QStringLiteral("电影质感"));
    // An empty state shows the fallbacks: an invitation in the style menu, a placeholder for the
    // history and a heading without a number.
    body->setState(ScriptBoardState{});
    settle();
    EXPECT_EQ(find<AppButton>(QStringLiteral("workbench-assets-style-menu"))->label(), QStringLiteral("选择画面风格"))
        << "without a style the menu invites a choice";
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-history-placeholder"))->text(),
              QStringLiteral("输入内容会记录在这里"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("workbench-assets-result-heading"))->text(), QStringLiteral("已生成"));
}

TEST_F(ScriptBoardTest, TheModelMenusHandTheirChoicesOn) {
    std::vector<std::int64_t> images;
    std::vector<WorkbenchSettingsChoice> videos;
    m_handlers.imageModelChosen = [&images](std::int64_t id) { images.push_back(id); };
    m_handlers.videoSettingsChosen = [&videos](const WorkbenchSettingsChoice& c) { videos.push_back(c); };
    ScriptBoardState state = boardState();
    // Adds a second option, so that choosing row 1 gives an id, 12, that differs from the one
    // shown by default.
    state.imageModels.push_back(model(12, QStringLiteral("图像模型 B")));
    state.imageModelId.reset();  // none chosen: the first option shows
    state.videoModelId.reset();
    // The settings are stored apart from the model id, so they can be present while no video model
    // has been chosen.
    state.videoSettings = {.videoDuration = 5, .videoRatio = QStringLiteral("16:9"),
                           .videoResolution = QStringLiteral("720p")};
    mount(state, {1200, 900});
    auto* field = find<AppSelectField>(QStringLiteral("workbench-assets-image-model-menu"));
    EXPECT_EQ(field->shownText(), QStringLiteral("图像模型 A"));
    EXPECT_EQ(field->fieldWidth(), 280);
    clickOn(field->trigger());
    ASSERT_NE(field->menu(), nullptr);
    clickOn(field->menu()->row(1));
    ASSERT_TRUE(waitUntil([&] { return !images.empty(); }));
    EXPECT_EQ(images, std::vector<std::int64_t>{12});

    clickOn(find(QStringLiteral("workbench-assets-footer-model-menu")));
    ASSERT_NE(m_window.findChild<WorkbenchSettingsBody*>(), nullptr);
    clickOn(m_window.findChild<QWidget*>(QStringLiteral("workbench-video-settings-confirm")));
    ASSERT_TRUE(waitUntil([&] { return !videos.empty(); }));
    // Without a chosen video model the first option's id goes in, with the stored settings.
    EXPECT_EQ(videos.front(), (WorkbenchSettingsChoice{.videoModelId = 21, .videoDuration = 5,
                                                       .videoRatio = QStringLiteral("16:9"),
                                                       .videoResolution = QStringLiteral("720p")}));
}

// The seeded demo copy's assets, as the workbench state would hold them, with their pictures
// on the stand-in.
std::vector<WorkbenchAsset> demoAssets(testing::ScopedStandin& standin, const std::vector<standin::StandinScriptAsset>& list,
                                       WorkbenchAssetKind kind) {
    std::vector<WorkbenchAsset> assets;
    for (const auto& item : list) {
        WorkbenchAsset asset;
        asset.id = QString::number(item.assetId);
        asset.kind = kind;
        asset.name = QString::fromStdString(item.name);
        asset.description = QString::fromStdString(item.description);
        asset.generationStatus = QString::fromStdString(item.generationStatus);
        asset.mainImageId = item.mainImageId;
        // An asset without a main image keeps both addresses empty. The path is made from the
        // asset's id; the image's id just tells that there is a picture.
        if (item.mainImageId) {
            asset.imageUrl = standin.url(QString::fromStdString(standin::StandinScriptCopies::mainImagePath(item.assetId)))
                                 .toString();
            asset.thumbnailUrl = asset.imageUrl;
        }
        assets.push_back(asset);
    }
    return assets;
}

TEST_F(ScriptBoardTest, TheDemoCopysCardsShowTheirPicturesAndEachScreenIsShotAtBothSizes) {
    testing::ScopedStandin standin;
    const std::int64_t projectId = standin::seedDemoScriptProject(standin.server(), "demo-owner");
    ScriptBoardState state = boardState();
    {
        const auto lock = standin->lockState();
        auto& store = standin->state<standin::StandinScriptCopies>();
        const auto copies = store.copiesOf(projectId);
        ASSERT_EQ(copies.size(), 2u);
        for (const auto* c : copies) {
            // Each seeded asset needs a picture, because the wait further down expects all images
            // on the page to load.
            for (const auto* list : {&c->people, &c->scenes, &c->props})
                for (const auto& asset : *list) EXPECT_TRUE(asset.mainImageId) << asset.name;
        }
        const auto* current = copies.back();
        state.characters = demoAssets(standin, current->people, WorkbenchAssetKind::character);
        state.scenes = demoAssets(standin, current->scenes, WorkbenchAssetKind::scene);
        state.props = demoAssets(standin, current->props, WorkbenchAssetKind::prop);
        state.characterCount = static_cast<std::int64_t>(state.characters.size());
        state.sceneCount = static_cast<std::int64_t>(state.scenes.size());
        state.propCount = static_cast<std::int64_t>(state.props.size());
        state.outlineText = QString::fromStdString(current->outline);
    }
    // Marks one scene as being generated, so the pictures also show a card in that state. back()
    // relies on the seeded copy having at least one scene.
    state.generatingAssetIds = {state.scenes.back().id};
    mount(state, {1440, 900});
    // True once there is at least one image and all of them are loaded. The check for an empty
    // list keeps the wait from ending before the cards exist.
    auto loaded = [this] {
        for (auto* image : m_window.findChildren<AppImage*>())
            if (image->state() != AppImageState::loaded) return false;
        return !m_window.findChildren<AppImage*>().isEmpty();
    };
    ASSERT_TRUE(waitUntil(loaded));
    EXPECT_EQ(m_window.findChildren<AssetCard*>().size(), 5);
    saveShot(&m_window, QStringLiteral("board-1440x900"));
    m_window.resize(500, 800);
    settle();
    // In the narrow window the five cards give way to five list rows.
    EXPECT_EQ(m_window.findChildren<AssetCard*>().size(), 0);
    EXPECT_EQ(m_window.findChildren<AssetListRow*>().size(), 5);
    // Rows are numbered within their own section: the first prop is 01 although characters and
    // scenes come before it.
    EXPECT_EQ(m_window.findChild<QLabel*>(QStringLiteral("workbench-asset-row-position-") + state.props.front().id)->text(),
              QStringLiteral("01"));
    // The rows have image widgets of their own, so the wait is repeated before the second picture.
    ASSERT_TRUE(waitUntil(loaded));
    saveShot(&m_window, QStringLiteral("board-500x800"));

    // The first step's screens, shot for the eye at the same two sizes.
    ScriptStepHandlers handlers;
    // Both controllers are declared before the window, so they outlive the widgets that point to
    // them.
    AppTextController idea(QStringLiteral("一封迟到十年的信，在雨夜被送到了邮局。"));
    AppTextController script(QStringLiteral("第一集：旧信重现\n雨夜，邮局的灯还亮着。林夏拾起一封旧信。\n\n第二集：真相与和解"));
    testing::TestWindow window(1440, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<InspirationGrid> grid;
    auto* body = new ScriptStepBody(readyState(), handlers, &idea, &script, gridHooks(&grid));
    layout->addWidget(body);
    window.show();
    ASSERT_TRUE(testing::waitUntilExposed(&window));
    settle();
    QList<InspirationWork> works;
    for (int i = 1; i <= 6; ++i) {
        InspirationWork w = work(QString::number(i), QStringLiteral("灵感作品 %1").arg(i));
        w.coverUrl = standin.url(QString::fromStdString(standin::StandinScriptCopies::mainImagePath(9000 + i))).toString();
        works.append(w);
    }
    grid->setItems(works);
    settle();
    EXPECT_FALSE(body->isCompact());
    EXPECT_EQ(grid->columns(), 4);
    // This wait is looser than the one above: it ends when nothing is loading any more, so an
    // image without a picture does not hold it up.
    ASSERT_TRUE(waitUntil([&] {
        for (auto* image : window.findChildren<AppImage*>())
            if (image->state() == AppImageState::loading) return false;
        return true;
    }));
    saveShot(&window, QStringLiteral("idea-page-1440x900"));
    window.resize(500, 800);
    settle();
    EXPECT_TRUE(body->isCompact());
    saveShot(&window, QStringLiteral("compact-composer-500x800"));
    clickOn(window.findChild<QWidget*>(QStringLiteral("workbench-script-edit")));
    ASSERT_NE(window.findChild<ScriptImmersiveEditor*>(), nullptr);
    settle();
    saveShot(&window, QStringLiteral("immersive-editor-500x800"));
    // The window is widened with the editor still open, to show that page at the larger size too.
    window.resize(1440, 900);
    settle();
    saveShot(&window, QStringLiteral("immersive-editor-1440x900"));
    while (auto* route = AppDialogRoute::topOf(&window)) route->pop();
    // Taken after the routes are popped, to show the page as it is once the editor has closed.
    saveShot(&window, QStringLiteral("idea-page-after-editor-1440x900"));
    AppImageLoader::shared().clearCache();
}

}  // namespace
}  // namespace corvane
