/*
 * Builds the callbacks that lead from the home page to other places. Each holds a guarded pointer
 * to the page and does nothing once the page is gone. Those that start a coroutine pass it to
 * runDetached, which logs its failure, while the commercial entry goes straight to the router.
 */
#include "app/shell/home/home_creation_entries.h"

#include "app/core/app_exceptions.h"
#include "app/shell/home/home_page.h"
#include "app/shell/home/home_start_actions.h"
#include "app/shell/home/script_import.h"
#include "app/shell/routes.h"
#include "platform/logger.h"
#include "platform/router.h"

#include <QPointer>

namespace corvane {

namespace {

// Runs an entry without waiting for it; its failure is traced, never shown raw.
QCoro::Task<void> runDetached(QCoro::Task<void> action, QString tag) {
    // The returned task is awaited by none of the callers here, so an exception has to be caught
    // in this frame to be logged.
    try {
        co_await action;
    } catch (const std::exception& error) {
        platform::logDebug(tag, exceptionText(error));
    }
}

}  // namespace

HomeFeatureFlags HomeFeatureFlags::of(const AppCapabilities& capabilities) {
    return {.creation = capabilities.canUseWorkbench(), .commercial = capabilities.canBrowseInspirations()};
}

HomeCreationEntries HomeCreationEntries::build(HomeFeatureFlags flags, QWidget* page, platform::ProviderRef ref) {
    const QPointer<QWidget> mounted(page);
    HomeCreationEntries entries;
    if (flags.creation) {
        entries.startCreation = [mounted, ref] {
            if (mounted) runDetached(startCreationFromHome(mounted, ref), QStringLiteral("home.start_creation.failed"));
        };
        entries.importScript = [mounted, ref] {
            if (mounted) runDetached(importScriptFromHome(mounted, ref), QStringLiteral("home.import_script.failed"));
        };
    }
    // This entry and openBanner are set whatever the flags say. The opener is read at each tap,
    // not when the entries are built.
    entries.openInspirationWork = [mounted, ref](const HomeCardModel& card) {
        if (!mounted) return;
        const auto opener = ref.read(inspirationWorkOpenerProvider);
        runDetached((*opener)(mounted, card.ref), QStringLiteral("home.open_work.failed"));
    };
    entries.openBanner = [mounted, ref](const HomeBanner& banner) {
        if (mounted) runDetached(openHomeBannerTarget(mounted, ref, banner), QStringLiteral("home.open_banner.failed"));
    };
    if (flags.commercial) {
        entries.openCommercial = [mounted] {
            if (!mounted) return;
            // Without a router for the page the tap has no effect.
            if (auto* router = platform::Router::of(mounted)) router->go(kCommercialRoutePath);
        };
    }
    return entries;
}

}  // namespace corvane
