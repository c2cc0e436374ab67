/*
 * Wraps the workbench session gate in a desktop style scope and switches that scope by the page's
 * width. The gate gets its toast and navigation as callbacks, so it needs no route paths from
 * here.
 */
#include "app/shell/pages/workbench_page.h"

#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/workbench/page/workbench_session_gate.h"
#include "platform/router.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace corvane {

WorkbenchPage::WorkbenchPage(platform::ProviderRef ref, std::optional<std::int64_t> projectId, QWidget* parent)
    : QWidget(parent), m_projectId(projectId) {
    setObjectName(keyFor(projectId));
    const auto toast = ref.read(shellToastPresenterProvider);
    WorkbenchGateHost host{
        .showToast = [toast](QWidget* context, AppToastMessage message) { (*toast)(context, std::move(message)); },
        .navigateHome =
            [](QWidget* context) {
                // The router is looked up from the calling widget at call time; the result tells
                // the gate whether navigation could start.
                auto* router = platform::Router::of(context);
                if (router) router->go(kHomeRoutePath);
                return router != nullptr;
            },
        .buildStepBody = {}};
    m_gate = new WorkbenchSessionGate(ref, projectId, std::move(host));
    m_desktop = new DesktopStyleScope(m_gate, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_desktop);
}

// Id 42 gives "mv-maker-project-42". WorkbenchRoute::pageKey uses this function too, so the
// router's key and the page's object name agree.
QString WorkbenchPage::keyFor(const std::optional<std::int64_t>& projectId) {
    return projectId ? QStringLiteral("mv-maker-project-") + QString::number(*projectId)
                     : QStringLiteral("mv-maker-project-new");
}

void WorkbenchPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool desktop = event->size().width() >= kDesktopFrom;
    // Acts only when the width crosses the limit: 599 to 600 turns the style on, 600 to 900
    // changes nothing, which spares a theme change on every resize step.
    if (m_desktop->isActive() != desktop) {
        m_desktop->setActive(desktop);
        DesktopStyleScope::setDesktopTheme(m_desktop, desktop);
    }
}

}  // namespace corvane
