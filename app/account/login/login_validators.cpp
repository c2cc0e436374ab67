/*
 * Checks the three login inputs after trimming and returns the message to show, or none. Empty
 * text has its own message for phone and code, but is accepted for the invite.
 */
#include "app/account/login/login_validators.h"

#include <QRegularExpression>

namespace corvane {

namespace {

// ASCII classes on purpose: \d would also take full-width and other scripts' digits.
bool matches(const QString& text, const char* pattern) {
    const QRegularExpression expression(QString::fromLatin1(pattern));
    // hasMatch also accepts a match inside longer text, so each pattern needs its \A and \z
    // anchors: without them seven digits would pass as a six-digit code.
    return expression.match(text).hasMatch();
}

}  // namespace

std::optional<QString> validateLoginPhone(const QString& text) {
    const QString phone = text.trimmed();
    if (phone.isEmpty()) return QStringLiteral("请输入手机号");
    if (!matches(phone, "\\A1[3-9][0-9]{9}\\z")) return QStringLiteral("手机号格式不正确");
    return std::nullopt;
}

std::optional<QString> validateLoginCode(const QString& text) {
    const QString code = text.trimmed();
    if (code.isEmpty()) return QStringLiteral("请输入短信验证码");
    if (!matches(code, "\\A[0-9]{6}\\z")) return QStringLiteral("验证码格式不正确");
    return std::nullopt;
}

std::optional<QString> validateLoginInviteCode(const QString& text) {
    const QString invite = text.trimmed();
    if (invite.isEmpty()) return std::nullopt;
    if (!matches(invite, "\\A[A-Za-z0-9_-]{4,32}\\z")) return QStringLiteral("邀请码格式不正确");
    return std::nullopt;
}

}  // namespace corvane
