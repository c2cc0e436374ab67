#include "app/core/app_error.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/pending_script_uploads.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "platform/completer.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_step_rules.h"
#include "app/workbench/export/export_providers.h"
#include "app/workbench/page/workbench_headers.h"
#include "app/workbench/page/workbench_page_bindings.h"
#include "app/workbench/page/workbench_page_scaffold.h"
#include "app/workbench/page/workbench_session_gate.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "app/workbench/page/workbench_task_recovery_hook.h"
#include "app/workbench/script/script_step_body.h"
#include "app/workbench/script/script_step_controller.h"
#include "app/workbench/kit/prompt_editor.h"
#include "standin/personal_asset_endpoints.h"
#include "tests/media/media_test_support.h"
#include "tests/project/workbench_gate_fixture.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

// The braces stand for any id, so a test can look for requests of a project whose id it does not
// know beforehand.
const std::string kScriptGeneratePattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/generate";

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using corvane::testing::clickInWindow;
using View = WorkbenchSessionGate::View;

const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";
const std::string kScriptFilesPattern = "/api/mobile/v2/workbench/projects/{id}/script-files";

class WorkbenchSessionGateTest : public testing::WorkbenchGateFixture {};

TEST_F(WorkbenchSessionGateTest, AProjectIsTakenOverThenRestoredBeforeTheFrameShows) {
    const auto projectId = seedProject([](auto& project) { project.title = "雨夜来信"; });
    // The held reply keeps the page in its takeover view long enough to look at it; without the
    // hold the view could be gone before the check.
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    open(projectId);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    EXPECT_EQ(gate->view(), View::takingOver);
    EXPECT_TRUE(shownTexts().contains(WorkbenchSessionGate::kTakingOverText)) << shownTexts().join(u'|').toStdString();

    // The frame waits for this reply, so the release has to come before waitForFrame().
    standin().releaseHeldRequests();

    ASSERT_TRUE(waitForFrame());
    EXPECT_EQ(scaffold()->wideHeader()->titleButton()->text(), QStringLiteral("雨夜来信"));
    // The test never made the project active itself, so the session found here comes from the
    // page's own takeover.
    EXPECT_EQ(store().current()->projectId, projectId) << "the active session is the project's";
    EXPECT_NE(scaffold()->frame()->body(WorkbenchStep::script), nullptr) << "the current step's body is built";
}

TEST_F(WorkbenchSessionGateTest, ADraftPageSkipsTheTakeoverAndSeedsItsDrafts) {
    // The page is opened without a project id, so the draft session has to exist before open().
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    EXPECT_EQ(gate->sessionKey(), 0);
    const auto viewState = controller(0)->currentViewState();
    // The registry is found by the draft identity of the current view state. The same identity
    // goes into each draft key, so a key built from another state would miss the drafts.
    const auto registry = scope().read(workbenchDraftRegistryProvider, draftIdentityOf(viewState));
    for (const auto kind : {WorkbenchDraftKind::scriptIdea, WorkbenchDraftKind::scriptText, WorkbenchDraftKind::projectTitle})
        EXPECT_TRUE(registry->hasDraft(pageDraftKey(draftIdentityOf(viewState), kind)));
}

TEST_F(WorkbenchSessionGateTest, TheDraftPagesScriptStepWritesAnIdeaAndGeneratesItsScript) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    auto* idea = gate->findChild<AppTextArea*>(QStringLiteral("workbench-idea-input"));
    ASSERT_NE(idea, nullptr) << "the script step shows its composer, not a placeholder";
    auto* body = gate->findChild<ScriptStepBody*>();
    // The models arrive after the frame does, so the test waits for them before it uses the
    // composer.
    ASSERT_TRUE(testing::waitUntil([&] { return !body->viewState().textModels.empty(); }))
        << "the composer offers the owner's models";
    clickInWindow(idea);
    testing::typeText(idea->plainTextEdit(), QStringLiteral("一个灯塔看守人"));
    const auto viewState = controller(0)->currentViewState();
    const auto registry = scope().read(workbenchDraftRegistryProvider, draftIdentityOf(viewState));
    // The draft registry holds the typed text at once, with no save or clock step in between.
    EXPECT_EQ(registry->requireDraft(pageDraftKey(draftIdentityOf(viewState), WorkbenchDraftKind::scriptIdea)).current.text,
              QStringLiteral("一个灯塔看守人"));

    auto* generate = gate->findChild<AppButton*>(QStringLiteral("workbench-generate-script"));
    ASSERT_NE(generate, nullptr);
    clickInWindow(generate);
    // The generate path contains a project id, so the project has to be created first. Once this
    // request is logged, the number of creations can be counted.
    ASSERT_TRUE(testing::waitUntil([&] { return !standin().requestsMatching("POST", kScriptGeneratePattern).empty(); }));
    EXPECT_EQ(standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects").size(), 1u)
        << "the draft became a project once";
    // The page keeps its controller under key 0 after the draft has become a project; the project
    // id appears in that controller's state.
    EXPECT_TRUE(controller(0)->currentState().projectId);
}

