/*
 * Fetches order pages and order details and submits invoice requests in two layers. The lower
 * layer checks its arguments, awaits the HTTP call through guardApiRequest, checks the response
 * envelope and parses the data, and it reports trouble by throwing. The upper layer packs each of
 * those calls into a lambda and hands it to guardResult, which delivers the outcome as an
 * AppResult. Each layer holds just a shared pointer to the one below, so the calls need no
 * particular order.
 */
#include "app/account/orders_repository.h"

#include "app/core/api_client.h"
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_exceptions.h"

namespace corvane {

namespace {

// Order 42 gives "/api/mobile/user/orders/42"; the invoice request appends "/invoice" to that.
QString orderPath(qint64 orderId) { return QStringLiteral("/api/mobile/user") + QStringLiteral("/orders/") + QString::number(orderId); }

}  // namespace

OrdersRemoteDataSource::OrdersRemoteDataSource(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {
    if (!m_api) throw ArgumentError(QStringLiteral("api"), QStringLiteral("must not be null"));
}

QCoro::Task<OrderPage> OrdersRemoteDataSource::fetchOrders(int page, int limit) {
    // Thrown inside the coroutine body, so the caller meets the error when it awaits the task, not
    // at the call itself.
    if (page < 1) throw ValidationError(QStringLiteral("page must be greater than or equal to 1"));
    // The copy lives in the coroutine frame and keeps the client alive while the request is
    // suspended, even if this object is destroyed meanwhile. After the await no member is touched.
    const auto api = m_api;
    const QMap<QString, QString> query{{QStringLiteral("page"), QString::number(page)},
                                       {QStringLiteral("limit"), QString::number(limit)}};
    const auto response = co_await guardApiRequest(QStringLiteral("Failed to fetch orders"),
                                                   api->get(QStringLiteral("/api/mobile/user/orders"), query));
    const auto data = requireEnvelopeData(response, QStringLiteral("OrdersRemoteDataSource.fetchOrders"));
    co_return parseOrderPage(data);
}

QCoro::Task<OrderDetail> OrdersRemoteDataSource::fetchOrderDetail(qint64 orderId) {
    if (orderId < 1) throw ValidationError(QStringLiteral("orderId must be greater than zero"));
    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to fetch order detail"), api->get(orderPath(orderId)));
    const auto data = requireEnvelopeData(response, QStringLiteral("OrdersRemoteDataSource.fetchOrderDetail"));
    co_return parseOrderDetail(data);
}

QCoro::Task<void> OrdersRemoteDataSource::submitInvoiceRequest(InvoiceRequest request) {
    checkInvoiceRequest(request);
    const auto api = m_api;
    const auto response =
        co_await guardApiRequest(QStringLiteral("Failed to submit invoice request"),
                                 api->post(orderPath(request.orderId) + QStringLiteral("/invoice"), invoiceRequestJson(request)));
    // An invoice request yields no value, so the envelope is checked but no data is taken from it.
    checkApiEnvelope(response, QStringLiteral("OrdersRemoteDataSource.submitInvoiceRequest"));
}

OrdersRepo::OrdersRepo(std::shared_ptr<OrdersRemoteDataSource> remote) : m_remote(std::move(remote)) {
    if (!m_remote) throw ArgumentError(QStringLiteral("remote"), QStringLiteral("must not be null"));
}

QCoro::Task<AppResult<OrderPage>> OrdersRepo::fetchOrders(int page, int limit) {
    const auto remote = m_remote;
    // The captures are copies, so the remote stays alive and the arguments stay valid however long
    // guardResult holds the lambda.
    auto call = [remote, page, limit] { return remote->fetchOrders(page, limit); };
    co_return co_await guardResult(std::move(call), QStringLiteral("OrdersRepo.fetchOrders"));
}

QCoro::Task<AppResult<OrderDetail>> OrdersRepo::fetchOrderDetail(qint64 orderId) {
    const auto remote = m_remote;
    auto call = [remote, orderId] { return remote->fetchOrderDetail(orderId); };
    co_return co_await guardResult(std::move(call), QStringLiteral("OrdersRepo.fetchOrderDetail"));
}

QCoro::Task<AppResult<void>> OrdersRepo::submitInvoiceRequest(InvoiceRequest request) {
    const auto remote = m_remote;
    auto call = [remote, request] { return remote->submitInvoiceRequest(request); };
    co_return co_await guardResult(std::move(call), QStringLiteral("OrdersRepo.submitInvoiceRequest"));
}

}  // namespace corvane
