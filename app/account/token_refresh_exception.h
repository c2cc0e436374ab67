#pragma once

#include <QString>

#include <exception>
#include <string>

namespace corvane {

// A session that cannot be renewed: no refresh token, or an unusable answer.
class TokenRefreshException : public std::exception {
public:
    explicit TokenRefreshException(QString message);

    const QString& message() const { return m_message; }
    QString toString() const { return QStringLiteral("TokenRefreshException: ") + m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The session asked about is no longer the current one. Whoever gets it drops its work and
// must not expire anything because of it.
class AuthSessionChangedException : public TokenRefreshException {
public:
    AuthSessionChangedException();
};

inline const QString kNoRefreshTokenMessage = QStringLiteral("No refresh token available");
inline const QString kInvalidRefreshResponseMessage = QStringLiteral("Invalid refresh response");
inline const QString kAuthSessionChangedMessage =
    QStringLiteral("Authentication session changed during token refresh");

}  // namespace corvane
