#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

class StandinServer;

struct StandinInvoice {
    std::int64_t id = 0;
    std::string applyNo;
    int invoiceType = 1;  // 1 personal, 2 company
    std::string title;
    std::string taxNo;
    std::string remark;
    int status = 1;  // 1 submitted, 2 issued
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> invoicedAt;
    std::string fileUrl;  // a path on this server, or empty while there is no file
    std::string fileName;
};

struct StandinOrder {
    std::int64_t id = 0;
    std::string orderNo;
    std::string packageName;
    std::string amount;  // yuan, as the service sends it ("99.00")
    int payType = 1;     // 1 wechat, 2 alipay
    int status = 2;      // 1 awaiting payment, 2 paid
    std::string transactionNo;
    std::int64_t createdAt = 0;
    std::int64_t payTime = 0;  // 0 while unpaid
    std::optional<StandinInvoice> invoice;
};

// Every account's orders, newest first. Lives in StandinServer::state<StandinOrders>(): use it
// inside a handler or while holding lockState(). An account gets its demo orders on first use:
// more than a page, paid without an invoice, with a submitted invoice, with an issued invoice with
// and without a file, and one awaiting payment. Tests replace an account's list to script answers.
struct StandinOrders {
    std::map<std::string, std::vector<StandinOrder>> byUser;
    std::int64_t nextOrderId = 70001;
    std::int64_t nextInvoiceId = 501;

    std::vector<StandinOrder>& ordersOf(const std::string& userId);
    static std::vector<StandinOrder> demoOrders(std::int64_t firstId, std::int64_t firstInvoiceId);
    static std::string invoiceFilePath(std::int64_t invoiceId);
};

// GET "/api/mobile/user/orders" (page, limit), GET ".../orders/{id}", POST ".../orders/{id}/invoice"
// and the invoice files they point at.
void installOrderEndpoints(StandinServer& server);

}  // namespace corvane::standin
