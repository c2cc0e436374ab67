#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::standin {

// Header names compare case-insensitively, as on the wire.
using Headers = std::vector<std::pair<std::string, std::string>>;
using QueryParams = std::multimap<std::string, std::string>;

// The value of the first header called name (any case), or none.
std::optional<std::string> findHeader(const Headers& headers, const std::string& name);

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;

    bool operator==(const FormPart&) const = default;
};

// What a route's handler sees of a request.
struct StandinRequest {
    std::string method;  // upper case, as sent
    std::string path;    // decoded, without the query
    std::map<std::string, std::string> pathParams;
    QueryParams query;
    std::string rawQuery;  // as sent, without the "?"
    Headers headers;
    std::string body;
    std::optional<nlohmann::json> json;  // the body parsed, when it is non-empty JSON
    std::string jsonError;               // why a non-empty, non-form body did not parse
    std::vector<FormPart> formParts;
    std::string userId;  // set for routes that require a bearer token

    std::optional<std::string> header(const std::string& name) const { return findHeader(headers, name); }
    std::optional<std::string> queryValue(const std::string& name) const;
    std::string pathParam(const std::string& name) const;  // empty when absent
};

// One entry of the request log. Entered when the request arrives, completed when it is answered.
struct RecordedRequest {
    std::uint64_t sequence = 0;  // 1, 2, ... in order of arrival
    std::string method;
    std::string path;
    QueryParams query;
    std::string rawQuery;
    Headers headers;
    std::string body;
    std::optional<int> status;  // none while pending, and when the connection closed unanswered
    bool dropped = false;       // the connection closed before a complete answer

    std::optional<std::string> header(const std::string& name) const { return findHeader(headers, name); }
    std::optional<std::string> queryValue(const std::string& name) const;

    bool operator==(const RecordedRequest&) const = default;
};

}  // namespace corvane::standin
