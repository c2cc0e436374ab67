/*
 * Drives a real window around the workbench scaffold and checks both directions of its traffic. A
 * header value goes in through the constructor or setHeader(), and clicks, typed titles and close
 * requests come back through callbacks that are recorded in Heard. The callbacks only record, so
 * the frame changes step or loses its overlay when a test sends the next header, just as the page
 * would do it. Widgets are looked up by object name, which makes those names part of what the
 * tests depend on. Screenshots are saved along the way but not compared.
 */
#include "app/ui/brand_wordmark.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/workbench/page/workbench_headers.h"
#include "app/workbench/page/workbench_page_scaffold.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace corvane {
namespace {

using testing::clickInWindow;

// What the page heard from its frame.
struct Heard {
    std::vector<WorkbenchStep> steps;
    std::vector<QString> titles;
    int goHome = 0;
    int closeExport = 0;
    // Counts builds per step. A step that was never built has no entry, so comparing the whole map
    // also proves which steps were left out.
    std::map<WorkbenchStep, int> built;
};

// A body that says which step it belongs to, so a screenshot shows where it sits.
QWidget* stepBody(WorkbenchStep step) {
    auto* body = new QWidget;
    // The step's member name is part of the object name, so bodies of different steps can be told
    // apart.
    body->setObjectName(QStringLiteral("body-") + memberName(step));
    auto* column = new QVBoxLayout(body);
    auto* label = new QLabel(QStringLiteral("步骤内容：") + memberName(step));
    label->setStyleSheet(QStringLiteral("color: #B9B1A3; font-size: 16px;"));
    column->addWidget(label, 0, Qt::AlignCenter);
    auto* field = new AppTextField({.hint = QStringLiteral("步骤里的输入")});
    // Every step body uses this same name. Once a second step has been built, a lookup by name can
    // no longer tell the inputs apart, so a test that needs a certain one keeps its pointer from
    // before.
    field->setObjectName(QStringLiteral("body-input"));
    column->addWidget(field);
    return body;
}

// A shown window holding one scaffold fed with the header given.
struct FrameScreen {
    FrameScreen(int width, int height, WorkbenchPageHeader header = {}) : window(width, height) {
        auto* layout = new QVBoxLayout(&window);
        // Without margins the scaffold fills the window exactly, which lets the overlay tests
        // compare against the window's rectangle.
        layout->setContentsMargins(0, 0, 0, 0);
        // The callbacks capture this, so a FrameScreen must stay where it was built and must not
        // be copied or moved.
        scaffold = new WorkbenchPageScaffold(
            {.onStepSelected = [this](WorkbenchStep s) { heard.steps.push_back(s); },
             .onGoHome = [this] { ++heard.goHome; },
             .onTitleChanged = [this](const QString& t) { heard.titles.push_back(t); },
             .onCloseExportSuccess = [this] { ++heard.closeExport; },
             .buildStepBody =
                 [this](WorkbenchStep s) {
                     ++heard.built[s];
                     return stepBody(s);
                 }},
            std::move(header));
        layout->addWidget(scaffold);
        window.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(testing::waitUntilExposed(&window));
    }

    template <typename T>
    T* find(const QString& key) const {
        // Searches the whole widget tree and gives null when the name is absent or the type
        // differs. Hidden widgets are found too, so a null result means the widget is not in the
        // tree, not merely out of sight.
        return window.findChild<T*>(key);
    }
    // Looked up anew on each call, because crossing the width limit swaps one header for the
    // other, and a stored pointer could belong to the one that went away.
    AppButton* backButton() const { return find<AppButton>(QString::fromLatin1(kWorkbenchBackHomeKey)); }
    void save(const QString& name) { window.grab().save(testing::screenshotPath(name)); }

