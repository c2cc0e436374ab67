#pragma once

#include <QString>

#include <optional>

namespace corvane {

// Each answers the message for the trimmed text, or none when it is acceptable.
// "请输入手机号" / "手机号格式不正确": eleven digits starting 13 to 19.
std::optional<QString> validateLoginPhone(const QString& text);
// "请输入短信验证码" / "验证码格式不正确": exactly six digits.
std::optional<QString> validateLoginCode(const QString& text);
// Empty is fine; else 4 to 32 letters, digits, "_" or "-", or "邀请码格式不正确".
std::optional<QString> validateLoginInviteCode(const QString& text);

}  // namespace corvane
