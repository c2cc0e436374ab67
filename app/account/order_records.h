#pragma once

#include "app/core/value_hash.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

namespace corvane {

enum class PayType { wechat, alipay, unknown };
enum class InvoiceType { personal, company };

QString toString(PayType type);      // "PayType.wechat"
QString toString(InvoiceType type);  // "InvoiceType.company"
// 1 wechat, 2 alipay, anything else unknown.
PayType payTypeFromWire(qint64 value);
// personal 1, company 2.
int invoiceTypeWire(InvoiceType type);

// Times are whole seconds since the epoch; amounts whole fen.
struct OrderSummary final {
    qint64 id = 0;
    QString orderNo;
    QString packageName;
    qint64 amountFen = 0;
    PayType payType = PayType::unknown;
    qint64 status = 0;  // 1 awaiting payment, 2 paid
    QString transactionNo;
    qint64 invoiceStatus = 0;  // 0 not requested, 1 submitted, 2 issued
    qint64 createdAt = 0;
    qint64 payTime = 0;

    bool operator==(const OrderSummary&) const = default;
    std::size_t hash() const {
        return hashValues(id, orderNo, packageName, amountFen, payType, status, transactionNo, invoiceStatus, createdAt,
                          payTime);
    }
};

struct OrderPage final {
    QList<OrderSummary> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 limit = 10;

    bool operator==(const OrderPage&) const = default;
    std::size_t hash() const { return hashValues(items, total, page, limit); }
};

struct OrderInfo final {
    qint64 id = 0;
    QString orderNo;
    QString packageName;
    qint64 amountFen = 0;
    PayType payType = PayType::unknown;
    QString payTypeText;
    qint64 status = 0;
    QString statusText;
    QString transactionNo;
    qint64 createdAt = 0;
    std::optional<qint64> payTime;

    bool operator==(const OrderInfo&) const = default;
    std::size_t hash() const {
        return hashValues(id, orderNo, packageName, amountFen, payType, payTypeText, status, statusText, transactionNo,
                          createdAt, payTime);
    }
};

struct InvoiceRecord final {
    qint64 id = 0;
    QString applyNo;
    qint64 invoiceType = 0;  // as sent
    QString invoiceTypeText;
    QString title;
    QString taxNo;
    qint64 invoiceForm = 0;
    qint64 status = 0;  // 2 issued
    QString statusText;
    QString remark;
    qint64 createdAt = 0;
    std::optional<qint64> invoicedAt;

    bool operator==(const InvoiceRecord&) const = default;
    std::size_t hash() const {
        return hashValues(id, applyNo, invoiceType, invoiceTypeText, title, taxNo, invoiceForm, status, statusText,
                          remark, createdAt, invoicedAt);
    }
};

struct InvoiceFile final {
    QString fileUrl;
    QString fileName;

    bool operator==(const InvoiceFile&) const = default;
    std::size_t hash() const { return hashValues(fileUrl, fileName); }
};

struct OrderDetail final {
    OrderInfo order;
    std::optional<InvoiceRecord> invoice;
    std::optional<InvoiceFile> invoiceFile;

    bool operator==(const OrderDetail&) const = default;
    std::size_t hash() const { return hashValues(order, invoice, invoiceFile); }
};

struct InvoiceRequest final {
    qint64 orderId = 0;
    InvoiceType invoiceType = InvoiceType::personal;
    QString title;
    QString taxNo;  // empty for personal
    QString remark;

    bool operator==(const InvoiceRequest&) const = default;
    std::size_t hash() const { return hashValues(orderId, invoiceType, title, taxNo, remark); }
};

// A money text that is not a plain yuan amount; the message starts with the label.
class YuanFormatError : public std::exception {
public:
    explicit YuanFormatError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A yuan amount sent as a decimal string ("12.30") as whole fen. Raises YuanFormatError for
// anything else, for fractions below a fen and beyond 2^53 - 1 fen.
qint64 parseYuanAmount(const nlohmann::json& value, const QString& label);

// The data object of a page of orders and of an order's detail; WorkbenchDataException naming
// the field on any unusable value.
OrderPage parseOrderPage(const nlohmann::json& data);
OrderDetail parseOrderDetail(const nlohmann::json& data);

// Checks the trimmed texts; raises ArgumentError naming the field.
void checkInvoiceRequest(const InvoiceRequest& request);
// The request body: invoice_type, title, tax_no (company only), remark (when not empty).
nlohmann::json invoiceRequestJson(const InvoiceRequest& request);

}  // namespace corvane
