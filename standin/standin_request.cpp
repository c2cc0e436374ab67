/*
 * Looks up headers, query values and path parameters by name, for live and logged requests.
 * Headers are searched in order ignoring case, while query and path names must match exactly.
 */
#include "standin/standin_request.h"

#include <algorithm>
#include <cctype>

namespace corvane::standin {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    // tolower needs unsigned values, since a negative char is outside its range.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::optional<std::string> firstValue(const QueryParams& query, const std::string& name) {
    const auto it = query.find(name);
    if (it == query.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<std::string> findHeader(const Headers& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> StandinRequest::queryValue(const std::string& name) const { return firstValue(query, name); }

std::string StandinRequest::pathParam(const std::string& name) const {
    const auto it = pathParams.find(name);
    return it == pathParams.end() ? std::string() : it->second;
}

std::optional<std::string> RecordedRequest::queryValue(const std::string& name) const {
    return firstValue(query, name);
}

}  // namespace corvane::standin
