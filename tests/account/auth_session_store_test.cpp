/*
 * Checks the stored session record and the store that guards it with epochs, snapshots and a
 * quarantine marker. A caller reads a snapshot, passes it to each later operation, and is refused
 * once a login, subject binding or revocation has moved the epoch on. Tokens and the record live
 * in the token store, while the marker lives in the preferences, so that either can still record a
 * revocation when the other fails. The tests switch failures on in the two backends and compare
 * what the store reports with what was really written.
 */
#include "app/account/auth_session_record.h"
#include "app/account/auth_session_store.h"
#include "app/core/app_exceptions.h"
#include "tests/account/account_harness.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using testing::AccountStorage;
using testing::awaitTask;

// Parsing accepts a record as a whole or gives no value; it neither repairs fields nor throws on
// bad text.
TEST(AuthSessionRecordTest, ReadsOnlyVersionOneRecordsOfEitherForm) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<AuthSessionRecord> expected;
    };
    const auto active = [](const char* access, const char* refresh, std::optional<QString> subject) {
        return AuthSessionRecord::active(QString::fromLatin1(access), QString::fromLatin1(refresh), std::move(subject));
    };
    // A null subject and an absent one mean the same, but a subject of another type, such as the
    // number 7, rejects the whole record. An empty refresh token is accepted, whereas an empty
    // access token is not. The version must be the number 1, so the text "1" is refused.
    const std::vector<Case> cases = {
        {"active with subject", R"({"version":1,"state":"active","accessToken":"a","refreshToken":"r","subject":"7"})",
         active("a", "r", QStringLiteral("7"))},
        {"subject null", R"({"version":1,"state":"active","accessToken":"a","refreshToken":"r","subject":null})",
         active("a", "r", std::nullopt)},
        {"subject absent", R"({"version":1,"state":"active","accessToken":"a","refreshToken":"r"})",
         active("a", "r", std::nullopt)},
        {"empty refresh token is valid", R"({"version":1,"state":"active","accessToken":"a","refreshToken":""})",
         active("a", "", std::nullopt)},
        {"revoked", R"({"version":1,"state":"revoked"})", AuthSessionRecord::revokedRecord()},
        {"empty access token", R"({"version":1,"state":"active","accessToken":"","refreshToken":"r"})", std::nullopt},
        {"refresh token missing", R"({"version":1,"state":"active","accessToken":"a"})", std::nullopt},
        {"subject a number", R"({"version":1,"state":"active","accessToken":"a","refreshToken":"r","subject":7})",
         std::nullopt},
        {"version 2", R"({"version":2,"state":"active","accessToken":"a","refreshToken":"r"})", std::nullopt},
        {"version as text", R"({"version":"1","state":"revoked"})", std::nullopt},
        {"unknown state", R"({"version":1,"state":"paused"})", std::nullopt},
        {"not an object", R"([1])", std::nullopt},
        {"not JSON", "access-token-in-plain-text", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseAuthSessionRecord(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(AuthSessionRecordTest, WritesTheKeysInOrderWithNullSubjectAndNothingButTheStateWhenRevoked) {
    // The text is compared exactly, so key order counts. A missing subject is written as null
    // rather than left out, and a null QString as the refresh token becomes an empty string that
    // parsing accepts.
    EXPECT_EQ(encodeAuthSessionRecord(AuthSessionRecord::active(QStringLiteral("a"), QString(), std::nullopt)),
              QStringLiteral(R"({"version":1,"state":"active","accessToken":"a","refreshToken":"","subject":null})"));
    EXPECT_EQ(encodeAuthSessionRecord(AuthSessionRecord::revokedRecord()),
              QStringLiteral(R"({"version":1,"state":"revoked"})"));
}

// Gives each test its own storage and a store over it. The store is declared after the storage it
// uses, so it is built later and destroyed earlier.
class AuthSessionStoreTest : public ::testing::Test {
protected:
    AuthSessionSnapshot read() { return awaitTask(m_store->read()); }

    // Starts from a snapshot read at this moment, so it is not refused as stale. A refusal is
    // turned into an exception, which lets tests use the returned snapshot without checking it.
    AuthSessionSnapshot signIn(const QString& access = QStringLiteral("at-1"),
                               std::optional<QString> subject = QStringLiteral("1001")) {
        const auto next = awaitTask(m_store->beginSession(read(), access, QStringLiteral("rt-1"), std::move(subject)));
        if (!next) throw std::runtime_error("no session");
        return *next;
    }

    // Looks into the token store's values directly instead of asking the session store, so it
    // shows what was written even while the session is quarantined. An absent record and an
    // unreadable one both give no value.
    std::optional<AuthSessionRecord> stored() const {
        const auto found = m_storage.tokens->values.find(kAuthSessionKey);
        if (found == m_storage.tokens->values.end()) return std::nullopt;
        return parseAuthSessionRecord(found->second);
    }

    AccountStorage m_storage;
    std::unique_ptr<AuthSessionStore> m_store =
        std::make_unique<AuthSessionStore>(m_storage.container, m_storage.preferences);
};

// Reading is what triggers the move from the two legacy keys to one record. It starts no new
// epoch, so the snapshot is still at 0, and the subject stays open because the old tokens do not
// say whose they are.
TEST_F(AuthSessionStoreTest, LegacyTokensBecomeAVersionOneRecordWithoutSubjectAndAreDeleted) {
    m_storage.tokens->values = {{kLegacyAccessTokenKey, QStringLiteral("old-at")},
                                {kLegacyRefreshTokenKey, QStringLiteral("old-rt")}};

    const auto snapshot = read();

    EXPECT_EQ(snapshot, (AuthSessionSnapshot{.epoch = 0, .subject = std::nullopt}));
    EXPECT_EQ(stored(), AuthSessionRecord::active(QStringLiteral("old-at"), QStringLiteral("old-rt"), std::nullopt));
    EXPECT_FALSE(m_storage.tokens->values.contains(kLegacyAccessTokenKey));
    EXPECT_FALSE(m_storage.tokens->values.contains(kLegacyRefreshTokenKey));
    EXPECT_EQ(awaitTask(m_store->readAccessToken(snapshot)), QStringLiteral("old-at"));
    EXPECT_EQ(awaitTask(m_store->readRefreshToken(snapshot)), QStringLiteral("old-rt"));
}

// An empty access token does not count as a session, so no record is written and the legacy
// refresh token is left where it was.
TEST_F(AuthSessionStoreTest, AnEmptyLegacyAccessTokenIsNoSession) {
    m_storage.tokens->values = {{kLegacyAccessTokenKey, QString()}, {kLegacyRefreshTokenKey, QStringLiteral("rt")}};

    EXPECT_EQ(awaitTask(m_store->readAccessToken()), std::nullopt);
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(m_storage.tokens->values.contains(kLegacyRefreshTokenKey));
}

// Walks one session through its life. From a signed-out epoch n, login gives n+1, the refresh
// stays at n+1, binding a subject gives n+2 and revocation n+3. Snapshots from before each advance
// stop being current.
TEST_F(AuthSessionStoreTest, LoginSubjectChangeAndRevocationStartEpochsButARefreshDoesNot) {
    // Attached before the first login, because a spy records only signals emitted after its
    // construction and the list at the end begins with that login's token.
    QSignalSpy tokens(m_store.get(), &AuthSessionStore::accessTokenChanged);
    const auto signedOut = read();

    const auto afterLogin = signIn(QStringLiteral("at-1"), std::nullopt);
    EXPECT_EQ(afterLogin.epoch, signedOut.epoch + 1);
    EXPECT_FALSE(m_store->isCurrentSnapshot(signedOut));

    // The refresh must keep the epoch, or requests already running with this snapshot would be
    // treated as belonging to an old session.
    EXPECT_TRUE(awaitTask(m_store->storeRefreshedTokens(afterLogin, QStringLiteral("at-2"), std::nullopt)));
    EXPECT_TRUE(m_store->isCurrentSnapshot(afterLogin)) << "a refresh keeps the epoch";
    EXPECT_EQ(stored(), AuthSessionRecord::active(QStringLiteral("at-2"), QStringLiteral("rt-1"), std::nullopt))
        << "an absent refresh token keeps the stored one";

    const auto bound = awaitTask(m_store->bindSubject(afterLogin, QStringLiteral("1001")));
    ASSERT_TRUE(bound);
    EXPECT_EQ(*bound, (AuthSessionSnapshot{.epoch = afterLogin.epoch + 1, .subject = QStringLiteral("1001")}));
    EXPECT_FALSE(m_store->isCurrentSnapshot(afterLogin));
    EXPECT_EQ(stored()->subject, QStringLiteral("1001"));
    // Repeating the bound subject hands back the same snapshot with no further advance; a
    // different subject gives no value and leaves the session alone.
    EXPECT_EQ(awaitTask(m_store->bindSubject(*bound, QStringLiteral("1001"))), bound) << "the same subject stays";
    EXPECT_EQ(awaitTask(m_store->bindSubject(*bound, QStringLiteral("2002"))), std::nullopt)
        << "a session bound to one user is not rebound to another";

    EXPECT_TRUE(awaitTask(m_store->revokeIfCurrent(*bound)));
    EXPECT_EQ(m_store->epoch(), bound->epoch + 1);
    EXPECT_EQ(m_store->subject(), std::nullopt);
    EXPECT_EQ(stored(), AuthSessionRecord::revokedRecord());
    EXPECT_FALSE(m_store->isCurrentSnapshot(*bound));
    // Several requests may report the same expiry. Only the first one revokes, and the epoch check
    // below shows that the later one does not advance it again.
    EXPECT_FALSE(awaitTask(m_store->revokeIfCurrent(*bound))) << "a second expiry of the same snapshot is stale";
    EXPECT_EQ(m_store->epoch(), bound->epoch + 1);

    std::vector<std::optional<QString>> emitted;
    for (const auto& args : tokens) emitted.push_back(args.at(0).value<std::optional<QString>>());
    // Login, refresh and revocation each emit once. Binding a subject moves the epoch but emits
    // nothing, since the access token is the same, and the stale second revocation is silent too.
    EXPECT_EQ(emitted,
              (std::vector<std::optional<QString>>{QStringLiteral("at-1"), QStringLiteral("at-2"), std::nullopt}));
}

// Every operation that takes a snapshot must compare it before touching anything. The first
// snapshot precedes the login and is one epoch behind, so writes are refused, the token is
// withheld and the revocation answers stale.
TEST_F(AuthSessionStoreTest, StaleSnapshotsChangeNothing) {
    const auto before = read();
    const auto current = signIn();

    EXPECT_EQ(awaitTask(m_store->beginSession(before, QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("9"))),
              std::nullopt);
    EXPECT_FALSE(awaitTask(m_store->storeRefreshedTokens(before, QStringLiteral("x"), QStringLiteral("y"))));
    EXPECT_EQ(awaitTask(m_store->readAccessToken(before)), std::nullopt);
    EXPECT_EQ(awaitTask(m_store->revokeIfCurrentOutcome(before)), AuthSessionRevocationOutcome::stale);
    // The record still holds the login's values; none of the refused "x", "y" or "9" reached
    // storage.
    EXPECT_EQ(stored(),
              AuthSessionRecord::active(QStringLiteral("at-1"), QStringLiteral("rt-1"), QStringLiteral("1001")));
    EXPECT_TRUE(m_store->isCurrentSnapshot(current));
}

// A marker left in the preferences means that an earlier revocation may not have reached the token
// store, so a stored active record cannot be relied on. It stays hidden until a new login replaces
// it and removes the marker.
TEST_F(AuthSessionStoreTest, AQuarantineMarkerAtStartHidesTheStoredSessionUntilTheNextLogin) {
    m_storage.tokens->values[kAuthSessionKey] = encodeAuthSessionRecord(
        AuthSessionRecord::active(QStringLiteral("at"), QStringLiteral("rt"), QStringLiteral("7")));
    // The presence of the key is enough; this text differs from the value the store itself writes.
    m_storage.setPreference(kAuthSessionQuarantineKey, QStringLiteral("anything"));

    const auto snapshot = read();
    EXPECT_EQ(m_storage.tokens->readCount, 0) << "the token store is not even read";
    EXPECT_EQ(snapshot.subject, std::nullopt);
    // Matching and being current are different questions here. The snapshot agrees with the
    // store's state, yet under quarantine it does not count as current, so it gives access to no
    // tokens. It still serves as the starting point for the login below.
    EXPECT_FALSE(m_store->isCurrentSnapshot(snapshot));
    EXPECT_TRUE(m_store->matchesSnapshot(snapshot));
    EXPECT_EQ(awaitTask(m_store->readAccessToken()), std::nullopt);
    EXPECT_EQ(awaitTask(m_store->readRefreshToken(snapshot)), std::nullopt);

    const auto next = signIn(QStringLiteral("at-new"));
    EXPECT_TRUE(m_store->isCurrentSnapshot(next));
    EXPECT_FALSE(m_store->isQuarantined());
    EXPECT_EQ(m_storage.preference(kAuthSessionQuarantineKey), std::nullopt);
    EXPECT_EQ(awaitTask(m_store->readAccessToken()), QStringLiteral("at-new"));
}

TEST_F(AuthSessionStoreTest, ALoginThatCannotClearTheMarkerFailsWithoutANewEpoch) {
    m_storage.setPreference(kAuthSessionQuarantineKey, kAuthSessionQuarantineValue);
    const auto before = read();
    // Set after the marker is stored and read, so that the only preference write to fail is the
    // one that would clear it.
    m_storage.preferencesBackend->setWriteFailure(true);

    try {
        awaitTask(m_store->beginSession(before, QStringLiteral("at"), QStringLiteral("rt"), QStringLiteral("7")));
        ADD_FAILURE() << "the login succeeded";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Failed to clear auth-session quarantine marker"));
    }
    EXPECT_EQ(m_store->epoch(), before.epoch);
    EXPECT_TRUE(m_store->isQuarantined());
    // The new record is already in the token store when clearing the marker fails. The marker
    // stays in force and the epoch does not move, so the login is not taken as started.
    EXPECT_EQ(stored(), AuthSessionRecord::active(QStringLiteral("at"), QStringLiteral("rt"), QStringLiteral("7")));
}

// Separates two things a revocation does: ending the session in this process, which happens in
// every case, and recording that end in storage, which may fail in part or entirely. The cases go
// through the fallbacks: the revoked record, then the marker, then deletions and a second attempt
// at the record.
TEST_F(AuthSessionStoreTest, ARevocationAlwaysEndsTheSessionAndTellsHowDurablyItWasRecorded) {
    constexpr int kAllWrites = -1;
    // Describes which backends fail and what must follow. The thrown field can hold
    // revokedDurably, because an exception is also raised when the end was recorded but some other
    // step failed.
    struct Case {
        const char* name;
        int failedWrites;  // of the token store, from the revocation on
        bool preferencesFail;
        std::set<QString> failedRemovals;
        std::optional<AuthSessionRevocationOutcome> thrown;  // none: no exception
        bool quarantined;
        bool usable;
    };
    // A failing preferences store also fails the deletions, which remove legacy plaintext copies.
    const std::vector<Case> cases = {
        {"all written", 0, false, {}, std::nullopt, false, true},
        {"token cleanup fails after the record",
         0,
         false,
         {kLegacyRefreshTokenKey},
         AuthSessionRevocationOutcome::revokedDurably,
         false,
         true},
        {"record fails, marker holds",
         kAllWrites,
         false,
         {},
         AuthSessionRevocationOutcome::revokedDurably,
         true,
         false},
        {"record, marker and deletions fail, second record write holds",
         1,
         true,
         {},
         AuthSessionRevocationOutcome::revokedDurably,
         false,
         false},
        {"nothing could be recorded",
         kAllWrites,
         true,
         {},
         AuthSessionRevocationOutcome::revokedProcessOnly,
         false,
         false},
    };
    // With one failed write and failing preferences, the first record write and the marker are
    // lost, but the second record write succeeds, so the outcome is durable without a quarantine.
    // If all writes fail, nothing is recorded and the outcome is process-only. The store is
    // unusable in both cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountStorage storage;
        AuthSessionStore store(storage.container, storage.preferences);
        // The session is begun while both backends still work; the failures are set afterwards and
        // so strike only the revocation.
        const auto signedIn = awaitTask(store.beginSession(awaitTask(store.read()), QStringLiteral("at"),
                                                           QStringLiteral("rt"), QStringLiteral("7")));
        ASSERT_TRUE(signedIn);
        QSignalSpy tokens(&store, &AuthSessionStore::accessTokenChanged);
        // The value -1 turns on permanent failure and leaves the countdown at max(-1, 0) = 0. A
        // value of 1 leaves permanent failure off and makes just the next write fail.
        storage.tokens->failWrites = c.failedWrites == kAllWrites;
        storage.tokens->failNextWrites = std::max(c.failedWrites, 0);
        storage.tokens->failRemovals = c.failedRemovals;
        storage.preferencesBackend->setWriteFailure(c.preferencesFail);

        std::optional<AuthSessionRevocationOutcome> thrown;
        try {
            // Returning normally is allowed only with revokedDurably. Every other ending arrives
            // as an exception whose outcome is kept and compared after the block.
            EXPECT_EQ(awaitTask(store.revokeIfCurrentOutcome(*signedIn)), AuthSessionRevocationOutcome::revokedDurably);
        } catch (const AuthSessionRevocationException& error) {
            thrown = error.outcome();
            EXPECT_TRUE(error.toString().startsWith(QStringLiteral("AuthSessionRevocationException(outcome: ") +
                                                    toString(error.outcome()) + QStringLiteral(", cause: ")))
                << error.what();
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_FALSE(store.isCurrentSnapshot(*signedIn));
        EXPECT_EQ(store.epoch(), signedIn->epoch + 1);
        EXPECT_EQ(store.subject(), std::nullopt);
        // Quarantine implies that the marker was really saved, as the preference check below
        // confirms. The store can be unusable without it, when the marker could not be written.
        EXPECT_EQ(store.isQuarantined(), c.quarantined);
        EXPECT_EQ(store.isUsable(), c.usable);
        EXPECT_EQ(storage.preference(kAuthSessionQuarantineKey),
                  c.quarantined ? std::optional(kAuthSessionQuarantineValue) : std::nullopt);
        // Listeners are told once that the token is gone, even when the revocation ends in an
        // exception, so they need not handle the failure to learn of it.
        ASSERT_EQ(tokens.count(), 1);
        EXPECT_EQ(tokens.at(0).at(0).value<std::optional<QString>>(), std::nullopt);
        storage.tokens->failWrites = false;
        // Even with token writes working again, the store gives out no token. This matters most
        // where nothing was recorded, since there only the state in memory stands against the old
        // session.
        EXPECT_EQ(awaitTask(store.readAccessToken()), std::nullopt);
    }
}

TEST_F(AuthSessionStoreTest, NothingIsCurrentOrEmittedAfterClose) {
    const auto current = signIn();
    QSignalSpy tokens(m_store.get(), &AuthSessionStore::accessTokenChanged);

    // Closing ends the snapshot without any revocation. A revocation afterwards still completes
    // without throwing, but emits nothing, so listeners hear no change from a closed store.
    m_store->close();
    EXPECT_FALSE(m_store->isCurrentSnapshot(current));
    awaitTask(m_store->revokeUnconditionally());
    EXPECT_EQ(tokens.count(), 0);
}

}  // namespace
}  // namespace corvane
