/*
 * Drives StandinServer through real HTTP requests: routing, answer envelopes, decoded requests,
 * the request log, injected faults, bearer tokens, and start and stop. Tests register handlers,
 * send requests with TestHttpClient and compare the reply with the log and with what the handler
 * captured. Handlers run under the state lock, so tests take that lock before reading anything a
 * handler writes. PathPattern and the account store are tested directly, without a server.
 */
#include "standin/standin_server.h"

#include "standin/auth_endpoints.h"

#include "platform/json_nesting.h"
#include "tests/support/nested_json.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/test_http_client.h"
#include "tests/support/wait_until.h"


#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::standin {
namespace {

using corvane::testing::HttpResult;
using corvane::testing::ScopedStandin;
using corvane::testing::StandinFixture;
using corvane::testing::TestHttpClient;
using nlohmann::json;


// GoogleTest builds a new fixture for each test, so routes, faults, log entries and call counts
// start empty every time. The service's own endpoints are switched off, which leaves only the
// routes a test adds.
class StandinServerTest : public ::testing::Test {
protected:
    StandinServer& server() { return m_standin.server(); }
    QUrl url(const QString& pathAndQuery) const { return m_standin.url(pathAndQuery); }

    // A route that answers {"route": name} and counts its calls.
    void countingRoute(const std::string& method, const std::string& pattern, const std::string& name) {
        // The name is copied into the handler, which outlives this call. The counter is shared by
        // all routes made here, so it tells how many handlers ran, not which.
        server().route(method, pattern, [this, name](const StandinRequest&) {
            ++m_routeCalls;  // handlers run under the state lock
            return ok({{"route", name}});
        });
    }
    int routeCalls() {
        // A handler may be raising the count at the same time, so it is read under the lock that
        // handlers run under.
        auto lock = server().lockState();
        return m_routeCalls;
    }

    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    TestHttpClient m_client;  // declared after the server, so it goes first
    int m_routeCalls = 0;
};

TEST_F(StandinServerTest, EnvelopeHelpersAnswerTheirShapes) {
    struct Case {
        const char* name;
        StandinResponse response;
        int status;
        int code;
        std::string message;
        json data;
    };
    // A business failure keeps HTTP status 200 and shows itself by code 1, with the business code
    // added to the caller's data. An HTTP error uses its status as the code and the standard
    // phrase as the message, so 409 gives "Conflict".
    const std::vector<Case> cases = {
        {"ok with an object", ok({{"id", 7}}), 200, 0, "success", {{"id", 7}}},
        {"ok without data", ok(), 200, 0, "success", json::object()},
        {"ok with a list", ok(json::array({1, 2})), 200, 0, "success", json::array({1, 2})},
        {"business failure", businessFailure("PROJECT_VERSION_CONFLICT", "版本冲突", {{"styleId", 3}}), 200, 1,
         "版本冲突", {{"styleId", 3}, {"businessCode", "PROJECT_VERSION_CONFLICT"}}},
        {"envelope error", envelopeError(5, "broken", 200), 200, 5, "broken", json::object()},
        {"http error", httpError(409), 409, 409, "Conflict", json::object()},
    };
    // The index in the path ties each route to its case, as the second loop asks for the same
    // index.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        server().route("GET", "/case/" + std::to_string(i), [response = cases[i].response](const StandinRequest&) {
            return response;
        });
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto result = m_client.get(url(QStringLiteral("/case/%1").arg(i)));
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.header("Content-Type").startsWith("application/json"));
        const auto body = result.json();
        ASSERT_TRUE(body.is_object()) << result.body.toStdString();
        // A missing field reads as null through the default, so it fails the comparison instead of
        // throwing.
        EXPECT_EQ(body.value("code", json()), json(c.code));
        EXPECT_EQ(body.value("message", json()), json(c.message));
        EXPECT_EQ(body.value("data", json()), c.data);
        // Only the type is checked, because the value changes with every run.
        EXPECT_TRUE(body.value("timestamp", json()).is_number_integer());
    }
}