    // Declared before the window, so it exists before the scaffold can call back and is destroyed
    // after the window and its children.
    Heard heard;
    testing::TestWindow window;
    // Not deleted here: adding it to the window's layout makes it a child of the window, which
    // deletes it.
    WorkbenchPageScaffold* scaffold;
};

// Reads the name a screen reader would get. A widget without an accessible interface gives an
// empty string, so the comparison fails instead of crashing.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

WorkbenchPageHeader headerAt(WorkbenchStep current, std::set<WorkbenchStep> completed = {}, bool closed = false) {
    return {.title = QStringLiteral("雨夜来信"), .currentStep = current, .completedSteps = std::move(completed),
            .scriptStepClosed = closed};
}

class WorkbenchFrameTest : public ::testing::Test {
protected:
    // A fixture member, so it is in place before the test body builds its first window and goes
    // away after the body's windows are destroyed.
    testing::ScopedReducedMotion m_still;
};

TEST_F(WorkbenchFrameTest, StepControlsCarryTheirLabelsAndOnlyAClosedScriptStepLocks) {
    using S = WorkbenchStep;
    struct Case {
        const char* name;
        WorkbenchPageHeader header;
        std::vector<QString> chipNames;  // in step order
        bool scriptEnabled;
    };
    // A chip's name is its label, then "已完成" if the step is completed, then "不可返回" if it is the
    // closed script step. The second case has both on the script chip; the third has the lock
    // without the completion. Being the current step adds nothing to the name.
    const std::vector<Case> cases{
        {"a fresh draft",
         headerAt(S::script),
         {QStringLiteral("剧本编辑"), QStringLiteral("场景生成"), QStringLiteral("分镜设置"), QStringLiteral("视频预览")},
         true},
        {"a closed script step that was completed",
         headerAt(S::assets, {S::script}, true),
         {QStringLiteral("剧本编辑，已完成，不可返回"), QStringLiteral("场景生成"), QStringLiteral("分镜设置"),
          QStringLiteral("视频预览")},
         false},
        {"a closed script step never completed, later steps completed",
         headerAt(S::storyboard, {S::assets, S::storyboard}, true),
         {QStringLiteral("剧本编辑，不可返回"), QStringLiteral("场景生成，已完成"), QStringLiteral("分镜设置，已完成"),
          QStringLiteral("视频预览")},
         false},
    };
    // One list serves all the cases, because the wide names hold a number and a label and do not
    // change with completion or locking.
    const std::vector<QString> wideNames{QStringLiteral("第1步 输入想法"), QStringLiteral("第2步 剧本编辑"),
                                         QStringLiteral("第3步 分镜设置"), QStringLiteral("第4步 视频预览")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameScreen compact(500, 800, c.header);
        FrameScreen wide(1440, 900, c.header);
        for (const S step : kWorkbenchSteps) {
            // Step numbers start at 1, while the expected names and the desktop object names start
            // at 0. Step 1 gives index 0 and so "workbench-desktop-step-0".
            const auto i = static_cast<std::size_t>(workbenchStepNumber(step) - 1);
            auto* chip = compact.find<WorkbenchStepButton>(QStringLiteral("workbench-mobile-step-") + memberName(step));
            auto* button = wide.find<WorkbenchStepButton>(QStringLiteral("workbench-desktop-step-") + QString::number(i));
            ASSERT_NE(chip, nullptr);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(accessibleName(chip), c.chipNames[i]);
            EXPECT_EQ(accessibleName(button), wideNames[i]);
            // Closing affects the script step alone; the other steps stay enabled whether or not
            // they are completed.
            const bool enabled = step != S::script || c.scriptEnabled;
            EXPECT_EQ(chip->isEnabled(), enabled);
            EXPECT_EQ(button->isEnabled(), enabled);
            const bool current = step == c.header.currentStep;
            // Since the name does not tell which step is current, assistive tools depend on the
            // selected state for it.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(chip)->state().selected, current);
        }
    }
}

TEST_F(WorkbenchFrameTest, TappingStepsReportsThemButTheWideListSkipsTheCurrentOneAndLockedOnesDoNothing) {
    using S = WorkbenchStep;
    const WorkbenchPageHeader header = headerAt(S::assets, {S::script}, true);
    {
        FrameScreen compact(500, 800, header);
        // Clicks script, assets, storyboard and preview in turn. Script is locked, which leaves
        // three reports. No new header is sent between the clicks, so assets remains the current
        // step throughout.
        for (const S step : kWorkbenchSteps) {
            clickInWindow(compact.find<QWidget>(QStringLiteral("workbench-mobile-step-") + memberName(step)));
        }
        EXPECT_EQ(compact.heard.steps, (std::vector<S>{S::assets, S::storyboard, S::preview}))
            << "chips report the current step too, never the locked script step";
    }
    {
        FrameScreen wide(1440, 900, header);
        // Index 0 is the locked script step and index 1 the current assets step, so only indexes 2
        // and 3 report.
        for (int i = 0; i < 4; ++i) clickInWindow(wide.find<QWidget>(QStringLiteral("workbench-desktop-step-%1").arg(i)));
        EXPECT_EQ(wide.heard.steps, (std::vector<S>{S::storyboard, S::preview}));
        clickInWindow(wide.backButton());
        EXPECT_EQ(wide.heard.goHome, 1);
    }
}

TEST_F(WorkbenchFrameTest, SixHundredPixelsIsWhereTheWideHeaderAndTheDesktopThemeStart) {
    // 599 is the last compact width and 600 the first wide one, so the two sizes in this test pin
    // the limit from both sides.
    FrameScreen screen(599, 800, headerAt(WorkbenchStep::script));
    EXPECT_FALSE(screen.scaffold->isWide());
    EXPECT_NE(screen.find<QWidget>(QStringLiteral("workbench-mobile-header")), nullptr);
    EXPECT_NE(screen.find<QWidget>(QStringLiteral("workbench-mobile-step-strip")), nullptr);
    EXPECT_EQ(screen.find<QWidget>(QStringLiteral("workbench-desktop-target-chrome")), nullptr);
    EXPECT_FALSE(DesktopStyleScope::desktopThemeApplies(screen.backButton()));

    screen.window.resize(600, 800);
    // The switch follows the resize event, so the test waits for it instead of reading the layout
    // straight after resize().
    ASSERT_TRUE(testing::waitUntil([&] { return screen.scaffold->isWide(); }));
    auto* wide = screen.find<WorkbenchWideHeader>(QStringLiteral("workbench-desktop-target-chrome"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(screen.find<QWidget>(QStringLiteral("workbench-mobile-header")), nullptr);
    EXPECT_NE(screen.find<QWidget>(QStringLiteral("workbench-desktop-target-stepper")), nullptr);
    EXPECT_TRUE(DesktopStyleScope::desktopThemeApplies(screen.backButton()));

    // Editing, narrowing and widening back: the title is shown, not the box.
    ASSERT_TRUE(testing::waitUntil([&] { return wide->titleButton()->width() > 0; }));
    // The wait before this click is needed because a title button that has not been laid out has
    // no width, and a click on it would miss.
    clickInWindow(wide->titleButton());
    EXPECT_TRUE(wide->isEditing());
    screen.window.resize(599, 800);
    ASSERT_TRUE(testing::waitUntil([&] { return !screen.scaffold->isWide(); }));
    screen.window.resize(900, 800);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.scaffold->isWide(); }));
    // Fetched again because the header was taken out on the way through the compact layout; the
    // earlier pointer must not be used from here on.
    wide = screen.scaffold->wideHeader();
    EXPECT_FALSE(wide->isEditing());
    EXPECT_TRUE(wide->titleButton()->isVisible());
    EXPECT_FALSE(wide->titleInput()->isVisible());
}

