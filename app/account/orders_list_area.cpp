/*
 * Turns the orders state into cards, a failure view or a spinner, and shows one of them at a time
 * in a single column. The constructor and the follower's callback both go through refresh(), which
 * compares the state with the last one built. A retry calls the notifier, whose state change leads
 * back here.
 */
#include "app/account/orders_list_area.h"

#include "app/account/order_list.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_loading_indicator.h"

#include <QVBoxLayout>

namespace corvane {

OrdersListArea::OrdersListArea(platform::ProviderRef ref, QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_follower(this, [this] { return m_ref.read(ordersListProvider); }, [this] { refresh(); }),
      m_column(new QVBoxLayout(this)) {
    setObjectName(QString::fromLatin1(kKey));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_follower.follow();
    refresh();
}

OrderList* OrdersListArea::list() const { return qobject_cast<OrderList*>(m_shown.data()); }

void OrdersListArea::refresh() {
    const OrdersListNotifier* orders = m_follower.current();
    const OrdersLoadState state = orders ? orders->state() : OrdersLoadState::loading();
    // Cards stay as they are while only the flags around them change.
    const bool sameList = m_built && state.value && m_built->value == state.value;
    // Going from data with cards A and B to loading with the same two returns here, so no widget
    // is replaced and rebuilt() is not emitted.
    if (m_built == state || sameList) return;
    m_built = state;
    if (state.value) {
        QPointer<OrdersListArea> self(this);
        showView(new OrderList(*state.value, [self](const OrderSummary& entry) {
            if (self) runInZone(self->m_launcher.openOrderDetail(self, self->m_ref, entry));
        }));
    } else if (state.isError()) {
        auto* failure = new AppErrorState(state.message, QStringLiteral("重试"), [this] {
            if (auto* notifier = m_follower.current()) runInZone(notifier->refresh());
        });
        failure->setObjectName(QString::fromLatin1(kErrorKey));
        showView(failure);
    } else {
        auto* loading = new AppLoadingIndicator(QString(), 40);
        loading->setObjectName(QString::fromLatin1(kLoadingKey));
        showView(loading);
    }
    emit rebuilt();
}

void OrdersListArea::showView(QWidget* view) {
    // A retry click can lead here while the failure view's handler still runs, so deletion waits
    // for the event loop; hiding takes the view out of the layout meanwhile.
    if (m_shown) m_shown->deleteLater();
    if (m_shown) m_shown->hide();
    m_shown = view;
    m_column->addWidget(view);
}

}  // namespace corvane
