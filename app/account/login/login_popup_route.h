#pragma once

#include "app/ui/widgets/app_dialog_route.h"
#include "platform/provider_scope.h"

#include <QCoroTask>

namespace corvane {

// The login popup: LoginPage over a dismissible black barrier at 72 %, fading in while it grows
// from 0.98 to full size in 180 ms.
struct LoginPopupRoute {
    static constexpr char kBarrierLabel[] = "关闭登录弹窗";
    static constexpr qreal kBarrierOpacity = 0.72;
    static constexpr int kTransitionMs = 180;

    static AppDialogRouteOptions options();
    // Opens the popup over context's window: true only after a successful login; false when it
    // was closed with its close button or by a tap on the barrier.
    static QCoro::Task<bool> show(QWidget* context, platform::ProviderRef ref);
};

}  // namespace corvane
