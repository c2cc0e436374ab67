/*
 * Opens the export dialog over a test window and checks its ticks, its confirm button, the
 * submitting state and the narrow form by clicking its widgets. The fixture supplies the dialog's
 * state and callbacks, and the callbacks record what they receive. A confirmed submission keeps
 * running until m_release is completed, while its flag lives in m_scope under a key made from the
 * selection, so a dialog opened later can see it. Opening and closing need a few rounds of the
 * event loop before the result is checked.
 */
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/export/screens/export_dialog.h"
#include "platform/completer.h"
#include "tests/support/root_scope_harness.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;
using Outcome = WorkbenchCommandOutcome<>;

// Takes the completer by value because the coroutine outlives the call. Copies share one
// completion, so m_release.complete() ends the wait, while assigning a new completer to m_release
// leaves a running submission on the old one.
QCoro::Task<Outcome> heldSubmission(platform::Completer<void> release) {
    co_await release.wait();
    co_return Outcome::applied();
}

ExportEpisodeCandidate candidate(std::int64_t id, std::int64_t number, bool selected = false) {
    return {.episodeId = id, .episodeNo = number, .title = QStringLiteral("第%1话").arg(number), .selected = selected};
}

// The export dialog on its own over a window, its mirrors and its submission recorded.
class ExportDialogTest : public ::testing::Test {
public:
    // The toast is shared by the whole process, so it is reset here and again in the destructor to
    // keep one test's message out of the next.
    ExportDialogTest() {
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        AppToast::reset();
    }
    ~ExportDialogTest() override {
        // The order matters: a held submission ends first, then open dialogs close, then the event
        // loop runs what they queued. All this happens while the window, the scope and the
        // recording vectors still exist, since members are destroyed after this body.
        m_release.complete();
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        AppToast::reset();
    }

    // The callbacks capture this, so a dialog must not outlive the fixture; the destructor closes
    // whatever is open. The default project id 7 shows up again in the expected submission key.
    ExportDialogInputs inputs(std::vector<ExportEpisodeCandidate> candidates, std::optional<std::int64_t> projectId = 7) {
        WorkbenchState state;
        state.projectId = projectId;
        state.exportEpisodes = std::move(candidates);
        return {.state = state,
                .onSelectAll = [this](bool selected) { selectAlls.push_back(selected); },
                .onToggle = [this](std::int64_t number, bool selected) { toggles.emplace_back(number, selected); },
                .submit = [this](ExportDialogResult result) {
                    submitted.push_back(result);
                    return heldSubmission(m_release);
                }};
    }
    // The body belongs to its dialog route, so the returned pointer must not be used once the
    // route is popped or the dialog has closed on confirm.
    ExportDialogBody* open(ExportDialogInputs given) {
        EXPECT_TRUE(showExportDialog(&m_window, testing::refOf(m_scope), std::move(given)));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return body();
    }
    // Null means that no dialog lies over the window, which is how the tests see that one has
    // closed.
    ExportDialogBody* body() const {
        auto* route = AppDialogRoute::topOf(&m_window);
        return route ? route->findChild<ExportDialogBody*>() : nullptr;
    }
    std::vector<bool> ticks(ExportDialogBody* shown) const {
        std::vector<bool> values;
        for (auto* row : shown->rows()) values.push_back(row->isTicked());
        return values;
    }

    // Holds the submission flags, which outlast the dialog that set them.
    platform::ProviderScope m_scope;
    testing::TestWindow m_window{1000, 800};
    platform::Completer<void> m_release;
    // These three record the callbacks in the order they arrive. A toggle is reported with the
    // episode's number, not its id: unticking candidate(32, 2) gives {2, false}.
    std::vector<bool> selectAlls;
    std::vector<std::pair<std::int64_t, bool>> toggles;
    std::vector<ExportDialogResult> submitted;
};

