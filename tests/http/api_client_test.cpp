#include "app/core/api_client.h"

#include "app/core/api_envelope.h"
#include "app/core/api_http_client.h"
#include "app/core/app_error.h"
#include "platform/json_nesting.h"
#include "platform/logger.h"
#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "tests/http/http_test_support.h"
#include "tests/support/nested_json.h"
#include "tests/support/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::httpErrorOf;
using corvane::testing::ScopedStandin;
using nlohmann::json;
using platform::HttpResponse;
using standin::StandinRequest;

class ApiClientTest : public ::testing::Test {
protected:
    ApiClientTest() {
        // Puts the request as the server saw it into the reply, where the tests read it under
        // "data". A repeated query key keeps its last value, a form part becomes "name=content",
        // and a missing X-Trace header becomes an empty string.
        const auto echo = [](const StandinRequest& request) {
            json query = json::object();
            for (const auto& [key, value] : request.query) query[key] = value;
            json parts = json::array();
            for (const auto& part : request.formParts) parts.push_back(part.name + "=" + part.content);
            return standin::ok({{"method", request.method},
                                {"query", query},
                                {"body", request.body},
                                {"parts", parts},
                                {"trace", request.header("X-Trace").value_or("")}});
        };
        // One echo answers all four verbs, so a request sent with the wrong one shows up as a
        // wrong "method" in the reply and not as an unknown route.
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) m_standin->route(method, "/t/orders/{id}", echo);
        ApiHttpClientDependencies parts;
        parts.clock = &m_clock;
        m_api = std::make_unique<ApiClient>(createApiHttpClient(m_standin.baseUrl(), std::move(parts)));
    }

    // The client is built on a pointer to this clock. Members are destroyed in reverse order, so
    // the clock, the server and the log capture, declared before m_api, all outlive it.
    platform::ManualClock m_clock;
    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    platform::LogCapture m_log;
    std::unique_ptr<ApiClient> m_api;
};