TEST_F(WorkbenchSessionGateTest, AnAtInTheIdeaListsThePersonalLibraryOnlyAndTheMentionGoesWithTheGeneration) {
    std::int64_t sourceAssetId = 0;
    {
        // The lock lives in its own block, so it is released before the page starts sending
        // requests.
        const auto lock = standin().lockState();
        sourceAssetId = standin().state<standin::StandinPersonalAssets>().addAsset(kUserId, "person", "林夏", "邮局职员").sourceAssetId;
    }
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    auto* idea = gate->findChild<AppTextArea*>(QStringLiteral("workbench-idea-input"));
    ASSERT_NE(idea, nullptr);
    // The text area sits directly inside the mention editor, so its parent is the object that owns
    // the candidates and the overlay.
    auto* editor = qobject_cast<PromptEditor*>(idea->parentWidget());
    ASSERT_NE(editor, nullptr) << "the idea is written in the @-mention editor";
    clickInWindow(idea);
    // Cleared just before typing, so the library request found below was caused by the "@" and not
    // by opening the page.
    standin().clearLog();
    testing::typeText(idea->plainTextEdit(), QStringLiteral("灯塔看守人遇见@"));
    // The overlay alone is not enough: the candidates come from the service and may arrive later.
    ASSERT_TRUE(testing::waitUntil([&] { return editor->overlay() && !editor->candidates().isEmpty(); }));
    ASSERT_EQ(editor->candidates().size(), 1);
    EXPECT_EQ(editor->candidates()[0].source, PromptAssetCandidateSource::personalLibrary);
    EXPECT_EQ(editor->candidates()[0].sourceAssetId, sourceAssetId);
    EXPECT_TRUE(standin().requestsMatching("GET", "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/prompt-asset-candidates").empty())
        << "no copy exists yet: only the library is asked";
    EXPECT_FALSE(standin().requestsMatching("GET", "/api/mobile/v2/workbench/personal-assets").empty());
    // The key goes to the native window rather than to the text area, so Qt delivers it through
    // the focus as it does a real key press. It accepts the candidate and closes the overlay.
    QTest::keyClick(idea->window()->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(editor->overlay(), nullptr);
    EXPECT_EQ(editor->host()->text(), QStringLiteral("灯塔看守人遇见@林夏"));

    auto* generate = gate->findChild<AppButton*>(QStringLiteral("workbench-generate-script"));
    ASSERT_TRUE(testing::waitUntil([&] { return generate->isEnabled(); }));
    clickInWindow(generate);
    ASSERT_TRUE(testing::waitUntil([&] { return !standin().requestsMatching("POST", kScriptGeneratePattern).empty(); }));
    // The mention has to survive as data: the text alone would carry the name "林夏", while the
    // request must name the asset by its id.
    const auto body = nlohmann::json::parse(standin().requestsMatching("POST", kScriptGeneratePattern).back().body);
    ASSERT_TRUE(body.contains("referencedAssets")) << body.dump();
    ASSERT_EQ(body["referencedAssets"].size(), 1u) << body.dump();
    EXPECT_EQ(body["referencedAssets"][0].value("sourceAssetId", 0), sourceAssetId);
}

// Opens a model picker of the script step and chooses its row at index.
void chooseModel(WorkbenchSessionGate* gate, const char* key, int index) {
    // An ASSERT in this helper ends the helper and not the calling test, so the tests check the
    // resulting state afterwards.
    auto* field = gate->findChild<AppSelectField*>(QString::fromLatin1(key));
    ASSERT_NE(field, nullptr) << key;
    testing::clickScrolledInWindow(field->trigger());
    // The menu is read after the click on the trigger, which is what opens it.
    ASSERT_NE(field->menu(), nullptr) << key;
    ASSERT_GT(field->menu()->count(), index);
    testing::clickScrolledInWindow(field->menu()->row(index));
}

TEST_F(WorkbenchSessionGateTest, TheDraftsPickersOfferTheCataloguesDefaultsAndTheProjectIsMadeWithTheChoice) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    auto* body = gate->findChild<ScriptStepBody*>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return body->viewState().selection.has_value(); }))
        << "the catalogue's defaults became the draft's settings";
    // A few event rounds let the picker take the place of the loading chip once the selection is
    // known.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    auto* text = gate->findChild<AppSelectField*>(QStringLiteral("workbench-script-text-model-picker"));
    ASSERT_NE(text, nullptr) << "a picker, not the loading chip";
    EXPECT_EQ(text->shownText(), QStringLiteral("剧本模型 标准版"));

    // Row 1 is the second model, with id 2; the default shown before is the standard one.
    chooseModel(gate, "workbench-script-text-model-picker", 1);
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto settings = controller(0)->currentState().generationSettings;
        return settings && settings->textModelId == 2;
    }));
    // The choice reaches the service later, as part of the request that creates the project.
    EXPECT_TRUE(standin().requestsMatching("PUT", kProjectPattern + "/context").empty()) << "a draft keeps it in its state";
    // The picker is looked up again at each poll, so the check also holds if the step body was
    // rebuilt after the choice.
    ASSERT_TRUE(testing::waitUntil([&] {
        auto* shown = gate->findChild<AppSelectField*>(QStringLiteral("workbench-script-text-model-picker"));
        return shown && shown->shownText() == QStringLiteral("剧本模型 长篇版");
    }));

    auto* idea = gate->findChild<AppTextArea*>(QStringLiteral("workbench-idea-input"));
    clickInWindow(idea);
    testing::typeText(idea->plainTextEdit(), QStringLiteral("一个灯塔看守人"));
    clickInWindow(gate->findChild<AppButton*>(QStringLiteral("workbench-generate-script")));
    ASSERT_TRUE(testing::waitUntil([&] { return !standin().requestsMatching("POST", kScriptGeneratePattern).empty(); }));
    const auto created = standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects");
    ASSERT_EQ(created.size(), 1u);
    // A missing field reads as 0 and so fails the comparison instead of throwing.
    EXPECT_EQ(nlohmann::json::parse(created.front().body).value("textModelId", std::int64_t(0)), 2)
        << created.front().body;
    // Just failure messages are ruled out here; other toasts may appear during a generation.
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

