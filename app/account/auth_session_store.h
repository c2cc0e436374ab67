#pragma once

#include "app/account/auth_session_record.h"
#include "app/account/auth_session_snapshot.h"
#include "app/core/app_container.h"
#include "platform/async_mutex.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class AppPreferences;

// Preference key of the quarantine marker, and the text written under it. Any value present
// counts as the marker.
inline const QString kAuthSessionQuarantineKey = QStringLiteral("auth_session_quarantine_v1");
inline const QString kAuthSessionQuarantineValue = QStringLiteral("revoked-v1");

enum class AuthSessionRevocationOutcome {
    stale,               // the snapshot was no longer current; nothing was revoked
    revokedDurably,      // the revoked state is recorded (record, deletions or quarantine marker)
    revokedProcessOnly,  // dead in this process only: nothing could be recorded
};
QString toString(AuthSessionRevocationOutcome outcome);  // "AuthSessionRevocationOutcome.revokedDurably"

// A revocation that was carried out in memory although something failed on the way.
class AuthSessionRevocationException : public std::exception {
public:
    AuthSessionRevocationException(AuthSessionRevocationOutcome outcome, std::exception_ptr cause);

    AuthSessionRevocationOutcome outcome() const { return m_outcome; }
    const std::exception_ptr& cause() const { return m_cause; }
    const QString& causeStackTrace() const { return m_causeStackTrace; }
    // "AuthSessionRevocationException(outcome: …, cause: …)"
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    AuthSessionRevocationOutcome m_outcome;
    std::exception_ptr m_cause;
    QString m_causeStackTrace;
    std::string m_what;
};

// The one reader and writer of the session record. Beside the record it keeps an epoch and the
// subject (the user id the tokens belong to), hands out snapshots of them and tells whether a
// snapshot is still the current session. No token is kept in memory: every operation that needs
// one reads the record again. Operations that may change the session run one after another under
// the store lock, each beginning with the first load.
class AuthSessionStore : public QObject {
    Q_OBJECT

public:
    AuthSessionStore(AppContainer container, std::shared_ptr<AppPreferences> preferences, QObject* parent = nullptr);
    ~AuthSessionStore() override;

    // The current snapshot, after the first load.
    QCoro::Task<AuthSessionSnapshot> read();

    // True only while the store is loaded, usable and open and the snapshot's epoch and subject
    // are the store's.
    bool isCurrentSnapshot(const AuthSessionSnapshot& snapshot) const;
    // The same test without usability: a quarantined or process-only revoked store still knows
    // which session (of none) it is in.
    bool matchesSnapshot(const AuthSessionSnapshot& snapshot) const;

    // The token of the snapshot's session (the current one when none is given); none when that
    // session is not current, signed out or revoked.
    QCoro::Task<std::optional<QString>> readAccessToken(std::optional<AuthSessionSnapshot> snapshot = std::nullopt);
    QCoro::Task<std::optional<QString>> readRefreshToken(std::optional<AuthSessionSnapshot> snapshot = std::nullopt);

    // Writes refreshed tokens into the snapshot's session; an absent or empty refresh token
    // keeps the stored one. False when the session is no longer the snapshot's. The epoch stays.
    QCoro::Task<bool> storeRefreshedTokens(AuthSessionSnapshot snapshot, QString accessToken,
                                           std::optional<QString> refreshToken);

    // A login: replaces whatever session there was (also a quarantined or revoked one) when
    // `expected` still matches, starts a new epoch and clears the quarantine marker.
    // StateError "Failed to clear auth-session quarantine marker" when the marker stays.
    QCoro::Task<std::optional<AuthSessionSnapshot>> beginSession(AuthSessionSnapshot expected, QString accessToken,
                                                                 QString refreshToken,
                                                                 std::optional<QString> subject);

    // Binds the fetched user id to the session; a changed subject starts a new epoch.
    QCoro::Task<std::optional<AuthSessionSnapshot>> bindSubject(AuthSessionSnapshot snapshot, QString subject);

    // Revokes the snapshot's session when it is still current. Throws
    // AuthSessionRevocationException when the revocation held but something failed.
    QCoro::Task<AuthSessionRevocationOutcome> revokeIfCurrentOutcome(AuthSessionSnapshot snapshot);
    // True for every outcome but stale.
    QCoro::Task<bool> revokeIfCurrent(AuthSessionSnapshot snapshot);
    // Revokes whatever the current session is (logout).
    QCoro::Task<void> revokeUnconditionally();

    // Once only: no value is emitted afterwards and no snapshot is current any more.
    void close();

    std::int64_t epoch() const { return m_epoch; }
    const std::optional<QString>& subject() const { return m_subject; }
    bool isLoaded() const { return m_loaded; }
    bool isUsable() const { return m_usable; }
    bool isQuarantined() const { return m_quarantined; }
    bool isClosed() const { return m_closed; }

signals:
    // The new access token after a login or a refresh; none after every revocation.
    void accessTokenChanged(std::optional<QString> accessToken);

private:
    enum class SessionToken { access, refresh };

    AuthSessionSnapshot currentSnapshot() const { return {.epoch = m_epoch, .subject = m_subject}; }
    QCoro::Task<void> ensureLoaded();
    QCoro::Task<std::optional<AuthSessionRecord>> readStoredRecord();
    QCoro::Task<std::optional<QString>> readToken(std::optional<AuthSessionSnapshot> snapshot, SessionToken which);
    QCoro::Task<void> revoke();
    void emitAccessToken(std::optional<QString> token);

    AppContainer m_container;
    std::shared_ptr<AppPreferences> m_preferences;
    platform::AsyncMutex m_lock;
    std::int64_t m_epoch = 0;
    std::optional<QString> m_subject;
    bool m_loaded = false;
    bool m_usable = true;
    bool m_quarantined = false;
    bool m_closed = false;
};

// The store of this scope, built from the app container and its preferences; closed when disposed.
extern const platform::Provider<AuthSessionStore> authSessionStoreProvider;

}  // namespace corvane
