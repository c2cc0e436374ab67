#include "app/core/app_error.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/pending_edit_autosave.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/page/workbench_page_bindings.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_step_controller.h"
#include "platform/completer.h"
#include "tests/project/gated_preferences_backend.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using Kind = WorkbenchSessionTakeoverResult::Kind;

// A save the test answers by hand, recording what it was asked to save.
struct ScriptedSave {
    // Texts and answers are appended together, so asked[i] is the text whose save answers[i]
    // completes.
    std::vector<QString> asked;
    std::vector<platform::Completer<bool>> answers;

    // The outer lambda is no coroutine: it records the request during the call itself and then
    // returns the task of the inner one. That is why tests can inspect asked right after flush()
    // without running an event loop. The completer is passed to the inner coroutine as a
    // parameter, so it lives in the coroutine frame, while a capture would die with the temporary
    // lambda. The returned function holds this, so the ScriptedSave must outlive whatever calls
    // it.
    std::function<QCoro::Task<bool>(QString)> function() {
        return [this](QString text) -> QCoro::Task<bool> {
            asked.push_back(text);
            platform::Completer<bool> answer;
            answers.push_back(answer);
            return [](platform::Completer<bool> answer) -> QCoro::Task<bool> {
                const bool saved = co_await answer.wait();
                co_return saved;
            }(answer);
        };
    }
};

// Follows one flush with two callers through a failed title and a successful script save, with the
// script text edited in between. A value leaves the pending slot only if its save succeeded and
// the slot still holds the value that was saved, so both slots are still filled after the first
// round.
TEST(PendingEditFlusherTest, SavesTheTitleThenTheScriptTextAndKeepsWhatDidNotSave) {
    ScriptedSave title;
    ScriptedSave script;
    const auto flusher = PendingEditFlusher::create({.saveTitle = title.function(), .saveScriptText = script.function()});

    EXPECT_TRUE(awaitTask(flusher->flush())) << "nothing pending is flushed at once";
    EXPECT_TRUE(title.asked.empty());

    flusher->setPendingTitle(QStringLiteral("雨夜"));
    flusher->setPendingScriptText(QStringLiteral("第一场"));
    auto first = flusher->flush();
    auto joined = flusher->flush();
    ASSERT_EQ(title.asked.size(), 1u) << "a second flush joins the running one";
    EXPECT_TRUE(script.asked.empty()) << "the script text waits for the title";
    // Completing the answer resumes the flush at once, so the script save has already been asked
    // for on the next line.
    title.answers[0].complete(false);
    ASSERT_EQ(script.asked, std::vector<QString>{QStringLiteral("第一场")}) << "a failed title still lets the text save";
    flusher->setPendingScriptText(QStringLiteral("第一场，夜"));  // typed while the save runs
    // The save reports success for the shorter text, but the slot now holds the longer one.
    // Clearing it here would lose what was typed meanwhile.
    script.answers[0].complete(true);
    EXPECT_FALSE(awaitTask(first));
    EXPECT_FALSE(awaitTask(joined));
    EXPECT_EQ(flusher->pendingTitle(), QStringLiteral("雨夜")) << "a failed title is kept for the next flush";
    EXPECT_EQ(flusher->pendingScriptText(), QStringLiteral("第一场，夜")) << "text typed during the save stays";

    auto second = flusher->flush();
    // The title has to be answered first: the script save starts only then, and script.answers[1]
    // does not exist before that.
    title.answers[1].complete(true);
    script.answers[1].complete(true);
    EXPECT_TRUE(awaitTask(second));
    EXPECT_FALSE(flusher->pendingTitle());
    EXPECT_FALSE(flusher->pendingScriptText());

    // The unreachable co_return makes this lambda a coroutine, so the exception is stored in the
    // task and surfaces when the flusher awaits it, not while the save function is being called.
    const auto throwing = PendingEditFlusher::create(
        {.saveTitle = [](QString) -> QCoro::Task<bool> { throw std::runtime_error("refused"); co_return true; },
         .saveScriptText = {}});
    throwing->setPendingTitle(QStringLiteral("x"));
    EXPECT_FALSE(awaitTask(throwing->flush())) << "a save that throws counts as failed";
    throwing->dispose();
    EXPECT_FALSE(awaitTask(throwing->flush()));
}

