/*
 * Turns a route pattern into typed segments once, then compares request paths with them position
 * by position. Pattern and path are cut by the same splitPath, so the empty piece before a leading
 * slash lines up on both sides as an ordinary literal. A final "*" ends the comparison early.
 */
#include "standin/path_pattern.h"

#include <stdexcept>

namespace corvane::standin {

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
}

PathPattern::PathPattern(std::string pattern) : m_text(std::move(pattern)) {
    const auto parts = splitPath(m_text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        if (part == "*") {
            // match returns as soon as it reaches this segment, so anything behind it would never
            // be compared.
            if (i + 1 != parts.size()) throw std::invalid_argument("\"*\" must be the last segment of " + m_text);
            m_segments.push_back({Segment::Kind::Rest, {}});
        } else if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
            m_segments.push_back({Segment::Kind::Parameter, part.substr(1, part.size() - 2)});
        } else {
            m_segments.push_back({Segment::Kind::Literal, part});
        }
    }
}

std::optional<std::map<std::string, std::string>> PathPattern::match(const std::string& path) const {
    const auto parts = splitPath(path);
    std::map<std::string, std::string> params;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const auto& segment = m_segments[i];
        if (segment.kind == Segment::Kind::Rest) return params;
        if (i >= parts.size()) return std::nullopt;
        if (segment.kind == Segment::Kind::Parameter) {
            if (parts[i].empty()) return std::nullopt;
            params[segment.text] = parts[i];
        } else if (segment.text != parts[i]) {
            return std::nullopt;
        }
    }
    // Rejects leftover parts: "/a" does not match "/a/b", nor "/a/" with its empty last part.
    if (parts.size() != m_segments.size()) return std::nullopt;
    return params;
}

int PathPattern::literalSegmentCount() const {
    int count = 0;
    for (const auto& segment : m_segments) count += segment.kind == Segment::Kind::Literal ? 1 : 0;
    return count;
}

}  // namespace corvane::standin