TEST_F(WorkbenchSessionGateTest, TheStylePickerChoosesTheDraftsStyleAndAFreshDraftGetsSettingsAgain) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    auto* body = gate->findChild<ScriptStepBody*>();
    ASSERT_TRUE(testing::waitUntil([&] { return body->viewState().selection.has_value(); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    testing::clickScrolledInWindow(gate->findChild<QWidget*>(QStringLiteral("workbench-script-style-picker")));
    QWidget* tile = nullptr;
    const QString card = QStringLiteral("storyboard-desktop-style-card-101");
    // The dialog belongs to the window and not to the gate, so the card is searched for from
    // m_window. It has to be visible as well as present before it can be clicked.
    ASSERT_TRUE(testing::waitUntil([&] { return (tile = m_window->findChild<QWidget*>(card)) && tile->isVisible(); }))
        << "the picker lists the service's styles";
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // The card is looked up again after the event rounds instead of reusing the pointer found
    // before them.
    testing::clickScrolledInWindow(m_window->findChild<QWidget*>(card));
    // A tap only chooses; "确定" applies.
    ASSERT_TRUE(testing::waitUntil([&] {
        return m_window->findChild<QWidget*>(QStringLiteral("storyboard-desktop-style-marker-101")) != nullptr;
    }));
    // The marker shows the choice inside the dialog, while the draft's settings still lack style
    // 101 until the dialog is confirmed.
    EXPECT_FALSE(controller(0)->currentState().generationSettings && controller(0)->currentState().generationSettings->styleId == 101);
    testing::clickInWindow(m_window->findChild<QWidget*>(QStringLiteral("workbench-picker-dialog-confirm")));
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto state = controller(0)->currentState();
        // The id and the style record are both awaited, because the next check reads the name
        // through selectedStyle.
        return state.generationSettings && state.generationSettings->styleId == 101 && state.selectedStyle;
    }));
    EXPECT_EQ(controller(0)->currentState().selectedStyle->name, QStringLiteral("电影质感"));
    ASSERT_TRUE(testing::waitUntil([&] { return body->viewState().styleName == QStringLiteral("电影质感"); }));

    // A state without settings (as a new draft starts) is given the catalogue's again.
    controller(0)->setWorkbenchState(WorkbenchState{});
    // Text model 1 without a style is the catalogue's default again; style 101 must not carry over
    // from the state that was replaced.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto settings = controller(0)->currentState().generationSettings;
        return settings && settings->textModelId == 1 && !settings->styleId;
    }));
}

TEST_F(WorkbenchSessionGateTest, AProjectsModelChoiceIsSavedInItsContext) {
    const auto projectId = seedProject();
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    auto* body = gate->findChild<ScriptStepBody*>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(testing::waitUntil([&] { return !body->viewState().imageModels.empty() && body->viewState().selection; }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

    chooseModel(gate, "workbench-script-image-model-picker", 1);
    // A request is logged before it is answered, and its status is set with the answer. Waiting
    // for the status keeps the check below from reading an unanswered entry.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto sent = standin().requestsMatching("PUT", kProjectPattern + "/context");
        return sent.size() == 1 && sent.front().status;
    }));
    const auto sent = standin().requestsMatching("PUT", kProjectPattern + "/context").front();
    EXPECT_EQ(sent.status, 200);
    EXPECT_EQ(nlohmann::json::parse(sent.body).value("imageModelId", std::int64_t(0)), 12) << sent.body;
    // The saving flag has to drop too: the new model in the state alone would not show that the
    // save has ended.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto state = controller(projectId)->currentState();
        return !state.savingGenerationSettings && state.generationSettings && state.generationSettings->imageModelId == 12;
    }));
    {
        const auto lock = standin().lockState();
        EXPECT_EQ(standin().state<standin::StandinWorkbenchProjects>().projects.at(projectId).context.imageModelId, 12);
    }
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(u'|').toStdString();
}

// A failure view: its message, whether "重试" is offered, and "返回首页" always.
struct FailureCase {
    const char* name;
    // Runs after sign-in and before the page opens, and returns the id to open. The first case
    // signs out here, so the page starts without a user.
    std::function<std::int64_t(WorkbenchSessionGateTest&)> arrange;
    QString message;
    bool retry;
};

