#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace corvane {

enum class WorkbenchOperationKind { assetImage, previewLoad, projectTitle, sceneGrid, scriptFile };

QString toString(WorkbenchOperationKind kind);  // "WorkbenchOperationKind.previewLoad"

// Names one kind of latest-wins operation of a project, for example "project-preview".
struct WorkbenchOperationKey final {
    std::optional<std::int64_t> projectId;
    std::int64_t sessionGeneration = 0;
    QString scope;
    WorkbenchOperationKind kind = WorkbenchOperationKind::previewLoad;
    std::optional<std::int64_t> extra;

    // The same operation once its draft became a project (or the project was hydrated again).
    WorkbenchOperationKey withProject(std::int64_t newProjectId, std::int64_t newSessionGeneration) const;

    bool operator==(const WorkbenchOperationKey&) const = default;
    std::size_t hash() const { return hashValues(projectId, sessionGeneration, scope, kind, extra); }
};

// A ticket is current while its registry still holds it under its key; issuing another ticket
// for the same key supersedes it.
struct WorkbenchOperationTicket final {
    WorkbenchOperationKey key;
    std::int64_t value = 0;     // the controller's epoch at issue
    std::int64_t sequence = 0;  // unique within its registry

    bool operator==(const WorkbenchOperationTicket&) const = default;
    std::size_t hash() const { return hashValues(key, value, sequence); }
};

// The current operation ticket of every key of one controller.
class WorkbenchOperationRegistry {
public:
    WorkbenchOperationTicket issue(const WorkbenchOperationKey& key, std::int64_t value);
    bool isCurrent(const WorkbenchOperationTicket& ticket) const;
    // Whether some ticket holds the key now.
    bool holds(const WorkbenchOperationKey& key) const { return m_current.contains(key); }
    // Frees the key when the ticket is still its current one; answers whether it did.
    bool release(const WorkbenchOperationTicket& ticket);
    // Moves a current ticket to the key of another project and generation (its value and sequence
    // stay). Nothing when the ticket is not current or a different ticket holds the new key.
    std::optional<WorkbenchOperationTicket> rebind(const WorkbenchOperationTicket& ticket, std::int64_t projectId,
                                                   std::int64_t sessionGeneration);
    void clear();
    std::size_t size() const { return m_current.size(); }

private:
    std::int64_t m_counter = 0;
    std::unordered_map<WorkbenchOperationKey, WorkbenchOperationTicket, ValueHash> m_current;
};

// The ticket of a draft's operation once the draft became a project: the same ticket under the
// key of projectId and generation, registered in place of the old key; none when the registry
// no longer holds the ticket or another ticket holds the new key.
std::optional<WorkbenchOperationTicket> rebindTicket(WorkbenchOperationRegistry& registry,
                                                     const WorkbenchOperationTicket& ticket, std::int64_t projectId,
                                                     std::int64_t generation);

}  // namespace corvane

template <>
struct std::hash<corvane::WorkbenchOperationKey> {
    std::size_t operator()(const corvane::WorkbenchOperationKey& key) const { return key.hash(); }
};
template <>
struct std::hash<corvane::WorkbenchOperationTicket> {
    std::size_t operator()(const corvane::WorkbenchOperationTicket& ticket) const { return ticket.hash(); }
};