TEST_F(WorkbenchFrameTest, TheCompactTitleReportsEveryEditAndFollowsANewTitle) {
    // The title is two spaces, not an empty string, so the fallback has to look at the trimmed
    // text.
    FrameScreen screen(500, 800, {.title = QStringLiteral("  ")});
    auto* input = screen.scaffold->compactHeader()->titleInput();
    EXPECT_EQ(input->text(), QStringLiteral("未命名短剧")) << "a blank title shows the untitled name";
    clickInWindow(input);
    // Selecting everything makes the typing replace the placeholder name instead of adding to it.
    input->lineEdit()->selectAll();
    testing::typeText(input->lineEdit(), QStringLiteral("雨夜"));
    // One report per typed character, each with the full text so far. The untitled name that was
    // shown before is not among them.
    EXPECT_EQ(screen.heard.titles, (std::vector<QString>{QStringLiteral("雨"), QStringLiteral("雨夜")}));

    // The page's own echo of the typed title leaves the text and the caret alone.
    input->lineEdit()->setCursorPosition(1);
    // The caret stands at 1, between the two characters. Setting the text again would move it to
    // the end, at 2, and disturb someone typing in the middle of a title.
    screen.scaffold->setHeader({.title = QStringLiteral("雨夜")});
    EXPECT_EQ(input->lineEdit()->cursorPosition(), 1);
    // A title that really differs does replace the text, without its surrounding spaces.
    screen.scaffold->setHeader({.title = QStringLiteral(" 晴天 ")});
    EXPECT_EQ(input->text(), QStringLiteral("晴天"));
    EXPECT_EQ(screen.heard.titles.size(), 2U) << "a title from the page is not an edit";
}

