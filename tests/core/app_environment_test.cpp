/*
 * Checks how the defines of a build become an environment configuration and how the process holds
 * on to the first one that loads. The table test goes through load, which turns a configuration or
 * either kind of error into one variant, so that good and bad input fit the same rows. The process
 * test works on shared state instead, and its fixture resets that state around each test.
 */
#include "app/core/app_environment.h"
#include "app/core/app_exceptions.h"

#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

using namespace corvane;
using corvane::testing::awaitTask;

namespace {

// A made-up canonical host, passed in with the defines, so the prod rules can be tested whatever
// host this binary was built with.
const QString kHost = QStringLiteral("api.fake-canonical.test");

// An empty ws stands for a WebSocket host that was not given; the configuration then takes the
// host of the API URL, without its port.
AppEnvironmentDefines defines(const char* env, const char* url, const char* ws = "") {
    return {.appEnv = QString::fromUtf8(env),
            .apiBaseUrl = QString::fromUtf8(url),
            .wsHost = QString::fromUtf8(ws),
            .canonicalApiHost = kHost};
}

// Plain copies of what the error carried, so it can be compared after the handler has ended.
struct ArgumentFailure {
    std::string name;
    std::string message;
    std::string invalidValue;
};
struct StateFailure {
    std::string message;
};
using Outcome = std::variant<AppEnvironmentConfig, ArgumentFailure, StateFailure>;

// Handles just the two kinds of error that the loader uses to refuse input. Any other exception
// passes through and fails the test.
Outcome load(const AppEnvironmentDefines& input) {
    try {
        return loadAppEnvironment(input);
    } catch (const ArgumentError& e) {
        return ArgumentFailure{e.name().toStdString(), e.message().toStdString(),
                               e.invalidValue().toString().toStdString()};
    } catch (const StateError& e) {
        return StateFailure{e.message().toStdString()};
    }
}

// Shared by the prod rows whose URL is present but differs from the canonical one, whichever part
// of it differs.
const std::string kProdMismatch =
    "prod requires the API_BASE_URL define set to the canonical API URL https://api.fake-canonical.test";

}  // namespace

