/*
 * Checks that the bounded parser accepts nesting up to kMaxJsonNesting levels, discards text one
 * level deeper, and leaves brackets inside strings out of the count.
 */
#include "platform/json_nesting.h"

#include "tests/support/nested_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::platform {
namespace {

using corvane::testing::nestedJsonArrays;
using corvane::testing::nestedJsonObjects;

TEST(JsonNesting, BodiesNestedPastTheBoundAreNoJsonAndBracketsInStringsDoNotCount) {
    // Ten more than the bound, so a counter that did not skip strings would reject the cases that
    // use them.
    const std::string brackets(kMaxJsonNesting + 10, '[');
    struct Case {
        const char* name;
        std::string text;
        bool decoded;
    };
    // In the siblings case each inner array is one level short of the bound and the outer array
    // adds the last one.
    const std::vector<Case> cases = {
        {"arrays at the bound", nestedJsonArrays(kMaxJsonNesting), true},
        {"objects at the bound", nestedJsonObjects(kMaxJsonNesting), true},
        {"arrays one past the bound", nestedJsonArrays(kMaxJsonNesting + 1), false},
        {"objects one past the bound", nestedJsonObjects(kMaxJsonNesting + 1), false},
        {"brackets inside a string", R"({"text":")" + brackets + R"("})", true},
        {"an escaped quote keeps the string open", R"({"text":"\")" + brackets + R"(\\"})", true},
        {"siblings do not add up",
         "[" + nestedJsonArrays(kMaxJsonNesting - 1) + "," + nestedJsonArrays(kMaxJsonNesting - 1) + "]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!parseBoundedJson(c.text).is_discarded(), c.decoded);
    }
}

}  // namespace
}  // namespace corvane::platform
