#include "tests/support/standin_fixture.h"

#include "app/core/api_http_client.h"
#include "standin/service_endpoints.h"
#include "tests/support/wait_until.h"

namespace corvane::testing {

ScopedStandin::ScopedStandin(Options options) {
    if (options.serviceEndpoints) standin::installServiceEndpoints(m_server);
    m_server.start(0);
}

ScopedStandin::~ScopedStandin() { m_server.stop(); }

QUrl ScopedStandin::baseUrl() const { return QUrl(QString::fromStdString(m_server.baseUrl())); }

QUrl ScopedStandin::url(const QString& pathAndQuery) const {
    return QUrl(QString::fromStdString(m_server.baseUrl()) + pathAndQuery);
}

platform::HttpClientOptions ScopedStandin::apiOptions() const {
    auto options = apiBaseHttpOptions(baseUrl());
    const auto never = 10 * waitLimit();
    options.connectTimeout = never;
    options.sendTimeout = never;
    options.receiveTimeout = never;
    return options;
}

}  // namespace corvane::testing
