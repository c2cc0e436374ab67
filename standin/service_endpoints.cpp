#include "standin/service_endpoints.h"

#include "standin/agreement_endpoints.h"
#include "standin/ai_task_route.h"
#include "standin/asset_endpoints.h"
#include "standin/auth_endpoints.h"
#include "standin/download_endpoints.h"
#include "standin/export_endpoints.h"
#include "standin/home_endpoints.h"
#include "standin/media_endpoints.h"
#include "standin/order_endpoints.h"
#include "standin/personal_asset_endpoints.h"
#include "standin/profile_endpoints.h"
#include "standin/project_list_endpoints.h"
#include "standin/script_copy_endpoints.h"
#include "standin/standin_server.h"
#include "standin/storyboard_endpoints.h"
#include "standin/style_endpoints.h"
#include "standin/workbench_project_endpoints.h"

namespace corvane::standin {

void installServiceEndpoints(StandinServer& server) {
    // The stand-in's own liveness probe, for scripts that wait for it to come up.
    server.route("GET", "/standin/health", [](const StandinRequest&) { return ok({{"status", "up"}}); });
    installAuthEndpoints(server);
    installAgreementEndpoints(server);
    installHomeEndpoints(server);
    installProfileEndpoints(server);
    installOrderEndpoints(server);
    installMediaEndpoints(server);
    installWorkbenchProjectEndpoints(server);
    installProjectListEndpoints(server);
    installScriptCopyEndpoints(server);
    installStyleEndpoints(server);
    installAssetEndpoints(server);
    installStoryboardEndpoints(server);
    installExportEndpoints(server);
    installDownloadEndpoints(server);
    installPersonalAssetEndpoints(server);
    installAiTaskMachine(server);
}

void seedDemoData(StandinServer& server) {
    std::string owner;
    {
        const auto lock = server.lockState();
        owner = server.state<StandinAccounts>().accountForMobile(kDemoMobile).id;
        // Every account that lists its projects finds a few of them.
        server.state<StandinProjectListSnapshots>().seedNewOwners = true;
        // Image tasks take a while, as the service's do, and go on while no app follows them.
        auto& images = server.state<StandinAssetImages>();
        images.taskQueuedMs = 1000;
        images.taskRunningMs = 12000;
        auto& personal = server.state<StandinPersonalAssets>();
        personal.taskReadsUntilDone.reset();
        personal.taskRunningMs = 12000;
        // Exports take a while on the clock, as the service's do.
        auto& exports = server.state<StandinExports>();
        exports.readsUntilDone.reset();
        exports.runningMs = 20000;
    }
    const std::int64_t projectId = seedDemoScriptProject(server, owner);
    seedDemoPersonalAssets(server, owner);
    // A storyboard generation already running on the demo project, for the app to find and follow.
    std::optional<std::int64_t> copyId;
    {
        const auto lock = server.lockState();
        if (const auto* project = server.state<StandinWorkbenchProjects>().find(projectId, owner))
            copyId = project->currentScriptCopyId;
        // Its current copy already has storyboards, one of them with its video.
        if (auto* copy = copyId ? server.state<StandinScriptCopies>().findCopy(projectId, *copyId) : nullptr)
            seedGeneratedStoryboards(server, *copy);
    }
    if (copyId) {
        addMachineTask(server, StandinMachineTask{.taskType = "storyboard_gen",
                                                  .projectId = projectId,
                                                  .scriptCopyId = copyId,
                                                  .queuedMs = 5000,
                                                  .runningMs = 180000,
                                                  .runningStage = "storyboarding"});
    }
}

}  // namespace corvane::standin
