/*
 * Drives the smaller pieces of the workbench steps as live widgets in a shown window: the footer
 * button, the card overlay, the confirmation dialogs and the prompt field, plus the shot selection
 * model, which needs no window. The widget tests build a host, add the widget to its layout, show
 * it and then send clicks or keys, checking counters that callbacks raise. Confirmations run as
 * coroutines: the test starts the command, answers the open dialog and only then awaits the
 * outcome. Layout must be done before any geometry is read or clicked, so showing the host comes
 * first.
 */
#include "app/ui/brand_wordmark.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/kit/workbench_confirm_dialogs.h"
#include "app/workbench/page/responsive_action_button.h"
#include "app/workbench/page/workbench_script_regeneration_input.h"
#include "app/workbench/kit/workbench_shot_selection.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "tests/media/media_test_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::clickInWindow;

class WorkbenchStepPartsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so as a member this guard exists before the
    // test body starts and lasts until after it ends.
    testing::ScopedReducedMotion m_still;
};

// A shown window with one widget in it.
struct Host {
    // The layout is a child of the window and is deleted with it. Zero margins give the added
    // widget the full window width, so the widths chosen by the tests are the widths the widget
    // sees.
    Host(int width, int height) : window(width, height) {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Kept apart from the constructor so that a test can fill the layout first; sizes and
    // positions can be relied on once the window is exposed.
    void show() {
        window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&window));
    }
    testing::TestWindow window;
    QVBoxLayout* layout;
};