// An empty URL, or one that is blank after trimming, counts as missing: dev then falls back to the
// canonical URL, while stage and prod refuse. A bad value of a define is an ArgumentError with the
// text that was given, and a define that does not suit its environment is a StateError.
TEST(AppEnvironment, LoadValidatesTheDefinesPerEnvironment) {
    using Config = AppEnvironmentConfig;
    using E = AppEnvironment;
    const QString canonical = QStringLiteral("https://") + kHost;
    struct Case {
        const char* name;
        AppEnvironmentDefines input;
        // The alternative held here says which kind of outcome is wanted, and its fields say the
        // details.
        Outcome expected;
    };
    // In prod a single trailing slash is tolerated and dropped from the result. Everything else
    // must match: port 443 is refused when spelt out, although https implies it, and a host that
    // merely begins with the canonical one is refused too. Names are case-sensitive, so Prod is
    // unknown. The text localhost:8080 fails because what stands before the colon reads as a
    // scheme, and that is neither http nor https.
    const Case cases[] = {
        {"dev without URL uses the canonical URL", defines("dev", ""), Config{E::dev, canonical, kHost}},
        {"dev with a local server", defines("dev", "http://127.0.0.1:8080/base/path"),
         Config{E::dev, QStringLiteral("http://127.0.0.1:8080/base/path"), QStringLiteral("127.0.0.1")}},
        {"dev trims the URL", defines("dev", "  http://localhost:3000/ \n"),
         Config{E::dev, QStringLiteral("http://localhost:3000/"), QStringLiteral("localhost")}},
        {"dev with its own WebSocket host", defines("dev", "http://localhost:3000", " chat.local "),
         Config{E::dev, QStringLiteral("http://localhost:3000"), QStringLiteral("chat.local")}},
        {"stage with http on any host", defines("stage", "http://staging.other.test"),
         Config{E::stage, QStringLiteral("http://staging.other.test"), QStringLiteral("staging.other.test")}},
        {"stage without URL", defines("stage", " "),
         StateFailure{"stage requires the API_BASE_URL define set to an HTTPS URL"}},
        {"prod without URL", defines("prod", ""),
         StateFailure{"prod requires the API_BASE_URL define set to an HTTPS URL"}},
        {"prod canonical", defines("prod", "https://api.fake-canonical.test"), Config{E::prod, canonical, kHost}},
        {"prod canonical with trailing slash", defines("prod", "https://api.fake-canonical.test/"),
         Config{E::prod, canonical, kHost}},
        {"prod with a port", defines("prod", "https://api.fake-canonical.test:8443"), StateFailure{kProdMismatch}},
        {"prod with the default port spelt out", defines("prod", "https://api.fake-canonical.test:443"),
         StateFailure{kProdMismatch}},
        {"prod with a query", defines("prod", "https://api.fake-canonical.test/?a=1"), StateFailure{kProdMismatch}},
        {"prod with a fragment", defines("prod", "https://api.fake-canonical.test#x"), StateFailure{kProdMismatch}},
        {"prod with a path", defines("prod", "https://api.fake-canonical.test/api"), StateFailure{kProdMismatch}},
        {"prod with user information", defines("prod", "https://me@api.fake-canonical.test"),
         StateFailure{kProdMismatch}},
        {"prod over http", defines("prod", "http://api.fake-canonical.test"), StateFailure{kProdMismatch}},
        {"prod on another host", defines("prod", "https://api.other.test"), StateFailure{kProdMismatch}},
        {"prod with a look-alike host", defines("prod", "https://api.fake-canonical.test.evil.test"),
         StateFailure{kProdMismatch}},
        {"prod with the canonical WebSocket host", defines("prod", "https://api.fake-canonical.test", "api.fake-canonical.test"),
         Config{E::prod, canonical, kHost}},
        {"prod with another WebSocket host", defines("prod", "https://api.fake-canonical.test", "ws.other.test"),
         StateFailure{"prod WebSocket host must match the canonical API host"}},
        {"environment in capitals", defines("Prod", "https://api.fake-canonical.test"),
         ArgumentFailure{"name", "Expected dev, stage, or prod", "Prod"}},
        {"no environment", defines("", ""), ArgumentFailure{"name", "Expected dev, stage, or prod", ""}},
        {"other scheme", defines("dev", "ftp://files.test"),
         ArgumentFailure{"apiBaseUrl", "Expected an absolute HTTP(S) URL", "ftp://files.test"}},
        {"relative URL", defines("dev", "/api"), ArgumentFailure{"apiBaseUrl", "Expected an absolute HTTP(S) URL", "/api"}},
        {"URL without host", defines("stage", "http://"),
         ArgumentFailure{"apiBaseUrl", "Expected an absolute HTTP(S) URL", "http://"}},
        {"host and port without scheme", defines("dev", "localhost:8080"),
         ArgumentFailure{"apiBaseUrl", "Expected an absolute HTTP(S) URL", "localhost:8080"}},
        {"unparsable", defines("dev", "http://exa mple.test"),
         ArgumentFailure{"apiBaseUrl", "Expected an absolute HTTP(S) URL", "http://exa mple.test"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = load(c.input);
        // Must come first and must be an ASSERT: once the two hold the same alternative, the
        // std::get calls below cannot throw. A mismatch ends the whole test, so later rows are not
        // run.
        ASSERT_EQ(outcome.index(), c.expected.index());
        if (const auto* config = std::get_if<AppEnvironmentConfig>(&outcome)) {
            const auto& expected = std::get<AppEnvironmentConfig>(c.expected);
            EXPECT_EQ(config->environment, expected.environment);
            // Compared as std::string so that a failure prints readable text.
            EXPECT_EQ(config->apiBaseUrl.toStdString(), expected.apiBaseUrl.toStdString());
            EXPECT_EQ(config->webSocketHost.toStdString(), expected.webSocketHost.toStdString());
        } else if (const auto* argument = std::get_if<ArgumentFailure>(&outcome)) {
            const auto& expected = std::get<ArgumentFailure>(c.expected);
            EXPECT_EQ(argument->name, expected.name);
            EXPECT_EQ(argument->message, expected.message);
            EXPECT_EQ(argument->invalidValue, expected.invalidValue);
        } else {
            EXPECT_EQ(std::get<StateFailure>(outcome).message, std::get<StateFailure>(c.expected).message);
        }
    }
}

TEST(AppEnvironment, NamesAndTheBuildsOwnDefines) {
    // The printed form carries the type name in front, while parsing takes the bare word, as in
    // the next check.
    EXPECT_EQ(toString(AppEnvironment::prod).toStdString(), "AppEnvironment.prod");
    EXPECT_EQ(parseAppEnvironment(QStringLiteral("stage")), AppEnvironment::stage);
    // Whatever this binary was configured with must itself be a loadable environment.
    EXPECT_NO_THROW(loadAppEnvironment());
    EXPECT_TRUE(canonicalApiUrl().startsWith(QStringLiteral("https://")));
}

// The loaded environment belongs to the whole process. Resetting before a test makes it start
// unloaded whatever ran earlier, and resetting after it keeps its values from the tests that
// follow.
class ProcessEnvironment : public ::testing::Test {
protected:
    void SetUp() override { resetAppEnvironmentForTesting(); }
    void TearDown() override { resetAppEnvironmentForTesting(); }
};

TEST_F(ProcessEnvironment, LoadsOnceAndAFailedLoadWritesNothing) {
    // Before anything is loaded the getters already answer: dev, the canonical URL and no
    // WebSocket host. Callers that need to tell this from a loaded dev environment have to ask
    // isAppEnvironmentLoaded.
    EXPECT_FALSE(isAppEnvironmentLoaded());
    EXPECT_EQ(currentAppEnvironment(), AppEnvironment::dev);
    EXPECT_EQ(currentApiBaseUrl(), canonicalApiUrl());
    EXPECT_EQ(currentWebSocketHost(), std::nullopt);

    // stage without a URL is refused. The values must stay at their defaults, and the refusal must
    // not count as the one load, or the next call would be ignored.
    EXPECT_THROW(awaitTask(ensureAppEnvironmentLoaded(defines("stage", ""))), StateError);
    EXPECT_FALSE(isAppEnvironmentLoaded());
    EXPECT_EQ(currentApiBaseUrl(), canonicalApiUrl());

    awaitTask(ensureAppEnvironmentLoaded(defines("stage", "https://stage.test", "chat.stage.test")));
    // Valid defines, but the environment is already loaded, so this call changes nothing and
    // raises no error. The checks below still find the stage values.
    awaitTask(ensureAppEnvironmentLoaded(defines("dev", "http://127.0.0.1:1")));
    EXPECT_TRUE(isAppEnvironmentLoaded());
    EXPECT_EQ(currentAppEnvironment(), AppEnvironment::stage);
    EXPECT_EQ(ApiEndpointConfig::fromProcessValues(),
              (ApiEndpointConfig{QStringLiteral("https://stage.test"), QStringLiteral("chat.stage.test")}));
}
