#pragma once

#include "app/account/auth_session_view.h"
#include "app/account/load_state.h"
#include "app/account/orders_repository.h"
#include "app/account/session_identity.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace corvane {

using OrdersLoadState = LoadState<QList<OrderSummary>>;

// One loaded page's entries and the total the service reported.
struct OrdersPageSlice {
    QList<OrderSummary> items;
    qint64 total = 0;

    bool operator==(const OrdersPageSlice&) const = default;
};

// The orders of the signed-in account, 10 per page, and its invoice requests. Nothing loads
// until a screen asks; an account change drops everything and every answer still in flight.
class OrdersListNotifier : public platform::Notifier<OrdersLoadState> {
public:
    static constexpr int kPageSize = OrdersRemoteDataSource::kPageSize;

    OrdersListNotifier(std::shared_ptr<OrdersRepo> repo, std::optional<SessionIdentity> identity);

    // Reloads from the first page; the loaded list stays on screen meanwhile.
    QCoro::Task<void> refresh();
    // Appends the next page when there is one and nothing else is loading.
    QCoro::Task<void> loadNextPage();
    QCoro::Task<AppResult<OrdersPageSlice>> fetchPage(int page);
    QCoro::Task<AppResult<OrderDetail>> fetchOrderDetail(qint64 orderId);
    // True when the service accepted it and the list was reloaded for the same account.
    QCoro::Task<bool> submitInvoiceRequest(InvoiceRequest request);

    // The list of a data state, or the one a loading or error state still shows.
    std::optional<QList<OrderSummary>> items() const { return state().value; }
    bool hasMore() const { return qint64(m_page) * kPageSize < m_total; }
    bool loadingMore() const { return m_loadingMore; }
    bool invoiceSubmitting() const { return m_gate.busy; }
    int page() const { return m_page; }
    qint64 total() const { return m_total; }

    void onSessionChanged(const std::optional<SessionIdentity>& identity);
    void dispose() { m_disposed = true; }

private:
    struct SubmissionGate {
        int sequence = 0;
        bool busy = false;
    };

    void setGateBusy(bool busy);

    std::shared_ptr<OrdersRepo> m_repo;
    std::optional<SessionIdentity> m_identity;
    int m_page = 1;
    qint64 m_total = 0;
    bool m_loadingMore = false;
    int m_generation = 0;
    int m_listSequence = 0;
    int m_detailSequence = 0;
    bool m_disposed = false;
    SubmissionGate m_gate;
};

// Opens an invoice file outside the app; true when it was handed to the system.
using InvoiceFileOpener = std::function<QCoro::Task<bool>(InvoiceFile file)>;

// True only for an absolute http or https address with a host: an invoice file opens nothing else.
bool isOpenableInvoiceUrl(const QString& fileUrl);

extern const platform::Provider<OrdersRemoteDataSource> ordersRemoteDataSourceProvider;
extern const platform::Provider<OrdersRepo> ordersRepoProvider;
extern const platform::Provider<OrdersListNotifier> ordersListProvider;
// True while an invoice request is being sent; the invoice form is disabled meanwhile.
extern const platform::Provider<platform::Notifier<bool>> invoiceSubmittingProvider;
extern const platform::Provider<const InvoiceFileOpener> invoiceFileOpenerProvider;

}  // namespace corvane
