/*
 * Checks the login form's field rules and its panel width as plain function calls, with no window
 * or server. Both tests walk a table, and the trace names the row that failed.
 */
#include "app/account/login/login_page.h"
#include "app/account/login/login_validators.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

TEST(LoginValidatorsTest, EachFieldHasItsMessages) {
    using Validator = std::function<std::optional<QString>(const QString&)>;
    struct Case {
        const char* name;
        Validator validate;
        QString input;
        // No message means that the input is accepted.
        std::optional<QString> message;
    };
    const Validator phone = validateLoginPhone;
    const Validator code = validateLoginCode;
    const Validator invite = validateLoginInviteCode;
    // The rows sit on both sides of each limit: ten and twelve digits fail where eleven pass, and
    // 33 characters are too many for an invite code. Blanks alone count as empty, which asks for a
    // phone number but is fine for the optional invite code. Full-width digits are refused
    // although Unicode classes them as digits.
    const std::vector<Case> cases{
        {"no phone", phone, QStringLiteral("   "), QStringLiteral("请输入手机号")},
        {"a number beginning with 12", phone, QStringLiteral("12800000000"), QStringLiteral("手机号格式不正确")},
        {"a number beginning with 13", phone, QStringLiteral("13800000000"), std::nullopt},
        {"blanks around the number", phone, QStringLiteral("  19912345678 "), std::nullopt},
        {"ten digits", phone, QStringLiteral("1380000000"), QStringLiteral("手机号格式不正确")},
        {"twelve digits", phone, QStringLiteral("138000000001"), QStringLiteral("手机号格式不正确")},
        {"full-width digits", phone, QStringLiteral("１３８００００００００"), QStringLiteral("手机号格式不正确")},
        {"no code", code, QString(), QStringLiteral("请输入短信验证码")},
        {"five digits", code, QStringLiteral("12345"), QStringLiteral("验证码格式不正确")},
        {"six digits", code, QStringLiteral(" 123456 "), std::nullopt},
        {"letters in the code", code, QStringLiteral("12a456"), QStringLiteral("验证码格式不正确")},
        {"a code with a line break inside", code, QStringLiteral("123\n456"), QStringLiteral("验证码格式不正确")},
        {"no invite code", invite, QStringLiteral("  "), std::nullopt},
        {"two characters", invite, QStringLiteral("ab"), QStringLiteral("邀请码格式不正确")},
        {"letters, digits and an underscore", invite, QStringLiteral("AGENT_24"), std::nullopt},
        {"a dash", invite, QStringLiteral("ab-cd"), std::nullopt},
        {"thirty-three characters", invite, QString(33, QLatin1Char('a')), QStringLiteral("邀请码格式不正确")},
        {"a Chinese character", invite, QStringLiteral("代理商码"), QStringLiteral("邀请码格式不正确")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.validate(c.input), c.message);
    }
}

TEST(LoginValidatorsTest, ThePanelNarrowsWithSmallWindows) {
    struct Case {
        int window;
        int panel;
    };
    // The cap of 440 holds down to a window of 519. The narrow rows fit a margin of 32 in all: 400
    // - 32 = 368, while 20 - 32 would be negative and must give 0.
    for (const auto& c : std::vector<Case>{{1000, 440}, {520, 440}, {519, 440}, {400, 368}, {20, 0}}) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(loginPanelWidth(c.window), c.panel);
    }
}

}  // namespace
}  // namespace corvane
