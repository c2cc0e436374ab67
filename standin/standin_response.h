#pragma once

#include "standin/standin_request.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace corvane::standin {

inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

// What a handler answers: a status, a body with its content type, and extra headers.
struct StandinResponse {
    int status = 200;
    std::string body;
    std::string contentType = kJsonContentType;
    Headers headers;
    // Set: the body is this file, streamed from disk with its Content-Length (and byte ranges)
    // instead of `body`; a file that cannot be read answers 404.
    std::string filePath;

    bool operator==(const StandinResponse&) const = default;
};

// Milliseconds since the epoch, the envelope's `timestamp`.
std::int64_t envelopeTimestampMs();

// {"code":code,"message":message,"data":data,"timestamp":<ms>}
nlohmann::json envelope(int code, const std::string& message, nlohmann::json data);

// Any JSON value as the body.
StandinResponse jsonResponse(int status, const nlohmann::json& body);

// A file streamed from disk (a merged export), with "Accept-Ranges: bytes".
StandinResponse fileResponse(std::string filePath, std::string contentType);

// Raw bytes (an image, a clip, a deliberately broken body).
StandinResponse rawResponse(int status, std::string body, std::string contentType);

// Success: HTTP 200, code 0. Most endpoints answer an object; a few (lists) answer an array.
StandinResponse ok(nlohmann::json data = nlohmann::json::object());

// Business failure: HTTP 200, code 1, `businessCode` inside `data` next to extraData's fields.
StandinResponse businessFailure(const std::string& businessCode, const std::string& message,
                                nlohmann::json extraData = nlohmann::json::object());

// Any other non-zero envelope code, answered with the given HTTP status.
StandinResponse envelopeError(int code, const std::string& message, int httpStatus = 200);

// An HTTP error status whose envelope carries the status as its code. An empty message
// takes the status's reason phrase.
StandinResponse httpError(int status, const std::string& message = {}, Headers headers = {});

// "Not Found", "Service Unavailable", ...; "Error" for a status without a known phrase.
std::string reasonPhrase(int status);

}  // namespace corvane::standin
