/*
 * Checks how a video selection (model, duration, ratio, resolution) is fitted to what a model
 * offers, first in plain functions and then through the widgets that use them. The rule tests
 * compare whole selections against a small shared table of models. The widget tests mount a
 * control in a shown window, click through it, and compare the selections passed to its callback
 * or held by the dialog body. Panel, dialog and shot controls each treat a change of model
 * differently, so the same choice can rightly give different results. Menus, flyouts and rebuilt
 * panels appear or go on later turns of the event loop, hence the polling between clicks.
 */
#include "app/core/app_exceptions.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/kit/workbench_picker_fields.h"
#include "app/workbench/kit/workbench_settings_dialog.h"
#include "app/workbench/media/video/storyboard_video_settings_controls.h"
#include "app/workbench/media/video/workbench_video_settings_panel.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "tests/support/video_settings_support.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

using testing::videoModel;
using testing::videoSelection;

// 21 offers both ratios and 5 or 10 s; 22 only portrait 1080p at 5 or 8 s, defaulting to a
// duration it does not offer; 23 lacks durations and so is never offered.
const std::vector<WorkbenchModelOption> kModels{
    videoModel(21, {QStringLiteral("9:16"), QStringLiteral("16:9")}, {QStringLiteral("720p"), QStringLiteral("1080p")}, {5, 10}, 5),
    videoModel(22, {QStringLiteral("9:16")}, {QStringLiteral("1080p")}, {8, 5}, 12),
    videoModel(23, {QStringLiteral("16:9")}, {QStringLiteral("720p")}, {}, std::nullopt),
};


// Model 22 names 12 as its default but lists {8, 5}, so it gets 8, the first in list order and not
// the smallest. Model 23 has no durations, which drops it from the usable list and makes its
// default 0.
TEST(VideoSettingsRulesTest, UsableModelsAndTheirDefaultDuration) {
    const auto usable = usableVideoModelOptions(kModels);
    ASSERT_EQ(usable.size(), 2u);
    EXPECT_EQ(usable[0].modelId, 21);
    EXPECT_EQ(usable[1].modelId, 22);
    EXPECT_EQ(defaultVideoDuration(kModels[0]), 5);
    EXPECT_EQ(defaultVideoDuration(kModels[1]), 8) << "a default the model does not offer gives its first duration";
    EXPECT_EQ(defaultVideoDuration(kModels[2]), 0);
}

TEST(VideoSettingsRulesTest, NormalisingFitsEachValueToTheChosenModel) {
    struct Case {
        const char* name;
        WorkbenchVideoSelection given;
        WorkbenchVideoSelection expected;
    };
    // Each field is fitted separately. For model 22, 10 s is not offered and neither is its
    // default of 12, so 8 is taken, while ratio and resolution fall to the only ones it has. When
    // the model itself is replaced, values that the replacement offers survive: 23 becomes 21 and
    // keeps 10 s, 16:9 and 720p.
    const Case cases[] = {
        {"offered values stay", videoSelection(21, 10, "16:9", "1080p"), videoSelection(21, 10, "16:9", "1080p")},
        {"an unknown model falls back to the first usable", videoSelection(99, 10, "16:9", "1080p"),
         videoSelection(21, 10, "16:9", "1080p")},
        {"a model without durations is never chosen", videoSelection(23, 10, "16:9", "720p"), videoSelection(21, 10, "16:9", "720p")},
        {"values the model lacks take its first and its default", videoSelection(22, 10, "16:9", "720p"),
         videoSelection(22, 8, "9:16", "1080p")},
        {"a missing duration takes the default", videoSelection(21, 7, "9:16", "720p"), videoSelection(21, 5, "9:16", "720p")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normaliseVideoSelection(kModels, c.given), c.expected);
    }
    // Model 23 is the only one passed, so there is nothing to fit to, and even values that no
    // model in the table offers come back unchanged.
    const auto kept = videoSelection(5, 3, "4:3", "4k");
    EXPECT_EQ(normaliseVideoSelection({kModels[2]}, kept), kept) << "without usable models the value stays";
}

