#pragma once

#include "app/account/order_records.h"
#include "app/core/app_result.h"

#include <QCoroTask>

#include <memory>

namespace corvane {

class ApiClient;

class OrdersRemoteDataSource {
public:
    static constexpr int kPageSize = 10;

    explicit OrdersRemoteDataSource(std::shared_ptr<ApiClient> api);

    // A page below 1 is refused with a ValidationError before anything is sent.
    QCoro::Task<OrderPage> fetchOrders(int page, int limit = kPageSize);
    // An id below 1 is refused with a ValidationError before anything is sent.
    QCoro::Task<OrderDetail> fetchOrderDetail(qint64 orderId);
    // Checks the request (ArgumentError), then sends it.
    QCoro::Task<void> submitInvoiceRequest(InvoiceRequest request);

private:
    std::shared_ptr<ApiClient> m_api;
};

// The user's orders and invoice requests. Never throws; failures carry their app error.
class OrdersRepo {
public:
    explicit OrdersRepo(std::shared_ptr<OrdersRemoteDataSource> remote);

    QCoro::Task<AppResult<OrderPage>> fetchOrders(int page, int limit = OrdersRemoteDataSource::kPageSize);
    QCoro::Task<AppResult<OrderDetail>> fetchOrderDetail(qint64 orderId);
    QCoro::Task<AppResult<void>> submitInvoiceRequest(InvoiceRequest request);

private:
    std::shared_ptr<OrdersRemoteDataSource> m_remote;
};

}  // namespace corvane
