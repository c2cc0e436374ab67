/*
 * Exercises the widget that shows the shot script, and the function that decides what a finished
 * edit sends. The widget tests place it in a real window with two episodes and hand it callbacks
 * that record their arguments and then either raise a conflict or report success. Clicks go to
 * widgets found by object name, and the results are read from the toast, the widget's own state
 * and the recorded arguments. The last test calls changedShotFields directly and needs no window.
 */
#include "app/core/app_error.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/workbench/storyboard/screens/storyboard_script_sections.h"
#include "platform/manual_clock.h"
#include "tests/support/await_task.h"
#include "tests/support/toast_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

// The visual text is built from the id, so shot 1 reads 画面1. The field test at the end relies on
// that to type a text equal to the existing one.
ScriptShot shotOf(std::int64_t id, std::int64_t number, double seconds = 5) {
    return {.shotId = id, .shotNo = number, .visual = QStringLiteral("画面") + QString::number(id),
            .durationSeconds = seconds, .contentVersion = 1};
}

// Episode 10 has three shots, enough to reorder and to select some but not all. Episode 20 has a
// single one, shot 4, for the rule that an episode keeps its last shot. Shot numbers start again
// at 1 in each episode, while ids do not repeat.
std::vector<ScriptEpisode> twoEpisodes() {
    return {{.episodeId = 10, .episodeNo = 1, .title = QStringLiteral("旧信"), .shots = {shotOf(1, 1), shotOf(2, 2), shotOf(3, 3)}},
            {.episodeId = 20, .episodeNo = 2, .title = QStringLiteral("码头"), .shots = {shotOf(4, 1)}}};
}

// The shot script over callbacks that note what they were asked and answer as told.
class StoryboardScriptSectionsTest : public ::testing::Test {
public:
    using Outcome = WorkbenchCommandOutcome<>;

    // The actions are taken by value, so changing the caller's struct afterwards does not reach a
    // widget already shown. A test that needs other callbacks has to call this again.
    StoryboardScriptSections* show(StoryboardStepActions actions) {
        auto* sections = new StoryboardScriptSections(std::move(actions), &m_window);
        sections->setGeometry(0, 0, 900, 1400);
        sections->setEpisodes(twoEpisodes(), {}, {}, {});
        sections->show();
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        return sections;
    }
    // Searches the whole window, which is how widgets of a dialog are found. It looks once without
    // waiting and gives null if no visible widget has the name, so callers wrap it in waitUntil or
    // assert on the result.
    template <typename T>
    T* windowChild(const QString& key) {
        for (auto* widget : m_window.findChildren<T*>(key))
            if (widget->isVisibleTo(&m_window)) return widget;
        return nullptr;
    }
    // Searches below the sections only and waits for a visible match, since a click may change the
    // widgets after a delay. If none appears it records a failure and returns null.
    template <typename T = QWidget>
    T* shown(StoryboardScriptSections* sections, const QString& key) {
        T* found = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (auto* widget : sections->findChildren<T*>(key))
                if (widget->isVisibleTo(&m_window)) found = widget;
            return found != nullptr;
        })) << key.toStdString();
        return found;
    }

    testing::TestWindow m_window{900, 1400};
    // Declared before m_toasts, which is given its address and so must be built after it and
    // destroyed before it.
    platform::ManualClock m_toastClock;
    testing::ScopedToastClock m_toasts{&m_toastClock};
};

QCoro::Task<WorkbenchCommandOutcome<>> raiseConflict() {
    throw ConflictError(QStringLiteral("conflict"));
    // Never reached, but needed: a co_return makes this function a coroutine. The exception is
    // then stored in the task and raised when the task is awaited, instead of escaping from the
    // call itself.
    co_return WorkbenchCommandOutcome<>::applied();
}

