#include "app/core/api_retry_interceptor.h"

#include "app/core/api_path_masking.h"
#include "platform/logger.h"

#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <random>
#include <stdexcept>

namespace corvane {

using platform::HttpClientError;
using platform::HttpClientErrorKind;
using platform::HttpHookResult;
using platform::HttpRequestHandle;
using std::chrono::milliseconds;

QString toString(JitterMode mode) {
    switch (mode) {
    case JitterMode::full: return QStringLiteral("JitterMode.full");
    case JitterMode::partial: return QStringLiteral("JitterMode.partial");
    }
    return QStringLiteral("JitterMode.full");
}

qint64 processRandomInRange(qint64 low, qint64 high) {
    static std::mutex mutex;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<qint64>(low, high)(generator);
}

bool isRetryableError(const HttpClientError& error) {
    if (error.kind() == HttpClientErrorKind::cancel) return false;
    const QString method = error.request().method.toUpper();
    if (method != QLatin1String("GET") && method != QLatin1String("HEAD")) return false;
    switch (error.kind()) {
    case HttpClientErrorKind::connectionTimeout:
    case HttpClientErrorKind::sendTimeout:
    case HttpClientErrorKind::receiveTimeout:
    case HttpClientErrorKind::connectionError:
    case HttpClientErrorKind::unknown: return true;
    default: break;
    }
    const auto status = error.statusCode();
    return status && ((*status >= 500 && *status <= 599) || *status == 429);
}

milliseconds retryDelay(const RetryPolicy& policy, const HttpClientError& error, int retryCount) {
    if (error.response() && error.response()->headers.contains(QStringLiteral("retry-after"))) {
        const QStringList values = error.response()->headers.values(QStringLiteral("retry-after"));
        if (values.size() != 1) throw std::invalid_argument("retry-after given more than once");
        static const QRegularExpression seconds(QStringLiteral("^[0-9]+$"));
        const QString value = values.first().trimmed();
        if (seconds.match(value).hasMatch()) {
            const milliseconds cap = policy.maxRetryAfter;
            // More digits than any cap could need: it is over the cap anyway.
            if (value.size() > 9) return cap;
            return std::min(milliseconds(value.toLongLong() * 1000), cap);
        }
    }
    const qint64 factor = qint64(1) << std::clamp(retryCount, 0, 30);
    const qint64 base = std::min<qint64>(policy.minDelay.count() * factor, policy.maxDelay.count());
    const auto& random = policy.random ? policy.random : RetryPolicy::Random(processRandomInRange);
    if (policy.jitter == JitterMode::full) return milliseconds(random(0, base));
    return milliseconds(base + random(0, base / 5));
}

ApiRetryInterceptor::ApiRetryInterceptor(RetryPolicy policy) : m_policy(std::move(policy)) {
    if (!m_policy.wait) {
        m_ownClock = std::make_unique<platform::QtClock>();
        m_policy.wait = [clock = m_ownClock.get()](milliseconds delay, platform::CancelToken cancel) {
            return clock->sleep(delay, std::move(cancel));
        };
    }
    if (!m_policy.random) m_policy.random = processRandomInRange;
}

ApiRetryInterceptor::~ApiRetryInterceptor() = default;

void ApiRetryInterceptor::attach(const platform::HttpClientHandle& client) {
    if (!m_policy.client.isValid()) m_policy.client = client;
}

QCoro::Task<HttpHookResult> ApiRetryInterceptor::onError(HttpClientError error, HttpRequestHandle request) {
    // The policy is copied: this frame may outlive a client that is being torn down.
    const RetryPolicy policy = m_policy;
    const int done = request->extras.value(QString::fromLatin1(kRetryCountKey)).toInt();
    if (!isRetryableError(error) || done >= policy.maxRetries) co_return HttpHookResult::next();
    // A body streamed into a file may have been cut anywhere; the caller decides whether to start over.
    if (!request->sinkFilePath.isEmpty()) co_return HttpHookResult::next();

    request->extras.insert(QString::fromLatin1(kRetryCountKey), done + 1);
    // A query written into the path may carry secrets; the debug log gets the path only.
    const QString path = maskDownloadToken(request->path.section(QLatin1Char('?'), 0, 0));
    platform::logDebug(QStringLiteral("api_client.retry"),
                       QStringLiteral("Retrying request: %1 (attempt %2/%3)")
                           .arg(path)
                           .arg(done + 1)
                           .arg(policy.maxRetries));
    std::optional<platform::HttpResponse> response;
    try {
        const milliseconds delay = retryDelay(policy, error, done);
        co_await policy.wait(delay, request->cancel);
        response.emplace(co_await policy.client.fetch(request));
    } catch (...) {
        // On purpose: a retry never turns a failure into a different one; the caller gets the
        // error of this attempt, and so, up the chain of retries, the first error.
    }
    if (response) co_return HttpHookResult::resolve(std::move(*response));
    co_return HttpHookResult::next();
}

}  // namespace corvane
