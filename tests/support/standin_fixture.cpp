#include "tests/support/standin_fixture.h"

#include "app/core/api_http_client.h"
#include "app/ui/widgets/app_image_loader.h"
#include "standin/service_endpoints.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace corvane::testing {

namespace {

// The shared loader lives for the whole run; one that was never made has nothing to settle.
void settleSharedImageLoader() {
    auto* app = QCoreApplication::instance();
    auto* loader = app ? app->findChild<AppImageLoader*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!loader) return;
    if (!waitUntil([loader] { return loader->runningRequestCount() == 0; })) {
        ADD_FAILURE() << "pictures were still on their way when the stand-in stopped";
    }
    // A connection kept alive for a next picture would make the stop wait for it.
    if (auto* network = loader->findChild<QNetworkAccessManager*>()) network->clearConnectionCache();
}

}  // namespace

ScopedStandin::ScopedStandin(Options options) {
    if (options.serviceEndpoints) standin::installServiceEndpoints(m_server);
    m_server.start(0);
}

ScopedStandin::~ScopedStandin() {
    settleSharedImageLoader();
    m_server.stop();
}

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