TEST(VideoSettingsRulesTest, EachPlaceFitsAModelChoiceItsOwnWay) {
    const auto current = videoSelection(21, 10, "9:16", "720p");
    struct Case {
        const char* name;
        WorkbenchVideoSelection chosen;
        WorkbenchVideoSelection expected;
    };
    // The rules differ most visibly on resolution. Going from 22 at 1080p to 21, the panel keeps
    // 1080p because 21 offers it, while the shot rule goes back to 720p, the first in the list.
    // The dialog function takes no current selection at all, so nothing can carry over.
    const Case cases[] = {
        // The panel keeps what the new model offers.
        {"panel to a model with the ratio", panelVideoModelChoice(kModels[1], current), videoSelection(22, 8, "9:16", "1080p")},
        {"panel to a model without the ratio", panelVideoModelChoice(kModels[0], videoSelection(22, 5, "21:9", "1080p")),
         videoSelection(21, 5, "9:16", "1080p")},
        // The dialog starts the new model afresh.
        {"dialog", dialogVideoModelChoice(kModels[0]), videoSelection(21, 5, "9:16", "720p")},
        // A shot keeps the ratio where it can, takes the first resolution and the default duration.
        {"shot to a model with the ratio", shotVideoModelChoice(kModels[0], videoSelection(22, 8, "9:16", "1080p")),
         videoSelection(21, 5, "9:16", "720p")},
        {"shot to a model without the ratio", shotVideoModelChoice(kModels[1], videoSelection(21, 10, "16:9", "720p")),
         videoSelection(22, 8, "9:16", "1080p")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.chosen, c.expected);
    }
    // A shot's choice of a model without durations throws instead of falling back to another
    // model, so a caller has to offer usable models only.
    try {
        shotVideoModelChoice(kModels[2], current);
        ADD_FAILURE() << "an incomplete model was taken";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("视频模型参数不完整"));
    }
}

TEST(VideoSettingsRulesTest, AShotsOwnValuesGoOverTheProjectsWhereItHasThem) {
    const WorkbenchProjectGenerationSettings project{.videoModelId = 21,
                                                     .videoRatio = QStringLiteral("16:9"),
                                                     .videoResolution = QStringLiteral("720p"),
                                                     .videoDuration = 5};
    EXPECT_EQ(shotVideoSelection(project, {}), videoSelection(21, 5, "16:9", "720p"));
    // The values are laid over the project's without being fitted: 16:9 and 720p stay although
    // model 22 offers neither. Fitting is a separate step.
    EXPECT_EQ(shotVideoSelection(project, {.modelId = 22, .durationSeconds = 8}), videoSelection(22, 8, "16:9", "720p"));
    // A complete selection turned into a shot's config and back is unchanged, since every field is
    // set and none falls through to the project.
    EXPECT_EQ(shotVideoSelection(project, shotVideoConfigOf(videoSelection(22, 5, "9:16", "1080p"))),
              videoSelection(22, 5, "9:16", "1080p"));
}

// The controls as a user meets them: the selects in a shown window, chosen by clicks.
class VideoSettingsWidgetsTest : public ::testing::Test {
protected:
    // Call this once per test: a widget can have only one layout, so later widgets are added
    // through m_window.layout(). The stretch takes up the spare height, and the event rounds let
    // showing and layout settle before the first click.
    template <typename W>
    W* mount(W* widget) {
        auto* layout = new QVBoxLayout(&m_window);
        layout->addWidget(widget);
        layout->addStretch(1);
        m_window.show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return widget;
    }
    // Finds the option by its value, then opens the menu and clicks the row with the same index,
    // so menu rows must follow the order of the options. It returns right after the click; callers
    // wait for the effect themselves. A failed assertion here ends only this helper, not the test
    // that called it.
    void choose(AppSelectField* field, const QVariant& value) {
        int row = -1;
        for (int i = 0; i < field->options().size(); ++i)
            if (field->options()[i].value == value) row = i;
        ASSERT_GE(row, 0) << value.toString().toStdString();
        clickInWindow(field->trigger());
        ASSERT_TRUE(waitUntil([&] { return field->menu() != nullptr; }));
        clickInWindow(field->menu()->row(row));
    }