TEST_F(WorkbenchSessionGateTest, FailuresShowTheirMessageWithOrWithoutRetry) {
    const auto unknownProject = 987654;
    const std::vector<FailureCase> cases{
        {"signed out",
         [](WorkbenchSessionGateTest& t) {
             testing::signOut(t.scope());
             return t.seedProject();
         },
         WorkbenchSessionGate::kRouteIncompleteText, true},
        {"a project the service does not know", [unknownProject](WorkbenchSessionGateTest&) { return unknownProject; },
         WorkbenchSessionGate::kProjectInvalidText, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh signed-in scope, so the sign-out of the first does not reach the
        // second.
        buildSignedInRootScope(std::make_shared<platform::InMemoryPreferencesBackend>(), m_user);
        const auto projectId = c.arrange(*this);
        open(projectId);
        ASSERT_TRUE(waitForView(View::failure));
        const auto texts = shownTexts();
        EXPECT_TRUE(texts.contains(c.message)) << texts.join(u'|').toStdString();
        // A retry is offered where trying again could help. An unknown project stays unknown, so
        // that view has just the way home.
        EXPECT_EQ(texts.contains(WorkbenchSessionGate::kRetryLabel), c.retry);
        ASSERT_NE(shownButton(WorkbenchSessionGate::kGoHomeLabel), nullptr);
        if (c.retry) {
            clickInWindow(shownButton(WorkbenchSessionGate::kRetryLabel));
            EXPECT_EQ(gate->viewMessage(), c.message) << "a retry without a user changes nothing";
        }
        clickInWindow(shownButton(WorkbenchSessionGate::kGoHomeLabel));
        EXPECT_TRUE(testing::waitUntil([&] { return homes == 1; }));
        // The counter and the window are cleared for the next case; the window goes before a new
        // scope replaces the one it uses.
        homes = 0;
        m_window.reset();
        settle();
    }
}

TEST_F(WorkbenchSessionGateTest, ARestoreMissingItsProjectHandsTheProjectBackAndGoesHomeByItself) {
    const auto projectId = seedProject();
    // With the project already active the page goes on to its restore, and the injected 404 meets
    // that step.
    makeActive(projectId);
    standin().injectFault("GET", kProjectPattern, standin::Fault::status(404));
    open(projectId);
    ASSERT_TRUE(waitForView(View::failure));
    EXPECT_TRUE(shownTexts().contains(WorkbenchSessionGate::kProjectInvalidText));
    EXPECT_FALSE(shownTexts().contains(WorkbenchSessionGate::kRetryLabel));
    // No click is made here: the page goes home by itself after the hand-off.
    ASSERT_TRUE(testing::waitUntil([&] { return homes == 1; })) << "a new draft took the project's place";
    EXPECT_TRUE(store().current() && store().current()->isDraft());
    // The extra event rounds give a second hand-off the chance to show up before the count is
    // checked.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(homes, 1) << "the hand-off runs once";
}

TEST_F(WorkbenchSessionGateTest, AnotherRestoreFailureOffersARetryThatRestoresAgain) {
    const auto projectId = seedProject();
    makeActive(projectId);
    // The fault answers one request. The retry below then reaches the stored project, which is why
    // the frame can appear.
    standin().injectFault("GET", kProjectPattern, standin::Fault::business("project_archived"));
    open(projectId);
    ASSERT_TRUE(waitForView(View::failure));
    // The message joins a fixed prefix with the text for the error's kind, so the service's code
    // "project_archived" is not shown to the user.
    EXPECT_EQ(gate->viewMessage(), WorkbenchSessionGate::kRestoreFailedPrefix +
                                       AppUserFacingError::forKind(AppErrorKind::businessRule).message);
    ASSERT_NE(shownButton(WorkbenchSessionGate::kRetryLabel), nullptr);
    clickInWindow(shownButton(WorkbenchSessionGate::kRetryLabel));
    ASSERT_TRUE(waitForFrame());
    EXPECT_EQ(homes, 0);
}

// A project that stands past the script step without a copy fails to open on a check of the
// client's own; the page says so in the user's words, not the check's.
TEST_F(WorkbenchSessionGateTest, ARestoreThatFailsOnItsOwnCheckShowsTheTablesText) {
    const auto projectId = seedProject([](standin::StandinWorkbenchProject& project) {
        project.progressStep = 2;
        project.resumeStep = 2;
    });
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForView(View::failure));
    EXPECT_EQ(gate->viewMessage(), WorkbenchSessionGate::kRestoreFailedPrefix +
                                       AppUserFacingError::forKind(AppErrorKind::unexpected).message);
}

TEST(WorkbenchLeaveRefusedMessageTest, TheFirstFailedSaveNamesTheText) {
    using Field = PendingEditFailure::Field;
    const QString conflict = AppUserFacingError::forKind(AppErrorKind::conflict).message;
    struct Case {
        const char* name;
        std::optional<PendingEditFailure> failure;
        QString text;
    };
    // A title failure shows its own error text when it has one and a fixed sentence when it has
    // none. A script failure ignores its error text: it is given the conflict message here and
    // still shows the script step's sentence.
    const std::vector<Case> cases{
        {"a title save with an app error", PendingEditFailure{.field = Field::title, .errorText = conflict}, conflict},
        {"a stale title save", PendingEditFailure{.field = Field::title, .errorText = std::nullopt},
         QStringLiteral("项目名称保存失败，请稍后重试")},
        {"a failed script save", PendingEditFailure{.field = Field::scriptText, .errorText = conflict},
         ScriptStepController::kSaveFailedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leaveRefusedMessage(c.failure), c.text);
    }
}

