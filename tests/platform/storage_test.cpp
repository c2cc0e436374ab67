/*
 * Exercises the service registry, two secure storages and the preferences file through their
 * public calls. Storage and preference calls return coroutine tasks: now unwraps those of the
 * in-memory storage and the preferences backend, awaitTask those of the keychain. The preferences
 * tests share a fixture with a temporary folder and open several backends on one path, to see what
 * one leaves for the next.
 */
#include "platform/keychain_secure_storage.h"
#include "platform/preferences_backend.h"
#include "platform/qsettings_preferences_backend.h"
#include "platform/secure_storage.h"
#include "platform/service_registry.h"
#include "tests/support/await_task.h"
#include "tests/support/task_result.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

using namespace corvane::platform;
using namespace Qt::StringLiterals;
using corvane::testing::awaitTask;
using corvane::testing::finishedResult;

namespace {

// An exception held by the task comes out of this call, which the failure checks on the in-memory
// storage rely on.
template <typename T>
T now(QCoro::Task<T> task) {
    return finishedResult(task);
}

// Has no behaviour because the registry tests need just a second type to register and to ask for
// by mistake.
class Clock {
public:
    virtual ~Clock() = default;
};
class WallClock : public Clock {};

TEST(ServiceRegistryTest, LooksServicesUpByChannelAndInterface) {
    ServiceRegistry registry;
    auto storage = std::make_shared<InMemorySecureStorage>();
    // The type argument is the interface, not the class of the object. Lookups must name that same
    // type: asking for InMemorySecureStorage on such a channel is an error in the next test.
    registry.add<SecureStorage>(QString::fromLatin1(kSecureStorageChannel), storage);
    registry.add<Clock>(u"corvane/clock"_s, std::make_unique<WallClock>());

    EXPECT_EQ(registry.get<SecureStorage>(QString::fromLatin1(kSecureStorageChannel)), storage);
    EXPECT_NE(registry.get<Clock>(u"corvane/clock"_s), nullptr);
    // An unknown channel gives null, whereas a known channel asked for under the wrong type
    // throws.
    EXPECT_EQ(registry.get<SecureStorage>(u"corvane/absent"_s), nullptr);
    // The clock was added second but is expected first, so the list does not follow the order of
    // registration.
    EXPECT_EQ(registry.channels(), (QStringList{u"corvane/clock"_s, u"corvane/secure_storage"_s}));

    EXPECT_TRUE(registry.remove(u"corvane/clock"_s));
    EXPECT_FALSE(registry.contains(u"corvane/clock"_s));
    EXPECT_FALSE(registry.remove(u"corvane/clock"_s));
}

TEST(ServiceRegistryTest, RefusesWrongTypesDuplicatesAndNulls) {
    ServiceRegistry registry;
    registry.add<SecureStorage>(u"corvane/secure_storage"_s, std::make_shared<InMemorySecureStorage>());

    // The message is compared in full, type names included, so moving Clock out of the unnamed
    // namespace would change the expected text.
    struct Case {
        const char* name;
        std::function<void()> call;
        QString message;
    };
    // The cases run in turn on the one registry above. A refused call must leave its registration
    // as it was, since the taken-channel case needs the service still there.
    const std::vector<Case> cases{
        {"another interface", [&] { registry.get<Clock>(u"corvane/secure_storage"_s); },
         u"Service \"corvane/secure_storage\" is registered as corvane::platform::SecureStorage, not as "
         u"(anonymous namespace)::Clock."_s},
        {"the implementation type", [&] { registry.get<InMemorySecureStorage>(u"corvane/secure_storage"_s); },
         u"Service \"corvane/secure_storage\" is registered as corvane::platform::SecureStorage, not as "
         u"corvane::platform::InMemorySecureStorage."_s},
        {"a taken channel",
         [&] { registry.add<SecureStorage>(u"corvane/secure_storage"_s, std::make_shared<InMemorySecureStorage>()); },
         u"Service \"corvane/secure_storage\" is already registered."_s},
        {"a null service", [&] { registry.add<SecureStorage>(u"corvane/other"_s, std::shared_ptr<SecureStorage>()); },
         u"Service \"corvane/other\" is null."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached when the call returns without throwing. ADD_FAILURE lets the remaining cases
            // run, where FAIL would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const ServiceRegistryError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(InMemorySecureStorageTest, StoresReadsDeletesAndFailsOnRequest) {
    InMemorySecureStorage storage;
    EXPECT_EQ(now(storage.read(u"auth_session"_s)), std::nullopt);
    now(storage.write(u"auth_session"_s, u"{\"a\":1}"_s));
    EXPECT_EQ(now(storage.read(u"auth_session"_s)), u"{\"a\":1}"_s);
    now(storage.remove(u"auth_session"_s));
    now(storage.remove(u"auth_session"_s));  // absent: still fine
    EXPECT_EQ(now(storage.read(u"auth_session"_s)), std::nullopt);

    // From here on both write and read throw. The text given here ends the message, after the
    // operation and the key.
    storage.setFailure(u"locked"_s);
    try {
        now(storage.write(u"auth_session"_s, u"secret-value"_s));
        FAIL() << "no error";
    } catch (const SecureStorageError& error) {
        // An exact match, so the value that was being written cannot be part of the message.
        EXPECT_EQ(error.message(), u"Secure storage write failed for auth_session: locked"_s);
    }
    EXPECT_THROW(now(storage.read(u"auth_session"_s)), SecureStorageError);
    // The failed write stored nothing. The entries can still be looked at while the storage calls
    // fail.
    EXPECT_TRUE(storage.entries().empty());
}

// No keychain service on this machine (no D-Bus session): every call must end in an error,
// never hang or pretend to have stored the secret.
TEST(KeychainSecureStorageTest, AMissingKeychainSurfacesAsAnError) {
    // With a session bus the calls could reach a running keychain service, and the errors expected
    // below would not be certain.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a D-Bus session is available";
    KeychainSecureStorage storage({.service = u"corvane-test"_s});
    EXPECT_THROW(awaitTask(storage.write(u"access_token"_s, u"secret-value"_s)), SecureStorageError);
    EXPECT_THROW(awaitTask(storage.read(u"access_token"_s)), SecureStorageError);
    try {
        awaitTask(storage.remove(u"access_token"_s));
        FAIL() << "no error";
    } catch (const SecureStorageError& error) {
        // The message says delete although the method is remove. The reason after the colon is
        // left open, so it is streamed out if the check fails.
        EXPECT_TRUE(error.message().startsWith(u"Secure storage delete failed for access_token: "_s))
            << error.message().toStdString();
        EXPECT_FALSE(error.message().contains(u"secret-value"_s));
    }
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder of its own,
// deleted along with m_dir.
class QSettingsPreferencesBackendTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(u"preferences.json"_s); }
    // WriteOnly truncates, so the content replaces the whole file. The local QFile closes on
    // return, which flushes the bytes before a backend opens the path.
    void writeFile(const QByteArray& content) const {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A file that cannot be opened reads as an empty array, just like an empty file.
    QByteArray fileContent() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(QSettingsPreferencesBackendTest, EveryKindSurvivesARoundTripThroughTheFile) {
    // Values and keys that a text format easily changes. 9007199254740993 is 2^53 + 1 and would
    // turn into 9007199254740992 if it passed through a double; 3.0 has no fraction to tell it
    // from an integer; one list item contains a comma; keys contain a percent escape, slashes and
    // a backslash.
    const PreferenceMap stored{
        {u"app_settings"_s, PreferenceValue(u"{\"theme\":\"dark\"}"_s)},
        {u"count"_s, PreferenceValue(qint64{3})},
        {u"ratio"_s, PreferenceValue(3.0)},
        {u"precise"_s, PreferenceValue(0.1)},
        {u"enabled"_s, PreferenceValue(false)},
        {u"recent"_s, PreferenceValue(QStringList{u"a, b"_s, u"中文"_s})},
        {u"empty_list"_s, PreferenceValue(QStringList{})},
        {u"profile_user_a%2Fb"_s, PreferenceValue(u"escaped id"_s)},
        {u"workbench.active-session.v1.a/b//c\\d"_s, PreferenceValue(u"slashes"_s)},
        {u"big"_s, PreferenceValue(qint64{9007199254740993})},
    };
    {
        QSettingsPreferencesBackend backend(path());
        for (const auto& [key, value] : stored) {
            SCOPED_TRACE(key.toStdString());
            EXPECT_TRUE(now(backend.set(key, value)));
        }
    }
    // The first backend is destroyed before this one opens the same path, so the values have to
    // outlive the object that set them.
    QSettingsPreferencesBackend reopened(path());
    EXPECT_EQ(now(reopened.readAll()), stored);

    EXPECT_TRUE(now(reopened.remove(u"count"_s)));
    // Removing a key that was not stored counts as success.
    EXPECT_TRUE(now(reopened.remove(u"never_stored"_s)));
    auto expected = stored;
    expected.erase(u"count"_s);
    // Read through a further backend while reopened is still alive: the removal must already show
    // there.
    EXPECT_EQ(now(QSettingsPreferencesBackend(path()).readAll()), expected);
}

TEST_F(QSettingsPreferencesBackendTest, AMissingFileIsEmptyAndUnstorableValuesAreRefused) {
    QSettingsPreferencesBackend backend(path());
    EXPECT_TRUE(now(backend.readAll()).empty());

    // JSON has no number for infinity. The refusal is a false result, not an exception.
    EXPECT_FALSE(now(backend.set(u"ratio"_s, std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(now(backend.set(u""_s, u"x"_s)));
    ASSERT_TRUE(now(backend.set(u"kept"_s, u"x"_s)));
    EXPECT_FALSE(now(backend.remove(u""_s)));  // would clear everything in QSettings
    // One entry is left: the refused calls neither added a key nor cleared the kept one.
    EXPECT_EQ(now(backend.readAll()).size(), 1u);
}

// A file that is no JSON object of preferences would stop every start: it is kept aside as it was
// (the last such file only), the store reads as empty and the next write starts a new file beside it.
TEST_F(QSettingsPreferencesBackendTest, AMalformedFileIsKeptAsideAndTheStoreStartsAfresh) {
    QByteArray saved;
    {
        QSettingsPreferencesBackend backend(path());
        ASSERT_TRUE(now(backend.set(u"app_settings"_s, u"{\"language\":\"zh\"}"_s)));
        ASSERT_TRUE(now(backend.set(u"user"_s, u"{\"id\":\"7001\",\"nickname\":\"林夏\"}"_s)));
        // Text the backend itself wrote. Its first half lacks the closing brace and serves as a
        // truncated file below.
        saved = fileContent();
    }
    struct Case {
        const char* name;
        QByteArray content;
    };
    // Some of these are valid JSON, but preferences must be an object whose lists hold strings.
    // The last case is balanced and 100000 levels deep, which would exhaust the stack of a parser
    // that recurses without a limit.
    const std::vector<Case> cases{
        {"not JSON", "{\"a\": "},
        {"cut in half", saved.left(saved.size() / 2)},
        {"not an object", "[1, 2]"},
        {"an unsupported value", "{\"a\": {\"nested\": true}}"},
        {"a list with a number", "{\"a\": [\"x\", 1]}"},
        {"nested too deeply", QByteArray(100000, '[') + QByteArray(100000, ']')},
    };
    const QString kept = path() + u".damaged"_s;
    // From the second round on a kept file already exists, so keeping the new one has to replace
    // it; the content check below shows that it did.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.content);
        QSettingsPreferencesBackend backend(path());
        EXPECT_TRUE(now(backend.readAll()).empty());
        EXPECT_EQ(backend.damagedStoreKeptAt(), kept);
        // The damaged file is moved, not copied, so nothing lies at the store's path until the
        // next successful set.
        EXPECT_FALSE(QFile::exists(path()));
        QFile keptFile(kept);
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptFile.readAll(), c.content);

        EXPECT_TRUE(now(backend.remove(u"access_token"_s)));
        ASSERT_TRUE(now(backend.set(u"b"_s, u"x"_s)));
        QSettingsPreferencesBackend next(path());
        EXPECT_EQ(now(next.readAll()), (PreferenceMap{{u"b"_s, PreferenceValue(u"x"_s)}}));
        // The damaged file still lies beside the store, yet this backend reports none: the answer
        // concerns what this object found, not which files exist.
        EXPECT_EQ(next.damagedStoreKeptAt(), std::nullopt);

        // A file damaged while the app runs is never written over: Qt would take it for empty.
        writeFile(c.content);
        // This backend has already read a good store, so the new damage is not moved aside. Both
        // changes are refused and the bytes stay as they are.
        EXPECT_FALSE(now(next.set(u"c"_s, u"y"_s)));
        EXPECT_FALSE(now(next.remove(u"b"_s)));
        EXPECT_EQ(fileContent(), c.content);
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2) << "the store and the last damaged file";
}
}  // namespace
