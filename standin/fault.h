#pragma once

#include "standin/standin_response.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace corvane::standin {

// What the stand-in does to a request instead of (or before) its route's answer.
// Inject with StandinServer::injectFault; each fault counts down per matching request.
struct Fault {
    enum class Action {
        Answer,          // answer `answer` instead of the route
        PassThrough,     // only wait `delay`, then the route answers as usual
        DropConnection,  // close the socket without any answer
    };

    Action action = Action::PassThrough;
    StandinResponse answer;
    // Waited before the action. std::chrono::milliseconds::max() holds the request until
    // StandinServer::releaseHeldRequests() (or stop(), which drops it).
    std::chrono::milliseconds delay{0};
    // Set: the answer's body breaks off after this many bytes and the connection closes, its
    // Content-Length still promising the whole.
    std::optional<std::size_t> cutBodyAfter;

    // An HTTP error status with an envelope of that code, e.g. status(503, {{"retry-after", "2"}}).
    static Fault status(int httpStatus, Headers headers = {}, const std::string& message = {});
    // A code 1 envelope with `businessCode` in `data`.
    static Fault business(const std::string& businessCode, const std::string& message = "business failure",
                          nlohmann::json extraData = nlohmann::json::object());
    // A body that no envelope reader accepts, sent as JSON.
    static Fault malformedBody(std::string body, int httpStatus = 200);
    static Fault notJson();             // "<html>..." under a JSON content type
    static Fault wrongEnvelopeTypes();  // {"code":"0","message":7,"data":[]}
    // Waits, then lets the route answer.
    static Fault delayed(std::chrono::milliseconds delay);
    // Waits until released; see delay.
    static Fault hold();
    // Closes the socket without any answer, as a crashed service would. The app's HTTP client
    // puts each send on the wire once, so each drop fails one send. A bare
    // QNetworkAccessManager (TestHttpClient) re-sends by itself a varying number of times: with
    // it, inject the fault with kUnlimited and clearFaults() once the call has failed.
    static Fault dropConnection();
    static Fault answerWith(StandinResponse response);
    // The route answers, but its body stops after `bytes` bytes (a connection lost mid-download).
    static Fault cutBody(std::size_t bytes);

    // The same fault after waiting `wait` first.
    Fault after(std::chrono::milliseconds wait) const;

    bool holdsUntilReleased() const { return delay == std::chrono::milliseconds::max(); }

    bool operator==(const Fault&) const = default;
};

}  // namespace corvane::standin
