/*
 * Opens the login form as a popup and turns the way it closed into a plain yes or no.
 */
#include "app/account/login/login_popup_route.h"

#include "app/account/login/login_page.h"

namespace corvane {

AppDialogRouteOptions LoginPopupRoute::options() {
    return AppDialogRouteOptions{.barrierDismissible = true,
                                 .barrierLabel = QString::fromUtf8(kBarrierLabel),
                                 .barrierColor = QColor::fromRgbF(0, 0, 0, static_cast<float>(kBarrierOpacity)),
                                 .transitionMs = kTransitionMs,
                                 .initialScale = 0.98};
}

QCoro::Task<bool> LoginPopupRoute::show(QWidget* context, platform::ProviderRef ref) {
    // Without a context the answer is no login, and no page is created.
    if (!context) co_return false;
    auto* page = new LoginPage(std::move(ref));
    const std::optional<bool> answer = co_await showAppDialog<bool>(context, page, options());
    // A popup closed without any value counts as not logged in.
    co_return answer.value_or(false);
}

}  // namespace corvane
