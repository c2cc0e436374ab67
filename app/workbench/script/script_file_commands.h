#pragma once

#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/script/script_step_context.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace corvane {

class ScriptFileController;

// Upload and removal of the script file of the project's input. Both refuse to run during a
// generation and hold the project's script file slot while they run, so only one file operation
// runs at a time and the file never changes under a running generation.
class ScriptFileCommands {
public:
    static inline const QString kBusyText = QStringLiteral("正在生成中，请稍后再试");
    static inline const QString kSlotTakenText = QStringLiteral("正在处理剧本文件，请稍候");
    static inline const QString kNoFileText = QStringLiteral("没有已上传的剧本文件");

    explicit ScriptFileCommands(std::shared_ptr<const ScriptStepCommandContext> context);
    ~ScriptFileCommands();
    ScriptFileCommands(const ScriptFileCommands&) = delete;
    ScriptFileCommands& operator=(const ScriptFileCommands&) = delete;

    // The file replaces the one the input holds (which is deleted first).
    QCoro::Task<WorkbenchCommandOutcome<>> uploadScriptFile(QByteArray bytes, QString fileName);
    QCoro::Task<WorkbenchCommandOutcome<>> deleteScriptFile();

    ScriptFileController& slot();

private:
    std::shared_ptr<const ScriptStepCommandContext> m_context;
    std::shared_ptr<ScriptFileController> m_slot;
};

}  // namespace corvane
