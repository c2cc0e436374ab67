/*
 * Checks the dialog that creates an asset: its texts, the rule that enables the submit button, the
 * switch between narrow and wide form, and the course of a submit. The fixture opens the dialog
 * with a submit callback that records its arguments and then waits at a gate. A test can therefore
 * look at the dialog while a submit is still running, and let it finish by completing the gate.
 */
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/screens/asset_create_dialog.h"
#include "platform/completer.h"
#include "tests/assets/asset_screen_support.h"
#include "tests/support/await_task.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

// Complete input, so the submit button is enabled unless a test takes something away. The blanks
// around the project title are there to show that the dialog's title trims them.
AssetCreateDialogInput characterInput() {
    return {.kind = WorkbenchAssetKind::character, .count = 3, .projectTitle = QStringLiteral("  雨夜邮差 "),
            .projectId = 7, .scriptCopyId = 31, .scriptVersion = 4};
}

class AssetCreateDialogTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so open dialogs are popped while the window
    // still exists. The top route is asked for again after each pop until none is left.
    ~AssetCreateDialogTest() override {
        while (auto* route = AppDialogRoute::topOf(&m_window)) route->pop();
    }

    // The window is sized before the dialog is built, so the form is chosen for the tested width
    // from the start.
    AssetCreateDialog* open(AssetCreateDialogInput input, int width = 1440, int height = 900) {
        m_window.resize(width, height);
        m_window.show();
        EXPECT_TRUE(testing::waitUntilExposed(&m_window));
        AssetCreateDialog* dialog = showAssetCreateDialog(
            &m_window, std::move(input),
            [this](QWidget*, QString title, QString description, std::optional<QString> reference) -> QCoro::Task<void> {
                // Recorded before the wait below, so a test can count a submit that has not
                // finished yet.
                m_submits.push_back({title, description});
                m_references.push_back(reference);
                // The copy lives in the coroutine's frame and shares its state with the member:
                // completing m_gate ends a wait on the copy.
                platform::Completer<> gate = m_gate;
                co_await gate.wait();
            });
        // Handling one event can post further ones, so a few rounds are run before the dialog is
        // inspected.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return dialog;
    }
    // Searched anew on each call, so no pointer is kept across a change of form.
    AppButton* submitButton(AssetCreateDialog* dialog) {
        return dialog->findChild<AppButton*>(QStringLiteral("asset-upload-submit"));
    }

    testing::ScopedReducedMotion m_motion;
    testing::TestWindow m_window{1440, 900};
    std::vector<std::pair<QString, QString>> m_submits;
    std::vector<std::optional<QString>> m_references;
    platform::Completer<> m_gate;
};

// A blank project title is replaced by 未命名短剧, and a count of 0 is still written out. While
// submitting, the label no longer names the kind.
TEST(AssetCreateDialogTextTest, TitlesLabelsAndTheEnablingFollowTheInputs) {
    EXPECT_EQ(assetCreateDialogTitle(QStringLiteral("  "), 3, WorkbenchAssetKind::character),
              QStringLiteral("未命名短剧，共 3 个角色"));
    EXPECT_EQ(assetCreateDialogTitle(QStringLiteral(" 雨夜 "), 0, WorkbenchAssetKind::scene), QStringLiteral("雨夜，共 0 个场景"));
    EXPECT_EQ(assetCreateSubmitLabel(WorkbenchAssetKind::prop, false), QStringLiteral("新增道具并生成主图"));
    EXPECT_EQ(assetCreateSubmitLabel(WorkbenchAssetKind::prop, true), QStringLiteral("新增并生成中..."));
    struct Case {
        const char* name;
        std::function<void(AssetCreateDialogInput&)> change;
        bool submitting;
        bool enabled;
    };
    // Apart from the first, each row changes one thing about an input that would otherwise be
    // enabled. A version of 0 counts as unknown, just like a missing one.
    const std::vector<Case> cases{
        {"all known", [](auto&) {}, false, true},
        {"submitting", [](auto&) {}, true, false},
        {"no project", [](auto& i) { i.projectId.reset(); }, false, false},
        {"no copy", [](auto& i) { i.scriptCopyId.reset(); }, false, false},
        {"no copy version", [](auto& i) { i.scriptVersion.reset(); }, false, false},
        {"a version of 0", [](auto& i) { i.scriptVersion = 0; }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AssetCreateDialogInput input = characterInput();
        c.change(input);
        EXPECT_EQ(assetCreateSubmitEnabled(input, c.submitting), c.enabled);
    }
}

TEST_F(AssetCreateDialogTest, TheFormIsNarrowBelow840AndKeepsItsTexts) {
    // The two widths sit on either side of the limit: 839 is the last narrow one and 840 the first
    // wide one.
    for (const auto& [width, narrow] : {std::pair{839, true}, std::pair{840, false}}) {
        SCOPED_TRACE(width);
        AssetCreateDialog* dialog = open(characterInput(), width, 900);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->isNarrow(), narrow);
        EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-mobile-layout")) != nullptr, narrow);
        EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-mobile-footer")) != nullptr, narrow);
        EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-dialog")) != nullptr, !narrow);
        EXPECT_EQ(dialog->findChild<AppElidedLabel*>(QStringLiteral("asset-upload-title"))->text(),
                  QStringLiteral("雨夜邮差，共 3 个角色"));
        EXPECT_EQ(submitButton(dialog)->label(), QStringLiteral("新增角色并生成主图"));
        if (narrow) {
            EXPECT_EQ(dialog->geometry().size(), m_window.size()) << "the narrow form fills the window";
        } else {
            EXPECT_LE(dialog->width(), 1400);
            EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-history-empty")));
        }
        // Without this the next pass would open its dialog on top of this one.
        AppDialogRoute::topOf(&m_window)->pop();
    }
    // Crossing 840 while open changes the form and keeps what was typed.
    AssetCreateDialog* dialog = open(characterInput(), 1000, 900);
    dialog->titleText()->setText(QStringLiteral("林夏"));
    m_window.resize(700, 900);
    // The form may change only after the resize has been handled, so the test waits instead of
    // checking at once.
    ASSERT_TRUE(waitUntil([&] { return dialog->isNarrow(); }));
    EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("林夏"));
}

