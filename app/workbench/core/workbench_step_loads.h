#pragma once

#include "app/workbench/core/workbench_state.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace corvane {

// How one latest-wins load of a step's data ended.
enum class StepLoadOutcome { loaded, skipped, failed, superseded };
QString toString(StepLoadOutcome outcome);  // "StepLoadOutcome.superseded"

// The request counters of a controller's step loads, by project, session generation and key
// ("script", "assets:<copy>", "storyboards:<copy>"). Only equality with a load's own number
// matters, so counters are never reset.
class StepLoadTracker final {
public:
    std::int64_t next(std::int64_t projectId, std::int64_t generation, const QString& key) {
        return ++m_counters[{projectId, generation, key}];
    }
    bool isNewest(std::int64_t projectId, std::int64_t generation, const QString& key, std::int64_t number) const {
        return started(projectId, generation, key) == number;
    }
    // How many loads of the key have started (0 for none).
    std::int64_t started(std::int64_t projectId, std::int64_t generation, const QString& key) const {
        const auto it = m_counters.find({projectId, generation, key});
        return it != m_counters.end() ? it->second : 0;
    }

private:
    std::map<std::tuple<std::int64_t, std::int64_t, QString>, std::int64_t> m_counters;
};

// Applies a loaded value only while it belongs to the newest load of its key and the page still
// shows the project and session generation it was started for. The loader's error is not passed
// on: a newest load that failed answers failed, an overtaken one superseded.
template <typename T>
QCoro::Task<StepLoadOutcome> runLatestStepLoad(std::shared_ptr<StepLoadTracker> tracker,
                                               std::function<QCoro::Task<T>()> loader,
                                               std::function<bool(std::int64_t, std::int64_t)> isCurrent,
                                               std::int64_t projectId, std::int64_t generation,
                                               std::function<bool(const T&)> apply, QString key,
                                               std::function<bool(const T&)> accept = {}) {
    const std::int64_t number = tracker->next(projectId, generation, key);
    const auto newest = [&] { return isCurrent(projectId, generation) && tracker->isNewest(projectId, generation, key, number); };
    std::optional<T> value;
    try {
        auto loading = loader();
        T loaded = co_await std::move(loading);
        value.emplace(std::move(loaded));
    } catch (...) {
        co_return newest() ? StepLoadOutcome::failed : StepLoadOutcome::superseded;
    }
    if (!newest()) co_return StepLoadOutcome::superseded;
    if (accept && !accept(*value)) co_return StepLoadOutcome::skipped;
    co_return apply(*value) ? StepLoadOutcome::loaded : StepLoadOutcome::superseded;
}

// The key of the script step's load.
inline const QString kScriptScopeLoadKey = QStringLiteral("script");

// The script step's load: key "script".
template <typename T>
QCoro::Task<StepLoadOutcome> loadCachedScriptScope(std::shared_ptr<StepLoadTracker> tracker,
                                                   std::function<QCoro::Task<T>()> loader,
                                                   std::function<bool(std::int64_t, std::int64_t)> isCurrent,
                                                   std::int64_t projectId, std::int64_t generation,
                                                   std::function<bool(const T&)> apply) {
    return runLatestStepLoad<T>(std::move(tracker), std::move(loader), std::move(isCurrent), projectId, generation,
                                std::move(apply), kScriptScopeLoadKey);
}

// What a commit may have changed, for the refresh that follows it.
enum class WorkbenchRefreshKind {
    assetExtraction,
    characterGeneration,
    exportVideo,
    gridRegeneration,
    propGeneration,
    sceneGeneration,
    scriptGeneration,
    shotDubbingRegeneration,
    shotVideoGeneration,
    storyboardGeneration,
    storyboardRegeneration,
};
QString toString(WorkbenchRefreshKind kind);  // "WorkbenchRefreshKind.scriptGeneration"

struct WorkbenchRefreshScope final {
    WorkbenchRefreshKind kind = WorkbenchRefreshKind::scriptGeneration;
    QString id;

    bool operator==(const WorkbenchRefreshScope&) const = default;
};

// The workbench's refresh after a commit: the refresh of its data, the invalidation of what a
// scope's loads hold (may be empty) and the reload of the script of a copy.
struct WorkbenchRefreshService final {
    std::function<QCoro::Task<void>()> refresh;
    std::function<void(const WorkbenchRefreshScope&)> invalidate;
    std::function<QCoro::Task<void>(QString scriptCopyId)> reloadScript;
};

// Refreshes (its failure is ignored), then invalidates each scope in order and reloads the script
// of each script generation scope's copy.
QCoro::Task<void> refreshAfterCommit(WorkbenchRefreshService service, std::vector<WorkbenchRefreshScope> scopes);

// The steps without step, with it when completed.
std::set<WorkbenchStep> withCompletedStep(const std::set<WorkbenchStep>& completedSteps, WorkbenchStep step,
                                          bool completed);

// The page's script text changed since it was last saved.
inline bool hasUnsavedEdits(std::int64_t savedRevision, std::int64_t editRevision) { return savedRevision != editRevision; }

}  // namespace corvane