TEST_F(StandinServerTest, RawResponsesKeepTheirBytesAndContentType) {
    // The data has a zero byte after its first eight, so the length of 10 is given; without it the
    // string would end there.
    const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
    server().route("GET", "/image.png", [png](const StandinRequest&) {
        auto response = rawResponse(200, png, "image/png");
        response.headers.emplace_back("x-clip-id", "c1");
        return response;
    });
    const auto result = m_client.get(url(QStringLiteral("/image.png")));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.header("Content-Type"), "image/png");
    // Set in lower case and read in mixed case, as HTTP header names ignore case.
    EXPECT_EQ(result.header("X-Clip-Id"), "c1");
    EXPECT_EQ(result.body, QByteArray(png.data(), static_cast<int>(png.size())));
}

TEST_F(StandinServerTest, HandlerSeesPathParamsQueryHeadersAndBody) {
    // Filled by the handler and read back through seenRequest, which copies it under the lock so
    // that the checks can run without holding it.
    StandinRequest seen;
    server().route("POST", "/api/mobile/v2/workbench/projects/{id}/copies/{copyId}", [&seen](const StandinRequest& r) {
        seen = r;
        return ok();
    });
    auto seenRequest = [&] {
        auto lock = server().lockState();
        return seen;
    };

    const auto result = m_client.send("POST", url(QStringLiteral("/api/mobile/v2/workbench/projects/42/copies/c-7?page=2&q=a%20b")),
                                      R"({"title":"雨夜","expectedVersion":3})", {{"Authorization", "Bearer t1"}});
    ASSERT_EQ(result.status, 200);
    auto request = seenRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/mobile/v2/workbench/projects/42/copies/c-7");
    EXPECT_EQ(request.pathParams, (std::map<std::string, std::string>{{"id", "42"}, {"copyId", "c-7"}}));
    EXPECT_EQ(request.queryValue("page"), "2");
    // Query values arrive decoded, while rawQuery keeps the %20 as sent.
    EXPECT_EQ(request.queryValue("q"), "a b");
    EXPECT_EQ(request.rawQuery, "page=2&q=a%20b");
    EXPECT_EQ(request.header("authorization"), "Bearer t1");
    ASSERT_TRUE(request.json.has_value());
    EXPECT_EQ(*request.json, json({{"title", "雨夜"}, {"expectedVersion", 3}}));
    EXPECT_TRUE(request.jsonError.empty());

    // Malformed JSON does not stop the request: the handler still runs and finds no json, a reason
    // in jsonError and the untouched text in body.
    m_client.send("POST", url(QStringLiteral("/api/mobile/v2/workbench/projects/42/copies/c-7")), "{not json");
    request = seenRequest();
    EXPECT_FALSE(request.json.has_value());
    EXPECT_FALSE(request.jsonError.empty());
    EXPECT_EQ(request.body, "{not json");
}

