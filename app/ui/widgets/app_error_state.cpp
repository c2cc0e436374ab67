/*
 * Fills the shared status view for a failure, asking it through announceTitle to announce the
 * message, and hands over the retry callback.
 */
#include "app/ui/widgets/app_error_state.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_view.h"

namespace corvane {

AppErrorState::AppErrorState(const QString& message, const QString& actionLabel, std::function<void()> onAction,
                             QWidget* parent)
    : AppStatusView({.icon = new AppIconView(AppGlyph::errorOutline, 48, appTheme().status.danger()),
                     .title = message,
                     .actionLabel = actionLabel,
                     .onAction = std::move(onAction),
                     .announceTitle = true},
                    parent) {
    // The name lets style sheets and findChild pick out this state.
    setObjectName(QStringLiteral("app-error-state"));
}

}  // namespace corvane
