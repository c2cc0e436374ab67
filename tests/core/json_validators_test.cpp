/*
 * Checks the two families of JSON readers: strict ones that throw a WorkbenchDataException naming
 * the label and field, and lenient ones that answer with an optional or a fallback. The strict
 * readers are wrapped in lambdas with one common signature, so a single table drives them through
 * both success and failure. The lenient readers take a bare value instead of an object and a key,
 * and each table row is run through both the optional form and the fallback form. Separate tests
 * cover the independence of returned copies and the object check that takes a ready-made message.
 */
#include "app/core/json_validators.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace corvane;
using nlohmann::json;

namespace {

// Passed to each wrapped validator, and therefore the start of every failure text in the strict
// table.
const QString kLabel = QStringLiteral("script asset");

// Turns a missing integer into the word none, which no number prints as, so an absent optional
// stays distinct from a zero.
QString text(const std::optional<qint64>& value) { return value ? QString::number(*value) : QStringLiteral("none"); }

// Every strict validator, reduced to a text of its result so one table covers them all.
using Read = std::function<QString(const json& object, std::string_view key)>;

const Read kString = [](const json& o, std::string_view k) { return requireStringField(o, k, kLabel); };
const Read kOptionalString = [](const json& o, std::string_view k) { return optionalStringField(o, k, kLabel); };
// Objects and lists are compared through their compact dump, which is why the table expects text
// such as {"a":1} without blanks.
const Read kObject = [](const json& o, std::string_view k) {
    return QString::fromStdString(requireObjectField(o, k, kLabel).dump());
};
const Read kPositive = [](const json& o, std::string_view k) {
    return QString::number(requirePositiveIntField(o, k, kLabel));
};
const Read kOptionalPositive = [](const json& o, std::string_view k) {
    return text(optionalPositiveIntField(o, k, kLabel));
};
const Read kNonNegative = [](const json& o, std::string_view k) {
    return QString::number(readNonNegativeIntField(o, k, kLabel));
};
const Read kList = [](const json& o, std::string_view k) {
    return QString::fromStdString(requireListField(o, k, kLabel).dump());
};

}  // namespace

