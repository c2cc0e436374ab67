#pragma once

#include "app/core/value_hash.h"
#include "platform/http_types.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

namespace corvane {

// The envelope of a reply as checkApiEnvelope reads it; unreadable fields take defaults.
struct ApiEnvelope {
    qint64 code = -1;
    QString message = QStringLiteral("Unknown error");
    std::optional<nlohmann::json> data;  // none when absent or not an object

    // Never fails: code by the lenient integer reading (-1), message by the lenient
    // string reading ("Unknown error"), data only when it is an object.
    static ApiEnvelope fromJson(const nlohmann::json& body);

    bool operator==(const ApiEnvelope&) const = default;
    std::size_t hash() const { return hashValues(code, message, data); }
};

// A business error answered by the service.
class WorkbenchBusinessFailure : public std::exception {
public:
    WorkbenchBusinessFailure(QString code, QString message, std::optional<qint64> styleId = std::nullopt);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const std::optional<qint64>& styleId() const { return m_styleId; }

    virtual QString toString() const;  // "WorkbenchBusinessFailure(code, message)"
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    void setText(const QString& text) { m_what = text.toStdString(); }

private:
    QString m_code;
    QString m_message;
    std::optional<qint64> m_styleId;
    std::string m_what;
};

// The business failure of a checked envelope, with what the commands map to outcomes.
class WorkbenchV2BusinessException : public WorkbenchBusinessFailure {
public:
    WorkbenchV2BusinessException(QString businessCode, QString message, std::optional<qint64> styleId,
                                 nlohmann::json data, QString label);

    const QString& businessCode() const { return code(); }
    const nlohmann::json& data() const { return m_data; }
    const QString& label() const { return m_label; }

    QString toString() const override;  // "WorkbenchV2BusinessException(label, businessCode, message)"

private:
    nlohmann::json m_data;
    QString m_label;
};

// The data object of a successful envelope; raises WorkbenchV2BusinessException for a
// business failure (code 1 with a businessCode) and WorkbenchDataException otherwise.
nlohmann::json parseApiEnvelope(const nlohmann::json& body, const QString& label);

// The envelope with code 0; another code raises the HTTP-client error of kind
// badResponse carrying this response, a malformed envelope WorkbenchDataException.
ApiEnvelope checkApiEnvelope(const platform::HttpResponse& response, const QString& label);

// checkApiEnvelope, then the data object, which must be an object.
nlohmann::json requireEnvelopeData(const platform::HttpResponse& response, const QString& label);

}  // namespace corvane
