#pragma once

#include "platform/http_interceptor.h"

#include <QString>

#include <exception>
#include <memory>
#include <string>

namespace corvane {

// Inner error of the connection error that a full waiting queue answers at once.
class ApiConcurrencyRejected : public std::exception {
public:
    ApiConcurrencyRejected(int maxConcurrent, int maxQueued);

    int maxConcurrent() const { return m_maxConcurrent; }
    int maxQueued() const { return m_maxQueued; }
    QString toString() const;  // "ApiConcurrencyRejected(maxConcurrent: 8, maxQueued: 32)"
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_maxConcurrent;
    int m_maxQueued;
    std::string m_what;
};

// Lets at most 8 requests hold a permit and 32 wait for one, first come first served.
// A request holds its permit from its request hook to its response or error hook, or until its
// token is cancelled; the "apiConcurrencyPermitAcquired" extra tells whether it holds one.
class ApiConcurrencyInterceptor final : public platform::HttpInterceptor {
public:
    static constexpr int kMaxConcurrent = 8;
    static constexpr int kMaxQueued = 32;
    static constexpr char kPermitFlag[] = "apiConcurrencyPermitAcquired";

    ApiConcurrencyInterceptor();
    ~ApiConcurrencyInterceptor() override;

    QCoro::Task<platform::HttpHookResult> onRequest(platform::HttpRequestHandle request) override;
    QCoro::Task<platform::HttpHookResult> onResponse(const platform::HttpResponse& response,
                                                     platform::HttpRequestHandle request) override;
    QCoro::Task<platform::HttpHookResult> onError(platform::HttpClientError error,
                                                  platform::HttpRequestHandle request) override;

    int inFlight() const;
    int queuedCount() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace corvane
