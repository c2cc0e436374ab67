/*
 * Drives the shot detail dialog, and the project's video settings its controls start from, by
 * clicks and keys in a workbench window, against a server whose state the tests reach directly. A
 * test opens a project at the storyboard step, usually reaches the dialog through a shot's card,
 * and compares the widgets shown with the controller's state and the server's requests or records.
 * Loading, saving and closing run on the event loop, so a step waits for its result before the
 * next one reads it. Widgets are looked up by object name, often anew, since they end with their
 * dialog.
 */
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/kit/mention_field_decorator.h"
#include "app/workbench/kit/workbench_chips.h"
#include "app/workbench/kit/workbench_picker_fields.h"
#include "app/workbench/media/video/workbench_video_settings_panel.h"
#include "app/workbench/page/workbench_storyboard_detail_dialog.h"
#include "app/workbench/page/workbench_storyboard_video_hooks.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/storyboard/prompt/shot_prompt_editor.h"
#include "app/workbench/storyboard/screens/shot_detail_dialog.h"
#include "app/workbench/storyboard/screens/storyboard_video_settings_panel.h"
#include "app/workbench/storyboard/screens/storyboard_grid_view.h"
#include "app/workbench/storyboard/screens/storyboard_mobile_layout.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"
#include "app/workbench/storyboard/screens/storyboard_step_page.h"
#include "app/workbench/storyboard/screens/storyboard_wide_layout.h"
#include "app/workbench/storyboard/storyboard_providers.h"
#include "standin/ai_task_route.h"
#include "standin/personal_asset_endpoints.h"
#include "standin/storyboard_endpoints.h"
#include "standin/workbench_project_endpoints.h"
#include "platform/manual_clock.h"
#include "tests/storyboard/storyboard_page_fixture.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::clickScrolledInWindow;
using testing::waitUntil;

// The window's width that gives the dialog's body the width w: the dialog keeps 21 px from the
// window's sides and its columns 20 px from its own.
int windowWidthForBody(int w) { return w + 2 * kShotDetailBodyPadding + 2 * kShotDetailDialogInset; }

// A signed-in user's project at the storyboard step with generated storyboards, in the workbench
// page, whose "编辑详情" opens the shot detail dialog.
class ShotDetailDialogTest : public testing::StoryboardPageFixture {
public:
    ShotDetailDialogTest() : StoryboardPageFixture({storyboardVideoHooksFromSteps(), storyboardDetailDialogFromSteps()}) {}