    testing::TestWindow m_window{900, 400};
};

TEST_F(VideoSettingsWidgetsTest, TheShotControlsReportAModelOrADurationChoiceWithTheOtherValues) {
    std::vector<WorkbenchVideoSelection> reported;
    // The callback refers to reported, which is declared first so that it exists for as long as
    // clicks can arrive.
    auto* controls = mount(new StoryboardVideoSettingsControls(
        usableVideoModelOptions(kModels), videoSelection(21, 10, "9:16", "720p"), true,
        StoryboardVideoSettingsControlsLayout::footer,
        [&](const WorkbenchVideoSelection& chosen) { reported.push_back(chosen); }));
    EXPECT_EQ(controls->modelSelect()->shownText(), QStringLiteral("视频模型：视频模型 21"));
    EXPECT_EQ(controls->durationSelect()->shownText(), QStringLiteral("时长：10秒"));
    EXPECT_EQ(controls->modelSelect()->menuSelect()->fieldWidth(), 280);
    ASSERT_EQ(controls->modelSelect()->menuSelect()->options().size(), 2) << "the model without durations is not offered";

    // Option values are compared as QVariant, so the number is wrapped as a qlonglong.
    choose(controls->durationSelect()->menuSelect(), QVariant::fromValue<qlonglong>(5));
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 1; }));
    EXPECT_EQ(reported.back(), videoSelection(21, 5, "9:16", "720p"));
    // The shot rule applies: the duration becomes 8, the one model 22 starts with, although 22
    // also offers the 5 just picked.
    choose(controls->modelSelect()->menuSelect(), QVariant::fromValue<qlonglong>(22));
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    EXPECT_EQ(reported.back(), videoSelection(22, 8, "9:16", "1080p"));
}

TEST_F(VideoSettingsWidgetsTest, AStatusShowsItsTextInTheFooterAndOnlyAsTooltipWhenCompact) {
    auto* footer = mount(new StoryboardVideoSettingsStatus(QStringLiteral("视频设置加载中…"), false,
                                                           StoryboardVideoSettingsControlsLayout::footer));
    auto* compact = new StoryboardVideoSettingsStatus(QStringLiteral("视频设置加载失败"), true,
                                                      StoryboardVideoSettingsControlsLayout::compact, &m_window);
    // mount has already given the window its layout, so the second status joins that one.
    m_window.layout()->addWidget(compact);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // Collects visible labels only, so a label that exists but is hidden counts as no text.
    const auto texts = [](QWidget* status) {
        QStringList shown;
        for (auto* label : status->findChildren<QLabel*>())
            if (label->isVisible()) shown << label->text();
        return shown;
    };
    EXPECT_EQ(texts(footer), QStringList{QStringLiteral("视频设置加载中…")});
    EXPECT_TRUE(texts(compact).isEmpty());
    EXPECT_EQ(compact->toolTip(), QStringLiteral("视频设置加载失败"));
}