TEST_F(ApiClientTest, EachVerbSendsItsMethodAndBody) {
    ApiRequestOptions traced;
    traced.headers.set(QStringLiteral("X-Trace"), QStringLiteral("t-1"));
    traced.extras.insert(QStringLiteral("purpose"), QStringLiteral("test"));
    platform::HttpMultipartBody form;
    form.fields.append({QStringLiteral("title"), QStringLiteral("第一集")});
    // One call and what the echo should report for it; the name marks a failure through
    // SCOPED_TRACE.
    struct Case {
        const char* name;
        std::function<QCoro::Task<HttpResponse>(ApiClient&)> call;
        std::string method;
        json query;
        std::string body;
        json parts;
    };
    // A braced list of pairs that begin with a string makes a json object, so {{"page", "2"}} is
    // {"page":"2"}. The empty values are spelled json::object() and json::array() because plain
    // empty braces would give null, which equals neither.
    const std::vector<Case> cases = {
        {"get with query",
         [&](ApiClient& api) {
             return api.get(QStringLiteral("/t/orders/7"), {{QStringLiteral("page"), QStringLiteral("2")}}, traced);
         },
         "GET", {{"page", "2"}}, "", json::array()},
        {"post json", [&](ApiClient& api) { return api.post(QStringLiteral("/t/orders/7"), json{{"n", 1}}, traced); },
         "POST", json::object(), R"({"n":1})", json::array()},
        {"put", [](ApiClient& api) { return api.put(QStringLiteral("/t/orders/7"), json{{"n", 2}}); }, "PUT",
         json::object(), R"({"n":2})", json::array()},
        {"delete without body", [](ApiClient& api) { return api.del(QStringLiteral("/t/orders/7")); }, "DELETE",
         json::object(), "", json::array()},
        {"delete with body", [](ApiClient& api) { return api.del(QStringLiteral("/t/orders/7"), json{{"why", "x"}}); },
         "DELETE", json::object(), R"({"why":"x"})", json::array()},
        {"upload", [&](ApiClient& api) { return api.upload(QStringLiteral("/t/orders/7"), form); }, "POST",
         json::object(), "", json::array({"title=第一集"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = awaitTask(c.call(*m_api));
        EXPECT_EQ(response.statusCode, 200);
        const auto& data = response.body.at("data");
        EXPECT_EQ(data.at("method"), c.method);
        EXPECT_EQ(data.at("query"), c.query);
        // A multipart body carries a boundary string between its parts, so the upload case
        // compares the parsed parts and leaves the raw body alone.
        if (c.parts.empty()) {
            EXPECT_EQ(data.at("body"), c.body);
        }
        EXPECT_EQ(data.at("parts"), c.parts);
    }
    // The loop does not look at the header or the extras. The header is read back from the
    // server's echo, while the extra is found on the request attached to the response.
    const auto traceCheck = awaitTask(m_api->get(QStringLiteral("/t/orders/7"), {}, traced));
    EXPECT_EQ(traceCheck.body.at("data").at("trace"), "t-1");
    EXPECT_EQ(traceCheck.request.extras.value(QStringLiteral("purpose")), QStringLiteral("test"));

    const auto bytes = awaitTask(m_api->download(QStringLiteral("/t/orders/7")));
    // A download leaves the decoded body null even though the server sent JSON; the content is
    // only in the bytes, so the test parses them itself.
    EXPECT_TRUE(bytes.body.is_null());
    EXPECT_EQ(json::parse(bytes.bytes.toStdString()).at("data").at("method"), "GET");
    // The capture has been open since the fixture was built, so this covers every exchange above:
    // successful ones log nothing.
    EXPECT_TRUE(m_log.lines().empty()) << m_log.joined().toStdString();
}

TEST_F(ApiClientTest, AFailureIsNotedByItsLabelAndPassedOnUnchanged) {
    // The fault is registered under the route's pattern, not under the path that is requested, so
    // it applies to order 42.
    m_standin->injectFault("GET", "/t/orders/{id}", standin::Fault::status(404, {}, "no such order"));
    const auto error = httpErrorOf(m_api->get(QStringLiteral("/t/orders/42?expand=items")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), platform::HttpClientErrorKind::badResponse);
    EXPECT_EQ(error->statusCode(), 404);
    EXPECT_EQ(error->response()->body.at("message"), "no such order");
    // The label is the path with its id replaced and its query dropped: /t/orders/42?expand=items
    // is logged as /t/orders/{id}.
    EXPECT_TRUE(m_log.joined().contains(QStringLiteral("api_client.response.error | request=GET /t/orders/{id}")))
        << m_log.joined().toStdString();
}

TEST_F(ApiClientTest, AReplyNestedPastTheBoundIsNoEnvelopeWhateverItsStatus) {
    using corvane::testing::nestedJsonArrays;
    using corvane::testing::nestedJsonObjects;
    // The cases are built from the platform's own constant, so they move along when the bound
    // changes.
    constexpr int bound = platform::kMaxJsonNesting;
    const QString notAnObject = QStringLiteral("orders returned a non-object envelope");
    struct Case {
        const char* name;
        std::string body;
        int status;
        // Whether the body is expected to be parsed; if not, the response's body is null and only
        // its bytes are there.
        bool decoded;
        QString failure;  // of every envelope reader
    };
    // The message tells how far a reader got. Arrays at the bound are parsed but are no object;
    // objects at the bound are an object and fail later, at the envelope's fields. One level more
    // and the body is null, which is again no object, whatever was sent. The depths of 12,000 and
    // 100,000 are there for code that recurses once per level. Cases with an error status have no
    // message, as the readers are not run on them.
    const std::vector<Case> cases = {
        {"arrays at the bound", nestedJsonArrays(bound), 200, true, notAnObject},
        {"objects at the bound", nestedJsonObjects(bound), 200, true,
         QStringLiteral("orders returned invalid envelope fields")},
        {"arrays past the bound", nestedJsonArrays(bound + 1), 200, false, notAnObject},
        {"objects past the bound", nestedJsonObjects(bound + 1), 200, false, notAnObject},
        {"12,000 arrays", nestedJsonArrays(12000), 200, false, notAnObject},
        {"100,000 arrays", nestedJsonArrays(100000), 200, false, notAnObject},
        {"100,000 objects", nestedJsonObjects(100000), 200, false, notAnObject},
        {"objects at the bound with an error status", nestedJsonObjects(bound), 500, true, {}},
        {"12,000 arrays with an error status", nestedJsonArrays(12000), 500, false, {}},
        {"100,000 objects with an error status", nestedJsonObjects(100000), 503, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a status line logged for an earlier case could satisfy the check for a
        // later one.
        m_log.clear();
        m_standin->injectFault("POST", "/t/orders/{id}", standin::Fault::malformedBody(c.body, c.status));

        // The task is not awaited yet, because the status decides whether it yields a response or
        // throws.
        auto task = m_api->post(QStringLiteral("/t/orders/1"), json{{"title", "第一集"}});
        std::optional<HttpResponse> response;
        if (c.status == 200) {
            response = awaitTask(task);
        } else {
            // A status such as 500 ends in an exception, and the response travels inside it;
            // taking it from there lets both paths share the checks below.
            const auto error = httpErrorOf(task);
            ASSERT_TRUE(error && error->response());
            EXPECT_EQ(error->statusCode(), c.status);
            EXPECT_TRUE(m_log.joined().contains(QStringLiteral("Status: %1").arg(c.status)))
                << "the logger wrote its block";
            response = error->response();
        }

        EXPECT_EQ(response->body.is_null(), !c.decoded);
        EXPECT_EQ(response->bytes.size(), static_cast<qsizetype>(c.body.size())) << "the bytes are kept as received";
        if (c.failure.isEmpty()) continue;
        // The first reader gets the decoded body alone, the other two the whole response. All
        // three must refuse with the same message, so a caller sees no difference between them.
        const std::vector<std::function<void()>> readers = {
            [&] { parseApiEnvelope(response->body, QStringLiteral("orders")); },
            [&] { checkApiEnvelope(*response, QStringLiteral("orders")); },
            [&] { requireEnvelopeData(*response, QStringLiteral("orders")); },
        };
        for (const auto& read : readers) {
            // Only this exception type is accepted: another one would leave the try block and fail
            // the test, and a normal return reaches ADD_FAILURE.
            try {
                read();
                ADD_FAILURE() << "the reader accepted the body";
            } catch (const WorkbenchDataException& failure) {
                EXPECT_EQ(failure.message(), c.failure);
            }
        }
    }
}

TEST_F(ApiClientTest, CloseRefusesNewRequests) {
    m_api->close();
    // The refusal comes as an ordinary HTTP error and is logged under the same kind of label as a
    // failed reply, while the server's empty request list shows that nothing was sent.
    const auto error = httpErrorOf(m_api->post(QStringLiteral("/t/orders/1")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("The HTTP client is closed and takes no new requests"));
    EXPECT_TRUE(m_log.joined().contains(QStringLiteral("api_client.response.error | request=POST /t/orders/{id}")));
    EXPECT_TRUE(m_standin->requests().empty());
}

}  // namespace
}  // namespace corvane
