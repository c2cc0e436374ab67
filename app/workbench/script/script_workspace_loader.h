#pragma once

#include "app/workbench/copy/script_copy_loads.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

// Loads the script workspace of a (project, copy) pair once and keeps it. Callers during a load
// share it. A load that ends after its pair was invalidated is thrown away and the callers get
// the result of a fresh load instead, so nobody sees a workspace older than the invalidation.
class ScriptWorkspaceLoader {
public:
    using Load = std::function<QCoro::Task<ScriptWorkspace>(std::int64_t projectId, std::int64_t scriptCopyId)>;

    explicit ScriptWorkspaceLoader(Load load);
    ~ScriptWorkspaceLoader();
    ScriptWorkspaceLoader(const ScriptWorkspaceLoader&) = delete;
    ScriptWorkspaceLoader& operator=(const ScriptWorkspaceLoader&) = delete;

    // The kept workspace, the running load's, or a new load's. A failed load is not kept.
    QCoro::Task<ScriptWorkspace> load(std::int64_t projectId, std::int64_t scriptCopyId);

    // The pair's generation moves on; its running load and kept workspace are dropped.
    void invalidateScriptWorkspace(std::int64_t projectId, std::int64_t scriptCopyId);

    // Forgets every pair. Loads under way still answer their callers but keep nothing.
    void dispose();

    std::int64_t generationOf(std::int64_t projectId, std::int64_t scriptCopyId) const;
    bool isLoading(std::int64_t projectId, std::int64_t scriptCopyId) const;
    bool holdsResult(std::int64_t projectId, std::int64_t scriptCopyId) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace corvane