TEST_F(WorkbenchSessionGateTest, TheTitleIsCommittedOnceTwoSecondsAfterTheLastKeystroke) {
    const auto projectId = seedProject([](auto& project) { project.title = "旧名"; });
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());

    auto* line = typeTitle(QStringLiteral("R"));
    // The first letter is typed at 0 ms and the rest at 1500 ms. After another 1999 ms, 3499 ms
    // have passed since the first keystroke but 1999 since the last, so nothing may be sent; the
    // next single millisecond completes the 2 s.
    m_clock.advance(1500ms);
    testing::typeText(line, QStringLiteral("ain"));
    m_clock.advance(1999ms);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(sentTitles().empty()) << "each keystroke restarts the 2 s wait";
    // The state keeps the old title while the edit waits, so the typed text lives just in the
    // field and the pending save.
    EXPECT_EQ(controller(projectId)->currentState().projectTitle, QStringLiteral("旧名"));

    m_clock.advance(1ms);
    ASSERT_TRUE(testing::waitUntil([&] { return !sentTitles().empty(); }));
    // The request being logged does not mean the save is over. Once the pending title is gone the
    // stored title can be checked.
    ASSERT_TRUE(testing::waitUntil([&] { return !gate->bindings()->autosave->flusher()->pendingTitle(); }));
    EXPECT_EQ(sentTitles(), std::vector<std::string>{"Rain"});
    EXPECT_EQ(storedProject(projectId).title, "Rain");
    // Well past another 2 s wait, so a save that armed itself again would show up as a second
    // request.
    m_clock.advance(5s);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sentTitles().size(), 1u);
}

TEST_F(WorkbenchSessionGateTest, TheStepBarMovesThePageOrTellsWhyNot) {
    const auto projectId = seedProject();
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    auto* steps = scaffold()->wideHeader()->stepList();
    EXPECT_TRUE(steps->button(WorkbenchStep::script)->isEnabled()) << "a project without a copy may still go back";

    // The button can be clicked although the step is blocked: the page answers with a message
    // instead of ignoring the click.
    clickInWindow(steps->button(WorkbenchStep::storyboard));
    ASSERT_TRUE(testing::waitUntil([&] { return toastTexts().contains(blockedStepMessage(WorkbenchStep::storyboard)); }))
        << toastTexts().join(u'|').toStdString();
    EXPECT_EQ(scaffold()->header().currentStep, WorkbenchStep::script);
    ASSERT_TRUE(testing::waitUntil([&] { return controller(projectId)->currentState().notice.isEmpty(); }))
        << "a shown notice is cleared";
    // Clearing the notice changes the state once more, and that change must not bring the toast
    // back.
    EXPECT_EQ(toastTexts().count(blockedStepMessage(WorkbenchStep::storyboard)), 1);
}

TEST_F(WorkbenchSessionGateTest, TheAssetsStepLoadsItsCopyAndShowsItsBoard) {
    const auto projectId = seedProject();
    // Two copies, of which the last is the current one; copyIdsOf() lists it last, so back() names
    // it below.
    seedCopies(projectId, 2);
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    // As a finished generation leaves the page: its copy is the current one.
    const auto page = controller(projectId);
    // The copy id is put into the state by hand because the project was opened without it; the
    // assets step needs a current copy to load.
    page->setWorkbenchState(page->currentState().copyWith({.scriptCopyId = copyIdsOf(projectId).back()}));
    clickInWindow(scaffold()->wideHeader()->stepList()->button(WorkbenchStep::assets));
    ASSERT_TRUE(testing::waitUntil([&] { return gate->findChild<WorkbenchAssetsStepBody*>() != nullptr; }))
        << toastTexts().join(u'|').toStdString();
    EXPECT_EQ(scaffold()->header().currentStep, WorkbenchStep::assets);
    const auto state = controller(projectId)->currentState();
    EXPECT_EQ(state.scriptCopyId, copyIdsOf(projectId).back()) << "the current copy was loaded";
    auto* body = gate->findChild<WorkbenchAssetsStepBody*>();
    // The board lists both copies, not just the loaded one, and marks the current one.
    EXPECT_EQ(body->state().board.copies.size(), 2u);
    EXPECT_EQ(body->state().board.currentCopyId, state.scriptCopyId);
    EXPECT_TRUE(toastTexts().isEmpty()) << toastTexts().join(u'|').toStdString();
}

TEST_F(WorkbenchSessionGateTest, AProjectAtTheStoryboardStepOpensWithItsCopysAssets) {
    // Step 3 opens as the storyboard and step 4, further down, as the preview.
    const auto projectId = seedProject([](auto& project) {
        project.progressStep = 3;
        project.resumeStep = 3;
    });
    seedCopies(projectId, 1);
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(scaffold()->header().currentStep, WorkbenchStep::storyboard);
    // The assets step was never opened in this page, so these assets were loaded by the restore
    // itself.
    EXPECT_FALSE(controller(projectId)->currentState().personAssets.empty()) << "the copy's assets were loaded";

    clickInWindow(scaffold()->wideHeader()->stepList()->button(WorkbenchStep::assets));
    ASSERT_TRUE(testing::waitUntil([&] { return gate->findChild<WorkbenchAssetsStepBody*>() != nullptr; }))
        << toastTexts().join(u'|').toStdString();

    // One at the preview step without any copy opens too, with nothing to load.
    const auto bare = seedProject([](auto& project) {
        project.progressStep = 4;
        project.resumeStep = 4;
    });
    // The first page is closed and its pending events are run before another project becomes
    // active.
    m_window.reset();
    settle();
    makeActive(bare);
    open(bare);
    ASSERT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(scaffold()->header().currentStep, WorkbenchStep::preview);
}

