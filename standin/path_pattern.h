#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::standin {

// A path such as "/api/mobile/v2/workbench/projects/{id}". A "{name}" segment matches one
// non-empty segment and captures it; a final "*" segment matches whatever follows (also nothing).
// Everything else must match exactly. Shared by routes, faults and the request log.
class PathPattern {
public:
    explicit PathPattern(std::string pattern);

    // The captured parameters when path matches, none otherwise. The path has no query.
    std::optional<std::map<std::string, std::string>> match(const std::string& path) const;
    bool matches(const std::string& path) const { return match(path).has_value(); }

    // Literal segments count: the route with more of them wins when several match.
    int literalSegmentCount() const;
    const std::string& text() const { return m_text; }

private:
    struct Segment {
        enum class Kind { Literal, Parameter, Rest } kind = Kind::Literal;
        std::string text;  // the literal, or the parameter's name
    };

    std::string m_text;
    std::vector<Segment> m_segments;
};

// Splits at every "/", keeping empty segments ("/a/" gives "", "a", "").
std::vector<std::string> splitPath(const std::string& path);

}  // namespace corvane::standin
