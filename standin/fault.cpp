/*
 * Builds ready-made faults, each factory setting only the fields its kind needs on a default
 * Fault. Those that replace the route's answer end in answerWith(); the others work through the
 * delay, a dropped connection or a shortened body.
 */
#include "standin/fault.h"

namespace corvane::standin {

Fault Fault::status(int httpStatus, Headers headers, const std::string& message) {
    return answerWith(httpError(httpStatus, message, std::move(headers)));
}

Fault Fault::business(const std::string& businessCode, const std::string& message, nlohmann::json extraData) {
    return answerWith(businessFailure(businessCode, message, std::move(extraData)));
}

Fault Fault::malformedBody(std::string body, int httpStatus) {
    return answerWith(rawResponse(httpStatus, std::move(body), kJsonContentType));
}

Fault Fault::notJson() { return malformedBody("<html><body>502 Bad Gateway</body></html>"); }

// Parses as JSON, unlike notJson(), but each field has the wrong type.
Fault Fault::wrongEnvelopeTypes() { return malformedBody(R"({"code":"0","message":7,"data":[]})"); }

Fault Fault::delayed(std::chrono::milliseconds delay) {
    Fault fault;
    fault.action = Action::PassThrough;
    fault.delay = delay;
    return fault;
}

// The longest duration is the mark holdsUntilReleased() looks for, not a real wait.
Fault Fault::hold() { return delayed(std::chrono::milliseconds::max()); }

Fault Fault::dropConnection() {
    Fault fault;
    fault.action = Action::DropConnection;
    return fault;
}

Fault Fault::answerWith(StandinResponse response) {
    Fault fault;
    fault.action = Action::Answer;
    fault.answer = std::move(response);
    return fault;
}

Fault Fault::cutBody(std::size_t bytes) {
    Fault fault;
    fault.action = Action::PassThrough;
    fault.cutBodyAfter = bytes;
    return fault;
}

// Changes a copy and replaces its delay instead of adding to it, so hold().after(...) with a
// finite wait is no longer held.
Fault Fault::after(std::chrono::milliseconds wait) const {
    auto next = *this;
    next.delay = wait;
    return next;
}

}  // namespace corvane::standin