TEST_F(WorkbenchSessionGateTest, AClosedScriptStepIsLockedInTheBar) {
    const auto projectId = seedProject();
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    // The first copy closes the script step.
    auto state = controller(projectId)->currentState();
    // The id belongs to no stored copy. The bar follows the controller's state, so setting it
    // there is enough and no request is needed.
    state.scriptCopyId = 11;
    controller(projectId)->setWorkbenchState(state);
    auto* steps = scaffold()->wideHeader()->stepList();
    EXPECT_FALSE(steps->button(WorkbenchStep::script)->isEnabled());
    // Steps ahead stay clickable, since a click there can be answered with a reason; the closed
    // script step is disabled instead.
    EXPECT_TRUE(steps->button(WorkbenchStep::preview)->isEnabled());
    // The layout changes between 599 and 600: 599 is the widest compact width and 600 the
    // narrowest wide one. The lock has to show in both headers.
    m_window->resize(599, 900);
    ASSERT_TRUE(testing::waitUntil([&] { return !scaffold()->isWide(); }));
    EXPECT_FALSE(scaffold()->compactHeader()->stepStrip()->chip(WorkbenchStep::script)->isEnabled());
    m_window->resize(600, 900);
    ASSERT_TRUE(testing::waitUntil([&] { return scaffold()->isWide(); }));
}

TEST_F(WorkbenchSessionGateTest, ABlockingTaskInTheStateCoversThePage) {
    const auto projectId = seedProject();
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    auto state = controller(projectId)->currentState();
    state.blockingTask = WorkbenchBlockingTask::storyboardGeneration;
    controller(projectId)->setWorkbenchState(state);
    // Checked without waiting: the overlay follows a state change at once. It must cover the whole
    // page, so the overlay of the step body stays empty.
    ASSERT_NE(scaffold()->pageOverlay(), nullptr);
    EXPECT_EQ(scaffold()->bodyOverlay(), nullptr);

    state.blockingTask.reset();
    controller(projectId)->setWorkbenchState(state);
    EXPECT_EQ(scaffold()->pageOverlay(), nullptr) << "the overlay goes with the task";
}

TEST_F(WorkbenchSessionGateTest, ANewNoticeIsToastedOnceAndNotWithAFinishedExport) {
    const auto projectId = seedProject();
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    const auto publishNotice = [&](const QString& notice, bool exported) {
        // Starts from the current state, so just the notice and the export flag differ from what
        // the page already shows.
        auto state = controller(projectId)->currentState();
        state.notice = notice;
        state.exportCompleted = exported;
        controller(projectId)->setWorkbenchState(state);
    };
    publishNotice(QStringLiteral("项目步骤同步失败，请稍后重试"), false);
    // The toast appears within the state change itself; clearing the notice happens later and is
    // waited for.
    ASSERT_EQ(toastTexts(), QStringList{QStringLiteral("项目步骤同步失败，请稍后重试")});
    EXPECT_EQ(toasts.front().tone, AppFeedbackTone::info);
    ASSERT_TRUE(testing::waitUntil([&] { return controller(projectId)->currentState().notice.isEmpty(); }))
        << "the shown notice is cleared right after";

    publishNotice(QStringLiteral("已导出到下载目录"), true);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(toasts.size(), 1u) << "a finished export's notice belongs to its dialog";
    // The notice is kept in the state because the success dialog reads its message from there.
    EXPECT_EQ(controller(projectId)->currentState().notice, QStringLiteral("已导出到下载目录"));
}

TEST_F(WorkbenchSessionGateTest, AFailedExportsReasonIsToastedOnceTheExportHasEnded) {
    const auto projectId = seedProject();
    std::vector<ExportEpisodeCandidate> rows;
    {
        // A current copy whose storyboards have no clips yet: the service cannot export it.
        const auto lock = standin().lockState();
        auto& copies = standin().state<standin::StandinScriptCopies>();
        auto& copy = copies.addCopy(projectId);
        copies.markCurrent(*standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId), copy.scriptCopyId);
        for (const auto& episode : copy.episodes)
            rows.push_back({.episodeId = episode["episodeId"].get<std::int64_t>(),
                            .episodeNo = episode["episodeNo"].get<std::int64_t>(),
                            .selected = true});
    }
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    // Stays empty until the export has ended, so the wait below can tell a running export from a
    // finished one. It is shared because the coroutine writes it.
    auto out = std::make_shared<std::optional<WorkbenchCommandOutcome<>>>();
    // Everything is passed by value and nothing is captured: the parameters are copied into the
    // coroutine's frame and live as long as it does, while captures would live in the lambda
    // object.
    auto submit = [](std::shared_ptr<WorkbenchExportPort> port, std::vector<ExportEpisodeCandidate> episodes,
                     std::shared_ptr<std::optional<WorkbenchCommandOutcome<>>> into) -> QCoro::Task<void> {
        ExportDialogResult request{.episodes = std::move(episodes)};
        auto submitting = port->submitExport(std::move(request));
        WorkbenchCommandOutcome<> outcome = co_await std::move(submitting);
        *into = outcome;
    };
    auto running = submit(scope().read(workbenchExportPortProvider, projectId), rows, out);
    ASSERT_TRUE(testing::waitUntil([&] {
        // The export waits on the manual clock between its requests, so the test has to move the
        // time. It does so just while no reply is open, so the 30 s jump falls between requests
        // and not into one.
        if (!out->has_value() && m_api->httpClient().activeReplyCount() == 0) m_clock.advance(30s);
        return out->has_value();
    }));
    // The outcome is already there; awaiting the task still brings out an exception that ended it
    // otherwise.
    awaitTask(std::move(running));
    EXPECT_EQ((*out)->status, WorkbenchCommandStatus::failed);
    ASSERT_TRUE(testing::waitUntil([&] { return !toasts.empty(); }));
    // The whole list is compared, so one progress message among the toasts would fail the test.
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("分集没有可导出的镜头视频")}) << "the progress text is never toasted";
}

