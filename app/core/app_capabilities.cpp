/*
 * Decides whether a part of the app may be offered, from a fixed table and two sets of flags. A
 * query finds the entry for the id, runs that entry's feature-flag test, and then applies the
 * platform limit if the entry has one. The entry's status takes no part in the answer.
 */
#include "app/core/app_capabilities.h"

namespace corvane {

QString toString(AppCapabilityId id) {
    switch (id) {
    case AppCapabilityId::assetLibrary: return QStringLiteral("AppCapabilityId.assetLibrary");
    case AppCapabilityId::workbench: return QStringLiteral("AppCapabilityId.workbench");
    case AppCapabilityId::inspirationSource: return QStringLiteral("AppCapabilityId.inspirationSource");
    case AppCapabilityId::inspirationFork: return QStringLiteral("AppCapabilityId.inspirationFork");
    }
    return {};
}

QString toString(CapabilityStatus status) {
    switch (status) {
    case CapabilityStatus::active: return QStringLiteral("CapabilityStatus.active");
    }
    return {};
}

const AppCapabilityRegistry& AppCapabilityRegistry::standard() {
    // Built once, on first use, and then shared by reference. The lambdas capture nothing, which
    // is what lets them convert to the plain function pointer in the entry.
    static const AppCapabilityRegistry registry{{
        {AppCapabilityId::assetLibrary, CapabilityStatus::active, [](const FeatureFlags&) { return true; }, false},
        {AppCapabilityId::workbench, CapabilityStatus::active, [](const FeatureFlags& f) { return f.mvMaker; }, false},
        {AppCapabilityId::inspirationSource, CapabilityStatus::active,
         [](const FeatureFlags& f) { return f.commercial; }, false},
        {AppCapabilityId::inspirationFork, CapabilityStatus::active,
         [](const FeatureFlags& f) { return f.commercial; }, true},
    }};
    return registry;
}

const AppCapabilityEntry* AppCapabilityRegistry::find(AppCapabilityId id) const {
    // The first match wins if an id occurs twice. The result points into entries, so it dangles
    // once that vector reallocates or is destroyed.
    for (const auto& entry : entries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

bool isFeatureAvailable(const AppCapabilityRegistry& registry, AppCapabilityId id, const FeatureFlags& featureFlags,
                        const AppStartFlags& startFlags) {
    const AppCapabilityEntry* entry = registry.find(id);
    if (!entry || !entry->isAvailable || !entry->isAvailable(featureFlags)) return false;
    // Either platform is enough: inspirationFork with commercial on, desktopPlatform false and
    // webPlatform true gives true, and with both platforms false it gives false.
    if (entry->needsDesktopOrWeb && !startFlags.desktopPlatform) return startFlags.webPlatform;
    return true;
}

bool AppCapabilities::isAvailable(AppCapabilityId id) const {
    return isFeatureAvailable(registry, id, featureFlags, startFlags);
}

}  // namespace corvane