    // Waits for the generation settings because tests read through that optional without asking
    // first. The wait uses EXPECT, as ASSERT needs a function that returns nothing; after a
    // timeout the failure is recorded and the caller still gets the id.
    std::int64_t openWithSettings(int width, int height) {
        const auto projectId = openAt(width, height);
        EXPECT_TRUE(waitUntil([&] { return controller(projectId)->currentState().generationSettings.has_value(); }));
        return projectId;
    }
    // Asks the window for its topmost dialog on each call, so null means that it is closed or that
    // other content lies on top. Tests wait for null to see the dialog go, and must not use an
    // older pointer after that.
    ShotDetailDialog* dialog() const {
        auto* route = AppDialogRoute::topOf(m_window.get());
        return route ? qobject_cast<ShotDetailDialog*>(route->content()) : nullptr;
    }
    QStringList dialogTexts() const {
        QStringList texts;
        if (!dialog()) return texts;
        for (auto* label : dialog()->findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    }
    // Widgets may share an object name: the model select stands both in the prompt's bar and
    // beside the footer's button. The first visible one found is returned. Null means no dialog,
    // no such widget or a hidden one, so the same call also checks that something is not shown.
    QWidget* shownInDialog(const QString& key) const {
        if (!dialog()) return nullptr;
        for (auto* widget : dialog()->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    }

    // Selects the shot's card of the wide grid, clicks its "编辑详情" and waits for the shot's
    // draft in the dialog.
    ShotDetailDialog* openDetailOf(std::int64_t projectId, const StoryboardItem& shot) {
        auto* wide = page()->wideLayout();
        // The grid and its card come with the loaded shots, so there is nothing to click before
        // that.
        EXPECT_TRUE(waitUntil([&] { return !wide->grids().empty() && wide->grids().front()->card(shot.id); }));
        clickInWindow(wide->grids().front()->card(shot.id));
        const QString key = QStringLiteral("storyboard-card-edit-detail-") + shot.id;
        QWidget* edit = nullptr;
        // The edit entry counts only once it is visible and the layout's selected detail is this
        // shot. Grid and card are fetched and checked at each try, as the selection may change the
        // grid in the meantime.
        EXPECT_TRUE(waitUntil([&] {
            edit = wide->grids().empty() || !wide->grids().front()->card(shot.id)
                       ? nullptr
                       : wide->grids().front()->card(shot.id)->findChild<QWidget*>(key);
            return edit && edit->isVisible() && wide->selectedDetail() && wide->selectedDetail()->id == shot.id;
        }));
        // The failed wait is already recorded; returning here keeps the click off a null widget,
        // and callers check the result.
        if (!edit) return nullptr;
        clickInWindow(edit);
        // Two waits: the dialog leaves its loading form, then the shot's draft is in the
        // controller and the prompt shows as loaded. Calls to draftOf() rely on the second.
        EXPECT_TRUE(waitUntil([&] { return dialog() && dialog()->form() != ShotDetailDialog::Form::loading; }));
        EXPECT_TRUE(waitUntil([&] {
            return controller(projectId)->currentState().storyboardDrafts.contains(shot.id) &&
                   shownInDialog(QStringLiteral("storyboard-prompt-loaded-state"));
        }));
        return dialog();
    }
    // Returns a copy, so a draft taken before an edit can be compared with one taken after it. The
    // shot must have a draft, since at() throws without one; opening its detail first sees to
    // that.
    ShotPromptDraft draftOf(std::int64_t projectId, const QString& id) {
        return controller(projectId)->currentState().storyboardDrafts.at(id);
    }
    // Handling one round of events can post more, such as layout requests, so several are run.
    // Callers still wait for the width or form they expect.
    void resizeWindow(int width, int height) {
        m_window->resize(width, height);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The project's video settings trigger the step shows, once the catalogue and the settings are in.
    WorkbenchVideoSettingsTrigger* projectVideoTrigger() const {
        WorkbenchVideoSettingsTrigger* shown = nullptr;
        (void)waitUntil([&] {
            // Reset at each try, so a trigger that has since gone or been disabled is not returned
            // from an earlier one. After a timeout the result is null, which callers check.
            shown = nullptr;
            for (auto* trigger : m_window->findChildren<WorkbenchVideoSettingsTrigger*>())
                if (trigger->isVisible() && trigger->isEnabled()) shown = trigger;
            return shown != nullptr;
        });
        return shown;
    }
    // Opens the trigger's flyout by a click; then its panel.
    WorkbenchVideoSettingsPanel* openFlyoutOf(WorkbenchVideoSettingsTrigger* trigger) {
        clickScrolledInWindow(trigger);
        EXPECT_TRUE(waitUntil([&] { return trigger->flyoutPanel() && trigger->flyoutPanel()->isVisible(); }));
        // Visible does not yet mean laid out; the extra rounds let the panel take its place and
        // size before it is measured.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return trigger->flyoutPanel();
    }
    // Rectangles of widgets with different parents can be compared only in common coordinates,
    // here the window's. The widget must be a descendant of the window, as mapTo requires.
    QRect inWindow(const QWidget* widget) const {
        return {widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size()};
    }
    // The context is copied while the lock is still held, so the server cannot change it halfway.
    // The project must exist.
    standin::StandinProjectContext storedContext(std::int64_t projectId) {
        const auto lock = standin().lockState();
        return standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId)->context;
    }
};

// One dialog goes through its arrangements by resizing the window alone, without being opened
// again, so each change has to come from its own layout.
TEST_F(ShotDetailDialogTest, EditDetailOpensTheDialogWhoseColumnsFollowTheWidthAndWhichFillsANarrowWindow) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ShotDetailDialog* shown = openDetailOf(projectId, shots[0]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectName(), QStringLiteral("storyboard-detail-dialog"));
    EXPECT_EQ(shown->size(), QSize(kShotDetailDialogWidth, kShotDetailDialogHeight));
    EXPECT_TRUE(shownInDialog(QStringLiteral("storyboard-detail-three-column")));
    EXPECT_TRUE(shownInDialog(QStringLiteral("storyboard-detail-history-column")));
    // The shot done with its clip has a history; its first version reads v1 in amber.
    auto* first = shownInDialog(QStringLiteral("storyboard-detail-history-badge-1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<QLabel*>(first)->text(), QStringLiteral("v1"));
    EXPECT_TRUE(shownInDialog(QStringLiteral("storyboard-video-model-settings")));
    EXPECT_TRUE(shownInDialog(QStringLiteral("storyboard-detail-generate-video")));
    saveShot(QStringLiteral("shot-detail-1440"));

    struct Case {
        const char* name;
        int bodyWidth;
        const char* columnsKey;
        bool three;
    };
    // The limit is on the body and not on the window: these stand for windows of 1181 and 1182.
    // The narrower comes first, so the dialog leaves its three columns and has to come back to
    // them.
    const Case cases[] = {{"just under three columns", 1099, "storyboard-detail-compact-columns", false},
                          {"three columns from 1100", 1100, "storyboard-detail-three-column", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resizeWindow(windowWidthForBody(c.bodyWidth), 900);
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->bodyWidth() == c.bodyWidth; }));
        ASSERT_TRUE(dialog()->columns().has_value());
        EXPECT_EQ(dialog()->columns()->threeColumns, c.three);
        EXPECT_TRUE(shownInDialog(QString::fromLatin1(c.columnsKey)));
        // Two columns carry the history as a strip under the preview instead of its own column.
        EXPECT_EQ(shownInDialog(QStringLiteral("storyboard-detail-history-strip")) != nullptr, !c.three);
        EXPECT_EQ(shownInDialog(QStringLiteral("storyboard-detail-history-column")) != nullptr, c.three);
    }

    resizeWindow(500, 800);
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->form() == ShotDetailDialog::Form::mobile; }));
    EXPECT_EQ(dialog()->objectName(), QStringLiteral("storyboard-mobile-detail-layout"));
    EXPECT_EQ(dialog()->size(), m_window->size());
    ASSERT_TRUE(shownInDialog(QStringLiteral("storyboard-mobile-detail-preview")));
    EXPECT_TRUE(shownInDialog(QStringLiteral("storyboard-mobile-detail-editor")));
    // Within the window's width less its 16 px sides: the wide form's column width stays behind.
    EXPECT_LE(shownInDialog(QStringLiteral("storyboard-mobile-detail-preview"))->width(), 500 - 32);
    EXPECT_LE(shownInDialog(QStringLiteral("storyboard-detail-script-column"))->width(), 500 - 32);
    EXPECT_TRUE(shownInDialog(QStringLiteral("storyboard-title-input")));
    saveShot(QStringLiteral("shot-detail-500"));
    clickInWindow(shownInDialog(QStringLiteral("storyboard-mobile-detail-back")));
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
}

