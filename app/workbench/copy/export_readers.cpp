#include "app/workbench/copy/export_readers.h"

#include "app/core/json_validators.h"

#include <QDateTime>

#include <cmath>

namespace corvane {

namespace {

const nlohmann::json& nullJson() {
    static const nlohmann::json value;
    return value;
}

QString statusIn(const nlohmann::json& answer, const char* key) {
    if (const auto own = readNonBlankText(fieldOf(answer, key))) return own->toLower();
    if (const auto inBatch = readNonBlankText(fieldOf(fieldOf(answer, "batch"), key))) return inBatch->toLower();
    return {};
}

}  // namespace

std::optional<std::int64_t> readLenientInt(const nlohmann::json& value) {
    if (value.is_number()) return jsonIntOrNull(value);
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    if (const auto whole = jsonIntOrNull(nlohmann::json(text.toStdString()))) return whole;
    bool ok = false;
    const double real = text.toDouble(&ok);
    if (!ok || !std::isfinite(real)) return std::nullopt;
    return jsonIntOrNull(nlohmann::json(real));
}

std::optional<std::int64_t> readPositiveId(const nlohmann::json& value) {
    const auto number = readLenientInt(value);
    return number && *number >= 1 ? number : std::nullopt;
}

std::optional<std::int64_t> readNonNegativeInt(const nlohmann::json& value) {
    const auto number = readLenientInt(value);
    return number && *number >= 0 ? number : std::nullopt;
}

std::optional<std::int64_t> readTimestamp(const nlohmann::json& value) {
    if (const auto number = readPositiveId(value)) return number;
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) return std::nullopt;
    // A zone-less text means the same instant on every machine.
    if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
    return time.toMSecsSinceEpoch();
}

std::optional<QString> readNonBlankText(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

nlohmann::json objectOrEmpty(const nlohmann::json& value) {
    return value.is_object() ? value : nlohmann::json::object();
}

nlohmann::json listOrEmpty(const nlohmann::json& value) { return value.is_array() ? value : nlohmann::json::array(); }

const nlohmann::json& fieldOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullJson();
    return jsonFieldOrNull(object, key);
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
    if (const auto text = readNonBlankText(fieldOf(answer, "errorMessage"))) return *text;
    if (const auto text = readNonBlankText(fieldOf(answer, "message"))) return *text;
    const QString status = downloadStatusOf(answer);
    if (status == u"cancelled" || status == u"canceled") return QStringLiteral("导出已取消");
    return QStringLiteral("导出失败");
}

}  // namespace corvane