TEST_F(VideoSettingsWidgetsTest, TheSettingsDialogOpensFittedAndANewModelStartsAfresh) {
    // Model 23 is not usable, so the body opens on 21, and 10 s, 16:9 and 1080p all stay because
    // 21 offers them.
    auto* body = mount(new WorkbenchSettingsBody({.videoModels = kModels, .current = videoSelection(23, 10, "16:9", "1080p")}));
    // Opened on a model that is not offered: the first usable, keeping what it offers.
    EXPECT_EQ(body->choice(), videoSelection(21, 10, "16:9", "1080p"));
    EXPECT_EQ(body->modelField()->options().size(), 2);
    EXPECT_EQ(body->findChild<AppSelectField*>(QStringLiteral("workbench-video-duration-select"))->shownText(),
              QStringLiteral("10秒"));
    // Switching to 22 and back shows that nothing is remembered: 21 returns with 5 s, 9:16 and
    // 720p, not with the 10 s, 16:9 and 1080p it was opened with.
    choose(body->modelField(), QVariant::fromValue<qlonglong>(22));
    ASSERT_TRUE(waitUntil([&] { return body->choice().videoModelId == 22; }));
    EXPECT_EQ(body->choice(), videoSelection(22, 8, "9:16", "1080p"));
    choose(body->modelField(), QVariant::fromValue<qlonglong>(21));
    ASSERT_TRUE(waitUntil([&] { return body->choice().videoModelId == 21; }));
    EXPECT_EQ(body->choice(), videoSelection(21, 5, "9:16", "720p")) << "its first ratio, not the one kept from before";
    for (const char* key : {"workbench-video-model-select", "workbench-video-ratio-select", "workbench-video-resolution-select",
                            "workbench-video-settings-confirm"})
        EXPECT_NE(body->findChild<QWidget*>(QString::fromLatin1(key)), nullptr) << key;
}

TEST(WorkbenchVideoSettingsPanelTest, AModelIsDescribedByItsName) {
    // The first name contains words found in the two after it, yet gets a description of its own,
    // so the order in which the words are tried matters. The names and texts are UTF-8 literals
    // and need fromUtf8; fromLatin1 would garble the Chinese.
    const std::pair<const char*, const char*> cases[] = {{"Seedance Pro Mini", "通用视频生成，适合快速预览"},
                                                         {"Kling PRO", "更精细可控，画面质量全面提升"},
                                                         {"seedance 1.0", "多镜头叙事，适合短剧与连贯镜头"},
                                                         {"视频模型 标准版", "视频生成模型"}};
    for (const auto& [name, description] : cases)
        EXPECT_EQ(workbenchVideoModelDescription(QString::fromUtf8(name)), QString::fromUtf8(description)) << name;
}

// The panel's shown control of that key: a choice rebuilds the panel, the old controls go later.
QWidget* shownIn(QWidget* panel, const QString& key) {
    // A closed flyout has no panel, and accepting null lets callers use this inside a polling
    // condition.
    if (!panel) return nullptr;
    for (auto* widget : panel->findChildren<QWidget*>(key))
        if (widget->isVisible()) return widget;
    return nullptr;
}

QString shotPath(const QString& name) {
    // Static, so all pictures of one run share a folder, which is removed with its contents when
    // the process ends normally.
    static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-video-settings-XXXXXX")));
    // A non-empty CORVANE_SCREENSHOTS replaces the temporary folder. It has to name an existing
    // folder, because saving a picture does not create one and the caller expects the save to
    // succeed.
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    return QDir(chosen.isEmpty() ? run.path() : chosen).filePath(name + QStringLiteral(".png"));
}