// The prompt's references stand side by side under it, each whole: in a column the dialog's
// height squeezed them over each other's names.
TEST_F(ShotDetailDialogTest, ThePromptsReferencesStandWholeSideBySide) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ASSERT_GE(shots.size(), 2u);
    ASSERT_NE(openDetailOf(projectId, shots[1]), nullptr);
    std::vector<StoryboardReferenceTile*> tiles;
    // Tiles elsewhere in the dialog do not count, only those directly in the prompt's references.
    // The list is emptied at each try, or a second try would hold the same tiles twice.
    ASSERT_TRUE(waitUntil([&] {
        tiles.clear();
        for (auto* tile : dialog()->findChildren<StoryboardReferenceTile*>())
            if (tile->isVisible() && tile->parentWidget()->objectName() == QStringLiteral("storyboard-prompt-references"))
                tiles.push_back(tile);
        return tiles.size() >= 2;
    }));
    // Positions are relative to the parent, which the tiles share, so they compare directly. Both
    // checks are needed: an equal y alone would allow tiles on top of each other, and no overlap
    // alone would allow a column.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->size(), QSize(96, 118));
        for (std::size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_FALSE(tiles[i]->geometry().intersects(tiles[j]->geometry())) << j;
        EXPECT_EQ(tiles[i]->y(), tiles[0]->y()) << "one row";
    }
    saveShot(QStringLiteral("shot-detail-references-1440"));
}

// The board's footer holds the project's video settings: the trigger opens the panel, and a model
// chosen there becomes the project's, saved in its context, and what a shot's own controls start from.
TEST_F(ShotDetailDialogTest, AModelChosenInTheFootersVideoSettingsIsTheProjectsAndAShotsControlsStartFromIt) {
    const auto projectId = openWithSettings(1440, 900);
    WorkbenchVideoSettingsTrigger* trigger = projectVideoTrigger();
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->valueText(), QStringLiteral("视频模型 标准版"));
    auto* footer = m_window->findChild<QWidget*>(QStringLiteral("workbench-storyboard-board-footer"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isAncestorOf(trigger));

    WorkbenchVideoSettingsPanel* panel = openFlyoutOf(trigger);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->width(), kWorkbenchVideoSettingsPanelWidth) << "the whole panel where there is room";
    EXPECT_FALSE(panel->isStacked());
    EXPECT_TRUE(QRect(QPoint(0, 0), m_window->size()).contains(inWindow(panel))) << "the footer's flyout opens above it";
    saveShot(QStringLiteral("project-video-settings-1440"));

    // Counted before the click, so the later check sees only what the choice caused: exactly one
    // save, although model and resolution both change.
    const std::size_t puts = standin().requestsMatching("PUT", "/api/mobile/v2/workbench/projects/{id}/context").size();
    clickInWindow(panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-model-22")));
    ASSERT_TRUE(waitUntil([&] { return trigger->flyoutPanel() == nullptr; }));
    EXPECT_EQ(trigger->valueText(), QStringLiteral("视频模型 高清版"));
    // The flag alone could be met before the save has begun, and the id alone before it has ended.
    // Both are read from one copy of the state, so they belong to the same moment.
    ASSERT_TRUE(waitUntil([&] {
        const WorkbenchState state = controller(projectId)->currentState();
        return !state.savingGenerationSettings && state.generationSettings->videoModelId == 22;
    }));
    const auto saved = *controller(projectId)->currentState().generationSettings;
    EXPECT_EQ(saved.videoResolution, QStringLiteral("1080p")) << "the new model's resolution, as it has no 720p";
    EXPECT_EQ(saved.videoRatio, QStringLiteral("9:16"));
    EXPECT_EQ(standin().requestsMatching("PUT", "/api/mobile/v2/workbench/projects/{id}/context").size(), puts + 1);
    // Read from the server's own record: the controller's state would not show whether the request
    // carried the right values.
    const auto stored = storedContext(projectId);
    EXPECT_EQ(stored.videoModelId, 22);
    EXPECT_EQ(stored.videoResolution, "1080p");
    EXPECT_EQ(trigger->valueText(), QStringLiteral("视频模型 高清版")) << "the saved settings read back the same";

    const auto shots = controller(projectId)->currentState().storyboardShots;
    // This shot is opened for the first time after the save, so its model comes from the project's
    // new settings.
    ASSERT_NE(openDetailOf(projectId, shots[1]), nullptr);
    auto* model = qobject_cast<WorkbenchPickerSelect*>(shownInDialog(QStringLiteral("storyboard-video-model-settings")));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->shownText(), QStringLiteral("视频模型：视频模型 高清版"));
}

