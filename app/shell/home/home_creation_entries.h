#pragma once

#include "app/core/app_capabilities.h"
#include "app/shell/home/home_banner.h"
#include "app/shell/home/home_feed_controller.h"
#include "platform/provider_scope.h"

#include <functional>

class QWidget;

namespace corvane {

// The home page's feature switches: creation gates start creation and the script import, the
// commercial flag the inspiration square.
struct HomeFeatureFlags {
    bool creation = false;
    bool commercial = false;

    static HomeFeatureFlags of(const AppCapabilities& capabilities);
    bool operator==(const HomeFeatureFlags&) const = default;
};

// The ways the home page leads on: an entry that its flag leaves out is empty, and the page
// offers no control for it.
struct HomeCreationEntries {
    std::function<void()> startCreation;  // creation flag
    std::function<void()> importScript;   // creation flag
    std::function<void(const HomeCardModel&)> openInspirationWork;
    std::function<void(const HomeBanner&)> openBanner;
    std::function<void()> openCommercial;  // commercial flag

    // page is where the entries show their results; they do nothing once it is gone.
    static HomeCreationEntries build(HomeFeatureFlags flags, QWidget* page, platform::ProviderRef ref);
};

}  // namespace corvane
