#pragma once

#include "platform/http_interceptor.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace corvane {

// Limits of a logged body.
inline constexpr int kLogMaxDepth = 8;
inline constexpr int kLogMaxEntries = 20;  // per object, and items per list
inline constexpr int kLogMaxStringLength = 240;
inline constexpr int kLogMaxLines = 55;  // a body of one line more is shown whole

// Whether the value under this key is masked: the listed words (compared in lower case), and
// any key whose lower-case text ends in "token" or holds "id_card" or "idcard".
bool isMaskedLogKey(const QString& key);

// A copy of a decoded body that is safe and small enough to log: masked values as "***",
// nesting below depth 8 as "<max depth>", 20 entries per object and items per list, strings cut
// after 240 characters. Objects keep their entries in the order read, with "<truncated>" last.
nlohmann::ordered_json redactLogValue(const nlohmann::json& value, int depth = 0);

// The pretty-printed lines of a value, cut after 55 lines when there are more than 56.
QStringList formatLogBody(const nlohmann::ordered_json& value);

// The debug-log lines that describe one failed request.
QStringList apiErrorLogBlock(const platform::HttpClientError& error);

// Describes every failed request in the debug log (tag "api_client.request") and passes the
// error on unchanged. The requests and responses that pass it are untouched.
class ApiLogInterceptor final : public platform::HttpInterceptor {
public:
    static constexpr char kTag[] = "api_client.request";

    // verbose: also a one-line note of each successful response; both clients leave it off.
    explicit ApiLogInterceptor(bool verbose = false) : m_verbose(verbose) {}

    Hooks hooks() const override { return {.request = false, .response = m_verbose, .error = true}; }

    QCoro::Task<platform::HttpHookResult> onResponse(const platform::HttpResponse& response,
                                                     platform::HttpRequestHandle request) override;
    QCoro::Task<platform::HttpHookResult> onError(platform::HttpClientError error,
                                                  platform::HttpRequestHandle request) override;

    bool verbose() const { return m_verbose; }

private:
    bool m_verbose;
};

}  // namespace corvane