// A window narrower than the panel gets it stacked at the window's width, wholly inside it; Escape
// closes it and a press outside too, without a choice.
TEST_F(ShotDetailDialogTest, InANarrowWindowTheProjectsVideoSettingsFitTheWindow) {
    // The narrow window uses the mobile layout, which has a trigger of its own; the ancestor check
    // below makes sure that this is the one found.
    const auto projectId = openWithSettings(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    WorkbenchVideoSettingsTrigger* trigger = projectVideoTrigger();
    ASSERT_NE(trigger, nullptr);
    ASSERT_TRUE(page()->mobileLayout()->isAncestorOf(trigger));
    WorkbenchVideoSettingsPanel* panel = openFlyoutOf(trigger);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isStacked());
    EXPECT_EQ(panel->width(), 500 - 2 * kWorkbenchVideoSettingsFlyoutMargin);
    EXPECT_TRUE(QRect(QPoint(0, 0), m_window->size()).contains(inWindow(panel)));
    // A panel inside the window may still have parts reaching past its own edge, so the list and
    // one model, ratio and resolution are checked against the panel.
    for (const char* key : {"workbench-video-settings-model-list", "workbench-video-settings-model-22",
                            "workbench-video-settings-ratio-9:16", "workbench-video-settings-resolution-720p"}) {
        SCOPED_TRACE(key);
        auto* part = panel->findChild<QWidget*>(QString::fromLatin1(key));
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(inWindow(panel).contains(inWindow(part)));
    }
    saveShot(QStringLiteral("project-video-settings-500"));

    // Sent to the window rather than to a widget, so the key travels as a real one would.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return trigger->flyoutPanel() == nullptr; }));
    openFlyoutOf(trigger);
    clickInWindow(m_window->findChild<QWidget*>(QStringLiteral("storyboard-mobile-footer")));
    ASSERT_TRUE(waitUntil([&] { return trigger->flyoutPanel() == nullptr; }));
    // 21 is the model the project began with, so neither way of closing counted as a choice.
    EXPECT_EQ(controller(projectId)->currentState().generationSettings->videoModelId, 21);
}

// At the narrowest wide layout the footer narrows the trigger rather than squeezing "视频预览".
TEST_F(ShotDetailDialogTest, TheNarrowestWideFooterKeepsItsVideoSettingsAndPreviewButtonWhole) {
    openWithSettings(660, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->wideLayout() && page()->wideLayout()->isVisible(); }));
    WorkbenchVideoSettingsTrigger* trigger = projectVideoTrigger();
    ASSERT_NE(trigger, nullptr);
    auto* preview = m_window->findChild<QWidget*>(QStringLiteral("workbench-storyboard-preview"));
    ASSERT_NE(preview, nullptr);
    auto* footer = m_window->findChild<QWidget*>(QStringLiteral("workbench-storyboard-board-footer"));
    // At 660 button and trigger compete for the footer's width. The button gets at least its size
    // hint, so the trigger gives way: below its usual width, but not below its minimum.
    EXPECT_GE(preview->width(), preview->sizeHint().width());
    EXPECT_GE(trigger->width(), kWorkbenchVideoSettingsTriggerMinWidth);
    EXPECT_LT(trigger->width(), kWorkbenchVideoSettingsTriggerWidth);
    EXPECT_FALSE(inWindow(trigger).intersects(inWindow(preview)));
    EXPECT_TRUE(inWindow(footer).contains(inWindow(preview)));
    saveShot(QStringLiteral("project-video-settings-660"));
}

// The revision counts changes, not differences from the first title: typing "!" gives +1 and
// taking it back +2, although the title is then what it was. Edits of the title must also leave
// the video settings alone.
TEST_F(ShotDetailDialogTest, TitleEditsReachTheDraftOneRevisionPerRealChange) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ShotDetailDialog* shown = openDetailOf(projectId, shots[1]);
    ASSERT_NE(shown, nullptr);
    const ShotPromptDraft before = draftOf(projectId, shots[1].id);
    auto* title = shown->titleField();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), before.title);
    clickInWindow(title->lineEdit());
    // The click may put the cursor anywhere in the title. This moves it to the end without
    // selecting, so the "!" is added there and replaces nothing.
    title->lineEdit()->end(false);
    testing::typeText(title->lineEdit(), QStringLiteral("!"));
    ASSERT_TRUE(waitUntil([&] { return draftOf(projectId, shots[1].id).title == before.title + QStringLiteral("!"); }));
    const ShotPromptDraft after = draftOf(projectId, shots[1].id);
    EXPECT_EQ(after.draftRevision, before.draftRevision + 1);
    EXPECT_TRUE(after.touchedFields.contains(StoryboardDraftField::title));

    // Typed and taken back: the title is the draft's again, and so is nothing else.
    QTest::keyClick(title->lineEdit(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return draftOf(projectId, shots[1].id).title == before.title; }));
    EXPECT_EQ(draftOf(projectId, shots[1].id).draftRevision, before.draftRevision + 2);
    EXPECT_EQ(draftOf(projectId, shots[1].id).videoConfig, before.videoConfig);
}