TEST(JsonValidators, StrictValidatorsAcceptTheirTypeAndNameTheFieldOtherwise) {
    struct Case {
        const char* name;
        Read read;
        json object;
        std::string expected;       // the result as text, when it succeeds
        std::string expectedError;  // the whole failure text, when it fails
    };
    // Typed as an empty object, not null, so the absent rows test a missing key and not a value of
    // the wrong type.
    const json absent = json::object();
    // Integer fields are judged by their JSON type before their value: 7 and 7u pass, while 2.0
    // and the text "2" fail although they look whole. 18446744073709551615 fails because it
    // exceeds the signed 64-bit maximum of 9223372036854775807, and a plain conversion would wrap
    // it to -1. Optional fields forgive absence and null only; a present value of the wrong type
    // or range still fails, with the word optional in its text.
    const Case cases[] = {
        {"string", kString, {{"k", "hello"}}, "hello", ""},
        {"string absent", kString, absent, "", "script asset returned invalid string field k"},
        {"string null", kString, {{"k", nullptr}}, "", "script asset returned invalid string field k"},
        {"string from number", kString, {{"k", 5}}, "", "script asset returned invalid string field k"},
        {"optional string absent", kOptionalString, absent, "", ""},
        {"optional string null", kOptionalString, {{"k", nullptr}}, "", ""},
        {"optional string", kOptionalString, {{"k", "x"}}, "x", ""},
        {"optional string number", kOptionalString, {{"k", 5}}, "",
         "script asset returned invalid optional string field k"},
        {"object", kObject, {{"k", {{"a", 1}}}}, R"({"a":1})", ""},
        {"object from list", kObject, {{"k", json::array({1})}}, "",
         "script asset returned invalid object field k"},
        {"object from string", kObject, {{"k", "{}"}}, "", "script asset returned invalid object field k"},
        {"object absent", kObject, absent, "", "script asset returned invalid object field k"},
        {"positive", kPositive, {{"k", 7}}, "7", ""},
        {"positive unsigned", kPositive, {{"k", 7u}}, "7", ""},
        {"positive zero", kPositive, {{"k", 0}}, "", "script asset returned invalid positive integer field k"},
        {"positive negative", kPositive, {{"k", -3}}, "", "script asset returned invalid positive integer field k"},
        {"positive real", kPositive, {{"k", 2.0}}, "", "script asset returned invalid positive integer field k"},
        {"positive digit string", kPositive, {{"k", "2"}}, "",
         "script asset returned invalid positive integer field k"},
        {"positive beyond 64 bits", kPositive, {{"k", 18446744073709551615u}}, "",
         "script asset returned invalid positive integer field k"},
        {"positive absent", kPositive, absent, "", "script asset returned invalid positive integer field k"},
        {"optional positive null", kOptionalPositive, {{"k", nullptr}}, "none", ""},
        {"optional positive absent", kOptionalPositive, absent, "none", ""},
        {"optional positive", kOptionalPositive, {{"k", 9}}, "9", ""},
        {"optional positive zero", kOptionalPositive, {{"k", 0}}, "",
         "script asset returned invalid optional positive integer field k"},
        {"optional positive real", kOptionalPositive, {{"k", 9.0}}, "",
         "script asset returned invalid optional positive integer field k"},
        {"non-negative zero", kNonNegative, {{"k", 0}}, "0", ""},
        {"non-negative", kNonNegative, {{"k", 12}}, "12", ""},
        {"non-negative below zero", kNonNegative, {{"k", -1}}, "",
         "script asset returned invalid non-negative integer field k"},
        {"non-negative null", kNonNegative, {{"k", nullptr}}, "",
         "script asset returned invalid non-negative integer field k"},
        {"list keeps its items", kList, {{"k", json::array({1, "a", nullptr})}}, R"([1,"a",null])", ""},
        {"list from object", kList, {{"k", json::object()}}, "", "script asset returned invalid list field k"},
        {"list absent", kList, absent, "", "script asset returned invalid list field k"},
        // A value that is no object has no keys: every key reads as null.
        {"key of a list", kOptionalString, json::array({"k"}), "", ""},
        {"key of a string", kString, json("k"), "", "script asset returned invalid string field k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outcomes are checked in both directions. A success where a failure was expected
        // trips the check on expectedError, and a failure where a success was expected compares
        // its message with an empty text and trips there.
        try {
            const QString result = c.read(c.object, "k");
            EXPECT_TRUE(c.expectedError.empty()) << "succeeded with " << result.toStdString();
            EXPECT_EQ(result.toStdString(), c.expected);
        } catch (const WorkbenchDataException& e) {
            EXPECT_EQ(e.message().toStdString(), c.expectedError);
            // The kind is the same for every strict failure, so callers can tell malformed data
            // apart without reading the message.
            EXPECT_EQ(e.kind(), AppErrorKind::format);
        }
    }
}

TEST(JsonValidators, CopiesLeaveTheAnswerUnchanged) {
    // The list needs json::array, and the object is built from pairs; the const answer can then
    // only be read through the validators.
    const json answer = {{"asset", {{"name", "A"}}}, {"items", json::array({1, 2})}};
    // Both results are held by value, so the rename and the push_back below work on their own
    // trees, and the answer still reads A and two items.
    json object = requireObjectField(answer, "asset", kLabel);
    json list = requireListField(answer, "items", kLabel);
    object["name"] = "changed";
    list.push_back(3);
    EXPECT_EQ(answer["asset"]["name"], "A");
    EXPECT_EQ(answer["items"].size(), 2u);
}

TEST(JsonValidators, RequireJsonObjectRaisesTheGivenMessageAsItIs) {
    EXPECT_EQ(requireJsonObject(json{{"a", 1}}, QStringLiteral("unused")), json({{"a", 1}}));
    // Null and an empty array are refused like the text and the number: emptiness does not make a
    // value pass as an object.
    for (const json& value : {json::array(), json(nullptr), json("x"), json(3)}) {
        SCOPED_TRACE(value.dump());
        try {
            // The message carries neither label nor key, so the caller has to supply the complete
            // sentence, and the check below expects it word for word.
            requireJsonObject(value, QStringLiteral("orders returned invalid envelope data"));
            ADD_FAILURE() << "no failure";
        } catch (const WorkbenchDataException& e) {
            EXPECT_EQ(e.message().toStdString(), "orders returned invalid envelope data");
        }
    }
}

TEST(JsonValidators, LenientIntegerReadingConvertsWhatItCanAndNeverFails) {
    struct Case {
        const char* name;
        json value;
        std::optional<qint64> expected;
    };
    // Reals are cut toward zero, so -3.9 gives -3 where rounding down would give -4. Texts must be
    // a whole integer: "4x" and " 4" yield nothing instead of the 4 a prefix parser would find.
    // 1e300 has to be range-checked before the conversion, because casting a real outside the
    // integer's range is undefined in C++. A truth value does not count as 1.
    const Case cases[] = {
        {"integer", json(42), 42},
        {"negative integer", json(-7), -7},
        {"real truncated", json(3.9), 3},
        {"negative real truncated toward zero", json(-3.9), -3},
        {"digit string", json("42"), 42},
        {"negative digit string", json("-42"), -42},
        {"mixed string", json("4x"), std::nullopt},
        {"empty string", json(""), std::nullopt},
        {"string with blanks", json(" 4"), std::nullopt},
        {"string beyond 64 bits", json("99999999999999999999"), std::nullopt},
        {"real beyond 64 bits", json(1e300), std::nullopt},
        {"unsigned beyond 64 signed bits", json(18446744073709551615u), std::nullopt},
        {"truth value", json(true), std::nullopt},
        {"null", json(nullptr), std::nullopt},
        {"object", json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonIntOrNull(c.value), c.expected);
        // No row expects -1 as a real result, so a -1 here can only be the fallback.
        EXPECT_EQ(jsonIntOr(c.value, -1), c.expected.value_or(-1));
    }
    // With no fallback given, an unreadable value becomes 0, which a caller cannot tell from a
    // stored 0; jsonIntOrNull keeps the two apart.
    EXPECT_EQ(jsonIntOr(json("x")), 0);
}

TEST(JsonValidators, LenientStringReadingGivesTextsOfScalarsOnly) {
    struct Case {
        const char* name;
        json value;
        std::optional<QString> expected;
    };
    // Scalars take their JSON spelling, so 3 and 3.0 give different texts, "3" and "3.0", although
    // they are equal as numbers. Null counts as no value and not as the text null, and a list is
    // refused even when it holds a single string.
    const Case cases[] = {
        {"string", json("你好"), QStringLiteral("你好")},
        {"integer", json(3), QStringLiteral("3")},
        {"real keeps its point", json(3.0), QStringLiteral("3.0")},
        {"real", json(2.5), QStringLiteral("2.5")},
        {"truth value", json(true), QStringLiteral("true")},
        {"false", json(false), QStringLiteral("false")},
        {"null", json(nullptr), std::nullopt},
        {"object", json::object(), std::nullopt},
        {"list", json::array({"a"}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonStringOrNull(c.value), c.expected);
        // The fallback replaces only what cannot be read; a readable false comes back as the text
        // "false".
        EXPECT_EQ(jsonStringOr(c.value, QStringLiteral("fallback")), c.expected.value_or(QStringLiteral("fallback")));
    }
    // The default fallback is an empty text, so an object and an empty string look alike through
    // this call.
    EXPECT_TRUE(jsonStringOr(json::object()).isEmpty());
}
