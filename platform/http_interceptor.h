#pragma once

#include "platform/http_types.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace corvane::platform {

class HttpClientHandle;

// The live options of one request. Every hook and every re-send of the request works on this
// one object, so extras written by one pass are seen by the next.
using HttpRequestHandle = std::shared_ptr<HttpRequestOptions>;

// What a hook decides: pass the value on (as it came, or a replacement), resolve the request
// with a response, or reject it with an error.
//
// A reject skips the error hooks that follow, except for an error of kind cancel, which always
// runs the error hooks of every interceptor (so that each can release what it holds). A resolve
// from a request hook skips the response hooks; one from a response hook skips the following
// response hooks; one from an error hook ends the request with that response.
class HttpHookResult {
public:
    enum class Action { next, resolve, reject };

    static HttpHookResult next() { return HttpHookResult(); }
    static HttpHookResult next(HttpResponse replacement);
    static HttpHookResult next(HttpClientError replacement);
    static HttpHookResult resolve(HttpResponse response);
    static HttpHookResult reject(HttpClientError error);

    Action action() const { return m_action; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    const std::optional<HttpClientError>& error() const { return m_error; }

private:
    HttpHookResult() = default;

    Action m_action = Action::next;
    std::optional<HttpResponse> m_response;
    std::optional<HttpClientError> m_error;
};

// One link of a client's chain. Request hooks run in the order the interceptors were added,
// response and error hooks in the same order. Hooks run on the UI loop. A hook that throws is
// treated as a failure of the request: the exception (wrapped as kind unknown unless it is an
// HttpClientError) goes through the error hooks. A hook that waits watches the request's token
// itself.
class HttpInterceptor {
public:
    // Which hooks an interceptor has; the client does not call the others.
    struct Hooks {
        bool request = true;
        bool response = true;
        bool error = true;
    };

    virtual ~HttpInterceptor() = default;

    virtual Hooks hooks() const { return {}; }

    // Given once, when the interceptor is added: the client it belongs to, for re-sends.
    virtual void attach(const HttpClientHandle& client) { (void)client; }

    virtual QCoro::Task<HttpHookResult> onRequest(HttpRequestHandle request);
    // The response stays alive, unchanged, until the hook's task has ended.
    virtual QCoro::Task<HttpHookResult> onResponse(const HttpResponse& response, HttpRequestHandle request);
    virtual QCoro::Task<HttpHookResult> onError(HttpClientError error, HttpRequestHandle request);
};

// The error of a request whose token was cancelled: kind cancel, the token's reason as message
// (or a default text), OperationCancelled as inner error.
HttpClientError httpCancellationError(const HttpRequestOptions& request);

}  // namespace corvane::platform