// Follows one choice the whole way: menu, draft, request and the clip made from it. The 10 seconds
// are checked at each stop, so a failure shows where the value was lost.
TEST_F(ShotDetailDialogTest, ADurationChosenInTheDialogComesBackAsAClipOfThatLength) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    const StoryboardItem shot = shots[2];
    ASSERT_NE(openDetailOf(projectId, shot), nullptr);

    auto* durations = qobject_cast<WorkbenchPickerSelect*>(shownInDialog(QStringLiteral("storyboard-video-duration-settings")));
    ASSERT_NE(durations, nullptr);
    ASSERT_TRUE(waitUntil([&] { return durations->isEnabled(); }));
    AppSelectField* field = durations->menuSelect();
    const auto options = field->options();
    // The option is found by its value, not by its label or place. If there is none, -1 stays and
    // the assert stops the test. The index serves for the menu's row as well, since rows follow
    // the options' order.
    int tenSeconds = -1;
    for (int i = 0; i < options.size(); ++i)
        if (options[i].value.toLongLong() == 10) tenSeconds = i;
    ASSERT_GE(tenSeconds, 0) << field->shownText().toStdString();
    clickInWindow(field->trigger());
    ASSERT_TRUE(waitUntil([&] { return field->menu() != nullptr; }));
    clickInWindow(field->menu()->row(tenSeconds));
    ASSERT_TRUE(waitUntil([&] { return draftOf(projectId, shot.id).videoConfig.durationSeconds == 10; }));
    EXPECT_TRUE(draftOf(projectId, shot.id).touchedFields.contains(StoryboardDraftField::videoConfig));
    // The panel shows the choice it just wrote, from the draft.
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again instead of using durations, so the check also holds if the panel was
        // rebuilt when the draft changed.
        auto* shownSelect = qobject_cast<WorkbenchPickerSelect*>(shownInDialog(QStringLiteral("storyboard-video-duration-settings")));
        return shownSelect && shownSelect->shownText() == QStringLiteral("时长：10秒");
    }));
    saveShot(QStringLiteral("shot-detail-duration-chosen"));

    auto* generate = shownInDialog(QStringLiteral("storyboard-detail-generate-video"));
    ASSERT_TRUE(generate && generate->isEnabled());
    clickInWindow(generate);
    // The dialog goes as soon as the submission started; the command runs on.
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    // The closed dialog says only that the submission has begun, so the request and then the
    // finished clip get waits of their own.
    ASSERT_TRUE(waitForVideoRequests(1)) << testing::shownToastMessage().toStdString();
    const auto body = nlohmann::json::parse(standin().requestsMatching("POST", kVideoGeneratePattern).back().body);
    // A missing duration reads as 0, so the check fails and prints the body instead of throwing.
    EXPECT_EQ(body.at("draft").value("videoDuration", std::int64_t(0)), 10) << body.dump();
    EXPECT_EQ(body.value("videoConfigTouched", false), true);
    const std::optional<StoryboardItem> done = waitForShotVideo(projectId, shot.id);
    ASSERT_TRUE(done) << testing::shownToastMessage().toStdString();
    // The length shows twice in the result: in the clip's name as seconds and on the shot as
    // milliseconds, 10 and 10000.
    EXPECT_TRUE(done->videoUrl.endsWith(QStringLiteral("-10s.mp4"))) << done->videoUrl.toStdString();
    EXPECT_EQ(done->durationMs, 10000);
}

// The prompt's own "生视频" is the footer's: one press, one submitting flag, so a press on
// either leaves neither to be pressed again while the submission is being made.
TEST_F(ShotDetailDialogTest, ThePromptsGenerateBarSharesTheFootersPressAndSubmittingFlag) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    const StoryboardItem shot = shots[2];
    ShotDetailDialog* shown = openDetailOf(projectId, shot);
    ASSERT_NE(shown, nullptr);
    auto* bar = dynamic_cast<StoryboardGenerateVideoButton*>(shownInDialog(QStringLiteral("storyboard-prompt-generate-video")));
    auto* footer = qobject_cast<AppButton*>(shownInDialog(QStringLiteral("storyboard-detail-generate-video")));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar->isEnabled() && footer->isEnabled(); }));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("生视频"));
    // The bar holds the shot's settings in their compact form, beside the footer's.
    auto* barRow = shownInDialog(QStringLiteral("storyboard-prompt-generate-bar"));
    ASSERT_NE(barRow, nullptr);
    // Searched under the bar's row and not through shownInDialog(), which could return the
    // footer's select of the same name.
    ASSERT_TRUE(waitUntil([&] {
        auto* model = barRow->findChild<QWidget*>(QStringLiteral("storyboard-video-model-settings"));
        return model && model->isVisible();
    }));
    auto* surface = shownInDialog(QStringLiteral("storyboard-detail-prompt-surface"));
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->isAncestorOf(barRow)) << "the bar stands in the prompt's surface";
    EXPECT_EQ(bar->ring(), nullptr);
    saveShot(QStringLiteral("shot-detail-generate-bar-1440"));

    // Reads the button's fill from a picture of it, 3 px from the left at half height. It has to
    // be the accent itself, so a dimmed button would fail here.
    const QImage lit = bar->grab().toImage();
    EXPECT_EQ(QColor(lit.pixel(3, lit.height() / 2)), kStoryboardAccent) << "full gold while it can be pressed";

    // What both show right after the press, before the dialog goes: the one submission.
    struct Seen {
        bool submitting = false, barSubmitting = false, ring = false, barEnabled = true, footerEnabled = true,
             footerLoading = false;
        QString footerLabel;
    };
    std::optional<Seen> seen;
    // Qt calls slots in the order they were connected, so this one runs after those made when the
    // dialog was built and sees what the press has already set off. The values have to be taken
    // here, because the dialog and its buttons are gone soon after.
    QObject::connect(bar, &QAbstractButton::clicked, bar, [&] {
        seen = Seen{.submitting = shown->isSubmitting(), .barSubmitting = bar->isSubmitting(),
                    .ring = bar->ring() != nullptr, .barEnabled = bar->isEnabled(),
                    .footerEnabled = footer->isEnabled(), .footerLoading = footer->isLoading(),
                    .footerLabel = footer->label()};
    });
    clickInWindow(bar);
    // The click is delivered before clickInWindow() returns, so no wait is needed; an empty value
    // would mean that the bar was not pressed.
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->submitting);
    EXPECT_TRUE(seen->barSubmitting);
    EXPECT_TRUE(seen->ring);
    EXPECT_FALSE(seen->barEnabled);
    EXPECT_FALSE(seen->footerEnabled);
    EXPECT_TRUE(seen->footerLoading);
    EXPECT_EQ(seen->footerLabel, QStringLiteral("提交中..."));
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    ASSERT_TRUE(waitForVideoRequests(1)) << testing::shownToastMessage().toStdString();
    ASSERT_TRUE(waitForShotVideo(projectId, shot.id)) << testing::shownToastMessage().toStdString();
    // Counted only when the clip is done, so a second submission for the same press would have had
    // time to arrive.
    EXPECT_EQ(standin().requestsMatching("POST", kVideoGeneratePattern).size(), 1u);
}