TEST_F(WorkbenchSessionGateTest, ClosingTheExportSuccessDialogClearsTheFinishedExport) {
    const auto projectId = seedProject();
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    auto state = controller(projectId)->currentState();
    // The finished export is set in the state directly, so the dialog can be tested without
    // running an export.
    state.exportCompleted = true;
    state.notice = QStringLiteral("已导出到下载目录");
    controller(projectId)->setWorkbenchState(state);
    ASSERT_TRUE(testing::waitUntil([&] { return AppDialogRoute::topOf(m_window.get()) != nullptr; }));
    EXPECT_TRUE(toasts.empty()) << "the finished export's notice is the dialog's message";
    auto* route = AppDialogRoute::topOf(m_window.get());
    clickInWindow(route->findChild<QWidget*>(QString::fromLatin1(kWorkbenchExportSuccessConfirmKey)));
    // Closing has to clear the flag; if it stayed set, the state would still describe a finished
    // export after the dialog is gone.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller(projectId)->currentState().exportCompleted; }));
    EXPECT_TRUE(controller(projectId)->currentState().notice.isEmpty());
    ASSERT_TRUE(testing::waitUntil([&] { return AppDialogRoute::topOf(m_window.get()) == nullptr; }));
}

TEST_F(WorkbenchSessionGateTest, APendingScriptFileIsHandedToTheNewProjectOnce) {
    const auto projectId = seedProject();
    makeActive(projectId);
    const auto uploads = scope().read(pendingScriptImportsProvider);
    // The file is stored under the project's id before the page opens, as the page looks for it
    // once its frame is there.
    uploads->put(projectId, {.fileName = QStringLiteral("剧本.txt"), .bytes = QByteArray("第一场 夜 外")});
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    ASSERT_TRUE(testing::waitUntil([&] { return standin().requestsMatching("POST", kScriptFilesPattern).size() == 1; }));
    EXPECT_FALSE(uploads->find(projectId)) << "the entry leaves the map before the upload";

    // Another page of the same project finds nothing left to hand over.
    m_window.reset();
    // The second page uses the same scope and thus the same map, so an entry left behind would be
    // uploaded again here.
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(standin().requestsMatching("POST", kScriptFilesPattern).size(), 1u);
}

TEST_F(WorkbenchSessionGateTest, APageClosedBeforeTheFrameLeavesThePendingFileInTheMap) {
    const auto projectId = seedProject();
    makeActive(projectId);
    // The controller is built beforehand, so no request of its own stands between the new page and
    // its frame.
    hydrate(projectId);
    const auto uploads = scope().read(pendingScriptImportsProvider);
    uploads->put(projectId, {.fileName = QStringLiteral("剧本.txt"), .bytes = QByteArray("第一场")});
    // The gate is made without open() and destroyed before the event loop turns. Whatever it had
    // scheduled must then neither take the entry out of the map nor send the upload.
    auto closing = std::make_unique<WorkbenchSessionGate>(ref(), projectId);
    closing.reset();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(uploads->find(projectId));
    EXPECT_TRUE(standin().requestsMatching("POST", kScriptFilesPattern).empty());
}

TEST_F(WorkbenchSessionGateTest, TaskRecoveryStartsForTheProjectsSessionWithTaskReferences) {
    std::vector<WorkbenchActiveSession> recovered;
    // The hook has to be among the overrides when the scope is built, so the fixture's scope is
    // dropped and a new one made. The sign-in belongs to the old scope and is repeated below.
    m_scope.reset();
    m_scope = std::make_unique<platform::ProviderScope>(m_harness.rootOverrides(workbenchOverrides(
        {workbenchTaskRecoveryHookProvider.overrideWithValue(std::make_shared<const WorkbenchTaskRecoveryHook>(
            WorkbenchTaskRecoveryHook{.recover = [&recovered](platform::ProviderRef, const WorkbenchActiveSession& s) {
                recovered.push_back(s);
            }}))})));
    testing::signInAs(scope(), m_user);
    const auto projectId = seedProject();
    // The session is stored by hand because it needs a task reference, which is what makes the
    // page start the recovery.
    store().setCurrent(m_user, {.sessionId = QStringLiteral("s-1"),
                                .projectId = projectId,
                                .updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                                .taskRefs = {WorkbenchTaskRef{.taskId = 5, .projectId = projectId,
                                                              .startedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)}}});
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    // Exactly one call, carrying the stored session with its task reference.
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered.front().taskRefs.front().taskId, 5);
}

