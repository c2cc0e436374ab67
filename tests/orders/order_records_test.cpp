/*
 * Feeds hand-built JSON and plain numbers to the order parsers, the invoice request functions and
 * the display formatters, and compares values and error texts exactly. Valid JSON comes from small
 * builder functions; a case takes a fresh copy, changes it and parses it, so one case can't affect
 * the next. Thrown errors are turned into their message by a helper, which lets one table row
 * state either an expected value or an expected failure. Expected times come in two kinds: some
 * are built in the machine's own time zone, others are fixed UTC seconds.
 */
#include "app/account/order_list.h"
#include "app/account/order_records.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using nlohmann::json;

// Runs the action and returns the message of the E it throws, or nullopt when it finishes
// normally. E can't be deduced from the argument, so callers name it. An empty result differs from
// any expected text, which makes a failure that didn't happen show up in the caller's EXPECT_EQ.
template <typename E>
std::optional<QString> failureOf(const std::function<void()>& action) {
    // An exception that is neither E nor derived from it isn't caught here and goes on to fail the
    // test, so the right text carried by the wrong type does not pass.
    try {
        action();
    } catch (const E& error) {
        return error.message();
    }
    return std::nullopt;
}

// Checks both the accepted spellings of an amount and the exact reason given for a refused one.
// The caller's label begins the message, so the same parser can report different fields.
TEST(OrderRecordsTest, YuanTextsBecomeWholeFenOrFailByName) {
    struct Case {
        // Held as json and not as text because the last two rows pass a number and a null, which
        // must be refused for their type before their digits matter.
        json value;
        std::optional<qint64> fen;
        // The part of the message after the label, set exactly when fen is empty: " must be a
        // yuan-denominated string" is expected as "Order field amount must be a yuan-denominated
        // string".
        const char* failure;
    };
    const QString label = QStringLiteral("Order field amount");
    // Zeros past the second decimal lose nothing, so "12.300" is 1230 fen, while "12.301" would
    // need a tenth of a fen and is refused. 9007199254740991 is 2^53 - 1, the top of the range in
    // which a double holds integers exactly; one fen more is well formed but out of range. The
    // last string row uses full-width digits, which Unicode counts as digits and the parser must
    // not.
    const std::vector<Case> cases{
        {"12", 1200, nullptr},
        {"12.3", 1230, nullptr},
        {"12.30", 1230, nullptr},
        {"12.300", 1230, nullptr},
        {" 12.5 ", 1250, nullptr},
        {"0.05", 5, nullptr},
        {"007.10", 710, nullptr},
        {"90071992547409.91", 9007199254740991, nullptr},
        {"90071992547409.92", std::nullopt, " exceeds the safe integer range"},
        {"99999999999999999999", std::nullopt, " exceeds the safe integer range"},
        {"12.301", std::nullopt, " cannot contain fractions smaller than fen"},
        {"-1", std::nullopt, " must be a non-negative decimal string"},
        {"+1", std::nullopt, " must be a non-negative decimal string"},
        {"1e3", std::nullopt, " must be a non-negative decimal string"},
        {"1,000", std::nullopt, " must be a non-negative decimal string"},
        {"12.", std::nullopt, " must be a non-negative decimal string"},
        {"", std::nullopt, " must be a non-negative decimal string"},
        {"１２", std::nullopt, " must be a non-negative decimal string"},
        {12, std::nullopt, " must be a yuan-denominated string"},
        {nullptr, std::nullopt, " must be a yuan-denominated string"},
    };
    for (const auto& c : cases) {
        // dump() keeps the quotes of a string, so a failing row shows whether it was the text "12"
        // or the number 12.
        SCOPED_TRACE(c.value.dump());
        if (c.fen) {
            EXPECT_EQ(parseYuanAmount(c.value, label), *c.fen);
        } else {
            EXPECT_EQ(failureOf<YuanFormatError>([&] { parseYuanAmount(c.value, label); }), label + QString::fromLatin1(c.failure));
        }
    }
}

// A complete order as the list sends it. Cases start from it, so a refusal can be put down to the
// one field that was changed.
json listItem() {
    return {{"id", 7},         {"order_no", "LY1"},     {"package_name", "月卡"}, {"amount", "19.90"},
            {"pay_type", 1},   {"status", 2},           {"transaction_no", "T1"}, {"invoice_status", 0},
            {"created_at", 1}, {"pay_time", 1767000000}};
}

