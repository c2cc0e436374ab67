/*
 * Decides whether a command may still change the workbench state, and applies its change if so. A
 * ticket pairs the identity captured for a command with a committer, whose kind selects the values
 * compared with the live target. Each commit repeats that comparison before writing, and
 * WorkbenchCommandContext records the answers for the runner. The static ticket operations move a
 * command to another project or scope by combining parts of two tickets.
 */
#include "app/workbench/core/workbench_command_ticket.h"

#include "app/workbench/core/workbench_commit_target.h"

namespace corvane {

namespace {

// An identity without a script copy fits every state. One with copy 7 needs the state to be on
// copy 7, and a state without a copy does not match.
bool copyMatches(const WorkbenchCommandIdentity& identity, const WorkbenchState& state) {
    return !identity.scriptCopyId || identity.scriptCopyId == state.scriptCopyId;
}

// A scoped identity is live while the registry still maps its key to its resource and version.
WorkbenchCommitStatus scopeCheck(const WorkbenchCommitTarget& target, const WorkbenchCommandIdentity& identity) {
    if (!identity.scopeResource) return WorkbenchCommitStatus::applied;
    // A resource without its key or version cannot be looked up, so it counts as stale.
    if (!identity.scopeKey || !identity.scopeVersion) return WorkbenchCommitStatus::stale;
    return target.scopes()->isLive(*identity.scopeKey, *identity.scopeResource, *identity.scopeVersion)
               ? WorkbenchCommitStatus::applied
               : WorkbenchCommitStatus::stale;
}

}  // namespace

WorkbenchCommitter WorkbenchCommitter::general(std::weak_ptr<WorkbenchCommitTarget> target) {
    return WorkbenchCommitter(Kind::general, std::move(target));
}

// The project and session generation are stored in the committer, and state() compares the target
// with these, not with the identity's own values.
WorkbenchCommitter WorkbenchCommitter::project(std::weak_ptr<WorkbenchCommitTarget> target, std::int64_t projectId,
                                               std::int64_t sessionGeneration) {
    WorkbenchCommitter committer(Kind::project, std::move(target));
    committer.m_projectId = projectId;
    committer.m_sessionGeneration = sessionGeneration;
    return committer;
}

WorkbenchCommitter WorkbenchCommitter::operation(std::weak_ptr<WorkbenchCommitTarget> target,
                                                 WorkbenchOperationTicket ticket) {
    WorkbenchCommitter committer(Kind::operation, std::move(target));
    // Set for this kind only; state() dereferences m_operation only after checking for
    // Kind::operation.
    committer.m_operation = std::move(ticket);
    return committer;
}

WorkbenchCommitStatus WorkbenchCommitter::state(const WorkbenchCommandIdentity& identity) const {
    const auto target = m_target.lock();
    // The target is held weakly, so a committer does not keep it alive; a destroyed target answers
    // like one that was shut down.
    if (!target || target->isShutDown()) return WorkbenchCommitStatus::disposed;

    // Operations are judged before the isDisposed() check below and do not consult it; the
    // target's operationStatus() has its say instead.
    if (m_kind == Kind::operation) {
        if (target->signedInIdentity() != identity.sessionIdentity) return WorkbenchCommitStatus::stale;
        const auto& key = m_operation->key;
        // For operations the identity's epoch holds the operation's value, not the session epoch:
        // an operation with value 3 needs epoch 3.
        if (identity.projectId != key.projectId || identity.sessionGeneration != key.sessionGeneration ||
            identity.epoch != m_operation->value)
            return WorkbenchCommitStatus::stale;
        if (!copyMatches(identity, target->currentState())) return WorkbenchCommitStatus::stale;
        const auto operationStatus = target->operationStatus(*m_operation);
        if (operationStatus != WorkbenchCommitStatus::applied) return operationStatus;
        return scopeCheck(*target, identity);
    }

    if (target->isDisposed()) return WorkbenchCommitStatus::disposed;
    if (target->signedInIdentity() != identity.sessionIdentity) return WorkbenchCommitStatus::stale;
    const WorkbenchState state = target->currentState();
    if (m_kind == Kind::general) {
        // Both sides are optional, so a draft without a project matches a state without one.
        if (state.projectId != identity.projectId) return WorkbenchCommitStatus::stale;
        // The sequence makes general tickets give way to newer commands: one issued at 4 is stale
        // once the target stands at 5.
        const bool current = target->sessionGeneration() == identity.sessionGeneration &&
                             target->sessionEpoch() == identity.epoch && target->commandSequence() == identity.sequence;
        if (!current || !copyMatches(identity, state)) return WorkbenchCommitStatus::stale;
        return scopeCheck(*target, identity);
    }
    if (state.projectId != m_projectId) return WorkbenchCommitStatus::stale;
    // The sequence is not compared here, so a newer command alone does not make a project ticket
    // stale.
    const bool current = target->sessionGeneration() == m_sessionGeneration && target->sessionEpoch() == identity.epoch;
    if (!current || !copyMatches(identity, state)) return WorkbenchCommitStatus::stale;
    return scopeCheck(*target, identity);
}

WorkbenchCommitStatus WorkbenchCommitter::commit(const WorkbenchCommandIdentity& identity,
                                                 const WorkbenchStateUpdate& update) const {
    const WorkbenchCommitStatus status = state(identity);
    if (status != WorkbenchCommitStatus::applied) return status;
    const auto target = m_target.lock();  // alive: state() just answered applied
    // The update works on the state as it is now, not as it was when the command started, so
    // changes made in between are kept. A refused commit never calls it.
    target->setState(update(target->currentState()));
    return WorkbenchCommitStatus::applied;
}

// Reads without any currency check: a stale ticket still gets the state, and only a destroyed or
// shut down target gives none.
std::optional<WorkbenchState> WorkbenchCommitter::currentState() const {
    const auto target = m_target.lock();
    if (!target || target->isShutDown()) return std::nullopt;
    return target->currentState();
}

// An empty onStale is replaced by a function that does nothing, so m_onStale can be called without
// a check.
WorkbenchCommandTicket::WorkbenchCommandTicket(WorkbenchCommandIdentity identity, WorkbenchCommitter committer,
                                               std::function<void()> onStale, std::shared_ptr<ScopeRegistry> scopes)
    : m_identity(std::move(identity)),
      m_committer(std::move(committer)),
      m_onStale(onStale ? std::move(onStale) : [] {}),
      m_scopes(std::move(scopes)) {}

WorkbenchCommandOutcome<> WorkbenchCommandTicket::commitScriptText(const QString& text) const {
    return commitOutcome([text](const WorkbenchState& state) {
        return state.copyWith({.pastedScriptText = text, .scriptContent = text});
    });
}

// Keeps the template's committer, callback and scope registry, so the new identity is judged by
// the same kind of check.
WorkbenchCommandTicket WorkbenchCommandTicket::withIdentity(const WorkbenchCommandTicket& templ,
                                                            WorkbenchCommandIdentity identity) {
    return WorkbenchCommandTicket(std::move(identity), templ.m_committer, templ.m_onStale, templ.m_scopes);
}

WorkbenchCommandTicket WorkbenchCommandTicket::withScope(QString scopeKey, QString scopeResource,
                                                         std::int64_t scopeVersion) const {
    return withIdentity(*this, m_identity.copyWith({.scopeResource = std::move(scopeResource),
                                                    .scopeKey = std::move(scopeKey),
                                                    .scopeVersion = scopeVersion}));
}

// The committer comes from the target's project ticket, while the identity comes from the holder
// with only project and generation replaced. Epoch, sequence, script copy and scope therefore stay
// those of the running command. Gives none when the target is gone.
std::optional<WorkbenchCommandTicket> WorkbenchCommandTicket::forProject(const WorkbenchTicketHolder& holder,
                                                                         std::int64_t projectId,
                                                                         std::int64_t sessionGeneration) {
    const auto target = holder.ticket.m_committer.target().lock();
    if (!target) return std::nullopt;
    const auto projectTicket = target->ticketForProject(projectId, sessionGeneration, holder.ticket.m_onStale);
    return withIdentity(projectTicket, holder.ticket.m_identity.copyWith(
                                           {.projectId = projectId, .sessionGeneration = sessionGeneration}));
}

// Takes committer and callback from the given ticket, but keeps the holder's scope registry and
// the rest of its identity. The holder is updated too, so code that reads the ticket through it
// follows the move. If the given ticket has no project id, the holder's stays.
WorkbenchCommandTicket WorkbenchCommandTicket::rebase(WorkbenchTicketHolder& holder,
                                                      const WorkbenchCommandTicket& ticket) {
    WorkbenchCommandTicket rebased(
        holder.ticket.m_identity.copyWith(
            {.projectId = ticket.m_identity.projectId, .sessionGeneration = ticket.m_identity.sessionGeneration}),
        ticket.m_committer, ticket.m_onStale, holder.ticket.m_scopes);
    holder.ticket = rebased;
    return rebased;
}

bool WorkbenchCommandTicket::isCurrentFor(const WorkbenchTicketHolder& holder, std::int64_t projectId,
                                          std::int64_t sessionGeneration) {
    // An identity without a project never equals projectId, so a draft's ticket is not current for
    // any project.
    const auto& identity = holder.ticket.m_identity;
    return holder.ticket.state() == WorkbenchCommitStatus::applied && identity.projectId == projectId &&
           identity.sessionGeneration == sessionGeneration;
}

std::optional<WorkbenchState> WorkbenchCommandTicket::currentState(const WorkbenchTicketHolder& holder) {
    return holder.ticket.m_committer.currentState();
}

WorkbenchCommitStatus WorkbenchCommandContext::commit(const WorkbenchStateUpdate& update) {
    const WorkbenchCommitStatus answer = ticket.commit(update);
    // The first refusal sticks: a later commit cannot make a stale command current again.
    if (status == WorkbenchCommitStatus::applied) status = answer;
    // Counts applied commits only. The answers applied, stale, applied leave commits at 2 and
    // status at stale, and the runner then reports stale.
    if (answer == WorkbenchCommitStatus::applied) ++commits;
    return answer;
}

}  // namespace corvane
