/*
 * Keeps the unsaved edits of a page apart from the state they started from. A page view state
 * gives an identity, the identity selects a registry, and a kind gives the key of an entry there;
 * an entry must be seeded before it is edited or acknowledged. A change is stored first and then
 * told to the listeners. The free functions join registry and state: they seed drafts from the
 * state, and lay live texts over it for the local draft.
 */
#include "app/workbench/core/workbench_draft_registry.h"

#include "app/core/app_exceptions.h"

namespace corvane {

bool jsonMapListEquals(const std::vector<nlohmann::json>& a, const std::vector<nlohmann::json>& b) {
    if (&a == &b) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_object() || !b[i].is_object()) {
            if (a[i] != b[i]) return false;
            continue;
        }
        // With equal sizes, finding each key of a in b also rules out extra keys in b: {x:1}
        // against {x:1, y:2} stops here. Key order plays no part.
        if (a[i].size() != b[i].size()) return false;
        for (const auto& [key, value] : a[i].items()) {
            const auto other = b[i].find(key);
            if (other == b[i].end() || *other != value) return false;
        }
    }
    return true;
}

void WorkbenchDraftRegistry::checkNotDisposed() const {
    if (m_disposed) throw StateError(QStringLiteral("WorkbenchDraftRegistry is disposed"));
}

bool WorkbenchDraftRegistry::hasDraft(const WorkbenchDraftKey& key) const {
    checkNotDisposed();
    return m_entries.contains(key);
}

// The reference points into the registry and shows later edits of the entry; dispose() ends it.
// Copy the value to keep it.
const WorkbenchDraftEntry& WorkbenchDraftRegistry::requireDraft(const WorkbenchDraftKey& key) const {
    checkNotDisposed();
    const auto it = m_entries.find(key);
    if (it == m_entries.end()) throw StateError(QStringLiteral("Draft is not seeded: ") + key.toString());
    return it->second;
}

void WorkbenchDraftRegistry::seedDraft(const WorkbenchDraftKey& key, const WorkbenchDraftValue& value) {
    checkNotDisposed();
    // Seeding again must not overwrite what was typed, so it returns without telling the
    // listeners.
    if (m_entries.contains(key)) return;
    m_entries.emplace(key, WorkbenchDraftEntry{.baseline = value, .current = value, .revision = 0});
    publish(key);
}

void WorkbenchDraftRegistry::editDraft(const WorkbenchDraftKey& key, const WorkbenchDraftValue& value) {
    checkNotDisposed();
    requireDraft(key);
    auto& entry = m_entries.at(key);
    entry.current = value;
    ++entry.revision;
    publish(key);
}

void WorkbenchDraftRegistry::acknowledgeSaved(const WorkbenchDraftKey& key, const WorkbenchDraftValue& savedValue) {
    checkNotDisposed();
    requireDraft(key);
    auto& entry = m_entries.at(key);
    // Tells whether the draft still holds what was saved. If "A" was saved while the text became
    // "AB", baseline becomes "A" and current stays "AB". The revision is left alone either way, as
    // it counts edits.
    const bool unchanged =
        entry.current.text == savedValue.text && jsonMapListEquals(entry.current.items, savedValue.items);
    entry.baseline = savedValue;
    if (unchanged) entry.current = savedValue;
    publish(key);
}

int WorkbenchDraftRegistry::addChangeListener(ChangeListener listener) {
    checkNotDisposed();
    const int id = ++m_nextListener;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

// Has no disposal check, so it can still be called after dispose(); an unknown id removes nothing.
void WorkbenchDraftRegistry::removeChangeListener(int id) { m_listeners.erase(id); }

void WorkbenchDraftRegistry::publish(const WorkbenchDraftKey& key) {
    // A listener may remove itself or another while it is told.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        // A listener removed earlier in this pass is skipped, and so are the rest once one
        // disposes the registry; one added in this pass is first told at the next change.
        if (m_listeners.contains(id)) listener(key);
    }
}

void WorkbenchDraftRegistry::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_entries.clear();
    m_listeners.clear();
}

const platform::FamilyProvider<WorkbenchDraftRegistry, WorkbenchDraftIdentity> workbenchDraftRegistryProvider{
    QStringLiteral("workbenchDraftRegistry"), [](platform::ProviderRef& ref, const WorkbenchDraftIdentity&) {
        auto registry = std::make_shared<WorkbenchDraftRegistry>();
        // A holder of the shared pointer can outlive the provider member; the flag set by
        // dispose() makes its later edits fail instead of reaching a dropped draft.
        ref.onDispose([raw = registry.get()] { raw->dispose(); });
        return registry;
    }};