// Leaving with pending edits: the first request stays and tells why, the second leaves.
struct LeaveCase {
    const char* name;
    // Runs with the frame already shown and leaves one edit that cannot be saved, each time for a
    // different reason.
    std::function<void(WorkbenchSessionGateTest&, std::int64_t projectId)> arrange;
    QString toast;
};

TEST_F(WorkbenchSessionGateTest, ARefusedLeaveTellsWhyOnceAndTheSecondRequestLeaves) {
    const std::vector<LeaveCase> cases{
        {"a title conflict",
         [](WorkbenchSessionGateTest& t, std::int64_t) {
             t.standin().injectFault("PUT", kTitlePattern, standin::Fault::status(409));
             t.typeTitle(QStringLiteral("新名"));
         },
         AppUserFacingError::forKind(AppErrorKind::conflict).message},
        {"a stale title save",
         [](WorkbenchSessionGateTest& t, std::int64_t projectId) {
             t.typeTitle(QStringLiteral("新名"));
             // The page's controller is rebuilt before the rename's turn: nothing is sent.
             t.scope().invalidate(workbenchControllerProvider, projectId);
         },
         QStringLiteral("项目名称保存失败，请稍后重试")},
        {"a failed script save",
         [](WorkbenchSessionGateTest& t, std::int64_t projectId) {
             // A full command queue refuses the text's save.
             t.fillCommandQueue(projectId);
             // The text goes straight to the autosave, as the script step would report it, so no
             // typing in the script field is needed.
             t.gate->bindings()->autosave->scriptTextChanged(QStringLiteral("第一场 夜 外"));
         },
         ScriptStepController::kSaveFailedText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        buildSignedInRootScope(std::make_shared<platform::InMemoryPreferencesBackend>(), m_user);
        // The injected 409 of the first case must not answer a rename in a later one.
        standin().clearFaults();
        const auto projectId = seedProject();
        makeActive(projectId);
        open(projectId);
        ASSERT_TRUE(waitForFrame());
        c.arrange(*this, projectId);

        pressBackHome();
        // Waits for the warning tone and not for just any toast, since the arranged edit may bring
        // other messages first.
        ASSERT_TRUE(testing::waitUntil([&] { return !toasts.empty() && toasts.back().tone == AppFeedbackTone::warning; }))
            << toastTexts().join(u'|').toStdString();
        EXPECT_EQ(toasts.back().message, c.toast);
        EXPECT_EQ(homes, 0) << "the first request stays on the workbench";
        // Taken after the refused attempt, so the comparison below shows whether the second
        // request tried to save again.
        const auto titlesSent = sentTitles().size();

        // No edit lies between the two requests. That is the condition for leaving with the
        // unsaved text, so typing here would change the result.
        pressBackHome();
        ASSERT_TRUE(testing::waitUntil([&] { return homes == 1; })) << "asked again with no edit since, it leaves";
        EXPECT_EQ(sentTitles().size(), titlesSent) << "without flushing again";
        homes = 0;
        toasts.clear();
        m_window.reset();
        m_queueGate.complete();
        // The window is already gone; this runs what is still queued before the next case builds
        // its scope.
        settle();
    }
}

TEST_F(WorkbenchSessionGateTest, ASavedTitleLeavesAtOnceAndADraftPageKeepsItsDraft) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    typeTitle(QStringLiteral("雨夜"));
    // Title and script text are both still waiting to be saved: the clock is not advanced, so it
    // is the leave that has to write them.
    gate->bindings()->autosave->scriptTextChanged(QStringLiteral("第一场"));
    pressBackHome();
    ASSERT_TRUE(testing::waitUntil([&] { return homes == 1; }));
    EXPECT_TRUE(toasts.empty());
    // Read back from the persistence and not from the store in memory, so it shows what a later
    // start would find.
    const auto saved = awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    ASSERT_TRUE(saved && saved->localDraft) << "the draft is written at once";
    EXPECT_EQ(saved->localDraft->projectTitle, QStringLiteral("雨夜"));
    EXPECT_EQ(saved->localDraft->pastedScriptText, QStringLiteral("第一场"));
    // The draft has no project on the service, so there is nothing there to rename.
    EXPECT_TRUE(standin().requestsMatching("PUT", kTitlePattern).empty());
}

TEST_F(WorkbenchSessionGateTest, Screenshots) {
    const auto projectId = seedProject([](auto& project) { project.title = "雨夜来信"; });
    makeActive(projectId);
    // One width on each side of the 600 limit, so the wide and the compact frame are both
    // captured.
    for (const auto& [width, height] : {std::pair{1440, 900}, std::pair{500, 800}}) {
        open(projectId, width, height);
        ASSERT_TRUE(waitForFrame());
        // With the catalogue's pickers, not their loading chips.
        ASSERT_TRUE(testing::waitUntil([&] {
            auto* body = gate->findChild<ScriptStepBody*>();
            return body && body->viewState().selection.has_value();
        }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        m_window->grab().save(testing::screenshotPath(QStringLiteral("workbench_gate_frame_%1x%2.png").arg(width).arg(height)));
        m_window.reset();
    }
    // Signing out before the next open brings up the failure view for the last picture.
    testing::signOut(scope());
    open(projectId);
    ASSERT_TRUE(waitForView(View::failure));
    m_window->grab().save(testing::screenshotPath(QStringLiteral("workbench_gate_failure_1440.png")));
}

}  // namespace
}  // namespace corvane
