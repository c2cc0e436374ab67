#pragma once

#include <string>

namespace corvane::testing {

// JSON texts nested `depth` levels deep, as a hostile or broken service might send them.
inline std::string nestedJsonArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

inline std::string nestedJsonObjects(int depth) {
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * 6 + 1);
    for (int i = 0; i < depth; ++i) text += R"({"a":)";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

}  // namespace corvane::testing
