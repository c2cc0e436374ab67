/*
 * Tracks which operation is the latest for each key, so that the result of an older one can be
 * told apart and dropped. issue registers a ticket over the previous holder of its key, and
 * isCurrent compares a ticket with the registered one. release and rebind both start with that
 * check, so a superseded ticket can neither free nor move the key of its successor.
 */
#include "app/workbench/core/workbench_operation_key.h"

namespace corvane {

QString toString(WorkbenchOperationKind kind) {
    switch (kind) {
        case WorkbenchOperationKind::assetImage: return QStringLiteral("WorkbenchOperationKind.assetImage");
        case WorkbenchOperationKind::previewLoad: return QStringLiteral("WorkbenchOperationKind.previewLoad");
        case WorkbenchOperationKind::projectTitle: return QStringLiteral("WorkbenchOperationKind.projectTitle");
        case WorkbenchOperationKind::sceneGrid: return QStringLiteral("WorkbenchOperationKind.sceneGrid");
        case WorkbenchOperationKind::scriptFile: return QStringLiteral("WorkbenchOperationKind.scriptFile");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

WorkbenchOperationKey WorkbenchOperationKey::withProject(std::int64_t newProjectId,
                                                         std::int64_t newSessionGeneration) const {
    // Starting from a copy keeps scope, kind and extra, so the key still names the same operation.
    WorkbenchOperationKey next = *this;
    next.projectId = newProjectId;
    next.sessionGeneration = newSessionGeneration;
    return next;
}

WorkbenchOperationTicket WorkbenchOperationRegistry::issue(const WorkbenchOperationKey& key, std::int64_t value) {
    // The first ticket gets sequence 1, so a default-built ticket with 0 never equals an issued
    // one. clear() leaves the counter alone: after tickets 1 to 3 and a clear, the next is 4, and
    // the old three stay out of date.
    WorkbenchOperationTicket ticket{.key = key, .value = value, .sequence = ++m_counter};
    m_current.insert_or_assign(key, ticket);
    return ticket;
}

bool WorkbenchOperationRegistry::isCurrent(const WorkbenchOperationTicket& ticket) const {
    // Sequences are unique per registry, so an equal ticket is this very ticket.
    const auto it = m_current.find(ticket.key);
    return it != m_current.end() && it->second == ticket;
}

bool WorkbenchOperationRegistry::release(const WorkbenchOperationTicket& ticket) {
    // An operation that ends late, after a newer one took its key, gets false here and the newer
    // ticket stays.
    if (!isCurrent(ticket)) return false;
    m_current.erase(ticket.key);
    return true;
}

std::optional<WorkbenchOperationTicket> WorkbenchOperationRegistry::rebind(const WorkbenchOperationTicket& ticket,
                                                                           std::int64_t projectId,
                                                                           std::int64_t sessionGeneration) {
    if (!isCurrent(ticket)) return std::nullopt;
    WorkbenchOperationTicket moved{.key = ticket.key.withProject(projectId, sessionGeneration),
                                   .value = ticket.value,
                                   .sequence = ticket.sequence};
    const auto holder = m_current.find(moved.key);
    // The new key may be held by this very ticket, when project and generation do not change; that
    // is no conflict. Any other holder wins and the registry is left as it was.
    if (holder != m_current.end() && holder->second != moved && holder->second != ticket) return std::nullopt;
    // Erasing comes first: if both keys are equal, the opposite order would remove the entry just
    // written.
    m_current.erase(ticket.key);
    m_current.insert_or_assign(moved.key, moved);
    return moved;
}

void WorkbenchOperationRegistry::clear() { m_current.clear(); }

std::optional<WorkbenchOperationTicket> rebindTicket(WorkbenchOperationRegistry& registry,
                                                     const WorkbenchOperationTicket& ticket, std::int64_t projectId,
                                                     std::int64_t generation) {
    return registry.rebind(ticket, projectId, generation);
}

}  // namespace corvane
