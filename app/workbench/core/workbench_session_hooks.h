#pragma once

#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

// What a resumed or new creation draft writes into the draft workbench (the controller of
// key 0): its five input fields, and the id of the task it follows, if any.
struct WorkbenchSessionResult final {
    QString projectTitle;
    QString ideaText;
    QString pastedScriptText;
    EpisodeLimit episodeLimit;
    QString aspectRatio = QStringLiteral("9:16");
    std::optional<std::int64_t> taskId;

    bool operator==(const WorkbenchSessionResult&) const = default;
};

// The draft state with the result's fields; its script task stays only when it is the result's
// task, and is cleared otherwise.
WorkbenchState applySessionResult(const WorkbenchState& state, const WorkbenchSessionResult& result);

// The three operations the workbench's session store calls on the root scope.
struct WorkbenchSessionHooks {
    // Resets the workbench for a new start: drops the open project's controller and the shared
    // workbench states, and loads the draft workbench and the model options again.
    std::function<QCoro::Task<void>()> reset;
    // Writes a draft's fields into the draft workbench once it has loaded.
    std::function<QCoro::Task<void>(WorkbenchSessionResult)> applyResult;
    // Drops the controller of a project (0: the draft workbench).
    std::function<void(std::int64_t projectId)> dropProject;
};

// Hooks that do nothing, for scopes built without start-up.
WorkbenchSessionHooks inertWorkbenchSessionHooks();

// The hooks bound to the scope of ref (start-up installs them on the root scope); afterReset
// runs at the end of each reset (the root refreshes the inspiration feed from its first page).
WorkbenchSessionHooks workbenchSessionHooksFor(platform::ProviderRef ref,
                                               std::function<QCoro::Task<void>()> afterReset = {});

extern const platform::Provider<const WorkbenchSessionHooks> workbenchSessionHooksProvider;

}  // namespace corvane
