#pragma once

#include "app/workbench/export/workbench_export_port.h"
#include "app/workbench/export/workbench_v2_export_repository.h"
#include "platform/provider_scope.h"

#include <cstdint>

// The export step's services in the provider scope.

namespace corvane {

// One repository per scope: its record cache lives as long as the scope.
extern const platform::Provider<WorkbenchV2ExportRepository> exportRepositoryProvider;
// The export operations of one workbench page, by its session key.
extern const platform::FamilyProvider<WorkbenchExportPort, std::int64_t> workbenchExportPortProvider;

// The recovered export's applier: a latest-wins load keyed "exports" of the project's records.
QCoro::Task<void> loadRecoveredExports(platform::ProviderRef ref, std::int64_t projectId);

}  // namespace corvane
