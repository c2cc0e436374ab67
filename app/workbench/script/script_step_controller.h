#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/script/script_step_context.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

struct ScriptWorkspace;
class ScriptCopyController;
class ScriptFileCommands;

// The last saved script text and the save loop that runs now; one per script step controller.
struct ScriptSaveLoopState final {
    std::optional<QString> lastSavedText;
    std::optional<platform::Completer<bool>> runningLoop;  // shared by the callers while it runs
};

// The script step's commands on one workbench controller: the generation of the first copy, the
// script save, the workspace fold, and (through copies() and files()) the copy and file commands.
// Made once per controller, on first use. Commands hold the controller's shared state, so one
// that is under way when the controller goes away finishes without touching it.
class ScriptStepController {
public:
    static inline const QString kRunningText = QStringLiteral("AI 正在为您生成剧本...");
    static inline const QString kDoneText = QStringLiteral("剧本生成完成");
    static inline const QString kFailureText = QStringLiteral("剧本生成失败，请稍后重试");
    static inline const QString kCancelledText = QStringLiteral("剧本生成已取消");
    static inline const QString kSaveFailedText = QStringLiteral("剧本保存失败，请重试");

    explicit ScriptStepController(std::shared_ptr<const ScriptStepCommandContext> context);
    ~ScriptStepController();
    ScriptStepController(const ScriptStepController&) = delete;
    ScriptStepController& operator=(const ScriptStepController&) = delete;

    // From the idea (and the input's uploaded file) to the project's first copy; the project then
    // resumes at the assets step. A local draft is made a project first.
    QCoro::Task<WorkbenchCommandOutcome<>> generateScript(QString ideaText, std::vector<nlohmann::json> referencedAssets);
    // The service has no polishing; the state tells the user so.
    WorkbenchCommandOutcome<> polishScript(const QString& text);
    // The composer's settings, each taken from its option list, into the state.
    WorkbenchCommandOutcome<> applyScriptGenerationSettings(const WorkbenchProjectGenerationSettings& settings);

    // The edited script text into the state, then saved by the one save loop (applied with true).
    QCoro::Task<WorkbenchCommandOutcome<bool>> saveScriptDraft(QString text);
    // The workspace folded into the current state and published; nothing for another project.
    void applyScriptWorkspace(const ScriptWorkspace& workspace);

    // The controller's services as its provider composed them.
    const ScriptStepCommandContext& context() const;
    std::shared_ptr<const ScriptStepCommandContext> sharedContext() const;
    ScriptCopyController& copies();
    ScriptFileCommands& files();

    const ScriptSaveLoopState& saveLoopState() const;
    std::int64_t generationCounter() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<ScriptCopyController> m_copies;
    std::unique_ptr<ScriptFileCommands> m_files;
};

// "idea" without an uploaded file; with one, "idea_upload" when the idea holds more than blanks,
// else "upload".
QString scriptGenerationSourceType(const QString& ideaText, bool hasUploadedFile);

// The payload of the "script_gen" task request: type "script_create", projectContextVersion,
// sourceType, uploadFileId (or null) and referencedAssets.
nlohmann::json scriptGenerationTaskPayload(const WorkbenchInput& input, std::int64_t projectContextVersion);

// The save loop: at most one per loop state, joined by later callers; it saves until the state's
// text equals the last saved one, so text typed during a save is saved by the same loop.
// materialise answers false when the project could not be made; failure shows the save failure.
QCoro::Task<bool> saveScriptOnce(std::shared_ptr<ScriptSaveLoopState> loopState,
                                 std::function<QCoro::Task<bool>()> materialise,
                                 std::function<QCoro::Task<void>()> persist,
                                 std::function<std::optional<WorkbenchState>()> readState,
                                 std::function<void(const WorkbenchState&)> writeFailure);

}  // namespace corvane