TEST_F(WorkbenchFrameTest, TheWideTitleEditsInPlaceAndKeepsTypedTextUntilEditingEnds) {
    FrameScreen screen(1440, 900, {.title = QStringLiteral("雨夜来信")});
    auto* header = screen.scaffold->wideHeader();
    auto* button = header->titleButton();
    EXPECT_EQ(button->text(), QStringLiteral("雨夜来信"));
    clickInWindow(button);
    ASSERT_TRUE(header->isEditing());
    auto* line = header->titleInput()->lineEdit();
    EXPECT_EQ(line->selectedText(), QStringLiteral("雨夜来信")) << "editing starts with all of the title selected";
    // The whole title is selected at this point, so one character replaces it and a single report
    // follows.
    testing::typeText(line, QStringLiteral("晴"));
    screen.scaffold->setHeader({.title = QStringLiteral("别处改的名")});
    EXPECT_EQ(line->text(), QStringLiteral("晴")) << "a new title does not overwrite the typing";
    EXPECT_EQ(screen.heard.titles, (std::vector<QString>{QStringLiteral("晴")}));

    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(header->isEditing());
    // The button shows the title of the latest header, not the typed "晴". Typed text is only
    // reported, and it becomes the title when the page sends it back.
    EXPECT_EQ(button->text(), QStringLiteral("别处改的名"));
    // Sent while the box is closed, so opening it next has to load this title and not the text
    // left from the last edit.
    screen.scaffold->setHeader({.title = QStringLiteral("第三个名字")});
    clickInWindow(button);
    EXPECT_EQ(header->titleInput()->text(), QStringLiteral("第三个名字"));

    // Losing the focus ends editing as well.
    clickInWindow(screen.find<QWidget>(QStringLiteral("body-input")));
    EXPECT_FALSE(header->isEditing());
}

