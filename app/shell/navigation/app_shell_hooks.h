#pragma once

#include "platform/provider_scope.h"

#include <QCoroTask>

#include <functional>

namespace corvane {

// What the navigation frame asks of the features around it, each bound to its feature here.
struct AppShellHooks {
    // Reloads the user's project list with its current keyword and status filter.
    std::function<QCoro::Task<void>()> reloadMyDramas;
    // Loads the real-name status once for the signed-in account.
    std::function<QCoro::Task<void>()> preloadRealNameStatus;
    // Runs the profile overview's reload action.
    std::function<void()> reloadProfileOverview;
};

AppShellHooks inertAppShellHooks();

extern const platform::Provider<const AppShellHooks> appShellHooksProvider;

}  // namespace corvane