TEST_F(StandinServerTest, ARequestBodyNestedPastTheBoundReachesTheHandlerAsNoJson) {
    using corvane::testing::nestedJsonArrays;
    using corvane::testing::nestedJsonObjects;
    constexpr int bound = platform::kMaxJsonNesting;
    std::optional<StandinRequest> seen;
    server().route("POST", "/api/items", [&seen](const StandinRequest& r) {
        seen = r;
        return ok();
    });
    struct Case {
        const char* name;
        std::string body;
        bool decoded;
    };
    // The bound itself is still accepted and one level more is not. Even 100,000 levels must be
    // answered normally with 200.
    const std::vector<Case> cases = {
        {"arrays at the bound", nestedJsonArrays(bound), true},
        {"objects at the bound", nestedJsonObjects(bound), true},
        {"arrays past the bound", nestedJsonArrays(bound + 1), false},
        {"100,000 objects", nestedJsonObjects(100000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = m_client.send("POST", url(QStringLiteral("/api/items")), QByteArray::fromStdString(c.body));
        ASSERT_EQ(result.status, 200);
        // Taken after the reply and released at the end of each round; if it were still held, the
        // next request's handler could not run.
        auto lock = server().lockState();
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->json.has_value(), c.decoded);
        // The expected text spells out 256 and does not follow kMaxJsonNesting, so the two have to
        // be kept in step.
        EXPECT_EQ(seen->jsonError, c.decoded ? "" : "nested deeper than 256 levels");
        EXPECT_EQ(seen->body.size(), c.body.size());
        // Emptied so that the next case cannot pass on this case's request.
        seen.reset();
    }
}

TEST_F(StandinServerTest, MultipartBodyArrivesAsFormParts) {
    std::vector<FormPart> parts;
    server().route("POST", "/upload", [&parts](const StandinRequest& r) {
        parts = r.formParts;
        return ok();
    });
    // Each delimiter is the header's boundary with two hyphens in front, and the last has two more
    // behind.
    const QByteArray body =
        "--b0\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n"
        "PNGDATA\r\n--b0--\r\n";
    const auto result = m_client.send("POST", url(QStringLiteral("/upload")), body,
                                      {{"Content-Type", "multipart/form-data; boundary=b0"}});
    ASSERT_EQ(result.status, 200);
    auto lock = server().lockState();
    // The line break before the closing delimiter belongs to the delimiter, so the content ends at
    // PNGDATA.
    EXPECT_EQ(parts, (std::vector<FormPart>{
                         {.name = "file", .filename = "a.png", .contentType = "image/png", .content = "PNGDATA"}}));
}

TEST_F(StandinServerTest, UnknownRoutesAnswer404InTheEnvelope) {
    countingRoute("POST", "/api/items", "items");
    struct Case {
        const char* name;
        QByteArray method;
        QString path;
        std::string message;
    };
    // A known path asked for with another method is a 404 too, not a 405. A pattern without a
    // wildcard does not match a path with more segments.
    const std::vector<Case> cases = {
        {"unknown path", "GET", "/nope", "No route for GET /nope"},
        {"known path, other method", "GET", "/api/items", "No route for GET /api/items"},
        {"longer than the route", "POST", "/api/items/1", "No route for POST /api/items/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = m_client.send(c.method, url(c.path));
        EXPECT_EQ(result.status, 404);
        EXPECT_EQ(result.json().value("code", json()), json(404));
        EXPECT_EQ(result.json().value("message", json()), json(c.message));
    }
    // The registered route must not have run for any of these near misses.
    EXPECT_EQ(routeCalls(), 0);
}

TEST_F(StandinServerTest, MoreLiteralSegmentsWinAndTheSamePatternReplaces) {
    // The general pattern is registered first, so "/items/recent" wins by its literal segments and
    // not by order of registration.
    countingRoute("GET", "/items/{id}", "by id");
    countingRoute("GET", "/items/recent", "recent");
    EXPECT_EQ(m_client.get(url(QStringLiteral("/items/recent"))).json()["data"]["route"], "recent");
    EXPECT_EQ(m_client.get(url(QStringLiteral("/items/5"))).json()["data"]["route"], "by id");

    // Registering the same method and pattern while the server runs takes effect for the next
    // request.
    countingRoute("GET", "/items/{id}", "replaced");
    EXPECT_EQ(m_client.get(url(QStringLiteral("/items/5"))).json()["data"]["route"], "replaced");
}

TEST_F(StandinServerTest, HandlerExceptionAnswers500) {
    // The return type is written out because the body only throws, and the lambda would otherwise
    // return void.
    server().route("GET", "/boom", [](const StandinRequest&) -> StandinResponse { throw std::runtime_error("boom"); });
    const auto result = m_client.get(url(QStringLiteral("/boom")));
    EXPECT_EQ(result.status, 500);
    EXPECT_EQ(result.json().value("code", json()), json(500));
    // The exception's own text reaches the client behind a fixed prefix, so a broken handler can
    // be recognised from the test's output.
    EXPECT_EQ(result.json().value("message", json()), json("stand-in handler failed: boom"));
}

// A type known only to this test: state<T>() hands out one object per type, so a feature can keep
// its data on the server without the server knowing about it.
struct VisitCounter {
    std::map<std::string, int> visits;
};

TEST_F(StandinServerTest, FeatureStateIsSharedBetweenHandlersAndTests) {
    // Takes no lock itself, because it already runs under it.
    server().route("POST", "/visit/{name}", [this](const StandinRequest& r) {
        const int count = ++server().state<VisitCounter>().visits[r.pathParam("name")];
        return ok({{"count", count}});
    });
    {
        // The block releases the lock before the first request; holding it longer would keep the
        // handler waiting.
        auto lock = server().lockState();
        server().state<VisitCounter>().visits["seeded"] = 41;
    }
    // The seeded 41 becomes 42, while a name not seen before starts from zero and becomes 1.
    EXPECT_EQ(m_client.send("POST", url(QStringLiteral("/visit/seeded"))).json()["data"]["count"], 42);
    EXPECT_EQ(m_client.send("POST", url(QStringLiteral("/visit/new"))).json()["data"]["count"], 1);
    auto lock = server().lockState();
    EXPECT_EQ(server().state<VisitCounter>().visits, (std::map<std::string, int>{{"seeded", 42}, {"new", 1}}));
}

TEST_F(StandinServerTest, RequestLogRecordsEachRequestAndItsStatus) {
    countingRoute("GET", "/api/a", "a");
    countingRoute("POST", "/api/b", "b");
    m_client.get(url(QStringLiteral("/api/a?x=1&x=2")), {{"Authorization", "Bearer abc"}});
    m_client.postJson(url(QStringLiteral("/api/b")), {{"k", "v"}});
    // No route matches this one, yet it is logged like the others, with its 404.
    m_client.get(url(QStringLiteral("/missing")));

    const auto log = server().requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].sequence, 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/api/a");
    EXPECT_EQ(log[0].rawQuery, "x=1&x=2");
    // A repeated key keeps both of its values.
    EXPECT_EQ(log[0].query.count("x"), 2u);
    EXPECT_EQ(log[0].header("authorization"), "Bearer abc");
    EXPECT_FALSE(log[0].header("REMOTE_ADDR").has_value());  // the library's bookkeeping is not a header
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[1].method, "POST");
    EXPECT_EQ(log[1].body, R"({"k":"v"})");
    EXPECT_EQ(log[2].status, 404);
    EXPECT_FALSE(log[2].dropped);

    // A method of "*" matches every method, and letter case does not matter, so "post" finds the
    // POST. The path pattern has to fit the whole path: "/ap" does not find "/api/a".
    EXPECT_EQ(server().requestsMatching("GET", "/api/*").size(), 1u);
    EXPECT_EQ(server().requestsMatching("*", "/api/*").size(), 2u);
    EXPECT_EQ(server().requestsMatching("post", "/api/{name}").size(), 1u);
    EXPECT_EQ(server().requestsMatching("", "/ap").size(), 0u);

    server().clearLog();
    EXPECT_TRUE(server().requests().empty());
    m_client.get(url(QStringLiteral("/api/a")));
    // Clearing removes the entries but not the numbering: three requests came before, so the next
    // one is number 4.
    EXPECT_EQ(server().requests().at(0).sequence, 4u);
}

