/*
 * Shows a loaded orders list in a window for widget tests and gives them ways to find an order,
 * open its detail and read the rows. showOrders must come first, as it sets the user and the
 * widgets the other helpers work on. A lookup starts from the service's orders, narrows them to a
 * loaded entry, and openDetail then clicks that entry's card and waits for the dialog.
 */
#pragma once

#include "app/account/order_detail_dialog.h"
#include "app/account/order_list.h"
#include "app/account/orders_list_area.h"
#include "app/account/orders_list_notifier.h"
#include "app/core/crash_report_zone.h"
#include "standin/order_endpoints.h"
#include "tests/profile/profile_test_support.h"

#include <QScrollArea>

namespace corvane::testing {

// A signed-in account's loaded orders shown as the orders tab shows them; a tap on a card opens
// its detail through the area's launcher.
class OrdersScreenFixture : public ProfileFixture {
protected:
    std::shared_ptr<OrdersListNotifier> orders() { return scope().read(ordersListProvider); }

    // The area in a scroll area over the screen; the first page is loaded.
    void showOrders() {
        showWindow();
        m_user = signIn();
        m_scroll = new QScrollArea;
        // The area follows the viewport's width. With the horizontal bar off, a narrow window
        // therefore makes the cards adapt instead of scrolling sideways.
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_screen->setLayout(new QVBoxLayout);
        m_screen->layout()->setContentsMargins(16, 16, 16, 16);
        m_screen->layout()->addWidget(m_scroll);
        m_area = new OrdersListArea(ref());
        // The scroll area takes ownership of the area, as the screen does of the scroll area
        // through its layout, so the raw member pointers are never deleted here.
        m_scroll->setWidget(m_area);
        awaitTask(orders()->refresh());
        ASSERT_TRUE(orders()->state().isData());
        // Loaded state alone is not enough: the list widget may appear later, and list() is null
        // until then. The event rounds after it let the layout settle before a test clicks.
        ASSERT_TRUE(eventually([&] { return m_area->list() != nullptr; }));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    OrderList* list() { return m_area->list(); }

    void setStandinOrders(std::vector<standin::StandinOrder> orders) {
        auto lock = standin().lockState();
        standin().state<standin::StandinOrders>().byUser[m_user.toStdString()] = std::move(orders);
    }

    // Returns a copy taken under the lock. An id the user doesn't have gives a default order
    // without failing the test, unlike seeded.
    standin::StandinOrder standinOrder(qint64 id) {
        auto lock = standin().lockState();
        for (const auto& order : standin().state<standin::StandinOrders>().ordersOf(m_user.toStdString())) {
            if (order.id == id) return order;
        }
        return {};
    }

    // The first loaded entry whose order at the service is of the kind asked for.
    OrderSummary seeded(const std::function<bool(const standin::StandinOrder&)>& wanted) {
        std::vector<standin::StandinOrder> all;
        {
            // The inner block releases the lock before the notifier is read; the loop below works
            // on the copy.
            auto lock = standin().lockState();
            all = standin().state<standin::StandinOrders>().ordersOf(m_user.toStdString());
        }
        for (const auto& order : all) {
            if (!wanted(order)) continue;
            const QList<OrderSummary> loaded = orders()->items().value_or(QList<OrderSummary>());
            for (const auto& item : loaded) {
                if (item.id == order.id) return item;
            }
        }
        ADD_FAILURE() << "no loaded order of that kind";
        return {};
    }

    // Gives null for an entry without a card, which openDetail passes on to its caller.
    OrderCard* cardOf(qint64 id) {
        for (auto* card : list()->cards()) {
            if (card->model().entry.id == id) return card;
        }
        return nullptr;
    }

    // Taps the entry's card where the user sees it and waits for its loaded detail.
    OrderDetailDialog* openDetail(const OrderSummary& entry) {
        OrderCard* card = cardOf(entry.id);
        if (!card) return nullptr;
        // A card outside the viewport can't be hit by a click, so it is scrolled in and the events
        // are processed to bring its position up to date.
        m_scroll->ensureWidgetVisible(card, 0, 0);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        clickOn(card);
        OrderDetailDialog* dialog = nullptr;
        const bool shown = eventually([&] {
            // Looked up anew on each try, since the dialog may not be open yet or may still show a
            // view other than its rows.
            dialog = topDialog<OrderDetailDialog>();
            return dialog && dialog->shownView()->objectName() == QLatin1String(OrderDetailDialog::kRowsKey);
        });
        return shown ? dialog : nullptr;
    }

    // A missing row gives a marker text, so a comparison fails with a readable value instead of a
    // null pointer.
    static QString rowValue(OrderDetailDialog* dialog, const QString& label) {
        auto* row = dialog->findChild<OrderDetailRow*>(OrderDetailRow::keyFor(label));
        return row ? row->value() : QStringLiteral("<no row>");
    }

    QString m_user;
    QScrollArea* m_scroll = nullptr;
    OrdersListArea* m_area = nullptr;
};

}  // namespace corvane::testing
