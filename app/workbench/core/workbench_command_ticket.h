#pragma once

#include "app/workbench/core/scope_registry.h"
#include "app/workbench/core/workbench_command_identity.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_operation_key.h"
#include "app/workbench/core/workbench_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchCommitTarget;

using WorkbenchStateUpdate = std::function<WorkbenchState(const WorkbenchState&)>;

// Decides whether a command's result may still reach the controller, and applies it. Each kind
// checks, in order (the first failing check decides):
// - general: controller disposed; signed-in identity; project; session generation, epoch and
//   command sequence (a newer stamp makes it stale); script copy; live scope.
// - project (bound to a project id and generation): as general, but the project and generation
//   are the bound ones and the command sequence is not compared, so it survives new stamps.
// - operation (bound to an operation ticket): signed-in identity; the identity belongs to the
//   ticket's key and epoch; script copy; controller disposed; the ticket is still the current one
//   of its key in the controller's epoch, for the state's project and generation; live scope.
// A controller that no longer exists answers disposed.
class WorkbenchCommitter {
public:
    enum class Kind { general, project, operation };

    static WorkbenchCommitter general(std::weak_ptr<WorkbenchCommitTarget> target);
    static WorkbenchCommitter project(std::weak_ptr<WorkbenchCommitTarget> target, std::int64_t projectId,
                                      std::int64_t sessionGeneration);
    static WorkbenchCommitter operation(std::weak_ptr<WorkbenchCommitTarget> target, WorkbenchOperationTicket ticket);

    Kind kind() const { return m_kind; }
    const std::weak_ptr<WorkbenchCommitTarget>& target() const { return m_target; }
    WorkbenchCommitStatus state(const WorkbenchCommandIdentity& identity) const;
    // Checks and applies in one step, with no wait in between: the update runs on the current
    // state and its result is set at once, only when the check answers applied.
    WorkbenchCommitStatus commit(const WorkbenchCommandIdentity& identity, const WorkbenchStateUpdate& update) const;
    // The controller's current state, none once the controller is gone.
    std::optional<WorkbenchState> currentState() const;

private:
    WorkbenchCommitter(Kind kind, std::weak_ptr<WorkbenchCommitTarget> target)
        : m_kind(kind), m_target(std::move(target)) {}

    Kind m_kind;
    std::weak_ptr<WorkbenchCommitTarget> m_target;
    std::int64_t m_projectId = 0;
    std::int64_t m_sessionGeneration = 0;
    std::optional<WorkbenchOperationTicket> m_operation;
};

struct WorkbenchTicketHolder;

// What a command carries from its start to every commit. A ticket never changes; whether it is
// current is decided at each check.
class WorkbenchCommandTicket {
public:
    WorkbenchCommandTicket(WorkbenchCommandIdentity identity, WorkbenchCommitter committer,
                           std::function<void()> onStale, std::shared_ptr<ScopeRegistry> scopes);

    const WorkbenchCommandIdentity& identity() const { return m_identity; }
    const WorkbenchCommitter& committer() const { return m_committer; }
    const std::function<void()>& onStale() const { return m_onStale; }
    const std::shared_ptr<ScopeRegistry>& scopes() const { return m_scopes; }

    WorkbenchCommitStatus state() const { return m_committer.state(m_identity); }
    WorkbenchCommitStatus commit(const WorkbenchStateUpdate& update) const {
        return m_committer.commit(m_identity, update);
    }

    // Commits and answers applied, stale, or cancelled (disposed).
    template <typename T = std::monostate>
    WorkbenchCommandOutcome<T> commitOutcome(const WorkbenchStateUpdate& update) const {
        return outcomeForCommitStatus<T>(commit(update)).value_or(WorkbenchCommandOutcome<T>::applied());
    }
    // Like commitOutcome, but a ticket that is already not current never calls the update.
    template <typename T = std::monostate>
    WorkbenchCommandOutcome<T> commitIfLive(const WorkbenchStateUpdate& update) const {
        if (auto early = outcomeForCommitStatus<T>(state())) return *early;
        return commitOutcome<T>(update);
    }
    // Sets both script texts (the edited content and the held input text) to the text.
    WorkbenchCommandOutcome<> commitScriptText(const QString& text) const;

    // The template's committer, callback and scopes with another identity.
    static WorkbenchCommandTicket withIdentity(const WorkbenchCommandTicket& templ, WorkbenchCommandIdentity identity);
    // The same ticket scoped to a resource of the live-scope registry.
    WorkbenchCommandTicket withScope(QString scopeKey, QString scopeResource, std::int64_t scopeVersion) const;

    // A project ticket for (projectId, sessionGeneration) that keeps the holder's identity
    // otherwise. Nothing when the holder's controller is gone.
    static std::optional<WorkbenchCommandTicket> forProject(const WorkbenchTicketHolder& holder, std::int64_t projectId,
                                                            std::int64_t sessionGeneration);
    // The holder's identity moved to the ticket's project and generation, with the ticket's
    // committer and callback and the holder's scopes; becomes the holder's current ticket.
    static WorkbenchCommandTicket rebase(WorkbenchTicketHolder& holder, const WorkbenchCommandTicket& ticket);
    static bool isCurrentFor(const WorkbenchTicketHolder& holder, std::int64_t projectId,
                             std::int64_t sessionGeneration);
    static std::optional<WorkbenchState> currentState(const WorkbenchTicketHolder& holder);

private:
    WorkbenchCommandIdentity m_identity;
    WorkbenchCommitter m_committer;
    std::function<void()> m_onStale;
    std::shared_ptr<ScopeRegistry> m_scopes;
};

// Keeps one current ticket: an operation scope of the session controller, or a task's context.
struct WorkbenchTicketHolder {
    WorkbenchCommandTicket ticket;
};

// A scoped operation bound to the persisted project: its command ticket and its operation
// ticket, the latter moved to the project's key when the draft became the project.
struct WorkbenchScopedProject {
    WorkbenchCommandTicket ticket;
    WorkbenchOperationTicket token;
};

// What a command body receives from the runner. Commits through it are recorded: the last
// answer in status, and the number of applied ones in commits.
struct WorkbenchCommandContext {
    explicit WorkbenchCommandContext(WorkbenchCommandTicket commandTicket) : ticket(std::move(commandTicket)) {}

    WorkbenchCommitStatus commit(const WorkbenchStateUpdate& update);

    WorkbenchCommandTicket ticket;
    WorkbenchCommitStatus status = WorkbenchCommitStatus::applied;
    int commits = 0;
};

}  // namespace corvane
