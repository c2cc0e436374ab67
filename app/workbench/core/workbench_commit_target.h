#pragma once

#include "app/account/session_identity.h"
#include "app/workbench/core/scope_registry.h"
#include "app/workbench/core/workbench_command_identity.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_operation_key.h"
#include "app/workbench/core/workbench_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

// The part of a workbench controller that command tickets check against: its counters, its
// disposed flag, its registries, and access to its state and to the signed-in identity.
// The controller owns it through a shared pointer; tickets keep only a weak one, so a ticket
// that outlives its controller answers disposed.
class WorkbenchCommitTarget : public std::enable_shared_from_this<WorkbenchCommitTarget> {
public:
    struct Bindings {
        std::function<WorkbenchState()> readState;                             // the controller's current state
        std::function<void(WorkbenchState)> writeState;                        // the controller's state setter
        std::function<std::optional<SessionIdentity>()> readSignedInIdentity;  // none when signed out
    };

    static std::shared_ptr<WorkbenchCommitTarget> create(Bindings bindings);

    WorkbenchCommitTarget(const WorkbenchCommitTarget&) = delete;
    WorkbenchCommitTarget& operator=(const WorkbenchCommitTarget&) = delete;

    // A new build: the epoch moves on (older tickets turn stale) and the disposed flag is cleared.
    std::int64_t beginEpoch();
    std::int64_t sessionEpoch() const { return m_epoch; }
    // Once per hydrated project.
    std::int64_t advanceSessionGeneration() { return ++m_sessionGeneration; }
    std::int64_t sessionGeneration() const { return m_sessionGeneration; }
    std::int64_t commandSequence() const { return m_sequence; }
    std::int64_t contentRevision() const { return m_revision; }
    WorkbenchCommandStamp nextCommandStamp();

    bool isDisposed() const { return m_disposed || m_shutDown; }
    // The build's disposal; a later beginEpoch starts a new build.
    void markDisposed() { m_disposed = true; }
    // The controller is going away: every ticket answers disposed for good and the bindings,
    // which reach into the controller, are dropped.
    void shutDown();
    bool isShutDown() const { return m_shutDown; }

    WorkbenchOperationRegistry& operations() { return m_operations; }
    const WorkbenchOperationRegistry& operations() const { return m_operations; }
    const std::shared_ptr<ScopeRegistry>& scopes() const { return m_scopes; }

    WorkbenchState currentState() const;
    void setState(WorkbenchState state);
    std::optional<SessionIdentity> signedInIdentity() const;

    // Tickets. The identity takes the signed-in identity, the state's project and script copy,
    // and the controller's counters at this moment.
    WorkbenchCommandTicket newCommandTicket(std::function<void()> onStale = {});
    // Only while the stamp is the newest one, for the state's project and this generation.
    std::optional<WorkbenchCommandTicket> ticketForStamp(const WorkbenchCommandStamp& stamp, std::int64_t projectId,
                                                         std::int64_t sessionGeneration,
                                                         std::function<void()> onStale = {});
    // The stamp's epoch and sequence, without any check.
    WorkbenchCommandTicket ticketFromStamp(const WorkbenchCommandStamp& stamp, std::function<void()> onStale = {});
    WorkbenchCommandTicket ticketForProject(std::int64_t projectId, std::int64_t sessionGeneration,
                                            std::function<void()> onStale = {});
    // A ticket that lives as long as the operation ticket stays current.
    WorkbenchCommandTicket ticketForOperation(const WorkbenchOperationTicket& operation);

    // disposed; stale unless the operation ticket is the current one of its key in this epoch
    // and the state is still the key's project in the key's generation.
    WorkbenchCommitStatus operationStatus(const WorkbenchOperationTicket& operation) const;

private:
    explicit WorkbenchCommitTarget(Bindings bindings);
    WorkbenchCommandIdentity identityNow(std::int64_t epoch, std::int64_t sequence) const;

    Bindings m_bindings;
    std::int64_t m_epoch = 0;
    std::int64_t m_sessionGeneration = 0;
    std::int64_t m_sequence = 0;
    std::int64_t m_revision = 0;
    bool m_disposed = false;
    bool m_shutDown = false;
    WorkbenchOperationRegistry m_operations;
    std::shared_ptr<ScopeRegistry> m_scopes = std::make_shared<ScopeRegistry>();
};

}  // namespace corvane
