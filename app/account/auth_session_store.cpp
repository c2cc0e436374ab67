/*
 * Keeps the current session in two places: the record in the token store, and an epoch, a subject
 * and state flags in memory. Operations take the lock, load the stored state once, compare the
 * caller's snapshot with memory, and write storage before they change memory. A new session, a
 * newly bound subject or a revocation raises the epoch, which makes earlier snapshots stale. When
 * a revocation cannot be written to the token store, a quarantine marker in the preferences blocks
 * the stored tokens instead, until a new login clears it.
 */
#include "app/account/auth_session_store.h"

#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "platform/http_types.h"
#include "platform/logger.h"

#include <QPointer>

namespace corvane {

namespace {

const QString kTag = QStringLiteral("AuthSessionStore");

// The stack trace a failure carries, else where it was caught.
QString stackTraceOf(const std::exception_ptr& error) {
    try {
        // Rethrowing gives access to the exception's real type. A null pointer skips this, and
        // like an error without a trace it ends at the capture below.
        if (error) std::rethrow_exception(error);
    } catch (const AppError& e) {
        if (!e.stackTrace().isEmpty()) return e.stackTrace();
    } catch (const platform::HttpClientError& e) {
        if (!e.stackTrace().isEmpty()) return e.stackTrace();
    } catch (...) {
    }
    return platform::captureStackTrace(2);
}

}  // namespace

QString toString(AuthSessionRevocationOutcome outcome) {
    switch (outcome) {
    case AuthSessionRevocationOutcome::stale: return QStringLiteral("AuthSessionRevocationOutcome.stale");
    case AuthSessionRevocationOutcome::revokedDurably:
        return QStringLiteral("AuthSessionRevocationOutcome.revokedDurably");
    case AuthSessionRevocationOutcome::revokedProcessOnly:
        return QStringLiteral("AuthSessionRevocationOutcome.revokedProcessOnly");
    }
    return {};
}

// Members are initialised in the order of their declaration, so the outcome and the cause must be
// declared ahead of the trace and the text, which are computed from them.
AuthSessionRevocationException::AuthSessionRevocationException(AuthSessionRevocationOutcome outcome,
                                                               std::exception_ptr cause)
    : m_outcome(outcome), m_cause(std::move(cause)), m_causeStackTrace(stackTraceOf(m_cause)),
      m_what(toString().toStdString()) {}

QString AuthSessionRevocationException::toString() const {
    // The qualification is needed because the member toString hides the free function of that
    // name.
    return QStringLiteral("AuthSessionRevocationException(outcome: ") + corvane::toString(m_outcome) +
           QStringLiteral(", cause: ") + exceptionText(m_cause) + QLatin1Char(')');
}

AuthSessionStore::AuthSessionStore(AppContainer container, std::shared_ptr<AppPreferences> preferences,
                                   QObject* parent)
    : QObject(parent), m_container(std::move(container)), m_preferences(std::move(preferences)) {
    if (!m_preferences) throw ArgumentError(QStringLiteral("preferences"), QStringLiteral("must not be null"));
}

AuthSessionStore::~AuthSessionStore() = default;

// Leaves out m_usable on purpose of its callers: a login must be able to replace a session whose
// tokens are blocked. With epoch 4 and subject "a" in memory, {4, "a"} matches, while {3, "a"} and
// {4, none} do not. Nothing matches before the load or after close().
bool AuthSessionStore::matchesSnapshot(const AuthSessionSnapshot& snapshot) const {
    return !m_closed && m_loaded && snapshot.epoch == m_epoch && snapshot.subject == m_subject;
}

// The stricter check, for operations that use or change the existing session; it also fails while
// the stored tokens are blocked.
bool AuthSessionStore::isCurrentSnapshot(const AuthSessionSnapshot& snapshot) const {
    return m_usable && matchesSnapshot(snapshot);
}

void AuthSessionStore::emitAccessToken(std::optional<QString> token) {
    if (!m_closed) emit accessTokenChanged(std::move(token));
}

// Takes no lock, so it can fall in the middle of a suspended operation. That operation notices at
// its next snapshot check, and no token signal is sent from here on.
void AuthSessionStore::close() {
    if (m_closed) return;
    m_closed = true;
}

// Callers hold m_lock. m_loaded is set last, so a read that throws leaves the store unloaded and
// the next operation tries again.
QCoro::Task<void> AuthSessionStore::ensureLoaded() {
    if (m_loaded) co_return;
    // The store can be destroyed while a coroutine is suspended. The pointer then turns null and
    // has to be checked before members are touched again; the local copy keeps the preferences
    // alive meanwhile.
    QPointer self(this);
    const auto preferences = m_preferences;
    co_await preferences->instance();
    if (!self || m_loaded) co_return;
    if (preferences->entries().contains(kAuthSessionQuarantineKey)) {
        // Tokens that may still lie in the token store are not even looked at.
        m_subject.reset();
        m_usable = false;
        m_quarantined = true;
    } else {
        const auto record = co_await readStoredRecord();
        if (!self) co_return;
        // A missing, unreadable or revoked record still gives a loaded, usable store, just without
        // a subject.
        m_subject = record && !record->revoked ? record->subject : std::nullopt;
        m_usable = true;
    }
    m_loaded = true;
}

QCoro::Task<std::optional<AuthSessionRecord>> AuthSessionStore::readStoredRecord() {
    QPointer self(this);
    const AppContainer container = m_container;
    const auto text = co_await container.read(kAuthSessionKey);
    // Once there is text under the main key, the legacy keys are not consulted, even if that text
    // does not parse. A revoked record therefore also hides leftover legacy tokens.
    if (text) co_return parseAuthSessionRecord(*text);

    const auto legacyAccess = co_await container.read(kLegacyAccessTokenKey);
    if (!legacyAccess || legacyAccess->isEmpty()) co_return std::nullopt;
    const auto legacyRefresh = co_await container.read(kLegacyRefreshTokenKey);
    if (!self) co_return std::nullopt;
    const auto record = AuthSessionRecord::active(*legacyAccess, legacyRefresh.value_or(QString()), m_subject);
    // Written before the legacy keys are removed. If this write throws, the old tokens are still
    // in place and a later read can repeat the migration.
    co_await container.write(kAuthSessionKey, encodeAuthSessionRecord(record));
    for (const auto& key : {kLegacyAccessTokenKey, kLegacyRefreshTokenKey}) {
        try {
            co_await container.remove(key);
        } catch (const std::exception& error) {
            // The migrated record is what counts; a leftover copy is removed again at the next start.
            platform::logWarning(kTag, QStringLiteral("Failed to delete migrated legacy token ") + key +
                                           QStringLiteral(": ") + exceptionText(error));
        }
    }
    co_return record;
}

QCoro::Task<AuthSessionSnapshot> AuthSessionStore::read() {
    QPointer self(this);
    auto guard = co_await m_lock.lock();
    if (!self) co_return AuthSessionSnapshot{};
    co_await ensureLoaded();
    if (!self) co_return AuthSessionSnapshot{};
    co_return currentSnapshot();
}

QCoro::Task<std::optional<QString>> AuthSessionStore::readAccessToken(std::optional<AuthSessionSnapshot> snapshot) {
    return readToken(std::move(snapshot), SessionToken::access);
}

QCoro::Task<std::optional<QString>> AuthSessionStore::readRefreshToken(std::optional<AuthSessionSnapshot> snapshot) {
    return readToken(std::move(snapshot), SessionToken::refresh);
}

QCoro::Task<std::optional<QString>> AuthSessionStore::readToken(std::optional<AuthSessionSnapshot> snapshot,
                                                                SessionToken which) {
    QPointer self(this);
    // A caller without a snapshot means the session as it is now, not the one a login queued
    // ahead of this read may start.
    if (!snapshot && m_loaded) snapshot = currentSnapshot();
    auto guard = co_await m_lock.lock();
    if (!self) co_return std::nullopt;
    co_await ensureLoaded();
    if (!self) co_return std::nullopt;
    // Reached without a snapshot only if the store was not loaded when the call began; the session
    // just loaded is then the one meant.
    if (!snapshot) snapshot = currentSnapshot();
    if (!isCurrentSnapshot(*snapshot)) co_return std::nullopt;

    const auto record = co_await readStoredRecord();
    // Checked again because close() may have run during the storage read, even though the lock is
    // held.
    if (!self || !isCurrentSnapshot(*snapshot)) co_return std::nullopt;
    if (!record || record->revoked) co_return std::nullopt;
    co_return which == SessionToken::access ? record->accessToken : record->refreshToken;
}

// Replaces the tokens of the same session. The epoch stays as it is, so requests already holding
// this snapshot remain valid after a refresh.
QCoro::Task<bool> AuthSessionStore::storeRefreshedTokens(AuthSessionSnapshot snapshot, QString accessToken,
                                                         std::optional<QString> refreshToken) {
    QPointer self(this);
    auto guard = co_await m_lock.lock();
    if (!self) co_return false;
    co_await ensureLoaded();
    if (!self || !isCurrentSnapshot(snapshot)) co_return false;

    const auto stored = co_await readStoredRecord();
    if (!self || !stored || stored->revoked) co_return false;
    // With "r1" stored, a missing or empty new token keeps "r1", while "r2" replaces it.
    const QString refresh =
        refreshToken && !refreshToken->isEmpty() ? *refreshToken : stored->refreshToken.value_or(QString());
    const auto record = AuthSessionRecord::active(accessToken, refresh, stored->subject ? stored->subject : m_subject);
    co_await m_container.write(kAuthSessionKey, encodeAuthSessionRecord(record));
    if (!self || !isCurrentSnapshot(snapshot)) co_return false;
    emitAccessToken(accessToken);
    co_return true;
}

QCoro::Task<std::optional<AuthSessionSnapshot>> AuthSessionStore::beginSession(AuthSessionSnapshot expected,
                                                                               QString accessToken,
                                                                               QString refreshToken,
                                                                               std::optional<QString> subject) {
    QPointer self(this);
    auto guard = co_await m_lock.lock();
    if (!self) co_return std::nullopt;
    co_await ensureLoaded();
    // Compares without regard to m_usable, so a login also works from quarantine; a login whose
    // expected session has changed meanwhile writes nothing.
    if (!self || !matchesSnapshot(expected)) co_return std::nullopt;

    const auto record = AuthSessionRecord::active(accessToken, refreshToken, subject);
    co_await m_container.write(kAuthSessionKey, encodeAuthSessionRecord(record));
    if (!self) co_return std::nullopt;
    // The marker goes only after the new record is written. In the other order, a failed write
    // would leave the old tokens unblocked for the next start. If removal fails, the epoch and the
    // quarantine stay unchanged.
    if (m_quarantined) {
        const auto preferences = m_preferences;
        const bool removed = co_await preferences->remove(kAuthSessionQuarantineKey);
        if (!self) co_return std::nullopt;
        if (!removed) throw StateError(QStringLiteral("Failed to clear auth-session quarantine marker"));
        m_quarantined = false;
    }
    if (!matchesSnapshot(expected)) co_return std::nullopt;
    // A login that expected epoch 3 continues with epoch 4, so work started under 3 no longer
    // matches, even for the same subject.
    ++m_epoch;
    m_subject = std::move(subject);
    m_usable = true;
    emitAccessToken(accessToken);
    co_return currentSnapshot();
}

// Attaches a user to a session that has none yet. Binding the same subject again writes nothing
// and keeps the epoch; a different one is refused.
QCoro::Task<std::optional<AuthSessionSnapshot>> AuthSessionStore::bindSubject(AuthSessionSnapshot snapshot,
                                                                              QString subject) {
    QPointer self(this);
    auto guard = co_await m_lock.lock();
    if (!self) co_return std::nullopt;
    co_await ensureLoaded();
    if (!self || !isCurrentSnapshot(snapshot)) co_return std::nullopt;
    if (snapshot.subject && *snapshot.subject != subject) co_return std::nullopt;

    const auto stored = co_await readStoredRecord();
    if (!self || !stored || stored->revoked) co_return std::nullopt;
    if (m_subject != subject) {
        auto record = *stored;
        record.subject = subject;
        co_await m_container.write(kAuthSessionKey, encodeAuthSessionRecord(record));
        if (!self) co_return std::nullopt;
        // {5, none} bound to "42" becomes {6, "42"}. The caller has to go on with the returned
        // snapshot, since its own is now stale.
        ++m_epoch;
        m_subject = subject;
    }
    co_return currentSnapshot();
}

// The return value is stale or revokedDurably. revokedProcessOnly arrives as an exception from
// revoke(), as does a durable revocation that could not delete a legacy key.
QCoro::Task<AuthSessionRevocationOutcome> AuthSessionStore::revokeIfCurrentOutcome(AuthSessionSnapshot snapshot) {
    QPointer self(this);
    auto guard = co_await m_lock.lock();
    if (!self) co_return AuthSessionRevocationOutcome::stale;
    co_await ensureLoaded();
    if (!self || !isCurrentSnapshot(snapshot)) co_return AuthSessionRevocationOutcome::stale;
    co_await revoke();
    co_return AuthSessionRevocationOutcome::revokedDurably;
}

QCoro::Task<bool> AuthSessionStore::revokeIfCurrent(AuthSessionSnapshot snapshot) {
    const auto outcome = co_await revokeIfCurrentOutcome(std::move(snapshot));
    co_return outcome != AuthSessionRevocationOutcome::stale;
}

// Needs no matching snapshot, so it also acts on a quarantined store, where revokeIfCurrent
// answers stale.
QCoro::Task<void> AuthSessionStore::revokeUnconditionally() {
    QPointer self(this);
    auto guard = co_await m_lock.lock();
    if (!self) co_return;
    co_await ensureLoaded();
    if (!self) co_return;
    co_await revoke();
}

// Callers hold m_lock and have loaded the store. It first overwrites the record with a revoked
// one; if that fails, it falls back to the marker, deletions and a second write.
QCoro::Task<void> AuthSessionStore::revoke() {
    QPointer self(this);
    const AppContainer container = m_container;
    const auto preferences = m_preferences;
    const QString revokedText = encodeAuthSessionRecord(AuthSessionRecord::revokedRecord());

    // The error is kept for later because C++ does not allow co_await inside a catch handler, and
    // the fallback has to await.
    std::exception_ptr cause;
    try {
        co_await container.write(kAuthSessionKey, revokedText);
    } catch (...) {
        cause = std::current_exception();
    }
    if (!self) co_return;

    if (!cause) {
        // Memory changes before the legacy deletions suspend, so snapshot checks made meanwhile
        // already see the old session as gone.
        ++m_epoch;
        m_subject.reset();
        m_loaded = true;
        // A written record does not lift a quarantine: the marker is still in the preferences
        // until beginSession removes it.
        m_usable = !m_quarantined;
        std::exception_ptr deletionFailure;
        for (const auto& key : {kLegacyAccessTokenKey, kLegacyRefreshTokenKey}) {
            try {
                co_await container.remove(key);
            } catch (...) {
                if (!deletionFailure) deletionFailure = std::current_exception();
            }
        }
        if (!self) co_return;
        emitAccessToken(std::nullopt);
        if (deletionFailure) {
            // Still durable: the revoked record is in place, and reading stops there before it
            // gets to the legacy keys.
            throw AuthSessionRevocationException(AuthSessionRevocationOutcome::revokedDurably, deletionFailure);
        }
        co_return;
    }

    // The revoked record could not be written: record the revocation any other way we can.
    // Further failures are only collected; the first one is the one reported.
    if (!m_quarantined) {
        bool marked = false;
        try {
            marked = co_await preferences->setString(kAuthSessionQuarantineKey, kAuthSessionQuarantineValue);
        } catch (const std::exception& error) {
            platform::logWarning(kTag, QStringLiteral("Writing the quarantine marker failed: ") + exceptionText(error));
        }
        if (!self) co_return;
        // A false result and an exception both end here with marked unset; the quarantine counts
        // only once the preferences confirm it.
        if (marked) {
            m_quarantined = true;
        } else {
            platform::logWarning(kTag, QStringLiteral("Failed to persist auth-session quarantine marker"));
        }
    }
    // Turns a failure into false, so one failed deletion does not stop the next. The operation is
    // a by-value parameter and so lives in the coroutine's frame while it is awaited.
    const auto attempt = [](QCoro::Task<void> operation) -> QCoro::Task<bool> {
        bool held = true;
        try {
            co_await std::move(operation);
        } catch (...) {
            held = false;
        }
        co_return held;
    };
    const bool recordDeleted = co_await attempt(container.remove(kAuthSessionKey));
    const bool accessDeleted = co_await attempt(container.remove(kLegacyAccessTokenKey));
    const bool refreshDeleted = co_await attempt(container.remove(kLegacyRefreshTokenKey));
    if (!self) co_return;
    // The marker alone is enough, because loading stops at it. Without it, all three keys must be
    // gone: if one deletion fails, the revoked record is tried once more.
    bool durable = m_quarantined || (recordDeleted && accessDeleted && refreshDeleted);
    if (!durable) {
        durable = co_await attempt(container.write(kAuthSessionKey, revokedText));
        if (!self) co_return;
    }

    ++m_epoch;
    m_subject.reset();
    m_loaded = true;
    // Blocks token reads in this process whatever is left in storage, until beginSession succeeds.
    m_usable = false;
    // Sent before the throw, so listeners learn of the sign-out even though the caller gets an
    // exception.
    emitAccessToken(std::nullopt);
    throw AuthSessionRevocationException(
        durable ? AuthSessionRevocationOutcome::revokedDurably : AuthSessionRevocationOutcome::revokedProcessOnly,
        cause);
}

const platform::Provider<AuthSessionStore> authSessionStoreProvider{
    QStringLiteral("authSessionStore"), [](platform::ProviderRef& ref) {
        const auto container = ref.watch(appContainerProvider);
        auto store = std::make_shared<AuthSessionStore>(*container, ref.watch(appPreferencesProvider));
        // Closing makes snapshot checks fail for operations still suspended. The raw pointer keeps
        // the callback from owning the store.
        ref.onDispose([raw = store.get()] { raw->close(); });
        return store;
    }};

}  // namespace corvane
