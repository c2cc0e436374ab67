/*
 * Fills the shared status view for a place with nothing to show, then gives assistive tools a
 * single summary in place of separate texts.
 */
#include "app/ui/widgets/app_empty_state.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_view.h"

namespace corvane {

AppEmptyState::AppEmptyState(const QString& title, const AppIcon& icon, const QString& description, QWidget* parent)
    : AppStatusView({.icon = new AppIconView(icon, 48, appTheme().status.mutedText()),
                     .title = title,
                     .description = description},
                    parent) {
    setObjectName(QStringLiteral("app-empty-state"));
    const QString d = description.trimmed();
    // The comma joins only two texts: a blank description leaves the trimmed title alone.
    setAccessibleSummary(d.isEmpty() ? title.trimmed() : title.trimmed() + QStringLiteral("，") + d);
}

}  // namespace corvane
