/*
 * Holds the counters, flags and registries that decide whether a command's result may still land,
 * and hands out the tickets that carry a snapshot of them. Each ticket factory starts from
 * identityNow and pairs that identity with a committer that keeps a weak pointer to this object.
 * Later changes to the epoch, sequence, generation, project or operations are noticed when a
 * ticket is checked, since nothing is pushed to tickets already given out.
 */
#include "app/workbench/core/workbench_commit_target.h"

namespace corvane {

std::shared_ptr<WorkbenchCommitTarget> WorkbenchCommitTarget::create(Bindings bindings) {
    // The constructor is private, so std::make_shared can't reach it. The object has to be owned
    // by a shared pointer before a ticket is made, because weak_from_this would otherwise be
    // empty.
    return std::shared_ptr<WorkbenchCommitTarget>(new WorkbenchCommitTarget(std::move(bindings)));
}

WorkbenchCommitTarget::WorkbenchCommitTarget(Bindings bindings) : m_bindings(std::move(bindings)) {}

// Clears only the build's disposal. After shutDown, isDisposed stays true whatever epoch begins.
std::int64_t WorkbenchCommitTarget::beginEpoch() {
    m_disposed = false;
    return ++m_epoch;
}

// A general ticket taken at sequence 4 turns stale once this moves the sequence to 5; project
// tickets don't compare it.
WorkbenchCommandStamp WorkbenchCommitTarget::nextCommandStamp() {
    ++m_revision;
    ++m_sequence;
    return {.revision = m_revision, .epoch = m_epoch, .sequence = m_sequence};
}

void WorkbenchCommitTarget::shutDown() {
    m_shutDown = true;
    m_disposed = true;
    // From here currentState answers a default state, setState does nothing and the signed-in
    // identity is none.
    m_bindings = {};
    m_operations.clear();
    m_scopes->clear();
}

WorkbenchState WorkbenchCommitTarget::currentState() const {
    return m_bindings.readState ? m_bindings.readState() : WorkbenchState{};
}

void WorkbenchCommitTarget::setState(WorkbenchState state) {
    if (m_bindings.writeState) m_bindings.writeState(std::move(state));
}

std::optional<SessionIdentity> WorkbenchCommitTarget::signedInIdentity() const {
    return m_bindings.readSignedInIdentity ? m_bindings.readSignedInIdentity() : std::nullopt;
}

WorkbenchCommandIdentity WorkbenchCommitTarget::identityNow(std::int64_t epoch, std::int64_t sequence) const {
    const WorkbenchState state = currentState();
    return {.sessionIdentity = signedInIdentity(),
            .projectId = state.projectId,
            .scriptCopyId = state.scriptCopyId,
            .sessionGeneration = m_sessionGeneration,
            .epoch = epoch,
            .sequence = sequence};
}

// Leaves the sequence as it is, so tickets taken between two stamps don't displace each other.
WorkbenchCommandTicket WorkbenchCommitTarget::newCommandTicket(std::function<void()> onStale) {
    return WorkbenchCommandTicket(identityNow(m_epoch, m_sequence), WorkbenchCommitter::general(weak_from_this()),
                                  std::move(onStale), m_scopes);
}

std::optional<WorkbenchCommandTicket> WorkbenchCommitTarget::ticketForStamp(const WorkbenchCommandStamp& stamp,
                                                                            std::int64_t projectId,
                                                                            std::int64_t sessionGeneration,
                                                                            std::function<void()> onStale) {
    const bool newest = !isDisposed() && m_epoch == stamp.epoch && m_sequence == stamp.sequence &&
                        currentState().projectId == projectId && m_sessionGeneration == sessionGeneration;
    if (!newest) return std::nullopt;
    return ticketFromStamp(stamp, std::move(onStale));
}

WorkbenchCommandTicket WorkbenchCommitTarget::ticketFromStamp(const WorkbenchCommandStamp& stamp,
                                                              std::function<void()> onStale) {
    // Only epoch and sequence come from the stamp. Project, script copy and generation are read
    // now, so an older stamp yields a ticket that its first check can call stale.
    return WorkbenchCommandTicket(identityNow(stamp.epoch, stamp.sequence),
                                  WorkbenchCommitter::general(weak_from_this()), std::move(onStale), m_scopes);
}

WorkbenchCommandTicket WorkbenchCommitTarget::ticketForProject(std::int64_t projectId, std::int64_t sessionGeneration,
                                                               std::function<void()> onStale) {
    // The bound project and generation replace the present ones, so the identity matches what the
    // project committer compares.
    WorkbenchCommandIdentity identity = identityNow(m_epoch, m_sequence);
    identity.projectId = projectId;
    identity.sessionGeneration = sessionGeneration;
    return WorkbenchCommandTicket(std::move(identity),
                                  WorkbenchCommitter::project(weak_from_this(), projectId, sessionGeneration),
                                  std::move(onStale), m_scopes);
}

WorkbenchCommandTicket WorkbenchCommitTarget::ticketForOperation(const WorkbenchOperationTicket& operation) {
    // An operation ticket's value is the epoch it was issued in, hence its use as the identity's
    // epoch.
    WorkbenchCommandIdentity identity = identityNow(operation.value, m_sequence);
    identity.projectId = operation.key.projectId;
    identity.sessionGeneration = operation.key.sessionGeneration;
    return WorkbenchCommandTicket(std::move(identity), WorkbenchCommitter::operation(weak_from_this(), operation), {},
                                  m_scopes);
}

WorkbenchCommitStatus WorkbenchCommitTarget::operationStatus(const WorkbenchOperationTicket& operation) const {
    if (isDisposed()) return WorkbenchCommitStatus::disposed;
    if (operation.value != m_epoch || !m_operations.isCurrent(operation)) return WorkbenchCommitStatus::stale;
    if (currentState().projectId != operation.key.projectId || m_sessionGeneration != operation.key.sessionGeneration)
        return WorkbenchCommitStatus::stale;
    return WorkbenchCommitStatus::applied;
}

}  // namespace corvane
