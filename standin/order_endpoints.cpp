/*
 * Answers a user's order list, order details and invoice requests, and serves a blank PDF for
 * invoice links. The orders live in the server's StandinOrders state, keyed by user id, and
 * ordersOf fills in a demo set the first time a user is seen, so handlers go through it. An
 * invoice request writes into the stored order, and later list and detail answers show it. Order
 * and invoice ids come from counters shared by all users, so they stay distinct between them.
 */
#include "standin/order_endpoints.h"

#include "standin/standin_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace corvane::standin {

namespace {

using nlohmann::json;

constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
// Demo times count back from this fixed moment and not from the clock, so each run shows the same
// dates.
constexpr std::int64_t kNewest = 1767000000;  // late December 2025
constexpr std::int64_t kDay = 86400;

// Takes digits only, so a sign, a space or an empty text gives none. At most 12 digits keep
// strtoll from overflowing.
std::optional<std::int64_t> parseNumber(const std::string& text) {
    if (text.empty() || text.size() > 12 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// In these three functions a code that is not listed falls through to the last text, so the client
// still gets a label.
std::string payTypeText(int payType) { return payType == 1 ? "微信支付" : payType == 2 ? "支付宝" : "其他"; }
std::string orderStatusText(int status) { return status == 2 ? "已支付" : status == 1 ? "待支付" : "已关闭"; }
std::string invoiceStatusText(int status) { return status == 2 ? "已开票" : "待开票"; }

// 0 means that no invoice was asked for; a stored invoice has 1 while pending and 2 once issued.
int invoiceStatusOf(const StandinOrder& order) { return order.invoice ? order.invoice->status : 0; }

// Here pay_time goes out as stored, whereas detailJson turns a value that is not above zero into
// null.
json summaryJson(const StandinOrder& order) {
    return {{"id", order.id},
            {"order_no", order.orderNo},
            {"package_name", order.packageName},
            {"amount", order.amount},
            {"pay_type", order.payType},
            {"status", order.status},
            {"transaction_no", order.transactionNo},
            {"invoice_status", invoiceStatusOf(order)},
            {"created_at", order.createdAt},
            {"pay_time", order.payTime}};
}

json detailJson(StandinServer& server, const StandinOrder& order) {
    json info{{"id", order.id},
              {"order_no", order.orderNo},
              {"package_name", order.packageName},
              {"amount", order.amount},
              {"pay_type", order.payType},
              {"pay_type_text", payTypeText(order.payType)},
              {"status", order.status},
              {"status_text", orderStatusText(order.status)},
              {"transaction_no", order.transactionNo},
              {"created_at", order.createdAt},
              {"pay_time", order.payTime > 0 ? json(order.payTime) : json(nullptr)}};
    // An order without an invoice answers null here, but invoice_file stays an object with empty
    // strings, so a client can read its fields either way.
    json invoice = nullptr;
    json file{{"file_url", ""}, {"file_name", ""}};
    if (const auto& record = order.invoice) {
        invoice = {{"id", record->id},
                   {"apply_no", record->applyNo},
                   {"invoice_type", record->invoiceType},
                   {"invoice_type_text", record->invoiceType == 2 ? "企业" : "个人"},
                   {"title", record->title},
                   {"tax_no", record->taxNo},
                   {"invoice_form", 1},
                   {"status", record->status},
                   {"status_text", invoiceStatusText(record->status)},
                   {"remark", record->remark},
                   {"created_at", record->createdAt},
                   {"invoiced_at", record->invoicedAt ? json(*record->invoicedAt) : json(nullptr)}};
        if (!record->fileUrl.empty()) {
            // The record keeps only a path; the server's base URL is put in front when answering.
            file = {{"file_url", server.baseUrl() + record->fileUrl}, {"file_name", record->fileName}};
        }
    }
    return {{"order", info}, {"invoice", invoice}, {"invoice_file", file}};
}

// Searches the caller's own orders only, so another user's id looks the same as one that does not
// exist. The pointer leads into the stored vector: requestInvoice changes the order through it,
// and it must not be kept once that vector changes.
StandinOrder* findOrder(StandinServer& server, const StandinRequest& request) {
    const auto id = parseNumber(request.pathParam("id"));
    if (!id) return nullptr;
    auto& orders = server.state<StandinOrders>().ordersOf(request.userId);
    const auto found = std::find_if(orders.begin(), orders.end(), [&](const StandinOrder& o) { return o.id == *id; });
    return found == orders.end() ? nullptr : &*found;
}

StandinResponse listOrders(StandinServer& server, const StandinRequest& request) {
    // A missing parameter takes its default, while one that is present but malformed is answered
    // with 400.
    const auto page = parseNumber(request.queryValue("page").value_or("1"));
    const auto limit = parseNumber(request.queryValue("limit").value_or("10"));
    if (!page || *page < 1) return httpError(kBadRequest, "Invalid page");
    if (!limit || *limit < 1 || *limit > 50) return httpError(kBadRequest, "Invalid limit");
    const auto& orders = server.state<StandinOrders>().ordersOf(request.userId);
    json list = json::array();
    // With 13 orders, page 2 and limit 10 start at index 10 and give the last three. A page past
    // the end gives an empty list, with total still 13. The digit limit of parseNumber keeps the
    // product small enough for 64 bits.
    const std::size_t start = std::size_t((*page - 1) * *limit);
    for (std::size_t i = start; i < orders.size() && i < start + std::size_t(*limit); ++i) list.push_back(summaryJson(orders[i]));
    return ok({{"list", list}, {"total", orders.size()}, {"page", *page}, {"limit", *limit}});
}

StandinResponse orderDetail(StandinServer& server, const StandinRequest& request) {
    const auto* order = findOrder(server, request);
    if (!order) return httpError(kNotFound, "订单不存在");
    return ok(detailJson(server, *order));
}

// Checks run from the order's existence to the body, its fields and then the order's state.
// Nothing is written until all have passed, so a refused request leaves the order as it was and
// uses up no invoice id.
StandinResponse requestInvoice(StandinServer& server, const StandinRequest& request) {
    auto* order = findOrder(server, request);
    if (!order) return httpError(kNotFound, "订单不存在");
    if (!request.json || !request.json->is_object()) return httpError(kBadRequest, "Invalid body");
    const json& body = *request.json;
    // A field of the wrong JSON type counts as missing: type becomes 0 and title empty, which the
    // check below refuses, while a remark simply stays empty.
    const int type = body.contains("invoice_type") && body["invoice_type"].is_number_integer() ? body["invoice_type"].get<int>() : 0;
    const std::string title = body.contains("title") && body["title"].is_string() ? body["title"].get<std::string>() : "";
    const std::string taxNo = body.contains("tax_no") && body["tax_no"].is_string() ? body["tax_no"].get<std::string>() : "";
    const std::string remark = body.contains("remark") && body["remark"].is_string() ? body["remark"].get<std::string>() : "";
    if ((type != 1 && type != 2) || title.empty()) return httpError(422, "发票信息不完整");
    // Only companies (type 2) need a tax number, and only its length is checked, counted in bytes.
    if (type == 2 && taxNo.size() != 18) return httpError(422, "税号必须为18位");
    if (order->status != 2) return businessFailure("ORDER_NOT_PAID", "订单未支付，无法开票");
    // An order holds one invoice, so a repeated request fails instead of replacing the first.
    if (order->invoice) return businessFailure("INVOICE_EXISTS", "该订单已申请发票");
    auto& state = server.state<StandinOrders>();
    StandinInvoice invoice;
    invoice.id = state.nextInvoiceId++;
    // Built from the order's id, which is enough to be unique because an order has one invoice at
    // most.
    invoice.applyNo = "INV" + std::to_string(order->id);
    invoice.invoiceType = type;
    invoice.title = title;
    // A tax number sent with a personal invoice is dropped without an error.
    invoice.taxNo = type == 2 ? taxNo : "";
    invoice.remark = remark;
    invoice.status = 1;
    // The envelope clock counts milliseconds, while the times stored with orders are in seconds.
    invoice.createdAt = envelopeTimestampMs() / 1000;
    order->invoice = invoice;
    return ok();
}

// A one-page PDF with nothing on it: enough for a viewer to open.
std::string blankPdf() {
    // Three objects, the catalog, the page tree and one page, reached from the trailer's Root. 595
    // by 842 points is A4.
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
           "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
           "trailer<</Root 1 0 R>>\n%%EOF\n";
}

StandinOrder demoOrder(std::int64_t id, int index, const char* package, const char* amount, int payType, int status) {
    StandinOrder order;
    order.id = id;
    // The id is added to a fixed number: id 7 gives "LY20251226000007". The date digits do not
    // follow createdAt.
    order.orderNo = "LY" + std::to_string(20251226000000LL + id);
    order.packageName = package;
    order.amount = amount;
    order.payType = payType;
    order.status = status;
    // Each step of index makes the order a day older: index 2 gives 1767000000 - 172800 - 3600 =
    // 1766823600.
    order.createdAt = kNewest - index * kDay - 3600;
    // Only a paid order gets a payment time and a transaction number; the others keep the
    // defaults. With id 7 and pay type 1 the number is "4200001880007".
    if (status == 2) {
        order.payTime = order.createdAt + 95;
        order.transactionNo = (payType == 1 ? "4200001" : "2025122622001") + std::to_string(880000 + id);
    }
    return order;
}

}  // namespace

// Creates the user's demo orders on the first call and returns the stored ones from then on, so
// changes made through the reference last.
std::vector<StandinOrder>& StandinOrders::ordersOf(const std::string& userId) {
    auto found = byUser.find(userId);
    if (found != byUser.end()) return found->second;
    auto orders = demoOrders(nextOrderId, nextInvoiceId);
    // demoOrders gets both counters by value, so they are moved on here. The step of 10 must stay
    // at least as large as the number of demo invoices, now three, or the next invoice would
    // repeat an id.
    nextOrderId += std::int64_t(orders.size());
    nextInvoiceId += 10;
    return byUser.emplace(userId, std::move(orders)).first->second;
}

std::vector<StandinOrder> StandinOrders::demoOrders(std::int64_t firstId, std::int64_t firstInvoiceId) {
    struct Seed {
        const char* package;
        const char* amount;
        int payType;
        int status;
    };
    // Newest first, which is also the order of the list answer. The first is the only unpaid one,
    // and one has an empty package name. There are more than ten, so the default limit needs a
    // second page.
    const Seed seeds[] = {
        {"专业版月卡", "59.00", 1, 1},          {"创作者月卡", "19.90", 1, 2},
        {"创作者季卡", "49.90", 2, 2},          {"专业版年卡", "398.00", 1, 2},
        {"算力加油包 · 500 点", "30.00", 2, 2}, {"创作者月卡", "19.90", 2, 2},
        {"", "9.90", 1, 2},                     {"算力加油包 · 2000 点", "108.00", 1, 2},
        {"专业版季卡", "159.00", 2, 2},         {"创作者月卡", "19.90", 1, 2},
        {"团队版月卡（5 席位）", "299.00", 2, 2}, {"算力加油包 · 100 点", "6.00", 1, 2},
        {"创作者年卡", "168.00", 1, 2},
    };
    std::vector<StandinOrder> orders;
    int index = 0;
    for (const auto& seed : seeds) {
        // The index sets both id and age, so within the demo set a higher id means an older order.
        orders.push_back(demoOrder(firstId + index, index, seed.package, seed.amount, seed.payType, seed.status));
        ++index;
    }
    // Use it on paid orders only, since both invoice times are counted from payTime. The file is
    // chosen apart from the status, which allows an issued invoice without one.
    auto invoice = [&](StandinOrder& order, int status, bool withFile, int type, const char* title, const char* taxNo) {
        StandinInvoice record;
        record.id = firstInvoiceId++;
        record.applyNo = "INV" + std::to_string(order.id);
        record.invoiceType = type;
        record.title = title;
        record.taxNo = taxNo;
        record.status = status;
        record.createdAt = order.payTime + 600;
        if (status == 2) record.invoicedAt = order.payTime + 2 * kDay;
        if (withFile) {
            record.fileUrl = invoiceFilePath(record.id);
            record.fileName = "发票-" + order.orderNo + ".pdf";
        }
        order.invoice = record;
    };
    // Three cases: a pending personal invoice, an issued company one with a file, and an issued
    // personal one without. The indices point into seeds, so reordering that table has to keep
    // paid orders at 2 to 4.
    invoice(orders[2], 1, false, 1, "张三", "");
    invoice(orders[3], 2, true, 2, "澜鸢影视文化有限公司", "91310000MA1K8XYZ3Q");
    invoice(orders[4], 2, false, 1, "李四", "");
    return orders;
}

// Has to match the invoice route registered in installOrderEndpoints, or the links in the detail
// answer lead nowhere.
std::string StandinOrders::invoiceFilePath(std::int64_t invoiceId) {
    return "/standin/invoices/" + std::to_string(invoiceId) + ".pdf";
}

void installOrderEndpoints(StandinServer& server) {
    // The handlers keep this pointer, so the server has to stay at the same address for as long as
    // they can run.
    StandinServer* self = &server;
    const auto bearer = StandinServer::Access::Bearer;
    server.route("GET", "/api/mobile/user/orders", [self](const StandinRequest& r) { return listOrders(*self, r); }, bearer);
    server.route("GET", "/api/mobile/user/orders/{id}", [self](const StandinRequest& r) { return orderDetail(*self, r); },
                 bearer);
    server.route("POST", "/api/mobile/user/orders/{id}/invoice",
                 [self](const StandinRequest& r) { return requestInvoice(*self, r); }, bearer);
    // The name is ignored, so each invoice link gets the same blank page.
    server.route("GET", "/standin/invoices/{name}", [](const StandinRequest&) {
        return rawResponse(200, blankPdf(), "application/pdf");
    });
}

}  // namespace corvane::standin
