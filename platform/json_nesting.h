#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

// Header-only, so that the stand-in decodes request bodies under the same bound without
// linking the platform library.

namespace corvane::platform {

// The service's answers nest under ten levels. nlohmann parses any depth, but copying,
// comparing, hashing and dumping a value recurse once per level, so a reply nested some
// thousands of levels deep would overflow the stack long after it was decoded.
inline constexpr int kMaxJsonNesting = 256;

// Whether arrays and objects in the text nest deeper than limit. Exact for valid JSON;
// text that is not JSON fails to parse whatever this says.
inline bool jsonNestsDeeperThan(std::string_view text, int limit = kMaxJsonNesting) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > limit) return true;
            break;
        case ']':
        case '}': --depth; break;
        default: break;
        }
    }
    return false;
}

// The value of a JSON text, or a discarded value (is_discarded()) when the text is not JSON
// or nests deeper than kMaxJsonNesting: such a body is treated as no JSON at all.
inline nlohmann::json parseBoundedJson(std::string_view text) {
    if (jsonNestsDeeperThan(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

// Whether a body opens like a JSON object: its first byte that is not a tab, line feed, carriage
// return or space is "{". A download answers its error envelope so, whatever its content type.
inline bool looksLikeJsonObject(std::string_view head) {
    for (const char c : head) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
        return c == '{';
    }
    return false;
}

}  // namespace corvane::platform