TEST_F(VideoSettingsWidgetsTest, TheTriggerOpensThePanelWhoseModelChoiceKeepsWhatTheModelOffersAndCloses) {
    std::vector<WorkbenchVideoSelection> reported;
    m_window.resize(1440, 900);
    auto* trigger = mount(new WorkbenchVideoSettingsTrigger(kModels, videoSelection(22, 5, "9:16", "1080p"), true,
                                                            [&](const WorkbenchVideoSelection& chosen) {
                                                                reported.push_back(chosen);
                                                            }));
    EXPECT_EQ(trigger->width(), 280);
    EXPECT_EQ(trigger->valueText(), QStringLiteral("视频模型 22"));
    // The panel exists only while the flyout is open, so it is fetched from the trigger after each
    // opening and not kept across a close.
    clickInWindow(trigger);
    ASSERT_TRUE(waitUntil([&] { return trigger->flyoutPanel() && trigger->flyoutPanel()->isVisible(); }));
    auto* panel = trigger->flyoutPanel();
    EXPECT_EQ(panel->width(), kWorkbenchVideoSettingsPanelWidth);
    auto* list = panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-model-list"));
    ASSERT_NE(list, nullptr);
    EXPECT_LE(list->height(), 292);
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-model-23")), nullptr);
    // Gives the panel some turns of the loop to lay out and paint before it is grabbed.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(panel->window()->grab().save(shotPath(QStringLiteral("video-settings-panel"))));

    // A resolution keeps the model; a new model that has the ratio keeps it and closes the flyout.
    clickInWindow(panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-resolution-1080p")));
    // Read without waiting: the panel reports during the click itself, as the size checks straight
    // after the later clicks also require.
    EXPECT_TRUE(reported.empty()) << "the chosen resolution again reports nothing";
    clickInWindow(panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-model-21")));
    ASSERT_EQ(reported.size(), 1u);
    // 5 s, 9:16 and 1080p are all offered by 21, so only the model changes. The shot controls
    // would have gone back to 720p here.
    EXPECT_EQ(reported.back(), videoSelection(21, 5, "9:16", "1080p"));
    ASSERT_TRUE(waitUntil([&] { return trigger->flyoutPanel() == nullptr; }));
    EXPECT_EQ(trigger->valueText(), QStringLiteral("视频模型 21"));

    clickInWindow(trigger);
    ASSERT_TRUE(waitUntil([&] { return trigger->flyoutPanel() != nullptr; }));
    clickInWindow(shownIn(trigger->flyoutPanel(), QStringLiteral("workbench-video-settings-ratio-16:9")));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported.back(), videoSelection(21, 5, "16:9", "1080p"));
    // A ratio the next model lacks becomes its first.
    ASSERT_TRUE(waitUntil([&] {
        // Waits for the rebuild after the ratio click: 9:16 is no longer checked, and a single
        // model-22 control remains, so the old set has been deleted. Before that, a lookup by key
        // could still find a control from the old set.
        return shownIn(trigger->flyoutPanel(), QStringLiteral("workbench-video-settings-ratio-16:9")) &&
               !shownIn(trigger->flyoutPanel(), QStringLiteral("workbench-video-settings-ratio-9:16"))->property("checked").toBool() &&
               trigger->flyoutPanel()->findChildren<QWidget*>(QStringLiteral("workbench-video-settings-model-22")).size() == 1;
    }));
    clickInWindow(shownIn(trigger->flyoutPanel(), QStringLiteral("workbench-video-settings-model-22")));
    ASSERT_EQ(reported.size(), 3u);
    // Model 22 has only 9:16, so 16:9 gives way to it, while 5 s and 1080p are offered and stay.
    EXPECT_EQ(reported.back(), videoSelection(22, 5, "9:16", "1080p"));
}

TEST_F(VideoSettingsWidgetsTest, WithoutUsableModelsTheTriggerSaysSoAndADisabledPanelReportsNothing) {
    // Model 23 is both the only model and the current selection, but without durations it does not
    // count as usable, so its name is not shown.
    auto* trigger = mount(new WorkbenchVideoSettingsTrigger({kModels[2]}, videoSelection(23, 5, "16:9", "720p"), true, {}));
    EXPECT_EQ(trigger->valueText(), QStringLiteral("暂无可用视频模型"));
    EXPECT_FALSE(trigger->isEnabled());
    std::vector<WorkbenchVideoSelection> reported;
    // The third argument, false, disables the panel. Both clicks below pick values other than the
    // current 21 and 9:16, so an enabled panel would have had something to report.
    auto* panel = new WorkbenchVideoSettingsPanel(kModels, videoSelection(21, 5, "9:16", "720p"), false,
                                                  [&](const WorkbenchVideoSelection& chosen) { reported.push_back(chosen); },
                                                  &m_window);
    m_window.layout()->addWidget(panel);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    clickInWindow(panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-model-22")));
    clickInWindow(panel->findChild<QWidget*>(QStringLiteral("workbench-video-settings-ratio-16:9")));
    EXPECT_TRUE(reported.empty());
}

}  // namespace
}  // namespace corvane