// Wraps one item in pagination values that are valid, which leaves the item as the only possible
// cause of a failure.
json listPage(const json& item) { return {{"list", json::array({item})}, {"total", 1}, {"page", 1}, {"limit", 10}}; }

// Covers three layers of the list answer: a good item read field by field, single fields altered,
// and then the page around the items.
TEST(OrderRecordsTest, AListItemReadsLooselyAndNamesTheFieldItCannotUse) {
    const auto page = parseOrderPage(listPage(listItem()));
    ASSERT_EQ(page.items.size(), 1);
    // "19.90" yuan has to arrive as 1990 fen, and pay_type 1 as PayType::wechat; the other values
    // pass through unchanged.
    EXPECT_EQ(page.items[0],
              (OrderSummary{.id = 7, .orderNo = QStringLiteral("LY1"), .packageName = QStringLiteral("月卡"), .amountFen = 1990,
                            .payType = PayType::wechat, .status = 2, .transactionNo = QStringLiteral("T1"),
                            .invoiceStatus = 0, .createdAt = 1, .payTime = 1767000000}));

    struct Case {
        const char* name;
        std::function<void(json&)> change;
        // Empty in rows that expect a failure. Calling an empty std::function throws, so a row
        // without a failure text must supply this check.
        std::function<bool(const OrderSummary&)> holds;
        const char* failure;
    };
    // Without a zone, QDateTime takes this as local time. The expected seconds are computed from
    // it because "2025-03-07T09:05:00" in the JSON has no zone either, and a fixed number would
    // hold in one time zone only.
    const QDateTime local(QDate(2025, 3, 7), QTime(9, 5));
    // Loose reading has limits: " 7 " and 2.0 count as integers, 7.5 does not. An unknown pay_type
    // becomes PayType::unknown and doesn't fail the page. The zoned time is fixed at 1741309500,
    // which is 01:05 UTC on 7 March 2025 wherever the test runs. A pay_time that is null or
    // missing is refused here, unlike in the detail.
    const std::vector<Case> cases{
        {"an id as a string", [](json& i) { i["id"] = " 7 "; }, [](const OrderSummary& o) { return o.id == 7; }, nullptr},
        {"a whole real", [](json& i) { i["status"] = 2.0; }, [](const OrderSummary& o) { return o.status == 2; }, nullptr},
        {"pay_type 3", [](json& i) { i["pay_type"] = 3; }, [](const OrderSummary& o) { return o.payType == PayType::unknown; }, nullptr},
        {"pay_type \"2\"", [](json& i) { i["pay_type"] = "2"; }, [](const OrderSummary& o) { return o.payType == PayType::alipay; }, nullptr},
        {"a local date-time", [](json& i) { i["created_at"] = "2025-03-07T09:05:00"; },
         [local](const OrderSummary& o) { return o.createdAt == local.toSecsSinceEpoch(); }, nullptr},
        {"a zoned date-time", [](json& i) { i["created_at"] = "2025-03-07T01:05:00Z"; },
         [](const OrderSummary& o) { return o.createdAt == 1741309500; }, nullptr},
        {"pay_time null", [](json& i) { i["pay_time"] = nullptr; }, {}, "Order field pay_time must be Unix seconds or a date-time string"},
        {"pay_time missing", [](json& i) { i.erase("pay_time"); }, {}, "Order field pay_time must be Unix seconds or a date-time string"},
        {"a real id", [](json& i) { i["id"] = 7.5; }, {}, "Order field id must be an integer"},
        {"a numeric order number", [](json& i) { i["order_no"] = 12; }, {}, "Order field order_no must be a string"},
        {"an amount as a number", [](json& i) { i["amount"] = 19.9; }, {}, "Order field amount must be a yuan string"},
        {"an amount below a fen", [](json& i) { i["amount"] = "0.001"; }, {}, "Order field amount must be a yuan string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, since change edits it in place and the edits would otherwise
        // pile up.
        json item = listItem();
        c.change(item);
        if (c.failure) {
            EXPECT_EQ(failureOf<WorkbenchDataException>([&] { parseOrderPage(listPage(item)); }), QString::fromUtf8(c.failure));
        } else {
            EXPECT_TRUE(c.holds(parseOrderPage(listPage(item)).items.at(0)));
        }
    }

    // Total may not be negative, and page and limit must be at least 1; each of these rows breaks
    // one value and leaves the others valid. A total of "x" fails as a non-integer, with the field
    // named, and not as a bad range.
    const std::vector<std::pair<json, const char*>> pages{
        {{{"list", json::object()}, {"total", 0}, {"page", 1}, {"limit", 10}}, "Orders list must be an array"},
        {{{"list", json::array({1})}, {"total", 0}, {"page", 1}, {"limit", 10}}, "Order item must be an object"},
        {{{"list", json::array()}, {"total", -1}, {"page", 1}, {"limit", 10}}, "Orders pagination values are invalid"},
        {{{"list", json::array()}, {"total", 0}, {"page", 0}, {"limit", 10}}, "Orders pagination values are invalid"},
        {{{"list", json::array()}, {"total", 0}, {"page", 1}, {"limit", 0}}, "Orders pagination values are invalid"},
        {{{"list", json::array()}, {"total", "x"}, {"page", 1}, {"limit", 1}}, "Order field total must be an integer"},
    };
    // The lambda below captures a structured binding, which standard C++ allows from C++20 on, the
    // same version the designated initialisers need.
    for (const auto& [data, failure] : pages) {
        SCOPED_TRACE(failure);
        EXPECT_EQ(failureOf<WorkbenchDataException>([&] { parseOrderPage(data); }), QString::fromUtf8(failure));
    }
}

// A paid order with no invoice. pay_time and invoice are null, and the two invoice_file fields are
// blank, so the optional parts start out absent and a case adds what it needs.
json detailData() {
    return {{"order",
             {{"id", 7}, {"order_no", "LY1"}, {"package_name", "月卡"}, {"amount", "19.90"}, {"pay_type", 2},
              {"pay_type_text", "支付宝"}, {"status", 2}, {"status_text", "已支付"}, {"transaction_no", "T1"},
              {"created_at", 1767000000}, {"pay_time", nullptr}}},
            {"invoice", nullptr},
            {"invoice_file", {{"file_url", ""}, {"file_name", "  "}}}};
}

// The detail is stricter than the list about types: an id of "7" is refused here, though the list
// accepts it. It is also more lenient in one place, since a null pay_time is a valid answer.
TEST(OrderRecordsTest, ADetailReadsStrictlyAndAnInvoiceFileNeedsBothFields) {
    const auto detail = parseOrderDetail(detailData());
    EXPECT_EQ(detail.order.amountFen, 1990);
    // Null becomes an empty optional and not 0, so an order without a payment time can't be
    // mistaken for one paid at the epoch.
    EXPECT_EQ(detail.order.payTime, std::nullopt);
    EXPECT_EQ(detail.order.payTypeText, QStringLiteral("支付宝"));
    EXPECT_EQ(detail.invoice, std::nullopt);
    EXPECT_EQ(detail.invoiceFile, std::nullopt) << "both fields blank: no file";

    struct Case {
        const char* name;
        std::function<void(json&)> change;
        std::function<bool(const OrderDetail&)> holds;
        const char* failure;
    };
    // Carries one time as text and one as seconds so that both forms are read: created_at
    // "2025-12-26T10:00:00Z" must come out as 1766743200, and invoiced_at is passed through.
    const json invoice{{"id", 3}, {"apply_no", "A1"}, {"invoice_type", 2}, {"invoice_type_text", "企业"},
                       {"title", "公司"}, {"tax_no", "91310000MA1K8XYZ3Q"}, {"invoice_form", 1}, {"status", 2},
                       {"status_text", "已开票"}, {"remark", ""}, {"created_at", "2025-12-26T10:00:00Z"},
                       {"invoiced_at", 1767100000}};
    // An invoice that is erased counts the same as null, but a list in its place is an error. For
    // the file, two blank fields mean there is none, whereas one filled field demands the other;
    // the message names the blank one. A file_name of two spaces counts as blank.
    const std::vector<Case> cases{
        {"an invoice with its file",
         [invoice](json& d) {
             d["invoice"] = invoice;
             // The spaces around the address are there to be trimmed; the check below compares it
             // without them.
             d["invoice_file"] = {{"file_url", " https://x/f.pdf "}, {"file_name", "f.pdf"}};
         },
         [](const OrderDetail& d) {
             return d.invoice && d.invoice->status == 2 && d.invoice->invoicedAt == 1767100000 &&
                    d.invoice->createdAt == 1766743200 && d.invoiceFile &&
                    d.invoiceFile->fileUrl == QStringLiteral("https://x/f.pdf");
         },
         nullptr},
        {"an absent invoice", [](json& d) { d.erase("invoice"); }, [](const OrderDetail& d) { return !d.invoice; }, nullptr},
        {"an id as a string", [](json& d) { d["order"]["id"] = "7"; }, {}, "Order detail field id must be an integer"},
        {"a pay time of digits", [](json& d) { d["order"]["pay_time"] = "1767000000"; }, {},
         "Order detail field pay_time must be Unix seconds, a date-time string, or null"},
        {"no created_at", [](json& d) { d["order"].erase("created_at"); }, {},
         "Order detail field created_at must be Unix seconds or a date-time string"},
        {"an amount as a number", [](json& d) { d["order"]["amount"] = 1; }, {}, "Order detail field amount must be a yuan string"},
        {"no order", [](json& d) { d["order"] = "x"; }, {}, "Order detail field order must be an object"},
        {"an invoice that is a list", [](json& d) { d["invoice"] = json::array(); }, {},
         "Order detail field invoice must be an object or null"},
        {"invoice_file null", [](json& d) { d["invoice_file"] = nullptr; }, {}, "Order detail field invoice_file must be an object"},
        {"a file name that is no string", [](json& d) { d["invoice_file"]["file_name"] = 1; }, {},
         "Order detail invoice file fields must be strings"},
        {"an address without a name", [](json& d) { d["invoice_file"]["file_url"] = "https://x/f.pdf"; }, {},
         "Invoice download field file_name must be a non-empty string"},
        {"a name without an address",
         [](json& d) { d["invoice_file"] = {{"file_url", " "}, {"file_name", "f.pdf"}}; }, {},
         "Invoice download field file_url must be a non-empty string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows edit nested objects in place, so they need their own copy just as the list
        // items do.
        json data = detailData();
        c.change(data);
        if (c.failure) {
            EXPECT_EQ(failureOf<WorkbenchDataException>([&] { parseOrderDetail(data); }), QString::fromUtf8(c.failure));
        } else {
            EXPECT_TRUE(c.holds(parseOrderDetail(data)));
        }
    }
}

// Checking and writing are separate calls: checkInvoiceRequest throws ArgumentError on bad input
// and returns nothing, and invoiceRequestJson then builds the body. Both have to treat surrounding
// spaces alike.
TEST(OrderRecordsTest, AnInvoiceRequestIsCheckedThenSentInItsWireForm) {
    struct Case {
        const char* name;
        InvoiceRequest request;
        const char* field;
        const char* failure;
    };
    const QString tax = QStringLiteral("91310000MA1K8XYZ3Q");
    // The lengths sit one past the limit or one short of it: 101 for a title of at most 100, 501
    // for a remark of at most 500, and 17 of the 18 characters of a tax number. A title of two
    // spaces counts as empty.
    const std::vector<Case> cases{
        {"no title", {.orderId = 1, .invoiceType = InvoiceType::personal, .title = QStringLiteral("  ")}, "title", "must not be empty"},
        {"a company without a tax number", {.orderId = 1, .invoiceType = InvoiceType::company, .title = QStringLiteral("公司")},
         "taxNo", "must not be empty"},
        {"a title of 101", {.orderId = 1, .invoiceType = InvoiceType::personal, .title = QString(101, u'字')}, "title",
         "must not exceed 100"},
        {"a tax number of 17",
         {.orderId = 1, .invoiceType = InvoiceType::company, .title = QStringLiteral("公司"), .taxNo = tax.left(17)}, "taxNo",
         "must contain exactly 18 characters"},
        {"a remark of 501",
         {.orderId = 1, .invoiceType = InvoiceType::personal, .title = QStringLiteral("张三"), .remark = QString(501, u'x')},
         "remark", "must not exceed 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            checkInvoiceRequest(c.request);
            // Reached when the check accepts a bad request. Without it such a row would pass
            // silently, because the expectations stand in the catch block.
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            // Field and message are separate on this error, so failureOf, which returns the
            // message alone, would not show which field was blamed.
            EXPECT_EQ(error.name(), QString::fromLatin1(c.field));
            EXPECT_EQ(error.message(), QString::fromLatin1(c.failure));
        }
    }
    // A personal request that still carries a tax number, as can happen after a change of type: it
    // passes the check, and the number is left out of the JSON.
    const InvoiceRequest personal{.orderId = 1, .invoiceType = InvoiceType::personal, .title = QStringLiteral(" 张三 "),
                                  .taxNo = tax, .remark = QStringLiteral("   ")};
    checkInvoiceRequest(personal);
    EXPECT_EQ(invoiceRequestJson(personal), json({{"invoice_type", 1}, {"title", "张三"}})) << "no tax_no, no blank remark";
    // With its leading space the tax number is 19 characters long, so the check passes only if it
    // counts the 18 that remain after trimming.
    const InvoiceRequest company{.orderId = 1, .invoiceType = InvoiceType::company, .title = QStringLiteral("公司"),
                                 .taxNo = QStringLiteral(" ") + tax, .remark = QStringLiteral(" 加急 ")};
    checkInvoiceRequest(company);
    EXPECT_EQ(invoiceRequestJson(company),
              json({{"invoice_type", 2}, {"title", "公司"}, {"tax_no", tax.toStdString()}, {"remark", "加急"}}));
}

// The display side: fen to yuan text, seconds to a local time, and status codes to a label with a
// tone.
TEST(OrderRecordsTest, AmountsAndTimesAsTheCardsShowThem) {
    struct Yuan {
        qint64 fen;
        const char* text;
    };
    // 5 fen must keep its leading zero, "0.05" and not "0.5". The largest value is the same limit
    // the parser accepts, so an amount at the top of the range survives the way there and back.
    for (const auto& c : std::vector<Yuan>{{1234, "12.34"}, {5, "0.05"}, {0, "0.00"}, {100, "1.00"}, {9007199254740991, "90071992547409.91"}}) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(formatYuan(c.fen), QString::fromLatin1(c.text));
    }
    // Needed beside the try block below, which on its own would pass if nothing were thrown.
    EXPECT_THROW(formatYuan(-1), ArgumentError);
    try {
        formatYuan(-1);
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("cents"));
    }

    struct Time {
        qint64 seconds;
        QString text;
    };
    // Built from local time because the text is expected in local time. The 59 seconds show that
    // the minute is cut and not rounded: 09:05:59 reads 09:05.
    const qint64 morning = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59)).toSecsSinceEpoch();
    // Zero and negative seconds stand for no time and show "--". So does the largest qint64, whose
    // value in milliseconds would no longer fit in 64 bits.
    for (const auto& c : std::vector<Time>{{morning, QStringLiteral("2025-03-07 09:05")},
                                           {0, QStringLiteral("--")},
                                           {-5, QStringLiteral("--")},
                                           {std::numeric_limits<qint64>::max(), QStringLiteral("--")}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatOrderTime(c.seconds), c.text);
    }
    // A code outside the known ones, such as 9, gives a neutral badge and not an error, so a card
    // can still be drawn.
    EXPECT_EQ(paymentStatusBadge(2), (OrderBadge{QStringLiteral("已支付"), AppBadgeTone::success}));
    EXPECT_EQ(paymentStatusBadge(1), (OrderBadge{QStringLiteral("待支付"), AppBadgeTone::warning}));
    EXPECT_EQ(paymentStatusBadge(9), (OrderBadge{QStringLiteral("未知"), AppBadgeTone::neutral}));
    // Compares the label alone, as does the check for status 3 below; their tones are not pinned
    // by this test.
    EXPECT_EQ(invoiceStatusBadge(0).label, QStringLiteral("未申请"));
    EXPECT_EQ(invoiceStatusBadge(1), (OrderBadge{QStringLiteral("已提交"), AppBadgeTone::warning}));
    EXPECT_EQ(invoiceStatusBadge(2), (OrderBadge{QStringLiteral("已开票"), AppBadgeTone::success}));
    EXPECT_EQ(invoiceStatusBadge(3).label, QStringLiteral("未知"));
    EXPECT_EQ(payTypeLabel(payTypeFromWire(1)), QStringLiteral("微信支付"));
    EXPECT_EQ(payTypeLabel(payTypeFromWire(2)), QStringLiteral("支付宝"));
    EXPECT_EQ(payTypeLabel(payTypeFromWire(0)), QStringLiteral("未知"));
}

}  // namespace
}  // namespace corvane