// Without a shot or a generate callback both "生视频" stay disabled, the bar's dimmed and telling
// to choose a shot; a click on them sends nothing.
TEST_F(ShotDetailDialogTest, WithoutAShotOrACallbackTheGenerateBarIsDimmedAndDisabled) {
    const auto projectId = openWithSettings(1440, 900);
    // Built and pushed by hand to get a dialog with an empty shot and no callbacks. The project
    // opened above only gives it a window to stand in.
    auto* content = new ShotDetailDialog({.item = StoryboardItem{}}, ShotDetailDialogServices{});
    ASSERT_NE(AppDialogRoute::push(gate, content, {}), nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog() == content && content->isVisible(); }));
    auto* bar = dynamic_cast<StoryboardGenerateVideoButton*>(shownInDialog(QStringLiteral("storyboard-prompt-generate-video")));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->toolTip(), QStringLiteral("请先选择分镜"));
    EXPECT_FALSE(shownInDialog(QStringLiteral("storyboard-detail-generate-video"))->isEnabled());
    // Its gold at 0.52 over the dark surface.
    const QImage picture = bar->grab().toImage();
    const QColor dimmed(picture.pixel(3, picture.height() / 2));
    // Only an upper limit, as the colour depends on what lies beneath. For an accent red of 200
    // the gold gives 104 plus a little under half of the surface's red, and the limit is 160: over
    // a dark surface it stays below, at full strength it would not.
    EXPECT_LT(dimmed.red(), kStoryboardAccent.red() * 0.8) << dimmed.name().toStdString();
    clickInWindow(bar);
    // That nothing was sent cannot be waited for, so a request gets its time to show up before the
    // log is read.
    settle();
    EXPECT_FALSE(content->isSubmitting());
    EXPECT_TRUE(standin().requestsMatching("POST", kVideoGeneratePattern).empty());
    (void)projectId;
}

// A version chosen in the history is handed to the restore, which the service does not offer:
// the shot stays as it is, nothing is sent, the page tells it, and the dialog keeps the answer
// beside the history (in red under the column, as an error icon after the strip).
TEST_F(ShotDetailDialogTest, AChosenHistoryVersionIsToldItCannotBeRestoredAndTheHistoryShowsTheError) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ShotDetailDialog* shown = openDetailOf(projectId, shots[0]);
    ASSERT_NE(shown, nullptr);
    const QString refused = QStringLiteral("后端尚未提供恢复分镜版本");
    EXPECT_TRUE(shown->error().isEmpty());

    struct Case {
        const char* name;
        int windowWidth;
        const char* errorKey;
    };
    // Three columns from a body of 1100, the strip under the preview below it and in the
    // narrow form.
    const Case cases[] = {{"the narrow form's strip", 500, "storyboard-detail-history-error-icon"},
                          {"the history column", windowWidthForBody(1220), "storyboard-detail-history-error"},
                          {"the strip of two columns", windowWidthForBody(1099), "storyboard-detail-history-error-icon"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resizeWindow(c.windowWidth, 800);
        // Below the wide limit only the form is checked. Above it, taking off the margins turns
        // the window's width back into the body's: 1181 less 82 is 1099.
        ASSERT_TRUE(waitUntil([&] {
            return dialog() && (c.windowWidth < kShotDetailWideMinWidth
                                    ? dialog()->form() == ShotDetailDialog::Form::mobile
                                    : dialog()->bodyWidth() == c.windowWidth - windowWidthForBody(0));
        }));
        ASSERT_TRUE(waitUntil([&] { return dialog()->findChild<QWidget*>(QString::fromLatin1(c.errorKey)) != nullptr; }));
        // The wait above finds the error's widget even while it is hidden; this check asks whether
        // it is visible. It must be so exactly when the dialog holds an error, which in the first
        // round it does not yet.
        const bool chosenBefore = !dialog()->error().isEmpty();
        EXPECT_EQ(shownInDialog(QString::fromLatin1(c.errorKey)) != nullptr, chosenBefore);
        const auto before = controller(projectId)->currentState().storyboardShots;
        // Marks a place in the request log, so that only what comes after the click is looked at
        // below.
        const auto sentBefore = standin().requests().size();
        // Otherwise the same message from the round before would end the wait at once.
        toasts.clear();
        auto* version = shownInDialog(QStringLiteral("storyboard-detail-history-1"));
        ASSERT_NE(version, nullptr);
        clickInWindow(version);
        ASSERT_TRUE(waitUntil([&] { return toastTexts().contains(refused); })) << toastTexts().join(u'|').toStdString();
        EXPECT_EQ(dialog()->error(), refused);
        auto* error = shownInDialog(QString::fromLatin1(c.errorKey));
        ASSERT_NE(error, nullptr) << "the error shows beside the history";
        // The column's error is a label with the text in it; the strip's is an icon that has the
        // text as its tooltip.
        if (auto* label = qobject_cast<QLabel*>(error)) EXPECT_EQ(label->text(), refused);
        else EXPECT_EQ(error->toolTip(), refused);
        EXPECT_EQ(controller(projectId)->currentState().storyboardShots, before) << "the shot stays as it was";
        const auto sent = standin().requests();
        // The page may still read from the server. A restore or a save would use another method,
        // so a GET is the one kind allowed.
        for (std::size_t i = sentBefore; i < sent.size(); ++i) EXPECT_EQ(sent[i].method, "GET") << sent[i].path;
        if (c.windowWidth == 500) saveShot(QStringLiteral("shot-detail-history-error-500"));
    }
    saveShot(QStringLiteral("shot-detail-history-error-1099"));
}

