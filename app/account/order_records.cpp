/*
 * Converts between the order service's JSON and the program's records. Reading is strict and all
 * or nothing: the first field of the wrong kind throws, and no partly filled record is returned.
 * List and detail have separate readers because their rules differ: the list also takes whole
 * numbers written as strings, while the detail does not but lets some times be null. In the other
 * direction, checkInvoiceRequest tests the form's values and invoiceRequestJson writes them; the
 * second does not call the first, so a caller that wants the limits enforced must run the check.
 */
#include "app/account/order_records.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/json_validators.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <string_view>

namespace corvane {

namespace {

using nlohmann::json;

constexpr qint64 kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Never returns, which lets the readers below end with a call to it instead of a return value.
[[noreturn]] void failField(const char* prefix, std::string_view key, const char* rule) {
    throw WorkbenchDataException(QLatin1String(prefix) + keyText(key) + QLatin1String(rule));
}

// An integer, or a finite real without a fraction.
std::optional<qint64> numericWhole(const json& value) {
    // Integers are tried first so that large ones do not pass through a double and lose digits.
    if (const auto whole = jsonExactInt(value)) return whole;
    if (value.is_number_float()) {
        // 12.0 gives 12, while 12.5 and infinity give none. The bound of 9.2e18 lies just under
        // 2^63, about 9.223e18, so the cast to qint64 cannot overflow.
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.2e18) return qint64(number);
    }
    return std::nullopt;
}

// " 42 " gives 42; "4.0", an empty string and a number too large for 64 bits give none.
std::optional<qint64> stringWhole(const json& value) {
    if (!value.is_string()) return std::nullopt;
    bool ok = false;
    const qint64 parsed = QString::fromStdString(value.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// An ISO 8601 date-time (local time without a zone) as whole seconds; none for anything else.
std::optional<qint64> dateTimeSeconds(const json& value) {
    if (!value.is_string()) return std::nullopt;
    QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    // Digits alone are not treated as a date-time. listTime has already tried such a string as a
    // number, and detailOptionalTime refuses it.
    if (text.isEmpty() || digitsOnly.match(text).hasMatch()) return std::nullopt;
    // "2025-03-07 09:05:00" has a space at index 10, after the ten characters of the date; it
    // becomes the "T" of the ISO form before parsing.
    if (text.size() > 10 && text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    // Drops the milliseconds.
    return parsed.toMSecsSinceEpoch() / 1000;
}

// ---- list readers ----

qint64 listInt(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (auto whole = numericWhole(value)) return *whole;
    if (auto whole = stringWhole(value)) return *whole;
    failField("Order field ", key, " must be an integer");
}

QString listText(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_string()) failField("Order field ", key, " must be a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// The order runs from plain seconds to a string of digits to a date-time, so "1741309500" is taken
// as seconds. Each attempt gives none on a mismatch, and only the last failure throws.
qint64 listTime(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (auto whole = numericWhole(value)) return *whole;
    if (auto whole = stringWhole(value)) return *whole;
    if (auto seconds = dateTimeSeconds(value)) return *seconds;
    failField("Order field ", key, " must be Unix seconds or a date-time string");
}

// ---- detail readers ----

qint64 detailInt(const json& object, std::string_view key) {
    if (auto whole = numericWhole(jsonFieldOrNull(object, key))) return *whole;
    failField("Order detail field ", key, " must be an integer");
}

QString detailText(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (!value.is_string()) failField("Order detail field ", key, " must be a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Only null gives none. A value of the wrong kind still throws, so a malformed time is not
// mistaken for a missing one.
std::optional<qint64> detailOptionalTime(const json& object, std::string_view key) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    if (auto whole = numericWhole(value)) return whole;
    if (auto seconds = dateTimeSeconds(value)) return seconds;
    failField("Order detail field ", key, " must be Unix seconds, a date-time string, or null");
}

// A null creation time is an error, unlike a null payment time.
qint64 detailCreatedAt(const json& object) {
    if (auto seconds = detailOptionalTime(object, "created_at")) return *seconds;
    throw WorkbenchDataException(QStringLiteral("Order detail field created_at must be Unix seconds or a date-time string"));
}

qint64 amountFen(const json& object, const QString& label, const QString& failure) {
    try {
        return parseYuanAmount(jsonFieldOrNull(object, "amount"), label);
    } catch (const YuanFormatError&) {
        throw WorkbenchDataException(failure);
    }
}

// Every field is required, and the payment time must be a number or date-time here, where
// parseOrderInfo lets it be null.
OrderSummary parseOrderSummary(const json& item) {
    OrderSummary order;
    order.payType = payTypeFromWire(listInt(item, "pay_type"));
    order.id = listInt(item, "id");
    order.orderNo = listText(item, "order_no");
    order.packageName = listText(item, "package_name");
    order.amountFen = amountFen(item, QStringLiteral("Order field amount"),
                                QStringLiteral("Order field amount must be a yuan string"));
    order.status = listInt(item, "status");
    order.transactionNo = listText(item, "transaction_no");
    order.invoiceStatus = listInt(item, "invoice_status");
    order.createdAt = listTime(item, "created_at");
    order.payTime = listTime(item, "pay_time");
    return order;
}

OrderInfo parseOrderInfo(const json& object) {
    OrderInfo order;
    order.payType = payTypeFromWire(detailInt(object, "pay_type"));
    order.id = detailInt(object, "id");
    order.orderNo = detailText(object, "order_no");
    order.packageName = detailText(object, "package_name");
    order.amountFen = amountFen(object, QStringLiteral("Order detail field amount"),
                                QStringLiteral("Order detail field amount must be a yuan string"));
    order.payTypeText = detailText(object, "pay_type_text");
    order.status = detailInt(object, "status");
    order.statusText = detailText(object, "status_text");
    order.transactionNo = detailText(object, "transaction_no");
    order.createdAt = detailCreatedAt(object);
    order.payTime = detailOptionalTime(object, "pay_time");
    return order;
}

InvoiceRecord parseInvoiceRecord(const json& object) {
    InvoiceRecord invoice;
    invoice.id = detailInt(object, "id");
    invoice.applyNo = detailText(object, "apply_no");
    invoice.invoiceType = detailInt(object, "invoice_type");
    invoice.invoiceTypeText = detailText(object, "invoice_type_text");
    invoice.title = detailText(object, "title");
    invoice.taxNo = detailText(object, "tax_no");
    invoice.invoiceForm = detailInt(object, "invoice_form");
    invoice.status = detailInt(object, "status");
    invoice.statusText = detailText(object, "status_text");
    invoice.remark = detailText(object, "remark");
    invoice.createdAt = detailCreatedAt(object);
    invoice.invoicedAt = detailOptionalTime(object, "invoiced_at");
    return invoice;
}

// Both fields must be strings, but both may be blank, which means there is no file. One blank and
// one filled is an error, so a returned InvoiceFile has both its address and its name.
std::optional<InvoiceFile> parseInvoiceFile(const json& object) {
    const auto& url = jsonFieldOrNull(object, "file_url");
    const auto& name = jsonFieldOrNull(object, "file_name");
    if (!url.is_string() || !name.is_string()) {
        throw WorkbenchDataException(QStringLiteral("Order detail invoice file fields must be strings"));
    }
    // Trimming comes before the tests, so a field of spaces counts as blank.
    const QString fileUrl = QString::fromStdString(url.get<std::string>()).trimmed();
    const QString fileName = QString::fromStdString(name.get<std::string>()).trimmed();
    if (fileUrl.isEmpty() && fileName.isEmpty()) return std::nullopt;
    if (fileUrl.isEmpty()) {
        throw WorkbenchDataException(QStringLiteral("Invoice download field file_url must be a non-empty string"));
    }
    if (fileName.isEmpty()) {
        throw WorkbenchDataException(QStringLiteral("Invoice download field file_name must be a non-empty string"));
    }
    return InvoiceFile{.fileUrl = fileUrl, .fileName = fileName};
}

}  // namespace

QString toString(PayType type) {
    switch (type) {
    case PayType::wechat: return QStringLiteral("PayType.wechat");
    case PayType::alipay: return QStringLiteral("PayType.alipay");
    case PayType::unknown: return QStringLiteral("PayType.unknown");
    }
    return {};
}

QString toString(InvoiceType type) {
    return type == InvoiceType::company ? QStringLiteral("InvoiceType.company") : QStringLiteral("InvoiceType.personal");
}

// An unfamiliar number becomes unknown and does not throw, so one new payment type does not make a
// whole page of orders unreadable.
PayType payTypeFromWire(qint64 value) {
    if (value == 1) return PayType::wechat;
    if (value == 2) return PayType::alipay;
    return PayType::unknown;
}

int invoiceTypeWire(InvoiceType type) { return type == InvoiceType::company ? 2 : 1; }

// Reads yuan as text and never goes through a double, so no rounding can creep in: "12.34" gives
// 12 * 100 + 34 = 1234. A JSON number is refused.
qint64 parseYuanAmount(const json& value, const QString& label) {
    if (!value.is_string()) throw YuanFormatError(label + QStringLiteral(" must be a yuan-denominated string"));
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    // Digits are needed on both sides of a point, so "5." and ".5" fail, as do "-1", "1e3" and
    // "1,000".
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) throw YuanFormatError(label + QStringLiteral(" must be a non-negative decimal string"));
    QString whole = match.captured(1);
    QString fraction = match.captured(2);
    // Digits past the second are allowed only when they are zeros: "12.340" is cut to "34" and
    // accepted, while "12.345" throws because it would lose half a fen.
    if (fraction.size() > 2) {
        for (qsizetype i = 2; i < fraction.size(); ++i) {
            if (fraction.at(i) != QLatin1Char('0')) {
                throw YuanFormatError(label + QStringLiteral(" cannot contain fractions smaller than fen"));
            }
        }
        fraction.truncate(2);
    }
    // A missing or short fraction is filled on the right: "12.3" becomes "30", that is 30 fen and
    // not 3, and "12" becomes "00".
    fraction = fraction.leftJustified(2, QLatin1Char('0'));
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    // More than 16 whole digits is beyond 2^53 fen whatever they are.
    if (whole.size() > 16) throw YuanFormatError(label + QStringLiteral(" exceeds the safe integer range"));
    // With at most 16 whole digits the product stays below 10^18, which fits in qint64, so the
    // range test can safely come after the multiplication. The largest amount accepted is
    // "90071992547409.91".
    const qint64 fen = whole.toLongLong() * 100 + fraction.toLongLong();
    if (fen > kMaxSafeInteger) throw YuanFormatError(label + QStringLiteral(" exceeds the safe integer range"));
    return fen;
}

// A single bad item fails the whole page, so a caller gets all of its orders or an exception.
OrderPage parseOrderPage(const json& data) {
    const auto& list = jsonFieldOrNull(data, "list");
    if (!list.is_array()) throw WorkbenchDataException(QStringLiteral("Orders list must be an array"));
    OrderPage page;
    for (const auto& item : list) {
        if (!item.is_object()) throw WorkbenchDataException(QStringLiteral("Order item must be an object"));
        page.items.append(parseOrderSummary(item));
    }
    page.total = listInt(data, "total");
    page.page = listInt(data, "page");
    page.limit = listInt(data, "limit");
    // Page numbers and limits start at 1, while a total of 0 is valid and goes with an empty list.
    // The total is not compared with the number of items.
    if (page.total < 0 || page.page < 1 || page.limit < 1) {
        throw WorkbenchDataException(QStringLiteral("Orders pagination values are invalid"));
    }
    return page;
}

OrderDetail parseOrderDetail(const json& data) {
    const auto& order = jsonFieldOrNull(data, "order");
    const auto& invoice = jsonFieldOrNull(data, "invoice");
    const auto& file = jsonFieldOrNull(data, "invoice_file");
    // The shapes of all three parts are checked before any field is read. A null invoice is
    // allowed and leaves detail.invoice unset, but invoice_file must be an object even when there
    // is no file; its blank fields say so.
    if (!order.is_object()) throw WorkbenchDataException(QStringLiteral("Order detail field order must be an object"));
    if (!invoice.is_null() && !invoice.is_object()) {
        throw WorkbenchDataException(QStringLiteral("Order detail field invoice must be an object or null"));
    }
    if (!file.is_object()) throw WorkbenchDataException(QStringLiteral("Order detail field invoice_file must be an object"));
    OrderDetail detail;
    detail.order = parseOrderInfo(order);
    if (invoice.is_object()) detail.invoice = parseInvoiceRecord(invoice);
    detail.invoiceFile = parseInvoiceFile(file);
    return detail;
}

// Throws on the first broken rule and otherwise changes nothing. The lengths are measured on
// trimmed text, the same text invoiceRequestJson sends. They count UTF-16 units, so a Chinese
// character usually counts as one and an emoji often as two.
void checkInvoiceRequest(const InvoiceRequest& request) {
    const QString title = request.title.trimmed();
    const QString taxNo = request.taxNo.trimmed();
    const QString remark = request.remark.trimmed();
    const bool company = request.invoiceType == InvoiceType::company;
    if (title.isEmpty()) throw ArgumentError(QStringLiteral("title"), QStringLiteral("must not be empty"), title);
    // Emptiness is tested before length, so a company with a blank tax number is told it is empty,
    // not that it lacks 18 characters. A personal request's tax number is not looked at.
    if (company && taxNo.isEmpty()) throw ArgumentError(QStringLiteral("taxNo"), QStringLiteral("must not be empty"), taxNo);
    if (title.size() > 100) throw ArgumentError(QStringLiteral("title"), QStringLiteral("must not exceed 100"), title);
    if (company && taxNo.size() != 18) {
        throw ArgumentError(QStringLiteral("taxNo"), QStringLiteral("must contain exactly 18 characters"), taxNo);
    }
    if (remark.size() > 500) throw ArgumentError(QStringLiteral("remark"), QStringLiteral("must not exceed 500"), remark);
}

json invoiceRequestJson(const InvoiceRequest& request) {
    json body{{"invoice_type", invoiceTypeWire(request.invoiceType)}, {"title", request.title.trimmed().toStdString()}};
    // A tax number left over in a personal request is not sent.
    if (request.invoiceType == InvoiceType::company) body["tax_no"] = request.taxNo.trimmed().toStdString();
    const QString remark = request.remark.trimmed();
    // A remark of only spaces is left out of the body altogether instead of going as an empty
    // string.
    if (!remark.isEmpty()) body["remark"] = remark.toStdString();
    return body;
}

}  // namespace corvane
