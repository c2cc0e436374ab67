/*
 * Turns the build's define texts into a checked environment and keeps the result in one
 * process-wide value. loadAppEnvironment only validates and returns, ensureAppEnvironmentLoaded
 * stores its first successful result, and the current... functions read that or fall back to
 * defaults. Code that needs the real settings must therefore run after the load.
 */
#include "app/core/app_environment.h"

#include "app/core/app_exceptions.h"

#include "corvane/build_defines.h"

#include <QUrl>

namespace corvane {
namespace {

struct ProcessEnvironment {
    bool loaded = false;
    AppEnvironmentConfig config;
};

// A function-local static is created on first use, so callers do not depend on the initialization
// order of globals in other source files.
ProcessEnvironment& processEnvironment() {
    static ProcessEnvironment state;
    return state;
}

QString canonicalUrlFor(const QString& host) { return QStringLiteral("https://") + host; }

// Only the exact canonical form is allowed in prod, so a build can never talk to
// another host or leak requests over a plain or redirected connection.
bool isCanonicalProdUrl(const QUrl& url, const QString& canonicalHost) {
    const QString path = url.path();
    // Port -1 means that none was written, so the canonical host followed by ":443" is refused
    // although 443 is the HTTPS default. A single trailing slash is accepted.
    return url.scheme() == QLatin1String("https") && url.host().compare(canonicalHost, Qt::CaseInsensitive) == 0 &&
           url.port() == -1 && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
           (path.isEmpty() || path == QLatin1String("/"));
}

}  // namespace

QString toString(AppEnvironment environment) {
    return QStringLiteral("AppEnvironment.") + appEnvironmentName(environment);
}

QString appEnvironmentName(AppEnvironment environment) {
    switch (environment) {
    case AppEnvironment::dev: return QStringLiteral("dev");
    case AppEnvironment::stage: return QStringLiteral("stage");
    case AppEnvironment::prod: return QStringLiteral("prod");
    }
    return QStringLiteral("dev");
}

AppEnvironment parseAppEnvironment(const QString& name) {
    // Matching against appEnvironmentName keeps parsing and naming in step, but a new environment
    // must also be added to this list. The text is not trimmed, so " prod" and an empty define
    // both throw.
    for (const auto environment : {AppEnvironment::dev, AppEnvironment::stage, AppEnvironment::prod}) {
        if (name == appEnvironmentName(environment)) return environment;
    }
    throw ArgumentError(QStringLiteral("name"), QStringLiteral("Expected dev, stage, or prod"), name);
}

AppEnvironmentDefines AppEnvironmentDefines::fromBuild() {
    return {
        .appEnv = QString::fromUtf8(build::kAppEnv),
        .apiBaseUrl = QString::fromUtf8(build::kApiBaseUrl),
        .wsHost = QString::fromUtf8(build::kWsHost),
        .canonicalApiHost = QString::fromUtf8(build::kCanonicalApiHost).trimmed(),
    };
}

AppEnvironmentConfig loadAppEnvironment(const AppEnvironmentDefines& defines) {
    const AppEnvironment environment = parseAppEnvironment(defines.appEnv);
    const bool prod = environment == AppEnvironment::prod;
    const QString canonicalUrl = canonicalUrlFor(defines.canonicalApiHost);

    QString urlText = defines.apiBaseUrl.trimmed();
    // Only dev may leave the address out. It then uses the canonical URL, which still passes
    // through the checks below.
    if (urlText.isEmpty()) {
        if (environment != AppEnvironment::dev) {
            throw StateError(appEnvironmentName(environment) +
                             QStringLiteral(" requires the API_BASE_URL define set to an HTTPS URL"));
        }
        urlText = canonicalUrl;
    }

    // Strict mode makes malformed text an invalid URL instead of repairing it, so mistakes in the
    // define surface here.
    const QUrl url(urlText, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw ArgumentError(QStringLiteral("apiBaseUrl"), QStringLiteral("Expected an absolute HTTP(S) URL"), urlText);
    }
    if (prod && !isCanonicalProdUrl(url, defines.canonicalApiHost)) {
        throw StateError(QStringLiteral("prod requires the API_BASE_URL define set to the canonical API URL ") +
                         canonicalUrl);
    }

    const QString wsHost = defines.wsHost.trimmed();
    // The URL check above has already tied url.host() to the canonical host in prod, so comparing
    // with it is enough. A blank WebSocket host is accepted.
    if (prod && !wsHost.isEmpty() && wsHost.compare(url.host(), Qt::CaseInsensitive) != 0) {
        throw StateError(QStringLiteral("prod WebSocket host must match the canonical API host"));
    }

    return {
        .environment = environment,
        .apiBaseUrl = prod ? canonicalUrl : urlText,
        .webSocketHost = (prod || wsHost.isEmpty()) ? url.host() : wsHost,
    };
}

AppEnvironmentConfig loadAppEnvironment() { return loadAppEnvironment(AppEnvironmentDefines::fromBuild()); }

QCoro::Task<> ensureAppEnvironmentLoaded() { return ensureAppEnvironmentLoaded(AppEnvironmentDefines::fromBuild()); }

// The defines are taken by value so that the coroutine owns them.
QCoro::Task<> ensureAppEnvironmentLoaded(AppEnvironmentDefines defines) {
    auto& state = processEnvironment();
    // Once loaded, different defines are ignored without an error.
    if (state.loaded) co_return;
    // Validation may throw, so it fills a local first, and loaded is set last.
    const AppEnvironmentConfig config = loadAppEnvironment(defines);
    state.config = config;
    state.loaded = true;
}

AppEnvironment currentAppEnvironment() {
    const auto& state = processEnvironment();
    return state.loaded ? state.config.environment : AppEnvironment::dev;
}

QString currentApiBaseUrl() {
    const auto& state = processEnvironment();
    return state.loaded ? state.config.apiBaseUrl : canonicalApiUrl();
}

std::optional<QString> currentWebSocketHost() {
    const auto& state = processEnvironment();
    // No value means "not loaded yet"; after a load there is always one, because a blank define
    // was replaced by the URL's host.
    if (!state.loaded) return std::nullopt;
    return state.config.webSocketHost;
}

bool isAppEnvironmentLoaded() { return processEnvironment().loaded; }

QString canonicalApiUrl() { return canonicalUrlFor(AppEnvironmentDefines::fromBuild().canonicalApiHost); }

void resetAppEnvironmentForTesting() { processEnvironment() = {}; }

// A snapshot: one taken before the load keeps the fallback address and does not follow the later
// load.
ApiEndpointConfig ApiEndpointConfig::fromProcessValues() {
    return {.apiBaseUrl = currentApiBaseUrl(), .webSocketHost = currentWebSocketHost()};
}

}  // namespace corvane
