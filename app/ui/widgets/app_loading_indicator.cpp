/*
 * Builds a status view whose icon is a spinner and gives it one spoken summary.
 */
#include "app/ui/widgets/app_loading_indicator.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_spinner.h"

namespace corvane {

namespace {

AppSpinner* makeSpinner(int size) {
    auto* spinner = new AppSpinner;
    spinner->setObjectName(QString::fromLatin1(AppLoadingIndicator::kSpinnerKey));
    spinner->setDiameter(size);
    // The default size of 40 gets a stroke of 3; a spinner of 24 gets 2.
    spinner->setStrokeWidth(size >= 32 ? 3.0 : 2.0);
    spinner->setColor(appTheme().status.accent());
    spinner->setFixedSize(size, size);
    return spinner;
}

}  // namespace

// A label of only spaces counts as empty and gives the bare loading text.
QString appLoadingAnnouncement(const QString& label) {
    const QString trimmed = label.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("加载中") : trimmed + QStringLiteral("，加载中");
}

AppLoadingIndicator::AppLoadingIndicator(const QString& label, int size, bool shrinkWrap, QWidget* parent)
    : AppStatusView({.icon = makeSpinner(size), .title = label, .shrinkWrap = shrinkWrap}, parent) {
    setObjectName(QStringLiteral("app-loading-indicator"));
    setAccessibleSummary(appLoadingAnnouncement(label));
}

// Finds the spinner through the base view's icon; the cast gives null if that is not an
// AppSpinner.
AppSpinner* AppLoadingIndicator::spinner() const { return qobject_cast<AppSpinner*>(icon()); }

}  // namespace corvane
