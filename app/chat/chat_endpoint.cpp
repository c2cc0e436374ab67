/*
 * Builds the chat WebSocket URL from the loaded API configuration and the port chosen for the
 * environment.
 */
#include "app/chat/chat_endpoint.h"

#include "app/core/app_environment.h"

#include "corvane/build_defines.h"

#include <QUrlQuery>

namespace corvane {

ChatEndpoint ChatEndpoint::fromProcessValues() {
    const auto config = ApiEndpointConfig::fromProcessValues();
    // The fallback takes only the host of the API base URL, not its port or path, and applies when
    // the setting is absent, not when it is empty.
    const QString host = config.webSocketHost.value_or(QUrl(config.apiBaseUrl).host());
    const bool prod = currentAppEnvironment() == AppEnvironment::prod;
    return {.apiBaseUrl = config.apiBaseUrl,
            .webSocketHost = host,
            .port = prod ? kChatSocketPort : build::kChatSocketPort};
}

QUrl ChatEndpoint::connectUrl() const {
    QUrl url;
    // QUrl lowercases the scheme while parsing, so "HTTPS" also gives "wss".
    url.setScheme(QUrl(apiBaseUrl).scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setHost(webSocketHost);
    url.setPort(port);
    url.setPath(QString::fromLatin1(kChatSocketPath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("audience"), QString::fromLatin1(kChatAudience));
    url.setQuery(query);
    return url;
}

}  // namespace corvane
