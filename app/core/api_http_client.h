#pragma once

#include "app/core/api_retry_interceptor.h"
#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/http_interceptor.h"
#include "platform/provider_scope.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace corvane {

// Both clients: the base URL, 10 s for connecting, sending and receiving, JSON headers, replies
// decoded as JSON, empty extras.
platform::HttpClientOptions apiBaseHttpOptions(QUrl baseUrl);

// What the main client is built from beyond its options.
struct ApiHttpClientDependencies {
    // Second in the chain, between the limiter and the retry; it is attached to the new client
    // (for its re-send). None: the slot stays empty and requests go without authentication.
    std::unique_ptr<platform::HttpInterceptor> authInterceptor;
    // Time-outs and retry waits; must outlive the client. None: Qt timers.
    platform::Clock* clock = nullptr;
    // The retry's jitter; none: the process-wide generator.
    RetryPolicy::Random random;
};

// The main client: ApiConcurrencyInterceptor, the authentication slot, ApiRetryInterceptor
// (retrying through this client) and ApiLogInterceptor, in that order. Options default to
// apiBaseHttpOptions(baseUrl).
std::unique_ptr<platform::HttpClient> createApiHttpClient(QUrl baseUrl, ApiHttpClientDependencies deps = {},
                                                          std::optional<platform::HttpClientOptions> options = {});

// The bare client of the token refresh: ApiLogInterceptor only. Options default to
// apiBaseHttpOptions(baseUrl).
std::unique_ptr<platform::HttpClient> createBareApiHttpClient(QUrl baseUrl, platform::Clock* clock = nullptr,
                                                              std::optional<platform::HttpClientOptions> options = {});

// The clock of the scope's API clients and token refresh (time-outs, retry waits): Qt timers,
// unless a test runs them on a manual clock that outlives the scope.
extern const platform::Provider<platform::Clock> apiClockProvider;

}  // namespace corvane
