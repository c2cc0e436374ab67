/*
 * Builds the answers that handlers return. The JSON ones share one path: ok, businessFailure and
 * envelopeError wrap their data in envelope(), and jsonResponse turns that into text; httpError
 * goes through envelopeError. fileResponse and rawResponse bypass the envelope.
 */
#include "standin/standin_response.h"

#include <chrono>

namespace corvane::standin {

std::int64_t envelopeTimestampMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

nlohmann::json envelope(int code, const std::string& message, nlohmann::json data) {
    return {{"code", code}, {"message", message}, {"data", std::move(data)}, {"timestamp", envelopeTimestampMs()}};
}

StandinResponse jsonResponse(int status, const nlohmann::json& body) {
    // dump() throws on strings that are not valid UTF-8, so a handler that passes such text ends
    // in the 500 the server gives for handler exceptions.
    return {.status = status, .body = body.dump(), .contentType = kJsonContentType, .headers = {}};
}

StandinResponse fileResponse(std::string filePath, std::string contentType) {
    // The body stays empty; the file is opened only when the server writes the answer, so it must
    // still exist then.
    StandinResponse response{.status = 200, .body = {}, .contentType = std::move(contentType), .headers = {}};
    response.headers.emplace_back("Accept-Ranges", "bytes");
    response.filePath = std::move(filePath);
    return response;
}

StandinResponse rawResponse(int status, std::string body, std::string contentType) {
    return {.status = status, .body = std::move(body), .contentType = std::move(contentType), .headers = {}};
}

StandinResponse ok(nlohmann::json data) { return jsonResponse(200, envelope(0, "success", std::move(data))); }

StandinResponse businessFailure(const std::string& businessCode, const std::string& message,
                                nlohmann::json extraData) {
    // Anything but an object is dropped, because assigning a key to an array or string would
    // throw. businessCode is set last and so replaces a field of that name in extraData.
    nlohmann::json data = extraData.is_object() ? std::move(extraData) : nlohmann::json::object();
    data["businessCode"] = businessCode;
    return jsonResponse(200, envelope(1, message, std::move(data)));
}

StandinResponse envelopeError(int code, const std::string& message, int httpStatus) {
    return jsonResponse(httpStatus, envelope(code, message, nlohmann::json::object()));
}

StandinResponse httpError(int status, const std::string& message, Headers headers) {
    // The status serves as both envelope code and HTTP status: httpError(404) gives HTTP 404 with
    // code 404 and message "Not Found".
    auto response = envelopeError(status, message.empty() ? reasonPhrase(status) : message, status);
    response.headers = std::move(headers);
    return response;
}

std::string reasonPhrase(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
    }
}

}  // namespace corvane::standin
