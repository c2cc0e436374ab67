#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_operation_key.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/core/workbench_state.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchCommitTarget;

// The data side of the script file commands: one keyed slot per project and session generation,
// so only one upload or deletion runs at a time, and how a file operation's answer or failure
// reaches the workbench state.
class ScriptFileController {
public:
    static constexpr const char* kSlotTarget = "script-input-slot";
    inline static const QString kConflictMessage = QStringLiteral("输入已更新，请重试");
    inline static const QString kFailureMessage = QStringLiteral("剧本文件操作失败，请重试");

    // Makes sure the project of the token's scope exists on the service (a draft is created with
    // the given source) and yields a ticket for it with the token rebound to it; none when the
    // scope went stale.
    using EnsureProjectForScope = std::function<QCoro::Task<std::optional<WorkbenchScopedProject>>(
        WorkbenchOperationTicket token, WorkbenchProjectCreateSource source)>;

    // target: the workbench controller's; the slot registers in its operation registry.
    ScriptFileController(std::weak_ptr<WorkbenchCommitTarget> target, EnsureProjectForScope ensureProjectForScope);

    // The slot's key for the controller's current project and session generation.
    std::optional<WorkbenchOperationKey> slotKey() const;

    // Takes the slot; none while another script file operation holds it (or the controller is gone).
    std::optional<WorkbenchOperationTicket> beginScriptFileOperation();
    // Frees the slot only while this token still holds it.
    bool endScriptFileOperation(const WorkbenchOperationTicket& token);

    // The controller's check of a token: disposed, applied while the token is still registered in
    // the controller's epoch for its project and generation, stale otherwise.
    WorkbenchCommitStatus scopeStatus(const WorkbenchOperationTicket& token) const;

    // Through the controller, with the create source "upload".
    QCoro::Task<std::optional<WorkbenchScopedProject>> ensureProjectForUpload(WorkbenchOperationTicket token);

    // A script file operation is running.
    static WorkbenchState markScriptFileBusy(const WorkbenchState& state);

    // Commits the input's version, idea text, file (or none) and upload permission, then extra.
    static WorkbenchCommandOutcome<> applyInputResult(const WorkbenchCommandTicket& ticket, const WorkbenchInput& input,
                                                      const WorkbenchStateUpdate& extra = {});

    // Shows the failure of a file operation and ends its busy mark: "输入已更新，请重试" with
    // failed/conflict for a stale input version ("input_version_changed"), else
    // "剧本文件操作失败，请重试" with failed/network. A scope (the ticket's, else the token's) that
    // is no longer applied shows nothing and answers its stale or cancelled outcome.
    WorkbenchCommandOutcome<> reportScriptFileFailure(const WorkbenchOperationTicket& token,
                                                      const std::optional<WorkbenchCommandTicket>& ticket,
                                                      const std::exception_ptr& error);

private:
    std::weak_ptr<WorkbenchCommitTarget> m_target;
    EnsureProjectForScope m_ensureProjectForScope;
};

}  // namespace corvane