TEST_F(WorkbenchFrameTest, VisitedStepBodiesStayMountedAndUnvisitedOnesAreNeverBuilt) {
    FrameScreen screen(1440, 900, headerAt(WorkbenchStep::script));
    auto* firstInput = screen.find<AppTextField>(QStringLiteral("body-input"));
    // Something typed into the script step, which would be lost if the body were rebuilt on the
    // way back.
    firstInput->setText(QStringLiteral("写到一半"));
    // Goes to assets, back to script and to assets again. Both steps are entered or re-entered,
    // yet each may be built just once.
    screen.scaffold->setHeader(headerAt(WorkbenchStep::assets));
    screen.scaffold->setHeader(headerAt(WorkbenchStep::script));
    screen.scaffold->setHeader(headerAt(WorkbenchStep::assets));
    EXPECT_EQ(screen.heard.built, (std::map<WorkbenchStep, int>{{WorkbenchStep::script, 1}, {WorkbenchStep::assets, 1}}));
    EXPECT_EQ(screen.scaffold->frame()->visitedSteps(),
              (std::set<WorkbenchStep>{WorkbenchStep::script, WorkbenchStep::assets}));
    // The script body is hidden but not destroyed, which also keeps firstInput valid for the last
    // check.
    EXPECT_FALSE(screen.scaffold->frame()->body(WorkbenchStep::script)->isVisible());
    EXPECT_TRUE(screen.scaffold->frame()->body(WorkbenchStep::assets)->isVisible());
    EXPECT_EQ(firstInput->text(), QStringLiteral("写到一半")) << "the hidden step keeps its input";
}

TEST_F(WorkbenchFrameTest, ABlockingTaskCoversThePageOrForAssetRegenerationOnlyTheBody) {
    using T = WorkbenchBlockingTask;
    struct Case {
        const char* name;
        T task;
        QString title;
        QString subtitle;
        // True when the overlay covers the step body and leaves the headers usable; false when it
        // covers the whole window.
        bool bodyOnly;
    };
    const QString aiSubtitle = QStringLiteral("AI 任务处理中，请勿关闭页面");
    const std::vector<Case> cases{
        {"script generation", T::scriptGeneration, QStringLiteral("正在生成剧本"), aiSubtitle, false},
        {"script polishing", T::scriptPolishing, QStringLiteral("正在润色剧本"), aiSubtitle, false},
        {"script import", T::scriptImportParsing, QStringLiteral("正在导入并解析剧本"), aiSubtitle, false},
        {"asset extraction", T::assetExtraction, QStringLiteral("正在解析场景、角色和道具"), aiSubtitle, false},
        {"asset regeneration", T::assetRegeneration, QStringLiteral("正在重新生成素材"),
         QStringLiteral("任务完成后将自动刷新素材"), true},
        {"storyboard generation", T::storyboardGeneration, QStringLiteral("正在生成分镜"), aiSubtitle, false},
        {"export", T::export_, QStringLiteral("正在导出视频"), aiSubtitle, false},
    };
    for (const bool wide : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (wide ? " wide" : " compact"));
            WorkbenchPageHeader header = headerAt(WorkbenchStep::assets);
            // Starts without a task, so the step body is already built and the overlay arrives
            // over a page in use.
            FrameScreen screen(wide ? 1440 : 500, wide ? 900 : 800, header);
            header.blockingTask = c.task;
            screen.scaffold->setHeader(header);
            auto* overlay = screen.find<WorkbenchTaskOverlay>(QString::fromLatin1(WorkbenchTaskOverlay::kKey));
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ(overlay->title(), c.title);
            EXPECT_EQ(overlay->indicator()->subtitle(), c.title) << "the indicator is labelled with the title";
            EXPECT_EQ(overlay->findChild<QLabel*>(QString::fromLatin1(WorkbenchTaskOverlay::kSubtitleKey))->text(),
                      c.subtitle);
            EXPECT_EQ(accessibleName(overlay), c.title + QStringLiteral("，处理中"));
            // The scaffold has separate places for a body overlay and a page overlay. The one
            // found by key must be the body's exactly when the case says so.
            EXPECT_EQ(overlay == screen.scaffold->bodyOverlay(), c.bodyOnly);
            // Mapped to window coordinates, because the overlay's own position is relative to its
            // parent, which differs between the two kinds.
            const QRect covered(overlay->mapTo(&screen.window, QPoint(0, 0)), overlay->size());
            EXPECT_EQ(covered, c.bodyOnly ? QRect(screen.scaffold->body()->mapTo(&screen.window, QPoint(0, 0)),
                                                  screen.scaffold->body()->size())
                                          : screen.window.rect());

            // The user's taps: the headers answer only when the body alone is covered; the body
            // never does.
            clickInWindow(screen.backButton());
            // Storyboard is index 2 in the wide list. The current step is assets, so the wide
            // list's habit of skipping the current step cannot hide a report here.
            const QString nextKey =
                wide ? QStringLiteral("workbench-desktop-step-2") : QStringLiteral("workbench-mobile-step-storyboard");
            clickInWindow(screen.find<QWidget>(nextKey));
            auto* bodyInput = screen.find<AppTextField>(QStringLiteral("body-input"));
            clickInWindow(bodyInput);
            // Typing is tried as well as clicking, since a cover that stops only the mouse would
            // still let keys reach a focused field.
            testing::typeText(bodyInput->lineEdit(), QStringLiteral("字"));
            EXPECT_EQ(screen.heard.goHome, c.bodyOnly ? 1 : 0);
            EXPECT_EQ(screen.heard.steps.size(), c.bodyOnly ? 1U : 0U);
            EXPECT_TRUE(bodyInput->text().isEmpty());

            header.blockingTask.reset();
            screen.scaffold->setHeader(header);
            // The overlay must leave the tree altogether; one that was only hidden would still be
            // found.
            EXPECT_EQ(screen.find<WorkbenchTaskOverlay>(QString::fromLatin1(WorkbenchTaskOverlay::kKey)), nullptr);
            clickInWindow(bodyInput);
            testing::typeText(bodyInput->lineEdit(), QStringLiteral("字"));
            EXPECT_EQ(bodyInput->text(), QStringLiteral("字")) << "the task's end gives the body back";
        }
    }
}

