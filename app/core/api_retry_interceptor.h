#pragma once

#include "platform/clock.h"
#include "platform/http_client.h"
#include "platform/http_interceptor.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

// How the back-off spreads its delays. `full` draws from 0 to the capped base; `partial` adds a
// random share of 0 to 20 % of the capped base to the base.
enum class JitterMode { full, partial };

QString toString(JitterMode mode);  // "JitterMode.full"

struct RetryPolicy {
    using Wait = std::function<QCoro::Task<void>(std::chrono::milliseconds, platform::CancelToken)>;
    // A uniform whole number from low to high, both included.
    using Random = std::function<qint64(qint64 low, qint64 high)>;

    platform::HttpClientHandle client;  // the client a retry goes through; set when attached
    int maxRetries = 3;
    std::chrono::milliseconds maxRetryAfter{30000};
    std::chrono::milliseconds minDelay{2000};
    std::chrono::milliseconds maxDelay{10000};
    JitterMode jitter = JitterMode::full;
    Wait wait;      // none: Qt timers
    Random random;  // none: the process-wide generator
};

// The process-wide generator of the jitter, seeded unpredictably on first use.
qint64 processRandomInRange(qint64 low, qint64 high);

// Whether a failed request may be sent again: reads (GET, HEAD) that timed out, lost their
// connection or failed unknowingly, or were answered 5xx or 429. Never a cancellation.
bool isRetryableError(const platform::HttpClientError& error);

// The wait before retry number `retryCount` (0 for the first): a single "retry-after" of whole
// seconds (capped), else the jittered back-off. Throws std::invalid_argument when the header came
// more than once, which ends the retries.
std::chrono::milliseconds retryDelay(const RetryPolicy& policy, const platform::HttpClientError& error,
                                     int retryCount);

// Sends failed reads again, up to three times; when every send fails the caller gets the error
// of the first. The count travels in the request's "retryCount" extra.
class ApiRetryInterceptor final : public platform::HttpInterceptor {
public:
    static constexpr char kRetryCountKey[] = "retryCount";

    explicit ApiRetryInterceptor(RetryPolicy policy = {});
    ~ApiRetryInterceptor() override;

    Hooks hooks() const override { return {.request = false, .response = false, .error = true}; }
    void attach(const platform::HttpClientHandle& client) override;
    QCoro::Task<platform::HttpHookResult> onError(platform::HttpClientError error,
                                                  platform::HttpRequestHandle request) override;

    const RetryPolicy& policy() const { return m_policy; }

private:
    RetryPolicy m_policy;
    std::unique_ptr<platform::Clock> m_ownClock;
};

}  // namespace corvane
