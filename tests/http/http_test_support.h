/*
 * Gives HTTP tests two tools: httpErrorOf() runs a request to its end and turns the expected
 * exception into a value to inspect, and an interceptor logs its hooks and lets a test steer each
 * of them. Interceptors that share one journal show the order in which their hooks ran relative to
 * each other.
 */
#pragma once

#include "platform/http_client.h"
#include "platform/http_interceptor.h"
#include "tests/support/await_task.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::testing {

// The HTTP-client error a task ended with; none (and a test failure) when it succeeded or threw
// something else.
inline std::optional<platform::HttpClientError> httpErrorOf(QCoro::Task<platform::HttpResponse>& task) {
    try {
        awaitTask(task);
        // ADD_FAILURE records the failure without leaving the function, so control falls through
        // to the empty result. Callers must check that before they dereference it.
        ADD_FAILURE() << "the request succeeded";
    } catch (const platform::HttpClientError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the request threw " << other.what();
    }
    return std::nullopt;
}

// Takes a task straight from a call, which cannot bind to the reference above. Inside, the named
// parameter is an lvalue, so this call picks the other overload and does not recurse.
inline std::optional<platform::HttpClientError> httpErrorOf(QCoro::Task<platform::HttpResponse>&& task) {
    return httpErrorOf(task);
}

// An interceptor that writes "<name>.request", "<name>.response", "<name>.error" into a shared
// journal and then does what its actions say (pass on when no action is set).
class RecordingInterceptor : public platform::HttpInterceptor {
public:
    using RequestAction = std::function<platform::HttpHookResult(const platform::HttpRequestHandle&)>;
    using ResponseAction =
        std::function<platform::HttpHookResult(const platform::HttpResponse&, const platform::HttpRequestHandle&)>;
    using ErrorAction = std::function<QCoro::Task<platform::HttpHookResult>(platform::HttpClientError,
                                                                           platform::HttpRequestHandle)>;

    RecordingInterceptor(QString name, std::shared_ptr<QStringList> journal)
        : m_name(std::move(name)), m_journal(std::move(journal)) {}

    // Set these before the request runs; an empty function tests false and means next().
    RequestAction onRequestDo;
    ResponseAction onResponseDo;
    ErrorAction onErrorDo;
    platform::HttpClientHandle client;

    void attach(const platform::HttpClientHandle& handle) override { client = handle; }

    QCoro::Task<platform::HttpHookResult> onRequest(platform::HttpRequestHandle request) override {
        // The entry is written before the action runs, so whatever the action sets off is logged
        // after it.
        m_journal->append(m_name + QStringLiteral(".request"));
        co_return onRequestDo ? onRequestDo(request) : platform::HttpHookResult::next();
    }
    QCoro::Task<platform::HttpHookResult> onResponse(const platform::HttpResponse& response,
                                                     platform::HttpRequestHandle request) override {
        m_journal->append(m_name + QStringLiteral(".response"));
        co_return onResponseDo ? onResponseDo(response, request) : platform::HttpHookResult::next();
    }
    QCoro::Task<platform::HttpHookResult> onError(platform::HttpClientError error,
                                                  platform::HttpRequestHandle request) override {
        m_journal->append(m_name + QStringLiteral(".error"));
        // Unlike the other two, this action is a coroutine and can await work of its own before it
        // decides. It receives error and request by move, so neither may be used here afterwards.
        if (onErrorDo) co_return co_await onErrorDo(std::move(error), std::move(request));
        co_return platform::HttpHookResult::next();
    }

private:
    QString m_name;
    std::shared_ptr<QStringList> m_journal;
};

}  // namespace corvane::testing