TEST_F(WorkbenchFrameTest, TheOverlaySubtitleSitsNearTheBottomAndTheBarrierIsDark) {
    FrameScreen screen(1440, 900, {.currentStep = WorkbenchStep::storyboard,
                                   .blockingTask = WorkbenchBlockingTask::storyboardGeneration});
    auto* overlay = screen.scaffold->pageOverlay();
    ASSERT_NE(overlay, nullptr);
    auto* subtitle = overlay->findChild<QLabel*>(QString::fromLatin1(WorkbenchTaskOverlay::kSubtitleKey));
    // QRect::bottom() and right() name the last pixel inside, so 1 is added to get the edge. With
    // the overlay 900 high and 1440 wide, the subtitle ends at 876 and at 1416, 24 pixels in from
    // the border.
    EXPECT_EQ(subtitle->geometry().bottom() + 1, overlay->height() - 24);
    EXPECT_EQ(subtitle->geometry().left(), 24);
    EXPECT_EQ(subtitle->geometry().right() + 1, overlay->width() - 24);
    EXPECT_EQ(overlay->indicator()->geometry().center(), overlay->rect().center());
    // The point lies left of the subtitle, which starts at 24, so no text colors the sample. The
    // barrier lets 14 % of the page through: a page lightness of 80 out of 255 comes out at about
    // 11, just under the limit.
    const QColor corner = testing::pixelAt(&screen.window, QPoint(2, 880));
    EXPECT_LT(corner.lightness(), 12) << "the page under an 86 % black barrier";
    screen.save(QStringLiteral("workbench_overlay_storyboard_1440.png"));
}