// Walks one pair of edits through three flushes: both saves fail, then only the script fails, then
// both succeed. The last failure names title, then scriptText, then nothing, so each flush
// replaces the result of the one before.
TEST(PendingEditFlusherTest, AFailedFlushKeepsItsFirstFailedSaveAndEditsAreCounted) {
    using Field = PendingEditFailure::Field;
    // Captured by reference, so flipping a flag between flushes changes the outcome without
    // building a new flusher.
    bool titleSaves = false;
    bool scriptSaves = false;
    const auto flusher = PendingEditFlusher::create(
        {.saveTitle = [&titleSaves](QString) -> QCoro::Task<bool> {
             if (!titleSaves) throw ConflictError(QStringLiteral("title version mismatch"));
             co_return true;
         },
         .saveScriptText = [&scriptSaves](QString) -> QCoro::Task<bool> { co_return scriptSaves; }});
    EXPECT_EQ(flusher->editCount(), 0);
    flusher->setPendingTitle(QStringLiteral("雨夜"));
    flusher->setPendingScriptText(QStringLiteral("第一场"));
    EXPECT_EQ(flusher->editCount(), 2);

    EXPECT_FALSE(awaitTask(flusher->flush()));
    EXPECT_EQ(flusher->lastFailure(),
              (PendingEditFailure{.field = Field::title,
                                  .errorText = AppUserFacingError::forKind(AppErrorKind::conflict).message}))
        << "the title failed first; its app error's user-facing text is kept";

    // The script save returns false without throwing, so there is no error to take a text from and
    // errorText stays empty.
    titleSaves = true;
    EXPECT_FALSE(awaitTask(flusher->flush()));
    EXPECT_EQ(flusher->lastFailure(), (PendingEditFailure{.field = Field::scriptText, .errorText = std::nullopt}));
    EXPECT_EQ(flusher->editCount(), 2) << "a flush is no edit";

    scriptSaves = true;
    EXPECT_TRUE(awaitTask(flusher->flush()));
    EXPECT_FALSE(flusher->lastFailure());
}

// Runs on a manual clock: the first script edit comes at 0 s and the second at 1 s, so the 1.5 s
// delay ends at 2.5 s. The checks stand at 2.499 s and 2.5 s; a timer not restarted would have
// fired at 1.5 s.
TEST(PendingEditAutosaveTest, TypingRestartsTheDebounceAndItsEndFlushesOnce) {
    ScriptedSave title;
    ScriptedSave script;
    platform::ManualClock clock;
    const auto flusher = PendingEditFlusher::create({.saveTitle = title.function(), .saveScriptText = script.function()});
    std::vector<QString> scriptDrafts;
    std::vector<QString> ideaDrafts;
    // The clock is a local variable, so the shared pointer gets a deleter that does nothing. The
    // clock and both draft lists are declared before the autosave and therefore outlive it.
    PendingEditAutosave autosave(
        flusher, std::shared_ptr<platform::Clock>(&clock, [](platform::Clock*) {}),
        [&](const QString& text) { scriptDrafts.push_back(text); }, [&](const QString& text) { ideaDrafts.push_back(text); });

    autosave.scriptTextChanged(QStringLiteral("甲"));
    clock.advance(1s);
    autosave.scriptTextChanged(QStringLiteral("甲乙"));
    autosave.ideaTextChanged(QStringLiteral("灵感"));
    clock.advance(1499ms);
    EXPECT_TRUE(script.asked.empty()) << "the second edit restarted the 1.5 s timer";
    clock.advance(1ms);
    ASSERT_EQ(script.asked, std::vector<QString>{QStringLiteral("甲乙")});
    script.answers[0].complete(true);
    // Both edits reached the draft callback although only the last was saved: drafts are recorded
    // per edit, and the debounce delays just the save.
    EXPECT_EQ(scriptDrafts, (std::vector<QString>{QStringLiteral("甲"), QStringLiteral("甲乙")}));
    EXPECT_EQ(ideaDrafts, std::vector<QString>{QStringLiteral("灵感")});
    clock.advance(10s);
    EXPECT_EQ(script.asked.size(), 1u) << "the idea starts no timer";

    autosave.titleChanged(QStringLiteral("雨夜"));
    clock.advance(1999ms);
    EXPECT_TRUE(title.asked.empty());
    // One millisecond earlier than 2 s the title is still unsaved. The 5 s step further down would
    // bring a second save if the timer had survived this call.
    auto now = autosave.flushNow();
    ASSERT_EQ(title.asked.size(), 1u) << "flushNow does not wait for the timer";
    title.answers[0].complete(true);
    EXPECT_TRUE(awaitTask(now));
    clock.advance(5s);
    EXPECT_EQ(title.asked.size(), 1u) << "flushNow cancelled the title timer";

    autosave.scriptTextChanged(QStringLiteral("丙"));
    autosave.dispose();
    clock.advance(5s);
    EXPECT_EQ(script.asked.size(), 1u) << "a disposed autosave's timer never fires";
    autosave.scriptTextChanged(QStringLiteral("丁"));
    // The three entries are the two early edits and the one made just before dispose.
    EXPECT_EQ(scriptDrafts.size(), 3u) << "a disposed autosave records no edit";
    EXPECT_FALSE(awaitTask(autosave.flushNow()));
}

// The bindings of a signed-in user's workbench page on the stand-in.
class WorkbenchPageBindingsTest : public testing::WorkbenchScopeFixture {
protected:
    // The members have default initialisers, which run before this body, so the backend and the
    // user id are ready when the scope is built.
    WorkbenchPageBindingsTest() { buildSignedInRootScope(m_backend, m_user); }