// A library asset mentioned in the prompt is what the library says it is, not only what the
// picker showed: after the dialog is opened again (its editor new, the picked candidate
// forgotten) the mention shows the asset's current name and picture, and so does its tile.
TEST_F(ShotDetailDialogTest, ALibraryMentionShowsItsAssetsNameAndPictureAfterTheDialogOpensAgain) {
    std::int64_t assetId = 0;
    {
        // The block lets go of the lock before the window opens and its requests need the server.
        // The reference to the asset is used only under the lock; just the id is carried out.
        const auto lock = standin().lockState();
        auto& asset = standin().state<standin::StandinPersonalAssets>().addAsset(kUserId, "person", "白猫", "一只白猫");
        asset.hasMainImage = true;
        assetId = asset.sourceAssetId;
    }
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ASSERT_NE(openDetailOf(projectId, shots[1]), nullptr);
    auto* editor = dialog()->findChild<ShotPromptEditor*>();
    ASSERT_NE(editor, nullptr);
    // Keys sent to the window reach the widget that has the focus, so the window is made active
    // and the field clicked before the first key.
    m_window->activateWindow();
    clickInWindow(editor->field());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_End, Qt::ControlModifier);
    testing::typeText(editor->field()->editor(), QStringLiteral(" @"));
    ASSERT_TRUE(waitUntil([&] { return editor->overlay() && !editor->candidates().isEmpty(); }));
    clickInWindow(m_window->findChild<WorkbenchChoiceChip*>(QStringLiteral("prompt-asset-source-personalLibrary")));
    // The list had candidates before the chip was clicked too, so "not empty" is not enough: its
    // first entry must come from the library before the highlight is moved.
    ASSERT_TRUE(waitUntil([&] {
        return editor->overlay() && !editor->candidates().isEmpty() &&
               editor->candidates().front().source == PromptAssetCandidateSource::personalLibrary;
    }));
    // The asset's place in the list is not assumed: Down is pressed until the highlight stands on
    // its id. The limit ends the test when the asset is not listed, where the loop would otherwise
    // go on.
    for (int i = 0; editor->candidates()[editor->highlighted()].sourceAssetId != assetId; ++i) {
        ASSERT_LT(i, editor->candidates().size()) << "the library's asset is listed";
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Down);
    }
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    // The id holds the shot's id and a count, 0 for the first mention the user adds. The inline
    // picture's key is built on it, so a change to either format has to be made here too.
    const QString mentionId = QStringLiteral("user:") + shots[1].id + QStringLiteral(":0");
    const QString imageKey = QStringLiteral("storyboard-inline-mention-image-") + mentionId;
    // Empty when the field draws no inline picture for the mention, and also when the picture has
    // no address yet, so one wait covers both.
    const auto pictureOf = [&](ShotPromptEditor* shown) {
        for (const auto& span : shown->decorator()->spans())
            if (span.kind == MentionTextSpan::Kind::inlineImage && span.key == imageKey) return span.imageUrl;
        return QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !pictureOf(editor).isEmpty(); }));
    EXPECT_TRUE(editor->field()->text().contains(QStringLiteral("@白猫")));

    // The library renames the asset; the mention keeps the name it was made with.
    {
        const auto lock = standin().lockState();
        // Changed directly in the server's record, so the client can learn of it only by asking
        // again.
        auto& asset = standin().state<standin::StandinPersonalAssets>().assets.at(assetId);
        asset.name = "白猫阿雪";
        ++asset.sourceRevision;
    }
    clickInWindow(shownInDialog(QStringLiteral("storyboard-detail-close")));
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    const auto stored = controller(projectId)->currentState().storyboardDrafts.at(shots[1].id).promptDocument;
    // The rename must not have reached the stored document, whose mention still holds 白猫. The new
    // name seen further down therefore comes from the library and not from the snapshot.
    const bool snapshotKept = std::any_of(stored.segments.begin(), stored.segments.end(), [&](const auto& segment) {
        const auto* mention = std::get_if<PromptMention>(&segment);
        return mention && mention->sourceAssetId == assetId && mention->nameSnapshot == QStringLiteral("白猫");
    });
    ASSERT_TRUE(snapshotKept);
    // Taken after the dialog has closed, so a higher count later proves that opening it again
    // asked the library anew.
    const auto listed = standin().requestsMatching("GET", "/api/mobile/v2/workbench/personal-assets").size();

    ASSERT_NE(openDetailOf(projectId, shots[1]), nullptr);
    auto* again = dialog()->findChild<ShotPromptEditor*>();
    ASSERT_NE(again, nullptr);
    // It must be a different editor, or the name and picture could still be those of the candidate
    // picked before.
    ASSERT_NE(again, editor);
    ASSERT_TRUE(waitUntil([&] { return again->field()->text().contains(QStringLiteral("@白猫阿雪")); }))
        << again->field()->text().toStdString();
    EXPECT_FALSE(pictureOf(again).isEmpty()) << "the picture comes with the library's asset";
    EXPECT_GT(standin().requestsMatching("GET", "/api/mobile/v2/workbench/personal-assets").size(), listed);
    // The tile goes by the asset's library id and not by the mention's, so this looks for another
    // view of the same asset and expects the same new name.
    const QString tileId = QStringLiteral("personal:") + QString::number(assetId);
    const auto& references = again->shownReferences();
    const auto tile = std::find_if(references.begin(), references.end(), [&](const auto& view) { return view.id == tileId; });
    ASSERT_NE(tile, references.end());
    EXPECT_EQ(tile->name, QStringLiteral("白猫阿雪"));
    EXPECT_FALSE(tile->imageUrl.isEmpty());
    saveShot(QStringLiteral("shot-detail-library-mention-1440"));
}