TEST_F(ExportDialogTest, TicksChangeTheDialogsListAndAreMirroredOnce) {
    auto* shown = open(inputs({candidate(31, 1), candidate(32, 2, true), candidate(33, 3)}));
    ASSERT_NE(shown, nullptr);
    auto* all = shown->selectAllRow();
    EXPECT_EQ(all->label(), QStringLiteral("全部剧集（共 3 集）"));
    EXPECT_FALSE(all->isTicked());
    EXPECT_EQ(ticks(shown), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(shown->rows()[0]->label(), QStringLiteral("第 1 集 · 第1话"));
    EXPECT_EQ(shown->rows()[2]->objectName(), QStringLiteral("workbench-export-episode-3"));

    clickInWindow(all);
    EXPECT_TRUE(all->isTicked());
    EXPECT_EQ(ticks(shown), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(selectAlls, std::vector<bool>{true});
    clickInWindow(shown->rows()[1]);
    EXPECT_FALSE(all->isTicked()) << "one unticked row unticks the select-all row";
    // A single entry: ticking everything through the select-all row was reported as one select-all
    // and not as separate toggles.
    EXPECT_EQ(toggles, (std::vector<std::pair<std::int64_t, bool>>{{2, false}}));
    EXPECT_EQ(shown->candidates()[1].selected, false);
    // Row 2 is unticked at this point, so the first click ticks all rows again and the second
    // clears them, adding true and then false to the record.
    clickInWindow(all);
    clickInWindow(all);
    EXPECT_EQ(selectAlls, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(ticks(shown), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(shown->confirmButton()->isEnabled());
    EXPECT_TRUE(submitted.empty());
}

TEST_F(ExportDialogTest, WithoutAnExportableSelectionConfirmStaysOff) {
    struct Case {
        const char* name;
        std::vector<ExportEpisodeCandidate> candidates;
        std::optional<std::int64_t> projectId;
    };
    // A ticked row is not enough. Episode id 0 does not count as exportable, and in that case the
    // valid episode 9 is unticked; a missing project or project id 0 blocks the export even with a
    // valid episode ticked.
    for (const auto& c : std::vector<Case>{{"no candidates", {}, 7},
                                           {"only episode id 0 selected", {candidate(0, 1, true), candidate(9, 2)}, 7},
                                           {"no project", {candidate(9, 1, true)}, std::nullopt},
                                           {"project id 0", {candidate(9, 1, true)}, 0}}) {
        SCOPED_TRACE(c.name);
        auto* shown = open(inputs(c.candidates, c.projectId));
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(shown->confirmButton()->isEnabled());
        clickInWindow(shown->confirmButton());
        EXPECT_EQ(body(), shown) << "a disabled confirm keeps the dialog";
        // Closes this round's dialog so that the next one does not open on top of it.
        AppDialogRoute::topOf(&m_window)->pop();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // The empty list says so and its select-all row takes no tap.
    auto* shown = open(inputs({}));
    EXPECT_EQ(shown->selectAllRow()->label(), QStringLiteral("全部剧集（共 0 集）"));
    EXPECT_FALSE(shown->selectAllRow()->isEnabled());
    EXPECT_FALSE(shown->selectAllRow()->isTicked());
    auto* empty = shown->findChild<QLabel*>(QStringLiteral("workbench-export-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("暂无可导出的剧集"));
    clickInWindow(shown->selectAllRow());
    EXPECT_TRUE(selectAlls.empty());
    EXPECT_TRUE(submitted.empty());
}

TEST_F(ExportDialogTest, ConfirmClosesAtOnceAndTheSameSelectionShowsSubmittingUntilItEnds) {
    // Episode 42 is listed before 41 on purpose: the submitted list must keep this order, while
    // the key must not depend on it.
    const std::vector<ExportEpisodeCandidate> list = {candidate(42, 2, true), candidate(41, 1, true), candidate(43, 3)};
    auto* shown = open(inputs(list));
    EXPECT_EQ(shown->confirmButton()->label(), QStringLiteral("确认导出"));
    clickInWindow(shown->confirmButton());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(body(), nullptr) << "closed without waiting for the export";
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].episodes, list) << "the whole list in the dialog's order";
    EXPECT_FALSE(submitted[0].publishToSquare);
    // The key joins the project id, the ticked episode ids in rising order and the publish choice.
    // The ticked 42 and 41 become 41,42, and the unticked 43 is left out.
    const auto key = exportSubmissionKey(7, list);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, QStringLiteral("7|episodes:41,42:publish:0"));
    // The dialog is gone, but the submission still waits on m_release, so its flag stays set.
    EXPECT_TRUE(testing::refOf(m_scope).read(exportSubmissionFlagProvider, *key)->state());

    // The same selection in another order is the same submission.
    shown = open(inputs({candidate(41, 1, true), candidate(42, 2, true), candidate(43, 3)}));
    EXPECT_TRUE(shown->isSubmitting());
    EXPECT_EQ(shown->confirmButton()->label(), QStringLiteral("提交中..."));
    EXPECT_TRUE(shown->confirmButton()->isLoading());
    EXPECT_FALSE(shown->confirmButton()->isEnabled());
    EXPECT_FALSE(shown->selectAllRow()->isEnabled());
    for (auto* row : shown->rows()) EXPECT_FALSE(row->isEnabled());
    clickInWindow(shown->rows()[2]);
    clickInWindow(shown->confirmButton());
    EXPECT_TRUE(toggles.empty());
    EXPECT_EQ(submitted.size(), 1u) << "nothing starts while the selection runs";

    // No events are processed between this and the checks, so the flag and the open dialog must
    // change within the call itself.
    m_release.complete();
    EXPECT_FALSE(shown->isSubmitting()) << "the dialog follows the flag";
    EXPECT_EQ(shown->confirmButton()->label(), QStringLiteral("确认导出"));
    EXPECT_TRUE(shown->confirmButton()->isEnabled());
    EXPECT_TRUE(shown->rows()[2]->isEnabled());
    AppDialogRoute::topOf(&m_window)->pop();

    // Another selection of the project is not held by the first.
    m_release = platform::Completer<void>();
    open(inputs(list));
    clickInWindow(body()->confirmButton());
    // Episode 43 alone gives another key than 41,42, so the flag set by the click above does not
    // belong to this dialog.
    shown = open(inputs({candidate(43, 3, true)}));
    EXPECT_FALSE(shown->isSubmitting());
    EXPECT_TRUE(shown->confirmButton()->isEnabled());
}

TEST_F(ExportDialogTest, ASubmissionThatCannotStartTellsTheUserAndFreesItsSelection) {
    auto given = inputs({candidate(41, 1, true)});
    // This lambda is a plain function and not a coroutine: it throws during the call itself,
    // before there is a task to await.
    given.submit = [](ExportDialogResult) -> QCoro::Task<Outcome> { throw std::runtime_error("no port"); };
    auto* shown = open(std::move(given));
    clickInWindow(shown->confirmButton());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // The dialog closes even though the submission failed, so the toast is what tells the user.
    EXPECT_EQ(body(), nullptr);
    ASSERT_TRUE(AppToast::current());
    EXPECT_EQ(AppToast::current()->message, QStringLiteral("导出提交失败，请稍后重试"));
    EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::info);
    // Had the flag stayed set, a dialog opened with this selection would show as submitting and
    // could not be confirmed.
    EXPECT_FALSE(testing::refOf(m_scope).read(exportSubmissionFlagProvider, *exportSubmissionKey(7, {candidate(41, 1, true)}))->state());
}

TEST_F(ExportDialogTest, TheNarrowFormFillsTheWindowWithItsTiles) {
    // One pixel below the limit: 599 gives the full-screen form and 600, further down, the desktop
    // one.
    m_window.resize(599, 800);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto* shown = open(inputs({candidate(41, 1, true), candidate(42, 2)}));
    ASSERT_NE(shown, nullptr);
    auto* dialog = qobject_cast<AppDialog*>(AppDialogRoute::topOf(&m_window)->content());
    EXPECT_EQ(dialog->objectName(), QStringLiteral("export-mobile-full-screen"));
    EXPECT_EQ(dialog->form(), AppDialogForm::fullScreen);
    EXPECT_EQ(dialog->title(), QStringLiteral("导出视频"));
    EXPECT_TRUE(shown->isNarrow());
    EXPECT_EQ(shown->selectAllRow()->look(), ExportEpisodeCheckboxRow::Look::tile) << "no desktop theme above";
    EXPECT_EQ(shown->selectAllRow()->height(), ExportEpisodeCheckboxRow::kTileHeight);
    EXPECT_TRUE(shown->findChild<QLabel*>());
    clickInWindow(shown->rows()[1]);
    EXPECT_EQ(toggles, (std::vector<std::pair<std::int64_t, bool>>{{2, true}}));
    // A new dialog is opened after this resize, so the check covers the form picked on opening,
    // not a change of one already shown.
    m_window.resize(600, 800);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    AppDialogRoute::topOf(&m_window)->pop();
    shown = open(inputs({candidate(41, 1, true)}));
    EXPECT_FALSE(shown->isNarrow());
    EXPECT_EQ(shown->selectAllRow()->look(), ExportEpisodeCheckboxRow::Look::row);
    EXPECT_EQ(qobject_cast<AppDialog*>(AppDialogRoute::topOf(&m_window)->content())->objectName(),
              QStringLiteral("workbench-export-dialog"));
}

}  // namespace
}  // namespace corvane
