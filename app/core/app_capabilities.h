/*
 * Declares the capability table, the query over it, and a value that bundles a table with the
 * flags it is judged against. The types are plain comparable data, and the named questions at the
 * end all go through the same isAvailable call.
 */
#pragma once

#include "app/core/app_start_flags.h"
#include "app/core/feature_flags.h"

#include <QString>

#include <vector>

namespace corvane {

enum class AppCapabilityId { assetLibrary, workbench, inspirationSource, inspirationFork };
QString toString(AppCapabilityId id);  // "AppCapabilityId.workbench"

enum class CapabilityStatus { active };
QString toString(CapabilityStatus status);  // "CapabilityStatus.active"

struct AppCapabilityEntry {
    AppCapabilityId id = AppCapabilityId::assetLibrary;
    CapabilityStatus status = CapabilityStatus::active;
    // Null makes the capability unavailable. The defaulted comparison compares this address, so
    // two separate functions with the same logic make two entries unequal.
    bool (*isAvailable)(const FeatureFlags&) = nullptr;
    bool needsDesktopOrWeb = false;

    bool operator==(const AppCapabilityEntry&) const = default;
};

struct AppCapabilityRegistry {
    std::vector<AppCapabilityEntry> entries;

    // The capabilities of the app and what each needs.
    static const AppCapabilityRegistry& standard();

    // Null when the table has no entry for id, which isFeatureAvailable treats as unavailable.
    const AppCapabilityEntry* find(AppCapabilityId id) const;

    bool operator==(const AppCapabilityRegistry&) const = default;
};

bool isFeatureAvailable(const AppCapabilityRegistry& registry, AppCapabilityId id, const FeatureFlags& featureFlags,
                        const AppStartFlags& startFlags);

// What routes, navigation and actions ask before they offer a part of the app.
struct AppCapabilities {
    // A copy of the standard table, so changing it here affects neither the shared table nor other
    // AppCapabilities values.
    AppCapabilityRegistry registry = AppCapabilityRegistry::standard();
    FeatureFlags featureFlags;
    AppStartFlags startFlags = kAppStartFlags;

    bool isAvailable(AppCapabilityId id) const;
    bool canUseWorkbench() const { return isAvailable(AppCapabilityId::workbench); }
    bool canBrowseInspirations() const { return isAvailable(AppCapabilityId::inspirationSource); }
    bool canForkInspiration() const { return isAvailable(AppCapabilityId::inspirationFork); }

    bool operator==(const AppCapabilities&) const = default;
};

}  // namespace corvane
