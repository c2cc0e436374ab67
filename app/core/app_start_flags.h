#pragma once

#include "app/core/value_hash.h"

namespace corvane {

// The platform switches fixed when the app is built.
struct AppStartFlags {
    bool webPlatform = false;
    bool desktopPlatform = false;
    bool ohosPlatform = false;
    bool mobileNavigation = false;

    bool operator==(const AppStartFlags&) const = default;
    std::size_t hash() const { return hashValues(webPlatform, desktopPlatform, ohosPlatform, mobileNavigation); }
};

// This build: the desktop program.
inline constexpr AppStartFlags kAppStartFlags{
    .webPlatform = false, .desktopPlatform = true, .ohosPlatform = false, .mobileNavigation = false};

// What the start-up flags provider yields when nothing overrides it; the start-up
// sequence always overrides it with kAppStartFlags.
inline constexpr AppStartFlags kDefaultAppStartFlags{
    .webPlatform = true, .desktopPlatform = false, .ohosPlatform = false, .mobileNavigation = false};

}  // namespace corvane
