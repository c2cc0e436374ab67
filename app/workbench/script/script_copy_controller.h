#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_input.h"
#include "app/workbench/core/workbench_project_record.h"
#include "app/workbench/script/script_step_context.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace corvane {

class WorkbenchV2ProjectRepository;

// The commands that change which copy the project works on: replicate the current copy, switch
// the current copy, regenerate it from a change request, and take in a copy change the service
// announced. One per script step controller.
class ScriptCopyController {
public:
    static inline const QString kInvalidCopyText = QStringLiteral("剧本副本无效");
    static inline const QString kSwitchFailedText = QStringLiteral("剧本副本切换失败，请重试");
    static inline const QString kRegenerationFailedText = QStringLiteral("剧本重新生成失败，请重试");

    explicit ScriptCopyController(std::shared_ptr<const ScriptStepCommandContext> context);
    ~ScriptCopyController();
    ScriptCopyController(const ScriptCopyController&) = delete;
    ScriptCopyController& operator=(const ScriptCopyController&) = delete;

    // One at a time; the new copy becomes current and the project moves on to the assets step.
    QCoro::Task<WorkbenchCommandOutcome<>> replicateScriptCopy(std::int64_t sourceScriptCopyId);
    // Latest wins: the requests reach the service one after another (a waiting one is replaced by a
    // newer one), and a switch is applied, with the copy folded in, once its own request succeeded.
    QCoro::Task<WorkbenchCommandOutcome<>> switchScriptCopy(std::int64_t scriptCopyId);
    // The current copy rewritten from the prompt; its task is listed among the conversation entries.
    QCoro::Task<WorkbenchCommandOutcome<>> regenerateScript(QString prompt);
    // The service moved the open project to this copy.
    QCoro::Task<void> onScriptCopyChanged(std::int64_t projectId, std::int64_t scriptCopyId);

    // No switch applies any more; waiting requests are dropped.
    void dispose();
    bool isReplicating() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The source copy made ready for a regeneration: the project's current copy must be the source,
// and its input must be of the project and copy; the prompt replaces the input's idea text.
struct PreparedScriptRegeneration final {
    WorkbenchProjectRecord project;
    WorkbenchInput input;
};
QCoro::Task<PreparedScriptRegeneration> prepareScriptRegeneration(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                                  std::int64_t projectId, std::int64_t scriptCopyId,
                                                                  QString prompt);

// The project a regeneration runs for: its id, its current copy and its context version.
struct ScriptRegenerationScope final {
    std::int64_t projectId = 0;
    std::optional<std::int64_t> currentCopyId;
    std::int64_t contextVersion = 0;
};

// Submits and follows the regeneration task of the input's copy (the command applies its result
// copy itself). ArgumentError "Regeneration input must belong to the current copy" unless the
// input is of the scope's project and current copy and the source version is at least 1.
QCoro::Task<ScriptTaskResult> runScriptRegenerationTask(ScriptTaskPort port, WorkbenchInput input,
                                                        ScriptTaskReport report, QString operationId,
                                                        ScriptRegenerationScope scope,
                                                        std::int64_t sourceScriptVersion);

// The conversation list with the entry put in place of the one of its task (or added), ordered
// by creation time.
std::vector<ScriptConversationEntry> upsertConversationEntry(std::vector<ScriptConversationEntry> entries,
                                                             const ScriptConversationEntry& entry);

// An entry checked as it is made: "Conversation task and source copy must be positive", and the
// names "pendingCopyId" and "resultScriptCopyId" for a given id below 1.
ScriptConversationEntry makeScriptConversationEntry(ScriptConversationEntry entry);

}  // namespace corvane
