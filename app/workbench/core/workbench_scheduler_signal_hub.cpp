/*
 * Hands a single turn around a queue of members held by weak pointers, so queueing does not keep a
 * member alive. A member enqueues itself or is enqueued, receives turnGranted() when grantNext()
 * reaches it, and ends its turn through giveTurnBack(), which normally passes the turn on. The
 * flags on each member and m_granted must change together.
 */
#include "app/workbench/core/workbench_scheduler_signal_hub.h"

#include <algorithm>

namespace corvane {

QString toString(GovernorGrantResult result) {
    switch (result) {
    case GovernorGrantResult::acquired: return QStringLiteral("GovernorGrantResult.acquired");
    case GovernorGrantResult::skipped: return QStringLiteral("GovernorGrantResult.skipped");
    case GovernorGrantResult::unavailable: return QStringLiteral("GovernorGrantResult.unavailable");
    }
    return {};
}

void WorkbenchSchedulerSignalHub::enqueue(const std::shared_ptr<Member>& member, bool atFront) {
    // The flag keeps a member from being queued twice.
    if (!member || member->m_waitingInHub) return;
    member->m_waitingInHub = true;
    if (atFront) m_fifo.push_front(member);
    else m_fifo.push_back(member);
}

void WorkbenchSchedulerSignalHub::leave(Member& member) {
    if (!member.m_waitingInHub) return;
    member.m_waitingInHub = false;
    std::erase_if(m_fifo, [&member](const std::weak_ptr<Member>& entry) {
        const auto locked = entry.lock();
        // Expired entries are swept out in the same pass. A turn already held is untouched here.
        return !locked || locked.get() == &member;
    });
}

bool WorkbenchSchedulerSignalHub::hasContenders() {
    prune();
    return m_granted || !m_fifo.empty();
}

void WorkbenchSchedulerSignalHub::giveTurnBack(Member& member, GovernorGrantResult result) {
    // Only the holder may clear the grant; a member pumping while the hub was idle has none.
    if (member.m_holdsTurn) {
        member.m_holdsTurn = false;
        m_granted = false;
    }
    // After unavailable the queue stays as it is, and a later grantNext() call must restart it.
    if (result != GovernorGrantResult::unavailable) grantNext();
}

void WorkbenchSchedulerSignalHub::grantNext() {
    if (m_granted) return;
    while (!m_fifo.empty()) {
        const auto member = m_fifo.front().lock();
        m_fifo.pop_front();
        if (!member || !member->m_waitingInHub) continue;
        member->m_waitingInHub = false;
        member->m_holdsTurn = true;
        m_granted = true;
        // Flags and queue are settled before this call, so a member that gives its turn back from
        // inside it finds consistent state.
        member->turnGranted();
        return;
    }
}

void WorkbenchSchedulerSignalHub::prune() {
    std::erase_if(m_fifo, [](const std::weak_ptr<Member>& entry) { return entry.expired(); });
}

}  // namespace corvane