TEST_F(StoryboardScriptSectionsTest, ARaisedReorderIsToldLetsTheEpisodeGoAndPutsTheOrderBack) {
    std::vector<std::vector<std::int64_t>> sent;
    StoryboardStepActions actions;
    actions.reorderShots = [&](std::int64_t, std::vector<std::int64_t> order) {
        sent.push_back(order);
        return raiseConflict();
    };
    auto* sections = show(actions);
    const ScriptEpisode episode = twoEpisodes().front();
    // Moves the shot at index 0 to index 2 of the resulting list: 1, 2, 3 becomes 2, 3, 1. The
    // callback gets the complete new order, not just the moved shot.
    testing::awaitTask(sections->reorder(10, 0, 2));
    ASSERT_EQ(sent, (std::vector<std::vector<std::int64_t>>{{2, 3, 1}}));
    EXPECT_FALSE(sections->isReordering(10));
    // The episode passed in has its original order, so equality shows that no reordered list is
    // still laid over it after the failure.
    EXPECT_EQ(sections->shownShots(episode), episode.shots);
    EXPECT_EQ(testing::shownToastMessage(), userMessageForError(ConflictError(QStringLiteral("conflict"))).value());
    // The episode takes the next drag.
    testing::awaitTask(sections->reorder(10, 0, 1));
    // A second entry proves that the callback was called again. Had the episode stayed marked as
    // reordering, the second move could have been dropped without a sound.
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(StoryboardScriptSectionsTest, RaisedSaveAddAndDeleteAreToldAndKeepWhatWasTyped) {
    StoryboardStepActions actions;
    actions.saveShot = [](std::int64_t, nlohmann::json, std::int64_t) { return raiseConflict(); };
    actions.addShot = [](std::int64_t, std::int64_t) { return raiseConflict(); };
    actions.deleteScriptShot = [](std::int64_t) { return raiseConflict(); };
    auto* sections = show(actions);
    const QString table = userMessageForError(ConflictError(QStringLiteral("conflict"))).value();

    clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-edit-shot-1")));
    auto* visual = shown<QPlainTextEdit>(sections, QStringLiteral("workbench-storyboard-field-1-画面"));
    visual->setPlainText(QStringLiteral("新的画面"));
    // The button that opened the editor also finishes it: the second click sends the changed
    // visual, and the callback raises the conflict.
    clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-edit-shot-1")));
    ASSERT_TRUE(waitUntil([&] { return testing::shownToastMessage() == table; }));
    EXPECT_TRUE(sections->isEditing(1));
    // The field is looked up again and not read through `visual`, so the check covers what is on
    // screen after the failure.
    EXPECT_EQ(shown<QPlainTextEdit>(sections, QStringLiteral("workbench-storyboard-field-1-画面"))->toPlainText(),
              QStringLiteral("新的画面"));

    std::vector<std::int64_t> added;
    actions.addShot = [&](std::int64_t episodeId, std::int64_t seconds) {
        // Packs both arguments into one number: episode 10 with 7 seconds gives 10 * 100 + 7 =
        // 1007.
        added.push_back(episodeId * 100 + seconds);
        return raiseConflict();
    };
    AppToast::reset();
    // The first widget is removed before another is shown with the new addShot, so the window does
    // not hold two sets of widgets with the same names.
    delete sections;
    auto* adding = show(actions);
    clickInWindow(shown(adding, QStringLiteral("workbench-storyboard-episode-10-add")));
    auto* duration = windowChild<QLineEdit>(QStringLiteral("workbench-storyboard-add-duration"));
    ASSERT_TRUE(duration);
    EXPECT_EQ(duration->text(), QStringLiteral("5"));
    // Zero, a negative number, a word and an empty text must each leave the dialog open. None may
    // reach the callback either, which the exact comparison of `added` confirms further down.
    for (const QString& refused : {QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral("两"), QString()}) {
        duration->setText(refused);
        clickInWindow(windowChild<QWidget>(QStringLiteral("workbench-storyboard-add-confirm")));
        EXPECT_TRUE(AppDialogRoute::topOf(&m_window)) << refused.toStdString();
    }
    // The spaces around the 7 are accepted and do not make the text invalid.
    duration->setText(QStringLiteral(" 7 "));
    clickInWindow(windowChild<QWidget>(QStringLiteral("workbench-storyboard-add-confirm")));
    ASSERT_TRUE(waitUntil([&] { return !added.empty(); }));
    EXPECT_EQ(added, std::vector<std::int64_t>{1007});
    ASSERT_TRUE(waitUntil([&] { return testing::shownToastMessage() == table; }));

    // The same conflict text is expected again, so the toast of the failed add has to go first.
    AppToast::reset();
    clickInWindow(shown(adding, QStringLiteral("workbench-storyboard-delete-shot-2")));
    ASSERT_TRUE(waitUntil([&] { return windowChild<QWidget>(QStringLiteral("app-confirm-dialog-confirm")) != nullptr; }));
    clickInWindow(windowChild<QWidget>(QStringLiteral("app-confirm-dialog-confirm")));
    ASSERT_TRUE(waitUntil([&] { return testing::shownToastMessage() == table; }));
}

TEST_F(StoryboardScriptSectionsTest, AnEpisodeKeepsOneShotAndTheBatchNeverTakesThemAll) {
    std::vector<std::vector<std::int64_t>> batches;
    StoryboardStepActions actions;
    actions.deleteScriptShot = [](std::int64_t) -> QCoro::Task<WorkbenchCommandOutcome<>> {
        co_return WorkbenchCommandOutcome<>::applied();
    };
    actions.deleteScriptShots = [&](std::vector<std::int64_t> ids) -> QCoro::Task<WorkbenchCommandOutcome<>> {
        batches.push_back(ids);
        co_return WorkbenchCommandOutcome<>::applied();
    };
    auto* sections = show(actions);
    // Shot 4 is the only one in episode 20, so its delete button is disabled and its tooltip gives
    // the reason.
    auto* single = shown<AppIconButton>(sections, QStringLiteral("workbench-storyboard-delete-shot-4"));
    EXPECT_EQ(single->tooltip(), QStringLiteral("每集至少保留一个分镜"));
    EXPECT_FALSE(single->isEnabled());
    EXPECT_EQ(shown<AppIconButton>(sections, QStringLiteral("workbench-storyboard-delete-shot-1"))->tooltip(),
              QStringLiteral("删除分镜"));

    // An edit in each episode; selecting in the first drops only its own.
    clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-edit-shot-1")));
    clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-edit-shot-4")));
    ASSERT_TRUE(sections->isEditing(1) && sections->isEditing(4));
    clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-episode-10-delete-batch")));
    EXPECT_FALSE(sections->isEditing(1));
    EXPECT_TRUE(sections->isEditing(4));

    struct Step {
        std::int64_t toggle;
        bool canDelete;
    };
    // The selection grows from 1 to 1, 2 and then to 1, 2, 3, which is the whole episode, so
    // deleting is blocked. Toggling 3 once more takes it out, and deleting 1 and 2 is allowed
    // again.
    for (const Step& step : std::vector<Step>{{1, true}, {2, true}, {3, false}, {3, true}}) {
        SCOPED_TRACE(step.toggle);
        clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-select-shot-") + QString::number(step.toggle)));
        EXPECT_EQ(shown(sections, QStringLiteral("workbench-storyboard-episode-10-delete-selected"))->isEnabled(), step.canDelete);
    }
    clickInWindow(shown(sections, QStringLiteral("workbench-storyboard-episode-10-delete-selected")));
    ASSERT_TRUE(waitUntil([&] { return windowChild<QWidget>(QStringLiteral("app-confirm-dialog-confirm")) != nullptr; }));
    clickInWindow(windowChild<QWidget>(QStringLiteral("app-confirm-dialog-confirm")));
    ASSERT_TRUE(waitUntil([&] { return !batches.empty(); }));
    EXPECT_EQ(batches.front(), (std::vector<std::int64_t>{1, 2}));
    // Selecting ends after the batch was applied, later than the callback's call, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !sections->selection().isSelecting(); }));
}

TEST(StoryboardShotFieldsTest, AFinishedEditSendsOnlyTheFieldsThatChanged) {
    const ScriptShot shot = shotOf(1, 1, 5);
    struct Case {
        const char* name;
        std::map<QString, QString> edits;
        nlohmann::json sent;
    };
    // The shot lasts 5 seconds and reads 画面1. The unit 秒 may follow the number with or without a
    // space, and 6.6 rounds to 7. Durations that are zero, negative or not a number are left out,
    // as are values equal to the present ones, so the last case sends the dialogue alone.
    const std::vector<Case> cases{
        {"8 with a spaced 秒", {{QStringLiteral("推荐时长"), QStringLiteral("8 秒")}}, {{"durationSeconds", 8}}},
        {"5秒 is the same", {{QStringLiteral("推荐时长"), QStringLiteral("5秒")}}, nlohmann::json::object()},
        {"zero", {{QStringLiteral("推荐时长"), QStringLiteral("0 秒")}}, nlohmann::json::object()},
        {"negative", {{QStringLiteral("推荐时长"), QStringLiteral("-3")}}, nlohmann::json::object()},
        {"words", {{QStringLiteral("推荐时长"), QStringLiteral("五秒")}}, nlohmann::json::object()},
        {"a fraction rounds", {{QStringLiteral("推荐时长"), QStringLiteral("6.6秒")}}, {{"durationSeconds", 7}}},
        {"visual and dialogue",
         {{QStringLiteral("画面"), QStringLiteral("画面1")}, {QStringLiteral("台词"), QStringLiteral("你好")}},
         {{"dialogue", "你好"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changedShotFields(shot, c.edits), c.sent);
    }
}

}  // namespace
}  // namespace corvane
