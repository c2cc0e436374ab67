/*
 * Links the regeneration prompt to the draft registry: it builds the draft's key, lets a screen
 * follow the entry and chooses the text to submit. A screen and the registry can end in either
 * order, so the callbacks hold the registry weakly. Submitting reads the draft through a callable
 * and needs no registry itself.
 */
#include "app/workbench/script/script_drafts.h"

#include "app/workbench/script/script_copy_controller.h"

#include <QObject>

namespace corvane {

std::optional<WorkbenchDraftKey> regenerationDraftKeyFor(const WorkbenchDraftIdentity& scope,
                                                         std::optional<std::int64_t> scriptCopyId) {
    if (!scriptCopyId || *scriptCopyId < 1) return std::nullopt;
    return WorkbenchDraftKey{.scope = scope, .resourceId = *scriptCopyId, .kind = WorkbenchDraftKind::regenerationPrompt};
}

WorkbenchDraftEntry watchWorkbenchDraft(const WorkbenchDraftValue& seed, const WorkbenchDraftKey& key, QObject* screen,
                                        const std::shared_ptr<WorkbenchDraftRegistry>& registry,
                                        std::function<void(const WorkbenchDraftEntry&)> onChange) {
    // A null registry is treated like a disposed one, with the seed as both baseline and current
    // text at revision 0.
    if (!registry || registry->isDisposed()) return {.baseline = seed, .current = seed, .revision = 0};
    if (!registry->hasDraft(key)) registry->seedDraft(key, seed);
    if (screen && onChange) {
        const std::weak_ptr<WorkbenchDraftRegistry> weak = registry;
        // The listener hears changes of other keys too, so it filters by key. It tests hasDraft
        // before requireDraft, so a change that leaves no entry is passed over.
        const int listener = registry->addChangeListener([weak, key, onChange](const WorkbenchDraftKey& changed) {
            const auto alive = weak.lock();
            if (changed == key && alive && !alive->isDisposed() && alive->hasDraft(key)) onChange(alive->requireDraft(key));
        });
        // Without this removal the registry would go on calling onChange after the screen is
        // destroyed.
        QObject::connect(screen, &QObject::destroyed, [weak, listener] {
            if (const auto alive = weak.lock(); alive && !alive->isDisposed()) alive->removeChangeListener(listener);
        });
    }
    return registry->requireDraft(key);
}

QCoro::Task<WorkbenchCommandOutcome<>> submitScriptRegeneration(ScriptCopyController& copies,
                                                                WorkbenchDraftIdentity scope,
                                                                std::optional<std::int64_t> scriptCopyId,
                                                                ScriptDraftTextReader drafts, QString text) {
    QString prompt = std::move(text);
    if (const auto key = regenerationDraftKeyFor(scope, scriptCopyId); key && drafts) {
        // A draft that exists but is empty still replaces the given text; only an absent one
        // leaves it.
        if (const auto draft = drafts(*key)) prompt = *draft;
    }
    // The controller outlives its commands' callers; the command itself holds only shared state.
    WorkbenchCommandOutcome<> outcome = co_await copies.regenerateScript(std::move(prompt));
    co_return outcome;
}

}  // namespace corvane