    ActiveWorkbenchSessionStore& store() { return *scope().read(activeWorkbenchSessionStoreProvider); }
    // Identity is read from the controller's current view state on every call, so registry and key
    // follow the session as it is now.
    WorkbenchDraftRegistry& registryOf(std::int64_t sessionKey) {
        return *scope().read(workbenchDraftRegistryProvider, draftIdentityOf(controller(sessionKey)->currentViewState()));
    }
    WorkbenchDraftKey keyOf(std::int64_t sessionKey, WorkbenchDraftKind kind) {
        return pageDraftKey(draftIdentityOf(controller(sessionKey)->currentViewState()), kind);
    }

    std::shared_ptr<testing::GatedPreferencesBackend> m_backend = std::make_shared<testing::GatedPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
};

// The clock is never advanced here, so the explicit flush has to carry the edits by itself. One
// field goes through updateDraftField and two through the autosave, and all three must land in the
// same local draft.
TEST_F(WorkbenchPageBindingsTest, TheDraftPagesEditsReachTheActiveSessionAndThePreferences) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    hydrate(0);
    const auto bindings = createWorkbenchPageBindings(ref(), 0);

    bindings->updateDraftField(WorkbenchDraftKind::projectTitle, QStringLiteral("雨夜"));
    bindings->autosave->ideaTextChanged(QStringLiteral("一个灯塔看守人"));
    bindings->autosave->scriptTextChanged(QStringLiteral("第一场 夜 外"));
    EXPECT_TRUE(awaitTask(bindings->flushDraftIntoSession()));

    const auto& current = store().current();
    ASSERT_TRUE(current && current->localDraft);
    EXPECT_EQ(current->localDraft->projectTitle, QStringLiteral("雨夜"));
    EXPECT_EQ(current->localDraft->ideaText, QStringLiteral("一个灯塔看守人"));
    EXPECT_EQ(current->localDraft->pastedScriptText, QStringLiteral("第一场 夜 外"));
    // Loads through the persistence provider instead of the store, so the text must really have
    // been written out and not just be held in memory.
    const auto saved = awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    ASSERT_TRUE(saved && saved->localDraft) << "the flush writes the draft at once";
    EXPECT_EQ(saved->localDraft->pastedScriptText, QStringLiteral("第一场 夜 外"));
    EXPECT_TRUE(standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects").empty())
        << "a draft's edits create no project";

    bindings->dispose();
    EXPECT_FALSE(awaitTask(bindings->flushDraftIntoSession())) << "a page that went flushes nothing";
}

// Before the save the draft differs from its baseline; after it the two are equal. That equality
// is what marks the draft as having nothing unsaved.
TEST_F(WorkbenchPageBindingsTest, AProjectPagesScriptTextIsSavedAfterTheDebounceAndItsDraftAcknowledged) {
    const auto projectId = seedProject();
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, projectId)).kind, Kind::takenOver);
    hydrate(projectId);
    const auto bindings = createWorkbenchPageBindings(ref(), projectId);

    bindings->autosave->scriptTextChanged(QStringLiteral("第二场 日 内"));
    const auto key = keyOf(projectId, WorkbenchDraftKind::scriptText);
    ASSERT_TRUE(registryOf(projectId).hasDraft(key));
    EXPECT_NE(registryOf(projectId).requireDraft(key).baseline.text, QStringLiteral("第二场 日 内"));

    m_clock.advance(PendingEditAutosave::kScriptTextDelay);
    ASSERT_TRUE(testing::waitUntil([&] { return !bindings->autosave->flusher()->pendingScriptText(); }));
    const auto& entry = registryOf(projectId).requireDraft(key);
    EXPECT_EQ(entry.baseline.text, QStringLiteral("第二场 日 内")) << "the saved text became the draft's baseline";
    EXPECT_EQ(entry.current, entry.baseline);
    EXPECT_EQ(controller(projectId)->currentState().scriptContent, QStringLiteral("第二场 日 内"));
}

// Two overlapping requests for a persisted project must share one creation. The POST is held so
// that the second call surely arrives while the first is unfinished; two tickets with one project
// id and a single recorded request prove the sharing.
TEST_F(WorkbenchPageBindingsTest, TheScriptStepMakesTheDraftAProjectOnceThroughTheGateway) {
    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    hydrate(0);
    const auto script = scope().read(scriptStepControllerProvider, 0);

    standin().injectFault("POST", "/api/mobile/v2/workbench/projects", standin::Fault::hold());
    auto first = script->context().ensurePersistedProject();
    auto second = script->context().ensurePersistedProject();
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    standin().releaseHeldRequests();
    const auto ticket = awaitTask(first);
    const auto again = awaitTask(second);
    ASSERT_TRUE(ticket && again);
    EXPECT_EQ(ticket->identity().projectId, again->identity().projectId);
    // The controller is still the one keyed by 0, yet its state now carries the id of the created
    // project.
    EXPECT_EQ(ticket->identity().projectId, controller(0)->currentState().projectId);
    EXPECT_EQ(standin().requestsMatching("POST", "/api/mobile/v2/workbench/projects").size(), 1u);
}

}  // namespace
}  // namespace corvane
