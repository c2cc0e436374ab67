/*
 * Binds the workbench page's editors and its leave hook to the session's controllers through a set
 * of functions built once per page. Typing goes into the local draft, while title and script saves
 * reach the controllers directly or through the autosave's flusher. Leaving the page flushes the
 * pending edits and then stores the live draft in the session, and callers that overlap wait on
 * one shared run.
 */
#include "app/workbench/page/workbench_page_bindings.h"

#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_draft_registry.h"
#include "app/workbench/core/workbench_project_title_save.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/script/script_copy_providers.h"
#include "app/workbench/script/script_step_controller.h"
#include "platform/completer.h"

namespace corvane {

// The view state and the registry are read after the save has answered, because the page may have
// gone meanwhile: with a disposed controller the text is saved, so the answer is still true, but
// no draft is touched. The draft is acknowledged with the text that was sent, not with what the
// editor holds by then.
QCoro::Task<bool> saveScriptTextEdit(platform::ProviderRef ref, std::shared_ptr<WorkbenchController> controller,
                                     std::shared_ptr<ScriptStepController> script, QString text) {
    auto saving = script->saveScriptDraft(text);
    const WorkbenchCommandOutcome<bool> outcome = co_await std::move(saving);
    if (!outcome.isApplied() || outcome.value != true) co_return false;
    if (controller->isDisposed()) co_return true;
    const auto identity = draftIdentityOf(controller->currentViewState());
    const auto registry = ref.read(workbenchDraftRegistryProvider, identity);
    const auto key = pageDraftKey(identity, WorkbenchDraftKind::scriptText);
    if (!registry->isDisposed() && registry->hasDraft(key)) registry->acknowledgeSaved(key, {.text = text});
    co_return true;
}

void WorkbenchPageBindings::dispose() {
    if (autosave) autosave->dispose();
    if (autosave) autosave->flusher()->dispose();
    selectStep = {};
}

namespace {

struct DraftSessionFlush {
    std::optional<platform::Completer<bool>> running;
};

// Flushes first and reads the draft afterwards, so the recorded snapshot is the one the flush
// left. If flushNow() gives false and a draft exists, the draft is still saved but the callers get
// false; true needs a successful flush and no exception.
QCoro::Task<void> runDraftSessionFlush(std::shared_ptr<DraftSessionFlush> shared, platform::Completer<bool> result,
                                       std::shared_ptr<PendingEditAutosave> autosave,
                                       std::function<std::optional<WorkbenchLocalDraft>()> readDraft,
                                       platform::ProviderRef ref) {
    bool recorded = false;
    try {
        auto flushing = autosave->flushNow();
        const bool flushed = co_await std::move(flushing);
        // A failed flush still keeps what the page holds: a draft page's edits survive in its
        // saved local draft even when the user leaves after being told.
        if (std::optional<WorkbenchLocalDraft> draft = readDraft()) {
            auto saving = saveLocalDraftToSession(ref, std::move(*draft), true);
            co_await std::move(saving);
        }
        recorded = flushed;
    } catch (...) {
        // Swallowing the exception lets the code below run, without which the callers waiting on
        // result would never resume.
        recorded = false;
    }
    // The slot is emptied before the callers resume, so one that flushes again at once starts a
    // new run instead of joining this finished one.
    if (shared->running && shared->running->sharesStateWith(result)) shared->running.reset();
    result.complete(recorded);
}

QCoro::Task<bool> flushDraftIntoSessionShared(std::shared_ptr<DraftSessionFlush> shared,
                                              std::weak_ptr<PendingEditAutosave> weakAutosave,
                                              std::function<std::optional<WorkbenchLocalDraft>()> readDraft,
                                              platform::ProviderRef ref) {
    // The strong pointer taken here is handed to the run and keeps the autosave alive until the
    // run ends.
    const auto autosave = weakAutosave.lock();
    if (!autosave || autosave->isDisposed() || autosave->flusher()->isDisposed()) co_return false;
    std::optional<platform::Completer<bool>> running = shared->running;
    if (!running) {
        platform::Completer<bool> result;
        // The slot is filled before the run starts, since a QCoro task runs at once up to its
        // first suspension and may finish before the call returns. The local copy in running still
        // reaches the result after the slot is emptied.
        shared->running = result;
        running = result;
        runDraftSessionFlush(shared, result, autosave, std::move(readDraft), ref);
    }
    const bool recorded = co_await running->wait();
    co_return recorded;
}

}  // namespace

std::shared_ptr<WorkbenchPageBindings> createWorkbenchPageBindings(platform::ProviderRef ref, std::int64_t sessionKey) {
    auto bindings = std::make_shared<WorkbenchPageBindings>();
    bindings->sessionKey = sessionKey;

    // Each call reads the controller anew: an identity change rebuilds the family member.
    auto controllerOf = [ref, sessionKey] { return ref.read(workbenchControllerProvider, sessionKey); };
    auto viewStateOf = [controllerOf] { return controllerOf()->currentViewState(); };

    bindings->readLocalDraftSnapshot = [ref, viewStateOf] { return readLocalDraftSnapshot(ref, viewStateOf()); };
    bindings->updateDraftField = [ref, viewStateOf](WorkbenchDraftKind kind, const QString& text) {
        updateDraftField(ref, viewStateOf(), kind, text);
    };
    // Plain lambdas that hand over to coroutines taking everything by value: a coroutine lambda's
    // captures live in the lambda, which may go while the save runs.
    bindings->saveTitleEdit = [ref, controllerOf](QString title) {
        return saveTitleEdit(controllerOf(), ref, std::move(title));
    };
    bindings->saveScriptTextEdit = [ref, controllerOf, sessionKey](QString text) {
        // Both controllers are passed as shared pointers, so they outlive the coroutine's wait
        // even if the page goes.
        return saveScriptTextEdit(ref, controllerOf(), ref.read(scriptStepControllerProvider, sessionKey),
                                  std::move(text));
    };

    // The flusher hears the title save's failure itself, to tell the user why the page stays.
    auto flusher = PendingEditFlusher::create({.saveTitle = [ref, controllerOf](QString title) {
                                                   return saveTitleEditRaising(controllerOf(), ref, std::move(title));
                                               },
                                               .saveScriptText = bindings->saveScriptTextEdit});
    // The autosave gets a copy of the function rather than the bindings, which own the autosave;
    // capturing the bindings here would form a cycle that keeps both alive.
    const auto updateField = bindings->updateDraftField;
    bindings->autosave = std::make_shared<PendingEditAutosave>(
        flusher, ref.read(workbenchClockProvider),
        [updateField](const QString& text) { updateField(WorkbenchDraftKind::scriptText, text); },
        [updateField](const QString& text) { updateField(WorkbenchDraftKind::scriptIdea, text); });

    auto shared = std::make_shared<DraftSessionFlush>();
    std::weak_ptr<PendingEditAutosave> weakAutosave = bindings->autosave;
    bindings->flushDraftIntoSession = [shared, weakAutosave, readDraft = bindings->readLocalDraftSnapshot, ref] {
        return flushDraftIntoSessionShared(shared, weakAutosave, readDraft, ref);
    };
    return bindings;
}

}  // namespace corvane
