/*
 * Fetches one work by its id and swaps the page's single body widget from a loading indicator to
 * the detail view or an error text. The constructor starts the coroutine, the destructor cancels
 * its token, and closing the detail view leaves through the router.
 */
#include "app/shell/pages/route_pages.h"

#include "app/discover/inspiration_repository.h"
#include "app/discover/inspiration_work_detail_view.h"
#include "app/shell/inspiration/inspiration_detail_opener.h"
#include "app/shell/routes.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "platform/router.h"

#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

WorkDetailPage::WorkDetailPage(platform::ProviderRef ref, QString workId, QWidget* parent)
    : QWidget(parent), m_workId(std::move(workId)), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("work-detail-page-") + m_workId);
    m_layout->setContentsMargins(0, 0, 0, 0);
    showBody(new AppLoadingIndicator(QString(), 40));
    load(QPointer(this), ref, m_workId, m_fetch.token());
}

WorkDetailPage::~WorkDetailPage() { m_fetch.cancel(); }

// Static, with the page passed as a QPointer: the coroutine may resume after the page is
// destroyed, so no member may be touched after the co_await before self has been tested.
QCoro::Task<void> WorkDetailPage::load(QPointer<WorkDetailPage> self, platform::ProviderRef ref, QString workId,
                                       platform::CancelToken cancel) {
    const auto loader = ref.read(inspirationDetailByIdProvider);
    auto loading = (*loader)(std::move(workId), std::move(cancel));
    const AppResult<InspirationWork> result = co_await std::move(loading);
    if (!self) co_return;  // the page went while the detail loaded
    if (const auto* failure = result.failure()) {
        // The text of the failure and nothing to press: the page keeps its one fetch.
        self->showBody(new AppErrorState(failure->userMessage(), QStringLiteral("重试")));
        co_return;
    }
    auto* view = inspirationWorkDetailViewOf(result.success()->value, ref);
    connect(view, &InspirationWorkDetailView::closeRequested, self.data(), [page = self.data()] { page->leave(); });
    self->m_view = view;
    self->showBody(view);
}

// The old body goes through deleteLater, so it stays alive until control returns to the event
// loop. On the first call m_body is null and nothing is removed.
void WorkDetailPage::showBody(QWidget* body) {
    if (m_body) m_body->deleteLater();
    m_body = body;
    m_layout->addWidget(body);
}

// With no earlier route to pop, the home route stands in, so closing still leads somewhere.
void WorkDetailPage::leave() {
    platform::Router* router = platform::Router::of(this);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(kHomeRoutePath);
    }
}

void WorkDetailPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appColor(AppPalette::kBackground));
}

}  // namespace corvane
