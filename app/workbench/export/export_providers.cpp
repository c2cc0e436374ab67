/*
 * Wires the export repository and the per-page export port out of other providers, and reloads a
 * project's records after an export was recovered. The port gets its controller, scheduler and
 * supervisor when it is built, but looks up repositories, saver and project queue at each use.
 * loadRecoveredExports goes through that same port and runs its read as a step load of the page's
 * controller.
 */
#include "app/workbench/export/export_providers.h"

#include "app/account/root_scope_providers.h"
#include "app/workbench/copy/episode_timeline_reads.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_step_loads.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "app/workbench/export/workbench_export_service.h"
#include "app/workbench/export/workbench_v2_download_repository.h"

namespace corvane {

const platform::Provider<WorkbenchV2ExportRepository> exportRepositoryProvider{
    QStringLiteral("exportRepository"), [](platform::ProviderRef& ref) {
        // The client is fetched once and shared by the repository, the context resolver and the
        // timeline reader, so all three talk through the same one.
        const auto api = ref.watch(workbenchV2ApiHandleProvider)->client;
        return std::make_shared<WorkbenchV2ExportRepository>(WorkbenchV2ExportRepository::Dependencies{
            .api = api,
            .clock = ref.watch(workbenchClockProvider),
            .resolveContext = exportContextResolverOver(ref.watch(workbenchV2ProjectRepositoryProvider), api),
            .readTimeline = [api](std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t episodeId) {
                return fetchEpisodeTimeline(api, projectId, scriptCopyId, episodeId);
            },
        });
    }};

const platform::FamilyProvider<WorkbenchExportPort, std::int64_t> workbenchExportPortProvider{
    QStringLiteral("workbenchExportPort"), [](platform::ProviderRef& ref, const std::int64_t& sessionKey) {
        const auto page = ref.watch(workbenchControllerProvider, sessionKey);
        // The builder's ref is a reference parameter, while the closures below run after the
        // builder has returned. They capture this copy by value instead.
        platform::ProviderRef kept = ref;
        // The result may be null; the port then gets an empty refresher, so the pointer is tested
        // before it is dereferenced.
        const auto refresh = ref.read(refreshProjectListsProvider);
        return std::make_shared<WorkbenchExportPort>(WorkbenchExportPort::Dependencies{
            .controller = page,
            .repository = [kept] { return kept.read(exportRepositoryProvider); },
            .downloads = [kept] { return kept.read(downloadRepositoryProvider); },
            .saver = [kept] { return kept.read(workbenchExportServiceProvider); },
            .scheduler = ref.watch(workbenchTaskSchedulerProvider),
            .supervisor = ref.watch(workbenchTaskSupervisorStateProvider),
            .projectQueue = [kept] { return kept.read(projectCommandQueueProvider); },
            .refreshAfterExport = refresh ? *refresh : ProjectListsRefresher{},
            .newClientMutationId = {},
        });
    }};

QCoro::Task<void> loadRecoveredExports(platform::ProviderRef ref, std::int64_t projectId) {
    // Nothing may be read through a scope that has gone, so this test has to stay ahead of both
    // reads.
    if (!ref.mounted()) co_return;
    // The project id serves as the session key in both lookups, so page and port belong to the
    // same session.
    const auto page = ref.read(workbenchControllerProvider, projectId);
    const auto port = ref.read(workbenchExportPortProvider, projectId);
    const std::weak_ptr<WorkbenchController> weakPage = page;
    std::function<QCoro::Task<std::vector<ExportRecord>>()> loader = [port] { return port->fetchExportRecords(); };
    // The check holds the controller weakly and owns nothing. Once the page is gone the lock fails
    // and the load counts as outdated, whatever id and generation are asked about.
    std::function<bool(std::int64_t, std::int64_t)> isCurrent = [weakPage](std::int64_t id, std::int64_t generation) {
        const auto alive = weakPage.lock();
        return alive && alive->isLoadCurrent(id, generation);
    };
    // No state field holds records: the export screens read them when they open. The load only has
    // to reach the service, which now lists the recovered export's results.
    std::function<bool(const std::vector<ExportRecord>&)> apply = [](const std::vector<ExportRecord>&) { return true; };
    // Id and generation are taken as the load starts, giving isCurrent fixed values to test
    // against the live page later.
    auto loading = runLatestStepLoad<std::vector<ExportRecord>>(page->stepLoads(), std::move(loader), std::move(isCurrent),
                                                               projectId, page->sessionGeneration(), std::move(apply),
                                                               QStringLiteral("exports"));
    const StepLoadOutcome outcome = co_await std::move(loading);
    (void)outcome;  // a failed read leaves the records to the page's next read
}

}  // namespace corvane
