#pragma once

#include "app/core/value_hash.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvane {

enum class AppEnvironment { dev, stage, prod };

QString toString(AppEnvironment environment);  // "AppEnvironment.dev"
QString appEnvironmentName(AppEnvironment environment);  // "dev"

// "dev", "stage" or "prod", letter case counting; anything else is an ArgumentError.
AppEnvironment parseAppEnvironment(const QString& name);

struct AppEnvironmentConfig {
    AppEnvironment environment = AppEnvironment::dev;
    QString apiBaseUrl;
    QString webSocketHost;

    bool operator==(const AppEnvironmentConfig&) const = default;
    std::size_t hash() const { return hashValues(environment, apiBaseUrl, webSocketHost); }
};

// The build-time define texts the environment is made from; an absent define is empty.
struct AppEnvironmentDefines {
    QString appEnv;
    QString apiBaseUrl;
    QString wsHost;
    QString canonicalApiHost;  // the production API host; the canonical URL is "https://" + it

    // The defines this binary was built with.
    static AppEnvironmentDefines fromBuild();
};

// Validates the defines; raises ArgumentError or StateError when they are not usable.
AppEnvironmentConfig loadAppEnvironment(const AppEnvironmentDefines& defines);
AppEnvironmentConfig loadAppEnvironment();

// Loads the environment into the process-wide values on the first successful call;
// later calls return at once. A failed load writes nothing, so the next call tries again.
QCoro::Task<> ensureAppEnvironmentLoaded();
QCoro::Task<> ensureAppEnvironmentLoaded(AppEnvironmentDefines defines);

// The process-wide values. Before the load they read as dev, the canonical API URL
// of the build and no WebSocket host.
AppEnvironment currentAppEnvironment();
QString currentApiBaseUrl();
std::optional<QString> currentWebSocketHost();
bool isAppEnvironmentLoaded();
QString canonicalApiUrl();  // of this build

// Forgets the loaded values, so tests can load again.
void resetAppEnvironmentForTesting();

// What the HTTP clients, the token refresh and the chat read the service address from.
struct ApiEndpointConfig {
    QString apiBaseUrl;
    std::optional<QString> webSocketHost;

    static ApiEndpointConfig fromProcessValues();

    bool operator==(const ApiEndpointConfig&) const = default;
    std::size_t hash() const { return hashValues(apiBaseUrl, webSocketHost); }
};

}  // namespace corvane
