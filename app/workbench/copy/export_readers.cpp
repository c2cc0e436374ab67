/*
 * Turns loosely typed fields of export and download answers into numbers, times, statuses and a
 * message for the user. The number readers stack: readLenientInt widens readInt to texts holding
 * reals, and the id, count and time readers narrow its result. Status texts leave statusIn trimmed
 * and lower-cased, which the two status predicates rely on because they compare exactly.
 */
#include "app/workbench/copy/export_readers.h"

#include <QDateTime>

#include <cmath>

namespace corvane {

namespace {

QString statusIn(const nlohmann::json& answer, const char* key) {
    if (const auto own = optionalNonBlankString(jsonMember(answer, key))) return own->toLower();
    if (const auto inBatch = optionalNonBlankString(jsonMember(jsonMember(answer, "batch"), key))) return inBatch->toLower();
    return {};
}

}  // namespace

std::optional<std::int64_t> readLenientInt(const nlohmann::json& value) {
    // Runs before the real-number path so that long integer texts keep their digits; a double
    // holds every integer exactly only up to 2^53.
    if (const auto whole = readInt(value)) return whole;
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    bool ok = false;
    const double real = text.toDouble(&ok);
    if (!ok || !std::isfinite(real)) return std::nullopt;
    // The second pass through readInt drops the fraction and checks the range: "12.7" becomes 12,
    // while "1e30" gives none.
    return readInt(nlohmann::json(real));
}

std::optional<std::int64_t> readPositiveId(const nlohmann::json& value) {
    const auto number = readLenientInt(value);
    return number && *number >= 1 ? number : std::nullopt;
}

std::optional<std::int64_t> readNonNegativeInt(const nlohmann::json& value) {
    const auto number = readLenientInt(value);
    // The fraction is already gone here, so -0.5 has become 0 and passes, while -1 does not.
    return number && *number >= 0 ? number : std::nullopt;
}

std::optional<std::int64_t> readTimestamp(const nlohmann::json& value) {
    // Numbers win over dates, so a bare "2024" is taken as the value 2024 and not as a year.
    if (const auto number = readPositiveId(value)) return number;
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    // A zone-less text means the same instant on every machine.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
    return time.toMSecsSinceEpoch();
}

const nlohmann::json& asJsonList(const nlohmann::json& value) {
    static const nlohmann::json empty = nlohmann::json::array();
    // The result may refer to the argument itself, so the argument must outlive it.
    return value.is_array() ? value : empty;
}

QString downloadStatusOf(const nlohmann::json& answer) { return statusIn(answer, "status"); }

QString completionStatusOf(const nlohmann::json& answer) { return statusIn(answer, "completionStatus"); }

bool isSuccessStatus(const QString& status) {
    return status == u"success" || status == u"succeeded" || status == u"completed";
}

bool isFailureStatus(const QString& status) {
    return status == u"failed" || status == u"cancelled" || status == u"canceled" || status == u"timeout" ||
           status == u"expired";
}

QString failureMessageOf(const nlohmann::json& answer) {
    if (const auto text = optionalNonBlankString(jsonMember(answer, "errorMessage"))) return *text;
    if (const auto text = optionalNonBlankString(jsonMember(answer, "message"))) return *text;
    const QString status = downloadStatusOf(answer);
    if (status == u"cancelled" || status == u"canceled") return QStringLiteral("导出已取消");
    return QStringLiteral("导出失败");
}

}  // namespace corvane
