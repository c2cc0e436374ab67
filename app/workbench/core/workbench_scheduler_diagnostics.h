#pragma once

#include "app/workbench/core/workbench_ai_task_types.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// A busy lane that made no progress for the stall threshold.
struct WorkbenchLaneStallReport final {
    QString ownerId;
    QString laneKey;
    QDateTime lastProgressAt;
    QDateTime detectedAt;
    std::optional<WorkbenchAiTaskSnapshot> running;
    std::vector<WorkbenchAiTaskSnapshot> waiting;

    bool operator==(const WorkbenchLaneStallReport&) const = default;
};

// The scheduler's texts for developers: written to the developer log, never shown to users.
class WorkbenchSchedulerDiagnostics final {
public:
    using StallListener = std::function<void(const WorkbenchLaneStallReport&)>;

    WorkbenchSchedulerDiagnostics() = default;
    // The listener hears every stall report besides the log (for tooling and tests).
    explicit WorkbenchSchedulerDiagnostics(StallListener listener) : m_stallListener(std::move(listener)) {}

    void laneStalled(const WorkbenchLaneStallReport& report) const;
    void unexpectedFailure(WorkbenchAiTaskType type, WorkbenchAiTaskTargetType target, const QString& cause) const;
    void illegalTransition(const QString& taskId, WorkbenchAiTaskStatus from, WorkbenchAiTaskStatus to) const;

    static QString laneStallText(const WorkbenchLaneStallReport& report);
    static QString unexpectedFailureText(WorkbenchAiTaskType type, WorkbenchAiTaskTargetType target);
    // None when both are cancelled: a second cancel of a cancelled task is expected.
    static std::optional<QString> illegalTransitionText(const QString& taskId, WorkbenchAiTaskStatus from,
                                                        WorkbenchAiTaskStatus to);

private:
    StallListener m_stallListener;
};

}  // namespace corvane