TEST_F(WorkbenchFrameTest, ExportingComposesOverThePageAndAFinishedExportAsksToBeClosed) {
    WorkbenchPageHeader header = headerAt(WorkbenchStep::preview);
    // Both the export task and the exporting flag are set, so the title checked below shows which
    // of them decides.
    header.blockingTask = WorkbenchBlockingTask::export_;
    header.exporting = true;
    FrameScreen screen(1440, 900, header);
    auto* overlay = screen.scaffold->pageOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->title(), QStringLiteral("正在合成视频")) << "exporting wins over the blocking task";
    EXPECT_EQ(overlay->findChild<QLabel*>(QString::fromLatin1(WorkbenchTaskOverlay::kSubtitleKey))->text(),
              QStringLiteral("视频合成中，请勿关闭页面"));
    screen.save(QStringLiteral("workbench_composing_1440.png"));

    struct Case {
        const char* name;
        QString notice;
        QString shown;
    };
    const std::vector<Case> cases{{"an empty notice", {}, QStringLiteral("导出完成")},
                                  {"the export's notice", QStringLiteral("已复用现有成片"), QStringLiteral("已复用现有成片")}};
    // The cases share one window. The second pass therefore also shows that the dialog can open
    // again after it was closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        header.exporting = false;
        header.exportCompleted = true;
        header.notice = c.notice;
        screen.scaffold->setHeader(header);
        EXPECT_EQ(screen.scaffold->pageOverlay(), nullptr) << "a finished export shows no task overlay";
        auto* route = AppDialogRoute::topOf(&screen.window);
        ASSERT_NE(route, nullptr);
        // A click beside the dialog must not close it, as the page would then still hold a
        // completed export with nothing on screen to end it.
        EXPECT_FALSE(route->options().barrierDismissible);
        auto* message = route->findChild<QLabel*>(QString::fromLatin1(kWorkbenchExportSuccessMessageKey));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), c.shown);
        // Saved for one case only, since both would write to the same file name.
        if (c.notice.isEmpty()) screen.save(QStringLiteral("workbench_export_success_1440.png"));
        // The count carries over between the cases, 0 in the first and 1 in the second, so the
        // checks look at the difference.
        const int before = screen.heard.closeExport;
        clickInWindow(route->findChild<QWidget*>(QString::fromLatin1(kWorkbenchExportSuccessConfirmKey)));
        EXPECT_EQ(screen.heard.closeExport, before + 1);
        // The test takes the page's part here: it answers the report with a header in which the
        // export is no longer completed, and the dialog has to follow.
        header.exportCompleted = false;
        screen.scaffold->setHeader(header);
        // The route may take a moment to leave, and the next pass must not find the old dialog on
        // top.
        ASSERT_TRUE(testing::waitUntil([&] { return AppDialogRoute::topOf(&screen.window) == nullptr; }));
        EXPECT_EQ(screen.heard.closeExport, before + 1) << "the page's own close does not report again";
    }
}

// Produces pictures to look at and checks nothing about their content. The title is long enough to
// be cut short, and the closed, completed script step shows next to the current one.
TEST_F(WorkbenchFrameTest, Screenshots) {
    const WorkbenchPageHeader header{.title = QStringLiteral("雨夜来信：一个很长很长的短剧名字会被截断"),
                                     .currentStep = WorkbenchStep::assets,
                                     .completedSteps = {WorkbenchStep::script},
                                     .scriptStepClosed = true};
    {
        FrameScreen wide(1440, 900, header);
        wide.save(QStringLiteral("workbench_frame_1440x900.png"));
        // A copy, so the shared header stays without a task for the compact window below.
        WorkbenchPageHeader regenerating = header;
        regenerating.blockingTask = WorkbenchBlockingTask::assetRegeneration;
        wide.scaffold->setHeader(regenerating);
        wide.save(QStringLiteral("workbench_overlay_regeneration_1440.png"));
    }
    {
        FrameScreen compact(500, 800, header);
        compact.save(QStringLiteral("workbench_frame_500x800.png"));
        WorkbenchPageHeader blocked = header;
        // Asset extraction covers the whole page, whereas the regeneration task in the wide
        // picture covers the body alone, so the two pictures show both kinds of overlay.
        blocked.blockingTask = WorkbenchBlockingTask::assetExtraction;
        compact.scaffold->setHeader(blocked);
        compact.save(QStringLiteral("workbench_overlay_extraction_500.png"));
    }
}

}  // namespace
}  // namespace corvane
