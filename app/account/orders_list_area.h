#pragma once

#include "app/account/agreement_providers.h"
#include "app/account/order_detail_dialog.h"
#include "app/account/orders_list_notifier.h"
#include "platform/provider_scope.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace corvane {

class OrderList;

// The orders tab's list area, from the orders value: a spinner while the first page loads; the
// cards while there is a list (also during a reload or an invoice request, and under a failure
// that kept it); else the failure with "重试", which reloads from the first page. A tapped card
// opens its detail over the area's window, one at a time.
class OrdersListArea : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "profile-orders-list-area";
    static constexpr char kLoadingKey[] = "profile-orders-loading";
    static constexpr char kErrorKey[] = "profile-orders-error";

    explicit OrdersListArea(platform::ProviderRef ref, QWidget* parent = nullptr);

    // The loading view, the error view or the OrderList shown now.
    QWidget* shownView() const { return m_shown; }
    OrderList* list() const;
    const OrderDetailLauncher& launcher() const { return m_launcher; }

signals:
    // The area was built again; the page checks then whether the next page should load.
    void rebuilt();

private:
    void refresh();
    void showView(QWidget* view);

    platform::ProviderRef m_ref;
    ProviderFollower<OrdersListNotifier> m_follower;
    OrderDetailLauncher m_launcher;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_shown;
    std::optional<OrdersLoadState> m_built;
};

}  // namespace corvane