TEST_F(StandinServerTest, FaultsAnswerInsteadOfTheRouteOnce) {
    countingRoute("GET", "/api/items", "items");
    struct Case {
        const char* name;
        Fault fault;
        int status;
        void (*check)(const HttpResult&);
    };
    // Covers answers a client must cope with: error statuses, business failures under status 200,
    // and bodies that are not JSON or have fields of the wrong type. The unreadable body is still
    // labelled as JSON, so the content type gives no warning.
    const std::vector<Case> cases = {
        {"status with retry-after", Fault::status(503, {{"retry-after", "2"}}), 503,
         [](const HttpResult& r) {
             EXPECT_EQ(r.header("Retry-After"), "2");
             EXPECT_EQ(r.json().value("code", json()), json(503));
             EXPECT_EQ(r.json().value("message", json()), json("Service Unavailable"));
         }},
        {"business code", Fault::business("CONTENT_REJECTED", "内容不合规", {{"styleId", 9}}), 200,
         [](const HttpResult& r) {
             EXPECT_EQ(r.json().value("code", json()), json(1));
             EXPECT_EQ(r.json().value("message", json()), json("内容不合规"));
             EXPECT_EQ(r.json().value("data", json()), json({{"styleId", 9}, {"businessCode", "CONTENT_REJECTED"}}));
         }},
        {"not JSON", Fault::notJson(), 200,
         [](const HttpResult& r) {
             EXPECT_TRUE(r.json().is_discarded());
             EXPECT_TRUE(r.header("Content-Type").startsWith("application/json"));
         }},
        {"wrong envelope types", Fault::wrongEnvelopeTypes(), 200,
         [](const HttpResult& r) {
             EXPECT_TRUE(r.json().at("code").is_string());
             EXPECT_TRUE(r.json().at("message").is_number());
             EXPECT_TRUE(r.json().at("data").is_array());
         }},
        {"malformed with a status", Fault::malformedBody("[1,2", 502), 502,
         [](const HttpResult& r) { EXPECT_EQ(r.body, "[1,2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter grows from case to case, so each case compares with its own starting value.
        const int callsBefore = routeCalls();
        // Without a count the fault serves one request, so the second request below reaches the
        // route again.
        server().injectFault("GET", "/api/items", c.fault);

        const auto faulted = m_client.get(url(QStringLiteral("/api/items")));
        ASSERT_TRUE(faulted.finished);
        EXPECT_EQ(faulted.status, c.status);
        c.check(faulted);
        // The fault answers in place of the handler, which must not have run.
        EXPECT_EQ(routeCalls(), callsBefore);
        // The log records the status the client received, not the one the route would have given.
        EXPECT_EQ(server().requests().back().status, c.status);

        const auto next = m_client.get(url(QStringLiteral("/api/items")));
        EXPECT_EQ(next.status, 200);
        EXPECT_EQ(routeCalls(), callsBefore + 1);
    }
}

TEST_F(StandinServerTest, FaultsCountDownAndMatchMethodAndPattern) {
    server().route("GET", "/api/{name}", [](const StandinRequest&) { return ok(); });
    server().route("POST", "/api/{name}", [](const StandinRequest&) { return ok(); });
    server().route("GET", "/api/items/{id}", [](const StandinRequest&) { return ok(); });
    // The count of 2 goes down only for requests that fit both the method and the pattern.
    server().injectFault("GET", "/api/items/{id}", Fault::status(500), 2);

    struct Step {
        QByteArray method;
        QString path;
        int status;
    };
    // The order matters: the first two requests do not match and must leave the count alone, the
    // next two use it up, and the last finds the route answering again.
    const std::vector<Step> steps = {
        {"POST", "/api/items", 200},   // other method
        {"GET", "/api/other", 200},    // other path
        {"GET", "/api/items/1", 500},  // first of two
        {"GET", "/api/items/2", 500},  // second of two
        {"GET", "/api/items/3", 200},  // spent
    };
    for (const auto& step : steps) {
        SCOPED_TRACE((step.method + " " + step.path.toUtf8()).toStdString());
        EXPECT_EQ(m_client.send(step.method, url(step.path)).status, step.status);
    }

    // An empty method stands for every method. An unlimited fault is not used up by requests and
    // stays until clearFaults.
    server().injectFault("", "/api/*", Fault::status(502), StandinServer::kUnlimited);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_client.get(url(QStringLiteral("/api/other"))).status, 502);
    server().clearFaults();
    EXPECT_EQ(m_client.get(url(QStringLiteral("/api/other"))).status, 200);

    // A fault that could serve no request is refused when it is injected.
    EXPECT_THROW(server().injectFault("GET", "/api/x", Fault::status(500), 0), std::invalid_argument);
}

TEST_F(StandinServerTest, HeldRequestAnswersAfterLaterOnesOnceReleased) {
    countingRoute("GET", "/slow", "slow");
    countingRoute("GET", "/fast", "fast");
    server().injectFault("GET", "/slow", Fault::hold());

    auto* slow = m_client.start("GET", url(QStringLiteral("/slow")));
    // Starting a request does not wait for it, so the test waits until the server really holds it;
    // otherwise /fast might arrive first.
    ASSERT_TRUE(corvane::testing::waitUntil([&] { return server().heldRequestCount() == 1; }));
    EXPECT_FALSE(server().requests().at(0).status.has_value());  // logged on arrival, not answered yet

    // Answered while /slow is still waiting, so a held request must not block the others or keep
    // the state lock.
    const auto fast = m_client.get(url(QStringLiteral("/fast")));
    EXPECT_EQ(fast.status, 200);
    EXPECT_FALSE(slow->isFinished());

    server().releaseHeldRequests();
    const auto released = TestHttpClient::finish(slow);
    EXPECT_EQ(released.status, 200);
    // Holding only delays: once released, the request is answered by its own route.
    EXPECT_EQ(released.json()["data"]["route"], "slow");
    EXPECT_EQ(server().heldRequestCount(), 0);
    const auto log = server().requests();
    ASSERT_EQ(log.size(), 2u);
    // The log keeps the order of arrival, so /slow stays first although it was answered last, and
    // its entry now has a status.
    EXPECT_EQ(log[0].path, "/slow");
    EXPECT_EQ(log[0].status, 200);
}

TEST_F(StandinServerTest, DelayedFaultsActAfterTheirWait) {
    countingRoute("GET", "/api/items", "items");
    // Two faults on the same pattern are used in the order they were injected, one for each
    // request.
    server().injectFault("GET", "/api/items", Fault::delayed(std::chrono::milliseconds(20)));
    server().injectFault("GET", "/api/items", Fault::status(503).after(std::chrono::milliseconds(20)));

    EXPECT_EQ(m_client.get(url(QStringLiteral("/api/items"))).status, 200);  // the delay alone lets the route answer
    EXPECT_EQ(m_client.get(url(QStringLiteral("/api/items"))).status, 503);
    // Only the first request reached the handler; the second was answered by its fault after the
    // wait.
    EXPECT_EQ(routeCalls(), 1);
}

TEST_F(StandinServerTest, DroppedConnectionIsANetworkErrorForQt) {
    countingRoute("GET", "/api/items", "items");
    countingRoute("POST", "/api/items", "items");
    // Runs for both methods, since a client may treat a lost connection differently for a GET and
    // a POST.
    for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST")}) {
        SCOPED_TRACE(method.toStdString());
        server().clearLog();
        {
            // The counter carries over from the previous round, so it is set back, under the lock
            // since handlers write it.
            auto lock = server().lockState();
            m_routeCalls = 0;
        }
        // Unlimited, so that a request the client sends again by itself would be dropped too.
        server().injectFault(method.toStdString(), "/api/items", Fault::dropConnection(), StandinServer::kUnlimited);
        const QByteArray body = method == "POST" ? "{}" : "";

        const auto result = m_client.send(method, url(QStringLiteral("/api/items")), body);
        ASSERT_TRUE(result.finished);
        // Zero means that no HTTP status arrived at all.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.error, QNetworkReply::RemoteHostClosedError) << result.errorString.toStdString();
        EXPECT_EQ(routeCalls(), 0);
        const auto log = server().requests();
        ASSERT_FALSE(log.empty());
        // One send may leave more than one entry, so each is checked: a dropped request is logged
        // but never gets a status.
        for (const auto& entry : log) {
            EXPECT_TRUE(entry.dropped);
            EXPECT_FALSE(entry.status.has_value());
        }

        // The unlimited fault has to be removed before the same request can show that the server
        // still answers.
        server().clearFaults();
        EXPECT_EQ(m_client.send(method, url(QStringLiteral("/api/items")), body).status, 200);
    }
}

TEST_F(StandinServerTest, BearerRoutesAnswer401UnlessTheTokenIsValid) {
    // The server checks the token before the handler runs and fills in userId from it, which the
    // handler sends back.
    server().route(
        "GET", "/api/mobile/auth/me", [](const StandinRequest& r) { return ok({{"userId", r.userId}}); },
        StandinServer::Access::Bearer);
    const auto tokens = server().auth().issueTokens("u1");
    // A second user's token is the one to expire, so the first user's stays valid for the last
    // case.
    const auto expired = server().auth().issueTokens("u2");
    server().auth().expireAccessToken(expired.accessToken);

    struct Case {
        const char* name;
        TestHttpClient::RawHeaders headers;
        int status;
        std::string message;
    };
    const auto bearer = [](const std::string& token) {
        return TestHttpClient::RawHeaders{{"Authorization", QByteArray::fromStdString("Bearer " + token)}};
    };
    // The messages separate three failures: no usable bearer token, a token that is not a known
    // access token, and one that has expired. A refresh token counts as unknown here, although it
    // was issued by the same call.
    const std::vector<Case> cases = {
        {"no header", {}, 401, "Missing access token"},
        {"other scheme", {{"Authorization", "Basic dTE6cA=="}}, 401, "Missing access token"},
        {"empty bearer", {{"Authorization", "Bearer "}}, 401, "Missing access token"},
        {"unknown token", bearer("at_nope"), 401, "Invalid access token"},
        {"refresh token as bearer", bearer(tokens.refreshToken), 401, "Invalid access token"},
        {"expired token", bearer(expired.accessToken), 401, "Access token expired"},
        {"valid token", bearer(tokens.accessToken), 200, "success"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = m_client.get(url(QStringLiteral("/api/mobile/auth/me")), c.headers);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.json().value("code", json()), json(c.status == 200 ? 0 : 401));
        EXPECT_EQ(result.json().value("message", json()), json(c.message));
    }
    EXPECT_EQ(m_client.get(url(QStringLiteral("/api/mobile/auth/me")), bearer(tokens.accessToken)).json()["data"],
              json({{"userId", "u1"}}));

    // Reaches the token that has just been accepted, which now gives a 401 and no longer leads to
    // a user.
    server().auth().expireAllAccessTokens();
    EXPECT_EQ(m_client.get(url(QStringLiteral("/api/mobile/auth/me")), bearer(tokens.accessToken)).status, 401);
    EXPECT_EQ(server().auth().userForAccessToken(tokens.accessToken), std::nullopt);

    // The refresh token outlives the access token until it is revoked.
    EXPECT_EQ(server().auth().userForRefreshToken(tokens.refreshToken), "u1");
    server().auth().revokeRefreshToken(tokens.refreshToken);
    EXPECT_EQ(server().auth().userForRefreshToken(tokens.refreshToken), std::nullopt);
    // Another sign-in of the same user gives new tokens instead of repeating the old ones.
    EXPECT_NE(server().auth().issueTokens("u1"), tokens);
}

TEST_F(StandinServerTest, StopReturnsWithALiveQtClientAndDropsHeldRequests) {
    countingRoute("GET", "/api/items", "items");
    // The client uses the server first, so it may still hold open connections when stop is called.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(m_client.get(url(QStringLiteral("/api/items"))).status, 200);
    // No route exists for this path; a fault needs only its own pattern to act.
    server().injectFault("GET", "/held", Fault::hold());
    auto* held = m_client.start("GET", url(QStringLiteral("/held")));
    ASSERT_TRUE(corvane::testing::waitUntil([&] { return server().heldRequestCount() == 1; }));

    // Must return while a request is still held, which means ending that request instead of
    // waiting for its release.
    server().stop();  // the client and its manager are still alive
    EXPECT_FALSE(server().isRunning());

    const auto heldResult = TestHttpClient::finish(held);
    ASSERT_TRUE(heldResult.finished);
    // The held request ends without any answer, so the client sees a network error and no status.
    EXPECT_EQ(heldResult.status, 0);
    EXPECT_NE(heldResult.error, QNetworkReply::NoError);
    const auto after = m_client.get(url(QStringLiteral("/api/items")));
    // Refused rather than timed out: nothing listens on the port any more.
    EXPECT_EQ(after.error, QNetworkReply::ConnectionRefusedError);
    server().stop();  // again: nothing to do
}

TEST(StandinServerStart, ListensOnTheGivenPortAndRefusesABusyOne) {
    StandinServer first;
    // Port 0 lets the system choose a free port, and port() then tells which one it was.
    first.start(0);
    ASSERT_GT(first.port(), 0);
    EXPECT_EQ(first.baseUrl(), "http://127.0.0.1:" + std::to_string(first.port()));

    StandinServer second;
    try {
        // The first server still listens, so this start has to throw; the message names the port
        // so that the clash can be found.
        second.start(first.port());
        FAIL() << "a busy port must not be accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "corvane-standin could not listen on 127.0.0.1 at port " + std::to_string(first.port()));
    }
    // A failed start must not leave the second server looking as if it were running.
    EXPECT_FALSE(second.isRunning());
}

TEST(PathPatternTest, MatchesSegmentsParametersAndRest) {
    struct Case {
        const char* pattern;
        const char* path;
        std::optional<std::map<std::string, std::string>> params;
    };
    const std::vector<Case> cases = {
        {"/api/projects/{id}", "/api/projects/42", std::map<std::string, std::string>{{"id", "42"}}},
        {"/api/projects/{id}", "/api/projects/", std::nullopt},
        {"/api/projects/{id}", "/api/projects/42/copies", std::nullopt},
        {"/api/projects", "/api/projects/", std::nullopt},
        {"/api/*", "/api", std::map<std::string, std::string>{}},
        {"/api/*", "/api/a/b", std::map<std::string, std::string>{}},
        {"/api/*", "/apix", std::nullopt},
        {"/a/{x}/*", "/a/1/b/c", std::map<std::string, std::string>{{"x", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        EXPECT_EQ(PathPattern(c.pattern).match(c.path), c.params);
    }
    // "*" stands for the rest of the path, so nothing may follow it, and the pattern is refused
    // when it is built.
    EXPECT_THROW(PathPattern("/a/*/b"), std::invalid_argument);
}

// Uses the shared fixture as it comes, in contrast to the bare server above, to show that the
// service endpoints are in place.
class StandinFixtureTest : public StandinFixture {};

TEST_F(StandinFixtureTest, ServesTheServiceEndpoints) {
    TestHttpClient client;
    const auto result = client.get(standinUrl(QStringLiteral("/standin/health")));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.json().value("data", json()), json({{"status", "up"}}));
}

}  // namespace
}  // namespace corvane::standin

namespace corvane::standin {
namespace {

// A number registered again after its account was cancelled is a new account with none of the
// old one's data, under the old public user number, as the cancellation dialog promises.
TEST(StandinAccountsTest, ARegistrationAfterACancellationKeepsTheUserNumberButNotTheAccount) {
    StandinAccounts accounts;
    const StandinAccount first = accounts.accountForMobile("13800000001");
    const StandinAccount other = accounts.accountForMobile("13800000002");
    // On a first registration the public number is simply the account's id.
    EXPECT_EQ(first.number, first.id);
    accounts.removeAccount(first.id);
    // The same mobile number gets a new id, so nothing stored under the old id belongs to it, but
    // it gets its former public number back.
    const StandinAccount again = accounts.accountForMobile("13800000001");
    EXPECT_NE(again.id, first.id);
    EXPECT_EQ(again.number, first.number);
    // The other account keeps a number of its own, so the kept number goes with the mobile it was
    // first given to.
    EXPECT_NE(other.number, first.number);
}

}  // namespace
}  // namespace corvane::standin
