#pragma once

#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_draft_key.h"
#include "app/workbench/core/workbench_page_view_state.h"
#include "platform/provider_scope.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvane {

// A draft's text and, for the idea and regeneration prompts, the assets it refers to; always
// held as its own copy.
struct WorkbenchDraftValue final {
    std::optional<QString> text;
    std::vector<nlohmann::json> items;  // objects

    bool operator==(const WorkbenchDraftValue&) const = default;
};

// Same length, and each object of a has the keys of its counterpart in b with equal values.
bool jsonMapListEquals(const std::vector<nlohmann::json>& a, const std::vector<nlohmann::json>& b);

struct WorkbenchDraftEntry final {
    WorkbenchDraftValue baseline;  // last known to be saved on the service
    WorkbenchDraftValue current;   // being edited
    std::int64_t revision = 0;     // 0 when seeded, +1 per edit
};

// The unsaved edits of one workbench page, by draft key. After disposal every operation raises
// StateError "WorkbenchDraftRegistry is disposed".
class WorkbenchDraftRegistry {
public:
    using ChangeListener = std::function<void(const WorkbenchDraftKey& key)>;

    bool hasDraft(const WorkbenchDraftKey& key) const;
    // StateError "Draft is not seeded: " and the key's text when there is no entry.
    const WorkbenchDraftEntry& requireDraft(const WorkbenchDraftKey& key) const;
    // Stores baseline = current = value at revision 0, unless the key has an entry.
    void seedDraft(const WorkbenchDraftKey& key, const WorkbenchDraftValue& value);
    void editDraft(const WorkbenchDraftKey& key, const WorkbenchDraftValue& value);
    // The saved value becomes the baseline; an edit made while the save ran stays current.
    void acknowledgeSaved(const WorkbenchDraftKey& key, const WorkbenchDraftValue& savedValue);

    // Every seed, edit and acknowledgement tells its key, synchronously.
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);

    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    void checkNotDisposed() const;
    void publish(const WorkbenchDraftKey& key);

    std::unordered_map<WorkbenchDraftKey, WorkbenchDraftEntry> m_entries;
    std::map<int, ChangeListener> m_listeners;
    int m_nextListener = 0;
    bool m_disposed = false;
};

extern const platform::FamilyProvider<WorkbenchDraftRegistry, WorkbenchDraftIdentity> workbenchDraftRegistryProvider;

WorkbenchDraftIdentity draftIdentityOf(const WorkbenchPageViewState& viewState);
// The page's draft of kind (not a regeneration prompt) in the registry of its identity.
WorkbenchDraftKey pageDraftKey(const WorkbenchDraftIdentity& identity, WorkbenchDraftKind kind);

// The draft fields of the state, as a draft page keeps them in its saved local draft.
WorkbenchLocalDraft localDraftOfState(const WorkbenchState& state);

// The local draft of a page without project, with the registry's live title, idea and script
// text over the state's; none when the page has a project.
std::optional<WorkbenchLocalDraft> readLocalDraftSnapshot(const platform::ProviderRef& ref,
                                                          const WorkbenchPageViewState& viewState);

// Seeds, each only when missing, the idea, script text and title drafts from the state.
void seedPageDrafts(const platform::ProviderRef& ref, const WorkbenchPageViewState& viewState);

// Seeds the page's draft of kind from the state when missing, then replaces its text, keeping
// its list. ArgumentError on "kind" for a regeneration prompt.
void updateDraftField(const platform::ProviderRef& ref, const WorkbenchPageViewState& viewState,
                      WorkbenchDraftKind kind, const QString& text);

}  // namespace corvane
