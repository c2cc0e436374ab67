/*
 * Runs the preference wrapper, the token container, the choice of token store and the providers
 * against in-memory fakes. The fixtures share one backend between the test and the object under
 * test, so a test acts through the wrapper or container and then looks into the backend's entries
 * to see what was really stored. Loading fills a snapshot that reads are answered from, so
 * preferences must be loaded before use. Failures are switched on in the fakes only after that,
 * which lets a test compare the snapshot with the backend after a refused write.
 */
#include "app/core/app_container.h"
#include "app/core/app_exceptions.h"
#include "app/core/app_preferences.h"
#include "app/core/token_store.h"
#include "platform/logger.h"
#include "platform/preferences_backend.h"
#include "platform/provider_scope.h"
#include "platform/secure_storage.h"
#include "tests/support/task_result.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::testing::finishedResult;
using platform::InMemoryPreferencesBackend;
using platform::PreferenceMap;
using platform::PreferenceValue;

namespace {

// Takes the task by value so that the coroutine stays alive until its result has been read. An
// error held by the task comes out of this call, which is what the EXPECT_THROW and messageOf
// checks around it rely on.
template <typename T>
T now(QCoro::Task<T> task) {
    return finishedResult(task);
}

// The message of the E that call threw, or a test failure.
template <typename E>
QString messageOf(const std::function<void()>& call) {
    // E is tried first, so the wider handler sees only other types. ADD_FAILURE records the
    // failure but does not leave the function, hence the empty text returned after it. A thrown
    // value that is neither an E nor a std::exception passes through both handlers.
    try {
        call();
    } catch (const E& error) {
        return error.message();
    } catch (const std::exception& other) {
        ADD_FAILURE() << "threw something else: " << other.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

// A token store whose delete fails, as a locked keychain would.
class FailingDeleteTokenStore : public InMemoryTokenStore {
public:
    QCoro::Task<void> remove(QString key) override {
        ++deleteAttempts;
        throw std::runtime_error("keychain locked: " + key.toStdString());
        // Never reached, but its presence makes this function a coroutine: the exception is kept
        // in the returned task and surfaces when that task is awaited, not out of the call to
        // remove.
        co_return;
    }
    // Shows that the delete was tried, and how often, although it left no other trace.
    int deleteAttempts = 0;
};

// Awaiting instance() is what fills the snapshot. Preferences that come straight from create throw
// StateError when read.
std::shared_ptr<AppPreferences> loadedPreferences(const std::shared_ptr<InMemoryPreferencesBackend>& backend) {
    auto preferences = AppPreferences::create(backend);
    now(preferences->instance());
    return preferences;
}

class AppPreferencesTest : public ::testing::Test {
protected:
    // One entry for each way a read can go: json_text is valid JSON whose top level is a text,
    // plain is no JSON at all, and count and flags hold kinds other than text. The map is copied
    // into a new backend for each test, so changes made by one test do not reach the next.
    std::shared_ptr<InMemoryPreferencesBackend> backend = std::make_shared<InMemoryPreferencesBackend>(PreferenceMap{
        {u"object"_s, PreferenceValue(u"{\"theme\":\"dark\",\"size\":3}"_s)},
        {u"array"_s, PreferenceValue(u"[1,2]"_s)},
        {u"json_text"_s, PreferenceValue(u"\"dark\""_s)},
        {u"malformed"_s, PreferenceValue(u"{\"theme\":"_s)},
        {u"plain"_s, PreferenceValue(u"hello"_s)},
        {u"count"_s, PreferenceValue(qint64{3})},
        {u"flags"_s, PreferenceValue(QStringList{u"a"_s})},
    });
};

TEST_F(AppPreferencesTest, WritePreferenceStringStoresJsonTextOrAnswersFalse) {
    const auto preferences = loadedPreferences(backend);
    // The title is outside ASCII, so the two comparisons below also show that the text survives
    // the way through UTF-8 into a QString and back.
    const nlohmann::json value{{"schemaVersion", 1}, {"title", "雾港来信"}};
    EXPECT_TRUE(now(writePreferenceString(preferences, u"stored"_s, value)));
    EXPECT_EQ(preferences->readJsonObject(u"stored"_s), value);
    // The backend holds the compact dump as an ordinary text entry, not a kind of its own.
    EXPECT_EQ(std::get<QString>(backend->entries().at(u"stored"_s)), QString::fromStdString(value.dump()));

    // Text that is no UTF-8 cannot be encoded; nothing is written and nothing is thrown.
    EXPECT_FALSE(now(writePreferenceString(preferences, u"broken"_s, nlohmann::json{{"title", "\xff\xfe"}})));
    EXPECT_FALSE(backend->entries().contains(u"broken"_s));

    // From here on the backend refuses writes. Reading schemaVersion 1 back afterwards proves that
    // the snapshot was not updated ahead of the backend.
    backend->setWriteFailure(true);
    EXPECT_FALSE(now(writePreferenceString(preferences, u"stored"_s, nlohmann::json{{"schemaVersion", 2}})));
    EXPECT_EQ(preferences->readJsonObject(u"stored"_s), value) << "a failed write leaves the old value";

    // Preferences that were never loaded and a null pointer both give false here, whereas
    // setString called directly on unloaded preferences throws StateError.
    const auto unloaded = AppPreferences::create(backend);
    EXPECT_FALSE(now(writePreferenceString(unloaded, u"x"_s, value)));
    EXPECT_FALSE(now(writePreferenceString(nullptr, u"x"_s, value)));
}

// Every entry that is not a JSON object reads as nullopt, even one of another kind such as the
// integer 3 under count. readPreferenceString is stricter and throws for that same entry.
TEST_F(AppPreferencesTest, ReadJsonObjectAnswersOnlyObjects) {
    const auto preferences = loadedPreferences(backend);
    struct Case {
        const char* name;
        QString key;
        std::optional<nlohmann::json> expected;
    };
    const std::vector<Case> cases{
        {"an object", u"object"_s, nlohmann::json{{"theme", "dark"}, {"size", 3}}},
        {"an array", u"array"_s, std::nullopt},
        {"a JSON text", u"json_text"_s, std::nullopt},
        {"malformed JSON", u"malformed"_s, std::nullopt},
        {"plain text", u"plain"_s, std::nullopt},
        {"an integer entry", u"count"_s, std::nullopt},
        {"a list entry", u"flags"_s, std::nullopt},
        {"a missing entry", u"missing"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preferences->readJsonObject(c.key), c.expected);
    }
}

TEST_F(AppPreferencesTest, ReadPreferenceStringRefusesOtherKinds) {
    const auto preferences = loadedPreferences(backend);
    EXPECT_EQ(preferences->readPreferenceString(u"plain"_s), u"hello"_s);
    EXPECT_EQ(preferences->readPreferenceString(u"missing"_s), std::nullopt);
    // A value of the wrong kind must not look like a missing one: missing gives nullopt, while
    // count raises an error that names both the key and the kind found.
    EXPECT_EQ(messageOf<PreferenceTypeError>([&] { preferences->readPreferenceString(u"count"_s); }),
              u"Preference \"count\" holds an integer, not a text."_s);
}

// The backend is checked next to the snapshot after each step, because a change must show in both
// on success and in neither on failure.
TEST_F(AppPreferencesTest, WritesGoThroughAndTheSnapshotFollowsOnlySuccess) {
    const auto preferences = loadedPreferences(backend);
    EXPECT_TRUE(now(preferences->setString(u"user"_s, u"{\"id\":\"7\"}"_s)));
    EXPECT_EQ(backend->entries().at(u"user"_s), PreferenceValue(u"{\"id\":\"7\"}"_s));
    EXPECT_EQ(preferences->readPreferenceString(u"user"_s), u"{\"id\":\"7\"}"_s);

    // Removing a key that was never stored counts as success, so callers need not check for it
    // first.
    EXPECT_TRUE(now(preferences->remove(u"never_stored"_s)));
    EXPECT_TRUE(now(preferences->remove(u"plain"_s)));
    EXPECT_EQ(preferences->readPreferenceString(u"plain"_s), std::nullopt);
    EXPECT_FALSE(backend->entries().contains(u"plain"_s));

    // With writes refused, user must still read as id 7 and object must still be present, although
    // both calls name entries the snapshot knows.
    backend->setWriteFailure(true);
    EXPECT_FALSE(now(preferences->setString(u"user"_s, u"other"_s)));
    EXPECT_FALSE(now(preferences->remove(u"object"_s)));
    EXPECT_EQ(preferences->readPreferenceString(u"user"_s), u"{\"id\":\"7\"}"_s);
    EXPECT_TRUE(preferences->readJsonObject(u"object"_s).has_value());
}

TEST_F(AppPreferencesTest, UseBeforeLoadingIsAStateError) {
    const auto preferences = AppPreferences::create(backend);
    EXPECT_FALSE(preferences->isLoaded());
    EXPECT_THROW(preferences->readPreferenceString(u"plain"_s), StateError);
    EXPECT_THROW(now(preferences->setString(u"plain"_s, u"x"_s)), StateError);
    // The refused setString must not have reached the backend, so the entry still holds its first
    // value.
    EXPECT_EQ(backend->entries().at(u"plain"_s), PreferenceValue(u"hello"_s));
}

TEST_F(AppPreferencesTest, ConcurrentCallersShareOnePendingLoad) {
    const auto preferences = AppPreferences::create(backend);
    // Holding the read keeps the first load pending while the second caller arrives. Without it
    // the first call could be finished before the second is made, and sharing would not be tested.
    backend->holdReads();
    auto first = preferences->instance();
    auto second = preferences->instance();
    EXPECT_FALSE(first.isReady());
    EXPECT_EQ(backend->readCount(), 1);

    backend->releaseReads();
    EXPECT_EQ(finishedResult(first), preferences);
    EXPECT_EQ(finishedResult(second), preferences);
    // A call after the load gets the same object without another read, so the count below is still
    // 1.
    EXPECT_EQ(now(preferences->instance()), preferences);
    EXPECT_EQ(backend->readCount(), 1);
}

TEST_F(AppPreferencesTest, AFailedLoadReachesEveryWaiterAndTheNextCallLoadsAgain) {
    const auto preferences = AppPreferences::create(backend);
    backend->holdReads();
    // Set while the reads are held, so the one shared load fails for both callers once it is
    // released.
    backend->setReadFailure(u"disk unreadable"_s);
    auto first = preferences->instance();
    auto second = preferences->instance();
    backend->releaseReads();

    // Goes through pointers because tasks can be moved but not copied. Each waiter has to receive
    // the error itself, not just the caller that started the load.
    for (auto* task : {&first, &second}) {
        EXPECT_EQ(messageOf<platform::PreferencesError>([&] { finishedResult(*task); }), u"disk unreadable"_s);
    }
    EXPECT_FALSE(preferences->isLoaded());

    backend->setReadFailure(std::nullopt);
    EXPECT_EQ(now(preferences->instance()), preferences);
    // One read for the failed load that both waiters shared and one for the retry. A failure that
    // was remembered would leave the count at 1.
    EXPECT_EQ(backend->readCount(), 2);
    EXPECT_EQ(preferences->readPreferenceString(u"plain"_s), u"hello"_s);
}

class AppContainerTest : public ::testing::Test {
protected:
    // access_token is on the list of legacy keys and device_hint is not. Having both in the
    // backend shows which deletes reach the preferences.
    std::shared_ptr<InMemoryPreferencesBackend> backend = std::make_shared<InMemoryPreferencesBackend>(PreferenceMap{
        {u"access_token"_s, PreferenceValue(u"old-plaintext-token"_s)},
        {u"device_hint"_s, PreferenceValue(u"kept"_s)},
    });
    // Initialised from backend, so it has to be declared after it.
    std::shared_ptr<AppPreferences> preferences = loadedPreferences(backend);
    std::shared_ptr<platform::InMemorySecureStorage> keychain = std::make_shared<platform::InMemorySecureStorage>();

    // A fresh in-memory store stands for a fresh process.
    AppContainer containerOfNewRun() {
        // Preferences and keychain are the same objects in each container made here. Only the
        // in-memory store is new, so a token found by a second container could only have come from
        // storage that outlives a run.
        return AppContainer(preferences, kAppStartFlags,
                            {.keychain = keychain, .inMemory = std::make_shared<InMemoryTokenStore>()});
    }
    AppContainer containerOver(std::shared_ptr<TokenStore> store) {
        // Passes the store, the legacy keys and the removal callback directly, which goes round
        // the choice of store by flags. The callback holds its own shared pointer to the
        // preferences, and it hands on the task of remove, whose false result tells the container
        // of a failure.
        return AppContainer(std::move(store), kLegacyTokenKeys,
                            [prefs = preferences](QString key) { return prefs->remove(std::move(key)); });
    }
};

TEST_F(AppContainerTest, TokensLastOneRunAndNeverReachTheKeychain) {
    const auto container = containerOfNewRun();
    // Capturing starts before the write, so the checks below cover everything logged from there
    // on: the key may appear in the log, the token itself may not.
    platform::LogCapture log;
    now(container.write(u"auth_session"_s, u"{\"accessToken\":\"secret-value\"}"_s));

    EXPECT_EQ(now(container.read(u"auth_session"_s)), u"{\"accessToken\":\"secret-value\"}"_s);
    EXPECT_TRUE(log.contains(u"Written to secure storage: auth_session"_s));
    EXPECT_FALSE(log.contains(u"secret-value"_s));
    EXPECT_TRUE(keychain->entries().empty());
    EXPECT_EQ(container.legacyKeys(), (QStringList{u"auth_session"_s, u"access_token"_s, u"refresh_token"_s}));

    // The second container shares the preferences and the keychain with the first and still finds
    // nothing, so the token lived in the first container's memory only.
    EXPECT_EQ(now(containerOfNewRun().read(u"auth_session"_s)), std::nullopt);
}

TEST_F(AppContainerTest, DeletingALegacyKeyAlsoRemovesItsPlaintextEntry) {
    const auto container = containerOfNewRun();
    // The key now exists twice: as a new token in the store and as the old plaintext entry from
    // the fixture. One remove has to clear both.
    now(container.write(u"access_token"_s, u"token"_s));
    platform::LogCapture log;

    now(container.remove(u"access_token"_s));

    EXPECT_EQ(now(container.read(u"access_token"_s)), std::nullopt);
    EXPECT_FALSE(backend->entries().contains(u"access_token"_s));
    EXPECT_EQ(preferences->readPreferenceString(u"access_token"_s), std::nullopt);
    EXPECT_TRUE(log.contains(u"Deleted from secure storage: access_token"_s));
}

TEST_F(AppContainerTest, DeletingAnyOtherKeyTouchesOnlyTheTokenStore) {
    const auto container = containerOfNewRun();
    // The same key is used in the token store and in the preferences. As it is no legacy key, only
    // the copy in the store may go.
    now(container.write(u"device_hint"_s, u"token"_s));
    backend->setWriteFailure(true);  // a preference removal would now fail loudly

    now(container.remove(u"device_hint"_s));

    EXPECT_EQ(now(container.read(u"device_hint"_s)), std::nullopt);
    EXPECT_EQ(backend->entries().at(u"device_hint"_s), PreferenceValue(u"kept"_s));
}

// The token delete fails first, yet the plaintext entry still has to be removed before the error
// is raised. Stopping at the first error would leave the old token readable in the preferences.
TEST_F(AppContainerTest, AFailedTokenDeleteIsRaisedAfterTheLegacyEntryIsGone) {
    const auto store = std::make_shared<FailingDeleteTokenStore>();
    const auto container = containerOver(store);
    platform::LogCapture log;

    try {
        now(container.remove(u"access_token"_s));
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "keychain locked: access_token");
    }
    EXPECT_EQ(store->deleteAttempts, 1);
    EXPECT_FALSE(backend->entries().contains(u"access_token"_s));
    // The success line is written only if the whole delete worked, so a failed one must not leave
    // it in the log.
    EXPECT_FALSE(log.contains(u"Deleted from secure storage"_s));
}

// When both deletes fail, the caller gets the error about the plaintext entry and not the
// keychain's runtime_error. The two rows therefore expect the same message.
TEST_F(AppContainerTest, AFailedLegacyRemovalIsAStateErrorNamingTheKey) {
    struct Case {
        const char* name;
        std::shared_ptr<TokenStore> store;
    };
    const std::vector<Case> cases{
        {"token delete succeeds", std::make_shared<InMemoryTokenStore>()},
        {"token delete fails too", std::make_shared<FailingDeleteTokenStore>()},
    };
    backend->setWriteFailure(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto container = containerOver(c.store);
        EXPECT_EQ(messageOf<StateError>([&] { now(container.remove(u"access_token"_s)); }),
                  u"Failed to remove legacy plaintext value for access_token"_s);
        // The free function reports in the same words as the container's remove. refresh_token is
        // not in the backend at all, so with writes refused even the removal of an absent key
        // fails.
        EXPECT_EQ(messageOf<StateError>([&] { now(removeLegacyPlaintextValue(container, u"refresh_token"_s)); }),
                  u"Failed to remove legacy plaintext value for refresh_token"_s);
    }
    backend->setWriteFailure(false);
    now(removeLegacyPlaintextValue(containerOfNewRun(), u"refresh_token"_s));  // absent: removed all the same
}

TEST_F(AppContainerTest, AnOhosBuildIsRefused) {
    AppStartFlags flags = kAppStartFlags;
    flags.ohosPlatform = true;
    // The refusal comes from the constructor itself, before any token is read or written. No OHOS
    // store is passed along with the flag, which is what makes the choice impossible.
    EXPECT_EQ(messageOf<UnsupportedOperationError>([&] { AppContainer(preferences, flags, {.keychain = keychain}); }),
              u"OHOS secure storage requested outside OHOS."_s);
}

// The stores are four separate objects of one class, so comparing the pointers tells which one was
// picked.
TEST(SelectTokenStoreTest, ChoosesByPlatformAndMode) {
    const std::shared_ptr<TokenStore> memory = std::make_shared<InMemoryTokenStore>();
    const std::shared_ptr<TokenStore> prefs = std::make_shared<InMemoryTokenStore>();
    const std::shared_ptr<TokenStore> ohos = std::make_shared<InMemoryTokenStore>();
    const std::shared_ptr<TokenStore> keychain = std::make_shared<InMemoryTokenStore>();
    using Mode = AppSecureStoragePersistence;
    struct Case {
        const char* name;
        bool inBrowser;
        // The flags and the browser state are separate inputs, because preferences are chosen only
        // if both the web flag and the browser are present. Either one alone falls through to the
        // mode.
        AppStartFlags flags;
        Mode mode;
        std::shared_ptr<TokenStore> ohosStore;
        std::shared_ptr<TokenStore> expected;  // null: the OHOS error
    };
    const AppStartFlags web{.webPlatform = true};
    const AppStartFlags onOhos{.ohosPlatform = true};
    const AppStartFlags webOnOhos{.webPlatform = true, .ohosPlatform = true};
    // The rows fix the order of the choice. A web build in a browser gets the preferences store
    // even with the OHOS flag set. Next the OHOS flag asks for the OHOS store and raises an error
    // if that is null. Only then does the mode decide: ephemeral gives memory, persistent gives
    // the keychain.
    const std::vector<Case> cases{
        {"desktop, ephemeral", false, kAppStartFlags, Mode::ephemeral, nullptr, memory},
        {"desktop, persistent", false, kAppStartFlags, Mode::persistent, nullptr, keychain},
        {"web build in a browser", true, web, Mode::persistent, nullptr, prefs},
        {"web build outside a browser", false, web, Mode::ephemeral, nullptr, memory},
        {"browser without the web flag", true, kAppStartFlags, Mode::persistent, nullptr, keychain},
        {"OHOS with its store", false, onOhos, Mode::ephemeral, ohos, ohos},
        {"web build on OHOS in a browser", true, webOnOhos, Mode::ephemeral, nullptr, prefs},
        {"OHOS without a store", false, onOhos, Mode::persistent, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All the stores are offered in each row, and only the OHOS store may be null, so a wrong
        // choice shows up as another pointer.
        const auto select = [&] { return selectTokenStore(c.inBrowser, memory, prefs, c.ohosStore, c.mode, c.flags, keychain); };
        if (c.expected) {
            EXPECT_EQ(select(), c.expected);
        } else {
            EXPECT_EQ(messageOf<UnsupportedOperationError>([&] { select(); }),
                      u"OHOS secure storage requested outside OHOS."_s);
        }
    }
}

// The two stores report failure differently: the keychain store lets the platform's own error
// through, while the preferences store turns a refused write or removal into a StateError with the
// key in its text.
TEST(TokenStoresTest, KeychainStorePassesFailuresOnAndPreferencesStoreNamesItsKey) {
    const auto storage = std::make_shared<platform::InMemorySecureStorage>();
    KeychainTokenStore keychainStore(storage);
    now(keychainStore.write(u"auth_session"_s, u"v"_s));
    EXPECT_EQ(now(keychainStore.read(u"auth_session"_s)), u"v"_s);
    // Set after a successful write and read, so the error below comes from the lock and not from a
    // missing entry.
    storage->setFailure(u"locked"_s);
    EXPECT_THROW(now(keychainStore.remove(u"auth_session"_s)), platform::SecureStorageError);

    const auto backend = std::make_shared<InMemoryPreferencesBackend>();
    PreferencesTokenStore preferencesStore(loadedPreferences(backend));
    now(preferencesStore.write(u"auth_session"_s, u"v"_s));
    EXPECT_EQ(now(preferencesStore.read(u"auth_session"_s)), u"v"_s);
    backend->setWriteFailure(true);
    EXPECT_EQ(messageOf<StateError>([&] { now(preferencesStore.write(u"auth_session"_s, u"w"_s)); }),
              u"Failed to persist insecure Web auth test value: auth_session"_s);
    EXPECT_EQ(messageOf<StateError>([&] { now(preferencesStore.remove(u"auth_session"_s)); }),
              u"Failed to delete insecure Web auth test value: auth_session"_s);
}

TEST_F(AppContainerTest, ProvidersYieldTheStartUpContainerAndItsPreferences) {
    {
        // Without overrides only the flags have a value. The container and the preferences raise
        // StateError until start-up supplies a container, so a forgotten override is noticed at
        // the first read.
        platform::ProviderScope scope;
        EXPECT_EQ(*scope.read(appStartFlagsProvider), kDefaultAppStartFlags);
        EXPECT_THROW(scope.read(appContainerProvider), StateError);
        EXPECT_THROW(scope.read(appPreferencesProvider), StateError);
    }
    platform::ProviderScope scope({
        appStartFlagsProvider.overrideWithValue(std::make_shared<const AppStartFlags>(kAppStartFlags)),
        appContainerProvider.overrideWithValue(std::make_shared<AppContainer>(containerOfNewRun())),
    });
    EXPECT_EQ(*scope.read(appStartFlagsProvider), kAppStartFlags);
    // Only the flags and the container were overridden. Getting the fixture's own pointer back
    // shows that the preferences provider takes its value from the container.
    EXPECT_EQ(scope.read(appPreferencesProvider), preferences);
}

}  // namespace