TEST_F(WorkbenchStepPartsTest, TheFooterIsLowerBelowSixHundredPixelsAndItsButtonNeedsAnAction) {
    struct Case {
        const char* name;
        int width;
        int height;
        bool withAction;
    };
    // 599 and 600 sit on either side of the breakpoint: one pixel takes the footer from 68 to 78
    // high. The third row is wide as well, so it differs from the second in its missing action and
    // not in its height.
    const std::vector<Case> cases{{"compact", 599, 68, true}, {"wide", 600, 78, true}, {"no action", 900, 78, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(c.width, 300);
        int pressed = 0;
        auto* leading = new QWidget;
        auto* row = new QHBoxLayout(leading);
        row->addWidget(new AppButton(QStringLiteral("画面比例"), AppButtonVariant::outline, AppButtonSize::small));
        // Without an action the callback is an empty std::function, which would throw if called,
        // so the footer has to check it before a press is passed on.
        auto* footer = new ResponsiveActionButton({.label = QStringLiteral("生成分镜"),
                                                   .onPressed = c.withAction ? std::function<void()>([&] { ++pressed; })
                                                                             : std::function<void()>(),
                                                   .buttonKey = QStringLiteral("storyboard-generate"),
                                                   .leading = leading});
        // The stretch takes up the spare height, leaving the footer its own: in a 300 pixel window
        // a 68 pixel footer leaves 232 above it. Without it the footer could be stretched to fill
        // the window.
        host.layout->addStretch(1);
        host.layout->addWidget(footer);
        host.show();
        EXPECT_EQ(footer->objectName(), QStringLiteral("workbench-generation-footer"));
        EXPECT_EQ(footer->height(), c.height);
        auto* button = host.window.findChild<AppButton*>(QStringLiteral("storyboard-generate"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->buttonSize(), AppButtonSize::medium);
        EXPECT_EQ(button->variant(), AppButtonVariant::primary);
        clickInWindow(button);
        EXPECT_EQ(pressed, c.withAction ? 1 : 0);
        // The counter is not reset, so the expected count stays at 1 for rows with an action: the
        // earlier press is still in it and the busy one must add nothing.
        footer->setBusy(true);
        clickInWindow(button);
        EXPECT_EQ(pressed, c.withAction ? 1 : 0) << "a busy footer takes no press";
        EXPECT_TRUE(button->isLoading());
        EXPECT_LT(leading->geometry().right(), button->geometry().left());
    }
}

TEST_F(WorkbenchStepPartsTest, TheCardOverlayIsLighterCompactAndWithoutSubtitle) {
    Host host(320, 240);
    auto* card = new QWidget;
    host.layout->addWidget(card);
    auto* inner = new AppButton(QStringLiteral("重新生成"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(inner);
    host.show();
    int taps = 0;
    QObject::connect(inner, &QAbstractButton::clicked, [&] { ++taps; });
    // Created after the host is shown, when the card already has its final size, which the overlay
    // must match exactly.
    auto* overlay = WorkbenchTaskOverlay::forCard(QStringLiteral("正在生成素材图片"),
                                                  QStringLiteral("workbench-asset-generating-scene-7"), card);
    EXPECT_EQ(host.window.findChild<WorkbenchTaskOverlay*>(QStringLiteral("workbench-asset-generating-scene-7")), overlay);
    EXPECT_TRUE(overlay->isCard());
    EXPECT_DOUBLE_EQ(overlay->barrierOpacity(), 0.78);
    EXPECT_TRUE(overlay->indicator()->isCompact());
    EXPECT_EQ(overlay->findChild<QLabel*>(QString::fromLatin1(WorkbenchTaskOverlay::kSubtitleKey)), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(overlay)->text(QAccessible::Name),
              QStringLiteral("正在生成素材图片，处理中"));
    // The two rectangles compare directly because a child's geometry is given in its parent's
    // coordinates, where the card's own rectangle starts at 0,0.
    EXPECT_EQ(overlay->geometry(), card->rect());
    EXPECT_TRUE(card->rect().contains(overlay->indicator()->geometry()));
    clickInWindow(inner);
    EXPECT_EQ(taps, 0) << "the card under the overlay takes no tap";
    host.window.grab().save(testing::screenshotPath(QStringLiteral("workbench_card_overlay.png")));
    // Plain delete takes the overlay out of the card at once. With deleteLater it would still be
    // there for the next click, and the count would stay at 0.
    delete overlay;
    clickInWindow(inner);
    EXPECT_EQ(taps, 1);
}

TEST_F(WorkbenchStepPartsTest, ConfirmationsAnswerTheActionsOutcomeOrCancelled) {
    // One row per dialog and answer. The tap picks the answer, and ran tells whether the command
    // behind the dialog may have been executed.
    struct Case {
        const char* name;
        AppConfirmDialogConfig config;
        QString title;
        QString message;  // empty: not checked
        QString confirmLabel;
        const char* tap;  // a button key, or "barrier"
        bool ran;
    };
    const std::vector<Case> cases{
        {"declining a batch deletion", deleteShotsConfirmation(3), QStringLiteral("确认批量删除分镜？"),
         QStringLiteral("将删除当前剧集选中的 3 个分镜，此操作不可撤销。"), QStringLiteral("确认删除"),
         AppConfirmDialog::kCancelKey, false},
        {"confirming a batch deletion", deleteShotsConfirmation(3), QStringLiteral("确认批量删除分镜？"), {},
         QStringLiteral("确认删除"), AppConfirmDialog::kConfirmKey, true},
        {"deleting an asset", deleteAssetConfirmation(QStringLiteral("老宅")), QStringLiteral("确认删除素材？"),
         QStringLiteral("删除后将从当前副本中移除“老宅”，此操作不可撤销。"), QStringLiteral("确认删除"),
         AppConfirmDialog::kConfirmKey, true},
        {"deleting one shot", deleteShotConfirmation(), QStringLiteral("确认删除分镜？"),
         QStringLiteral("删除后将以服务端返回的最新分镜剧本为准，此操作不可撤销。"), QStringLiteral("确认删除"),
         AppConfirmDialog::kConfirmKey, true},
        {"generating all characters", generateAllImagesConfirmation(WorkbenchAssetKind::character),
         QStringLiteral("确认一键生成人物图片？"), {}, QStringLiteral("确认生成"), AppConfirmDialog::kConfirmKey, true},
        {"generating all scenes, dismissed", generateAllImagesConfirmation(WorkbenchAssetKind::scene),
         QStringLiteral("确认一键生成场景图片？"), {}, QStringLiteral("确认生成"), "barrier", false},
        {"generating all props, declined", generateAllImagesConfirmation(WorkbenchAssetKind::prop),
         QStringLiteral("确认一键生成道具图片？"), {}, QStringLiteral("确认生成"), AppConfirmDialog::kCancelKey, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(1000, 700);
        auto* context = new QWidget;
        host.layout->addWidget(context);
        host.show();
        int runs = 0;
        // The returned task is held, not awaited, because it cannot finish until the dialog is
        // answered. The call has to open the dialog before it returns, since the next step already
        // looks for the topmost route.
        auto asked = runConfirmedCommand(context, c.config, [&runs]() -> QCoro::Task<WorkbenchCommandOutcome<>> {
            ++runs;
            co_return WorkbenchCommandOutcome<>::applied();
        });
        auto* route = AppDialogRoute::topOf(&host.window);
        ASSERT_NE(route, nullptr);
        // The cast gives null for any other kind of content, so the assertion below also proves
        // which dialog was opened.
        auto* dialog = qobject_cast<AppConfirmDialog*>(route->content());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), c.title);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialog->findChild<QLabel*>(QString::fromLatin1(AppConfirmDialog::kMessageKey))->text(), c.message);
        }
        EXPECT_EQ(dialog->confirmButton()->label(), c.confirmLabel);
        EXPECT_EQ(dialog->confirmButton()->variant(), AppButtonVariant::danger);
        if (QString::fromLatin1(c.tap) == QLatin1String("barrier")) {
            // The point lies near the top left corner of the route, well away from the dialog's
            // buttons, so the click lands on the barrier.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            clickInWindow(dialog->findChild<QWidget*>(QString::fromLatin1(c.tap)));
        }
        // Awaiting comes after the tap; the other way round, the test would wait for an answer
        // that nobody gives.
        const WorkbenchCommandOutcome<> outcome = awaitTask(asked);
        EXPECT_EQ(runs, c.ran ? 1 : 0);
        EXPECT_EQ(outcome.status, c.ran ? WorkbenchCommandStatus::applied : WorkbenchCommandStatus::cancelled);
        if (!c.ran) {
            EXPECT_EQ(outcome.reason, WorkbenchCommandReason::cancelled);
        }
    }
}

// Covers the context widget being deleted while its dialog is still open. A yes that arrives
// afterwards must not run the command, whose owner may be gone, and the caller still gets an
// outcome instead of a task that never ends.
TEST_F(WorkbenchStepPartsTest, AConfirmationWhoseContextWentAnswersCancelledEvenOnYes) {
    Host host(1000, 700);
    auto* context = new QWidget;
    host.layout->addWidget(context);
    host.show();
    int runs = 0;
    auto asked = runConfirmedCommand(context, deleteShotConfirmation(), [&runs]() -> QCoro::Task<WorkbenchCommandOutcome<>> {
        ++runs;
        co_return WorkbenchCommandOutcome<>::applied();
    });
    auto* route = AppDialogRoute::topOf(&host.window);
    ASSERT_NE(route, nullptr);
    // The button is fetched before the context is deleted and clicked after it, which works only
    // because the dialog hangs on the window and not on the context.
    auto* confirm = qobject_cast<AppConfirmDialog*>(route->content())->confirmButton();
    delete context;
    clickInWindow(confirm);
    EXPECT_EQ(awaitTask(asked).status, WorkbenchCommandStatus::cancelled);
    EXPECT_EQ(runs, 0);
}

// Derives the episode id from the number but keeps the two apart: episode 1 has id 100. Code that
// mixed them up would therefore miss the episode. Shot ids and shot numbers are equal here, so a
// mix-up between those would not show.
ScriptEpisode episode(std::int64_t number, std::vector<std::int64_t> shotIds) {
    ScriptEpisode e{.episodeId = number * 100, .episodeNo = number};
    for (const auto id : shotIds) e.shots.push_back(ScriptShot{.shotId = id, .shotNo = id});
    return e;
}

TEST_F(WorkbenchStepPartsTest, ShotSelectionKeepsOnlyPicksThatSurviveANewEpisodeList) {
    struct Case {
        const char* name;
        std::vector<ScriptEpisode> replacement;
        std::optional<std::int64_t> episode;
        std::set<std::int64_t> ids;
        bool selecting;
    };
    const std::vector<Case> cases{
        {"the same list keeps everything", {episode(1, {1, 2, 3}), episode(2, {4})}, 1, {1, 2, 3}, true},
        {"a deleted shot leaves the picks", {episode(1, {1, 3}), episode(2, {4})}, 1, {1, 3}, true},
        {"the episode without shots ends the selection", {episode(1, {}), episode(2, {4})}, std::nullopt, {}, false},
        {"the episode gone ends the selection", {episode(2, {4})}, std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbenchShotSelection selection;
        selection.rebuild({episode(1, {1, 2, 3}), episode(2, {4})});
        // The argument is the episode number, not the id of 100, and selectedEpisode answers with
        // the same number.
        selection.startSelecting(1);
        for (const std::int64_t id : {1, 2, 3}) selection.toggle(id);
        EXPECT_EQ(selection.selectedCount(), 3);
        // Besides checking 3 + 1 shots, this call makes the selection build its flat list before
        // the rebuild. Without it there would be no old list that could wrongly survive.
        EXPECT_EQ(selection.allShots().size(), 4U);
        selection.rebuild(c.replacement);
        EXPECT_EQ(selection.selectedEpisode(), c.episode);
        EXPECT_EQ(selection.selectedShotIds(), c.ids);
        EXPECT_EQ(selection.isSelecting(), c.selecting);
        // The expected total is counted from the replacement itself: dropping shot 2 leaves 2 + 1
        // = 3, and emptying episode 1 leaves 0 + 1 = 1.
        std::size_t shots = 0;
        for (const auto& e : c.replacement) shots += e.shots.size();
        EXPECT_EQ(selection.allShots().size(), shots) << "the cached list is dropped with the old map";
        // Ties the dialog text to the picks that survived: after the loss of shot 2 it must speak
        // of 2 shots, not of the 3 picked at first.
        EXPECT_EQ(deleteShotsConfirmation(selection.selectedCount()).message,
                  QStringLiteral("将删除当前剧集选中的 %1 个分镜，此操作不可撤销。").arg(c.ids.size()));
    }
}

// The read-only notice takes the place of the prompt in the same field, so the prompt has to be
// kept elsewhere while the notice is shown.
TEST_F(WorkbenchStepPartsTest, TheSecondStepTurnsReadOnlyWithItsNoticeAndGivesThePromptBack) {
    Host host(600, 300);
    std::vector<QString> edits;
    auto* input = new WorkbenchScriptRegenerationInput(QStringLiteral("节奏再快一些"),
                                                       [&](const QString& t) { edits.push_back(t); });
    host.layout->addWidget(input);
    host.layout->addStretch(1);
    host.show();
    EXPECT_EQ(input->field()->text(), QStringLiteral("节奏再快一些"));
    input->setReadOnly(true);
    EXPECT_EQ(input->field()->text(), QStringLiteral("分镜已生成，第二步内容仅可查看"));
    auto* editor = input->field()->plainTextEdit();
    ASSERT_NE(editor, nullptr);
    clickInWindow(editor);
    testing::typeText(editor, QStringLiteral("改"));
    EXPECT_EQ(input->field()->text(), QStringLiteral("分镜已生成，第二步内容仅可查看"));
    // Neither the swap to the notice nor the typed character may reach the callback; otherwise the
    // notice could be stored as the user's prompt.
    EXPECT_TRUE(edits.empty());
    input->setReadOnly(false);
    EXPECT_EQ(input->field()->text(), QStringLiteral("节奏再快一些"));
    // The editor is asked for again, so the test does not depend on the earlier pointer outliving
    // the switch back.
    clickInWindow(input->field()->plainTextEdit());
    testing::typeText(input->field()->plainTextEdit(), QStringLiteral("！"));
    // Exactly one edit means that putting the prompt back was not reported either; the single
    // entry comes from the typed character.
    EXPECT_EQ(edits.size(), 1U);
    EXPECT_EQ(input->promptText(), edits.back());
}

}  // namespace
}  // namespace corvane
