#include "app/core/api_concurrency_interceptor.h"

#include "platform/completer.h"

#include <QCoreApplication>

#include <algorithm>
#include <list>
#include <unordered_map>

namespace corvane {

using platform::HttpClientError;
using platform::HttpClientErrorKind;
using platform::HttpHookResult;
using platform::HttpRequestHandle;
using platform::HttpRequestOptions;

ApiConcurrencyRejected::ApiConcurrencyRejected(int maxConcurrent, int maxQueued)
    : m_maxConcurrent(maxConcurrent), m_maxQueued(maxQueued), m_what(toString().toStdString()) {}

QString ApiConcurrencyRejected::toString() const {
    return QStringLiteral("ApiConcurrencyRejected(maxConcurrent: %1, maxQueued: %2)")
        .arg(m_maxConcurrent)
        .arg(m_maxQueued);
}

namespace {

// One waiting request's wake-up. `fired` is set when a release hands its permit over; the
// waiter resumes in a later turn of the loop and owns that permit from the hand-over on.
struct Waiter {
    platform::AsyncEvent wake;
    bool fired = false;
};

}  // namespace

struct ApiConcurrencyInterceptor::State {
    int inFlight = 0;
    std::list<std::shared_ptr<Waiter>> queue;
    // Releases on a later cancellation of a permit holder's token; dropped at its release.
    std::unordered_map<const HttpRequestOptions*, platform::CancelRegistration> cancelReleases;

    // A freed permit goes straight to the first waiter: the count stays as it is, so a request
    // arriving before the waiter resumes queues instead of slipping in above the limit.
    bool handOver() {
        while (!queue.empty()) {
            auto waiter = queue.front();
            queue.pop_front();
            if (waiter->fired) continue;
            waiter->fired = true;
            auto* app = QCoreApplication::instance();
            if (!app) {
                waiter->wake.complete();
            } else {
                QMetaObject::invokeMethod(app, [wake = waiter->wake]() mutable { wake.complete(); },
                                          Qt::QueuedConnection);
            }
            return true;
        }
        return false;
    }

    void freePermit() {
        if (!handOver() && inFlight > 0) --inFlight;
    }

    void release(HttpRequestOptions& request) {
        // Erased after use: the registration may be the one whose callback runs right now.
        auto registration = cancelReleases.extract(&request);
        if (!request.extras.value(QString::fromLatin1(kPermitFlag)).toBool()) return;
        request.extras.insert(QString::fromLatin1(kPermitFlag), false);
        freePermit();
    }

    // `handedOver`: the permit came from a release and is already counted.
    void acquire(const HttpRequestHandle& request, const std::shared_ptr<State>& self, bool handedOver = false) {
        if (!handedOver) ++inFlight;
        request->extras.insert(QString::fromLatin1(kPermitFlag), true);
        if (!request->cancel.canBeCancelled()) return;
        std::weak_ptr<State> weakState = self;
        std::weak_ptr<HttpRequestOptions> weakRequest = request;
        cancelReleases.erase(request.get());
        cancelReleases.emplace(std::piecewise_construct, std::forward_as_tuple(request.get()),
                               std::forward_as_tuple(request->cancel, [weakState, weakRequest] {
                                   const auto state = weakState.lock();
                                   const auto live = weakRequest.lock();
                                   if (state && live) state->release(*live);
                               }));
    }
};

ApiConcurrencyInterceptor::ApiConcurrencyInterceptor() : m_state(std::make_shared<State>()) {}

ApiConcurrencyInterceptor::~ApiConcurrencyInterceptor() = default;

int ApiConcurrencyInterceptor::inFlight() const { return m_state->inFlight; }

int ApiConcurrencyInterceptor::queuedCount() const { return static_cast<int>(m_state->queue.size()); }

QCoro::Task<HttpHookResult> ApiConcurrencyInterceptor::onRequest(HttpRequestHandle request) {
    const auto state = m_state;
    if (state->inFlight < kMaxConcurrent) {
        state->acquire(request, state);
        co_return HttpHookResult::next();
    }
    if (static_cast<int>(state->queue.size()) >= kMaxQueued) {
        const ApiConcurrencyRejected rejected(kMaxConcurrent, kMaxQueued);
        co_return HttpHookResult::reject(HttpClientError({.kind = HttpClientErrorKind::connectionError,
                                                          .message = rejected.toString(),
                                                          .request = *request,
                                                          .inner = std::make_exception_ptr(rejected),
                                                          .stackTrace = platform::captureStackTrace()}));
    }

    auto waiter = std::make_shared<Waiter>();
    state->queue.push_back(waiter);
    const platform::CancelToken cancel = request->cancel;
    bool cancelled = false;
    if (!cancel.canBeCancelled()) {
        co_await waiter->wake.wait();
    } else {
        try {
            co_await waiter->wake.wait(cancel);
        } catch (const platform::OperationCancelled&) {
            cancelled = true;
        }
    }
    if (cancelled || cancel.isCancelled()) {
        const auto queued = std::find(state->queue.begin(), state->queue.end(), waiter);
        if (queued != state->queue.end()) {
            state->queue.erase(queued);
        } else if (waiter->fired) {
            state->freePermit();  // the permit was already ours: pass it on, or give it back
        }
        co_return HttpHookResult::reject(platform::httpCancellationError(*request));
    }
    state->acquire(request, state, /*handedOver=*/true);
    co_return HttpHookResult::next();
}

QCoro::Task<HttpHookResult> ApiConcurrencyInterceptor::onResponse(const platform::HttpResponse&, HttpRequestHandle request) {
    m_state->release(*request);
    co_return HttpHookResult::next();
}

QCoro::Task<HttpHookResult> ApiConcurrencyInterceptor::onError(HttpClientError, HttpRequestHandle request) {
    m_state->release(*request);
    co_return HttpHookResult::next();
}

}  // namespace corvane