TEST_F(ShotDetailDialogTest, WithoutADetailTheDialogShowsItsLoadThenTheShotOrItsFailure) {
    const auto projectId = openWithSettings(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    struct Case {
        const char* name;
        bool fails;
    };
    // Both rounds open the same shot. The second can fail although the first has loaded it, which
    // shows that opening asks for the histories again.
    for (const Case c : {Case{"the load ends with the shot", false}, Case{"the load fails", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = "/api/mobile/v2/workbench/projects/" + std::to_string(projectId) + "/script-copies/" +
                                 std::to_string(copyIdsOf(projectId).back()) + "/storyboards/" +
                                 shots[1].id.toStdString() + "/histories";
        // The fault decides the round: held, the answer waits until it is released; as a business
        // error, it comes back refused. It has to be set before the dialog opens and sends the
        // request.
        standin().injectFault("GET", path, c.fails ? standin::Fault::business("storyboard_not_found") : standin::Fault::hold());
        const auto storyboards = scope().read(workbenchStoryboardControllerProvider, projectId);
        ASSERT_NE(storyboards->openStoryboardDetailDialog(gate, shots[1]), nullptr);
        if (!c.fails) {
            // With the request held the loading form cannot pass by unseen, so it can be checked
            // without a race.
            ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 1; }));
            ASSERT_NE(dialog(), nullptr);
            EXPECT_EQ(dialog()->form(), ShotDetailDialog::Form::loading);
            EXPECT_EQ(dialog()->objectName(), QStringLiteral("storyboard-detail-shell"));
            EXPECT_TRUE(dialogTexts().contains(QStringLiteral("正在加载分镜详情"))) << dialogTexts().join(u'|').toStdString();
            standin().releaseHeldRequests();
            ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->form() == ShotDetailDialog::Form::wide; }));
            ASSERT_TRUE(waitUntil([&] { return shownInDialog(QStringLiteral("storyboard-detail-three-column")) != nullptr; }));
            clickInWindow(shownInDialog(QStringLiteral("storyboard-detail-close")));
        } else {
            ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->form() == ShotDetailDialog::Form::failed; }));
            ASSERT_TRUE(waitUntil([&] { return dialogTexts().contains(QStringLiteral("分镜详情加载失败")); }))
                << dialogTexts().join(u'|').toStdString();
            QAbstractButton* close = nullptr;
            // The failed form's button is found by its text among the visible ones; a hidden
            // button with the same text does not count.
            for (auto* button : dialog()->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->text() == QStringLiteral("关闭")) close = button;
            ASSERT_NE(close, nullptr) << "the failure's own 关闭";
            clickInWindow(close);
        }
        ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
        // Lets the closing finish before the next round opens the same shot.
        settle();
    }
}

TEST_F(ShotDetailDialogTest, AChoiceBeforeTheShotsDraftIsThereIsToldAndChangesNothing) {
    const auto projectId = openWithSettings(1440, 900);
    // Hides the fixture's page() within this test: here page is the project's controller.
    const auto page = controller(projectId);
    const QString id = controller(projectId)->currentState().storyboardShots.back().id;
    // The test rests on this: the last shot's detail has not been opened, so the controller holds
    // no draft for it.
    ASSERT_FALSE(page->currentState().storyboardDrafts.contains(id));
    auto* panel = new StoryboardVideoSettingsPanel({.page = page,
                                                    .models = scope().read(workbenchModelOptionsProvider),
                                                    .storyboardId = id,
                                                    .bodies = storyboardVideoSettingsBodyWidget},
                                                   gate);
    panel->show();
    EXPECT_EQ(panel->body().kind, StoryboardVideoSettingsBodyKind::loading);
    EXPECT_EQ(panel->bodyWidget()->findChild<QLabel*>()->text(), QStringLiteral("视频设置加载中…"));
    // A complete choice, so the answer below is about the missing draft and not about a field left
    // out.
    panel->change({.videoModelId = 21, .videoDuration = 10, .videoRatio = QStringLiteral("9:16"),
                   .videoResolution = QStringLiteral("720p")});
    EXPECT_EQ(testing::shownToastMessage(), QStringLiteral("分镜配置尚未加载完成"));
    // A refused change must not create a draft either: other steps take a draft's presence as the
    // sign that the shot is loaded.
    EXPECT_FALSE(page->currentState().storyboardDrafts.contains(id));
}

}  // namespace
}  // namespace corvane