// A blank title does not disable the button; it is the click that brings up the error. The dialog
// must stay open so the title can be corrected.
TEST_F(AssetCreateDialogTest, ABlankTitleShowsTheErrorAndSendsNothing) {
    AssetCreateDialog* dialog = open(characterInput());
    dialog->titleText()->setText(QStringLiteral("   "));
    clickInWindow(submitButton(dialog));
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("asset-upload-error-text"));
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("请输入角色标题"));
    EXPECT_TRUE(m_submits.empty());
    EXPECT_EQ(AppDialogRoute::topOf(&m_window)->content(), dialog);
}

TEST_F(AssetCreateDialogTest, ASubmitSendsTrimmedTextsWithoutReferenceOnceWhileItRuns) {
    AssetCreateDialog* dialog = open(characterInput());
    dialog->titleText()->setText(QStringLiteral(" 林夏 "));
    dialog->descriptionText()->setText(QStringLiteral(" 邮局职员 \n"));
    clickInWindow(submitButton(dialog));
    ASSERT_TRUE(waitUntil([&] { return m_submits.size() == 1; }));
    // Trimming covers line breaks too: " 邮局职员 \n" arrives as 邮局职员.
    EXPECT_EQ(m_submits.front(), std::pair(QStringLiteral("林夏"), QStringLiteral("邮局职员")));
    EXPECT_EQ(m_references.front(), std::nullopt);
    EXPECT_TRUE(dialog->isSubmitting());
    EXPECT_EQ(submitButton(dialog)->label(), QStringLiteral("新增并生成中..."));
    EXPECT_FALSE(submitButton(dialog)->isEnabled());
    // Calls submit directly, because the disabled button would already stop a click. The task must
    // end although the gate is still shut, which shows that submit itself turns a second run away.
    testing::awaitTask(dialog->submit());  // ignored while one runs
    EXPECT_EQ(m_submits.size(), 1U);
    // Lets the recorded submit return; after that the button has to become usable again.
    m_gate.complete();
    ASSERT_TRUE(waitUntil([&] { return !dialog->isSubmitting(); }));
    EXPECT_TRUE(submitButton(dialog)->isEnabled());
}

// The title is filled in so that the missing version is the one thing that can keep the button
// disabled.
TEST_F(AssetCreateDialogTest, WithoutACopyVersionSubmitIsDisabledAndTheReferenceBoxIsInert) {
    AssetCreateDialogInput input = characterInput();
    input.scriptVersion.reset();
    AssetCreateDialog* dialog = open(input);
    dialog->titleText()->setText(QStringLiteral("林夏"));
    EXPECT_FALSE(submitButton(dialog)->isEnabled());
    clickInWindow(submitButton(dialog));
    auto* box = dialog->findChild<QWidget*>(QStringLiteral("asset-upload-reference-box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size(), QSize(108, 108));
    EXPECT_EQ(box->toolTip(), QStringLiteral("添加参考图片"));
    clickInWindow(box);
    // Gives a wrongly started submit or a newly opened dialog time to show up, as the checks below
    // expect nothing to have happened.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(m_submits.empty());
    EXPECT_EQ(AppDialogRoute::topOf(&m_window)->content(), dialog);
    testing::saveAssetShot(&m_window, QStringLiteral("asset-create-1440x900"));
}

// Opens the dialog by itself because the fixture's callback never fails.
TEST_F(AssetCreateDialogTest, AFailingSubmitClearsSubmittingAndPassesTheFailureOn) {
    m_window.show();
    ASSERT_TRUE(testing::waitUntilExposed(&m_window));
    AssetCreateDialog* dialog = showAssetCreateDialog(
        &m_window, characterInput(),
        [](QWidget*, QString, QString, std::optional<QString>) -> QCoro::Task<void> {
            throw std::runtime_error("refused");
            // Never reached, but it makes the lambda a coroutine. The exception is then kept in
            // the task and thrown when it is awaited, and not straight out of the call.
            co_return;
        });
    dialog->titleText()->setText(QStringLiteral("林夏"));
    // The task is held by the test instead of being started by a click, so that the exception can
    // be caught here. The submitting state must be cleared on this path too, or the button would
    // stay disabled.
    auto submitted = dialog->submit();
    EXPECT_THROW(testing::awaitTask(submitted), std::runtime_error);
    EXPECT_FALSE(dialog->isSubmitting());
    EXPECT_TRUE(submitButton(dialog)->isEnabled());
}

}  // namespace
}  // namespace corvane