WorkbenchDraftIdentity draftIdentityOf(const WorkbenchPageViewState& viewState) {
    return WorkbenchDraftIdentity::of(viewState.sessionKey, viewState.epoch);
}

WorkbenchDraftKey pageDraftKey(const WorkbenchDraftIdentity& identity, WorkbenchDraftKind kind) {
    return {.scope = identity, .resourceId = identity.number, .kind = kind};
}

namespace {

std::optional<QString> liveText(const WorkbenchDraftRegistry& registry, const WorkbenchDraftIdentity& identity,
                                WorkbenchDraftKind kind) {
    const auto key = pageDraftKey(identity, kind);
    // The result is absent both here and when the entry's own text is absent; an empty text counts
    // as a value.
    if (!registry.hasDraft(key)) return std::nullopt;
    return registry.requireDraft(key).current.text;
}

WorkbenchDraftValue seedOf(const WorkbenchState& state, WorkbenchDraftKind kind) {
    switch (kind) {
    case WorkbenchDraftKind::projectTitle:
        return {.text = state.projectTitle};
    case WorkbenchDraftKind::scriptIdea:
        return {.text = state.ideaText, .items = state.referencedAssets};
    case WorkbenchDraftKind::scriptText:
        return {.text = state.pastedScriptText};
    case WorkbenchDraftKind::regenerationPrompt:
        break;
    }
    return {};
}

}  // namespace

WorkbenchLocalDraft localDraftOfState(const WorkbenchState& state) {
    return WorkbenchLocalDraft{
        .projectTitle = state.projectTitle,
        .ideaText = state.ideaText,
        .pastedScriptText = state.pastedScriptText,
        .episodeLimit = state.episodeLimit,
        .aspectRatio = state.aspectRatio,
        .styleId = state.selectedStyle ? QString::number(state.selectedStyle->styleId) : QString()};
}

std::optional<WorkbenchLocalDraft> readLocalDraftSnapshot(const platform::ProviderRef& ref,
                                                          const WorkbenchPageViewState& viewState) {
    const WorkbenchState& state = viewState.state;
    if (state.projectId) return std::nullopt;
    const auto identity = draftIdentityOf(viewState);
    const auto registry = ref.read(workbenchDraftRegistryProvider, identity);
    const auto title = liveText(*registry, identity, WorkbenchDraftKind::projectTitle);
    const auto idea = liveText(*registry, identity, WorkbenchDraftKind::scriptIdea);
    const auto script = liveText(*registry, identity, WorkbenchDraftKind::scriptText);
    // Episode limit, aspect ratio and style come from the state alone, as no draft kind covers
    // them. With title "A" in the state and "AB" live, the result has "AB".
    WorkbenchLocalDraft draft = localDraftOfState(state);
    if (title) draft.projectTitle = *title;
    if (idea) draft.ideaText = *idea;
    if (script) draft.pastedScriptText = *script;
    return draft;
}

void seedPageDrafts(const platform::ProviderRef& ref, const WorkbenchPageViewState& viewState) {
    const auto identity = draftIdentityOf(viewState);
    const auto registry = ref.read(workbenchDraftRegistryProvider, identity);
    // Checked here because hasDraft() would raise on a disposed registry; seeding is then skipped
    // quietly.
    if (registry->isDisposed()) return;
    for (const auto kind : {WorkbenchDraftKind::scriptIdea, WorkbenchDraftKind::scriptText, WorkbenchDraftKind::projectTitle}) {
        const auto key = pageDraftKey(identity, kind);
        if (!registry->hasDraft(key)) registry->seedDraft(key, seedOf(viewState.state, kind));
    }
}

void updateDraftField(const platform::ProviderRef& ref, const WorkbenchPageViewState& viewState,
                      WorkbenchDraftKind kind, const QString& text) {
    if (kind == WorkbenchDraftKind::regenerationPrompt) {
        throw ArgumentError(QStringLiteral("kind"), QStringLiteral("Regeneration drafts require a script copy key."));
    }
    const auto identity = draftIdentityOf(viewState);
    const auto registry = ref.read(workbenchDraftRegistryProvider, identity);
    const auto key = pageDraftKey(identity, kind);
    // Seeding first makes the state's text the baseline. With title "A" in the state and no draft,
    // an edit to "AB" leaves baseline "A", current "AB" and revision 1, and listeners are told
    // twice.
    if (!registry->hasDraft(key)) registry->seedDraft(key, seedOf(viewState.state, kind));
    WorkbenchDraftValue value = registry->requireDraft(key).current;
    value.text = text;
    registry->editDraft(key, value);
}

}  // namespace corvane
