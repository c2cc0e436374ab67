#include "app/core/api_http_client.h"

#include "app/core/api_concurrency_interceptor.h"
#include "app/core/api_log_interceptor.h"

namespace corvane {

platform::HttpClientOptions apiBaseHttpOptions(QUrl baseUrl) {
    platform::HttpClientOptions options;
    options.baseUrl = std::move(baseUrl);
    options.connectTimeout = std::chrono::seconds(10);
    options.sendTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(10);
    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    return options;
}

std::unique_ptr<platform::HttpClient> createApiHttpClient(QUrl baseUrl, ApiHttpClientDependencies deps,
                                                          std::optional<platform::HttpClientOptions> options) {
    auto client = std::make_unique<platform::HttpClient>(options ? std::move(*options) : apiBaseHttpOptions(baseUrl),
                                                         deps.clock);
    client->addInterceptor(std::make_unique<ApiConcurrencyInterceptor>());
    if (deps.authInterceptor) client->addInterceptor(std::move(deps.authInterceptor));
    RetryPolicy policy;
    if (deps.clock) {
        policy.wait = [clock = deps.clock](std::chrono::milliseconds delay, platform::CancelToken cancel) {
            return clock->sleep(delay, std::move(cancel));
        };
    }
    policy.random = std::move(deps.random);
    client->addInterceptor(std::make_unique<ApiRetryInterceptor>(std::move(policy)));
    client->addInterceptor(std::make_unique<ApiLogInterceptor>(false));
    return client;
}

std::unique_ptr<platform::HttpClient> createBareApiHttpClient(QUrl baseUrl, platform::Clock* clock,
                                                              std::optional<platform::HttpClientOptions> options) {
    auto client = std::make_unique<platform::HttpClient>(
        options ? std::move(*options) : apiBaseHttpOptions(std::move(baseUrl)), clock);
    client->addInterceptor(std::make_unique<ApiLogInterceptor>(false));
    return client;
}

const platform::Provider<platform::Clock> apiClockProvider{QStringLiteral("apiClock"), [](platform::ProviderRef&) {
    // Requests still under way when their scope goes keep reading the clock, so it lasts the run.
    static platform::QtClock clock;
    return std::shared_ptr<platform::Clock>(std::shared_ptr<platform::Clock>(), &clock);
}};

}  // namespace corvane
