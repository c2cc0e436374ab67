#include "tests/support/standin_fixture.h"

#include "standin/service_endpoints.h"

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

}  // namespace corvane::testing
