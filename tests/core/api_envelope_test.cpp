/*
 * Pins down how API responses become data or errors: the label that names a request, the strict
 * and the loose envelope checks, the lenient reader, and the guard around a whole request. Most
 * tests walk a table of bodies and compare either the returned value or the exact error text.
 * Malformed envelopes raise WorkbenchDataException, while a well-formed failure code raises a
 * business exception or an HTTP-client error, depending on the function called. The coroutine
 * helpers near the end supply requests that answer or fail without a network.
 */
#include "app/core/api_envelope.h"
#include "app/core/api_request.h"
#include "app/core/app_error.h"
#include "app/core/app_exceptions.h"

#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvane;
using corvane::testing::awaitTask;
using namespace nlohmann::literals;
using nlohmann::json;
using platform::HttpClientError;
using platform::HttpClientErrorKind;
using platform::HttpResponse;

namespace {

// Format errors start with this label, which is why the expected texts in the tables begin with a
// space.
const QString kLabel = QStringLiteral("OrdersRemoteDataSource.fetchOrderDetail");

HttpResponse responseWith(json body, int status = 200) {
    HttpResponse response;
    response.statusCode = status;
    response.body = std::move(body);
    // The request is filled in because a failure code must carry it along; the 404 case below
    // reads the path back from the error.
    response.request.method = QStringLiteral("GET");
    response.request.path = QStringLiteral("/api/mobile/orders/42");
    return response;
}

// The text of the WorkbenchDataException that read throws, or "" when it throws none.
template <class Read>
std::string formatFailureOf(Read read) {
    // Catches this one type and no other. An HttpClientError escapes and fails the test, so a body
    // with a wrong kind of failure cannot pass as a format error. An EXPECT that fails inside read
    // does not throw and is reported separately.
    try {
        read();
    } catch (const WorkbenchDataException& e) {
        return e.message().toStdString();
    }
    return {};
}

}  // namespace

TEST(ApiRequestLabel, HidesIdsAndDropsQueryAndFragment) {
    struct Case {
        const char* method;
        const char* path;
        const char* expected;
    };
    // A segment becomes {id} when it is all digits or a complete UUID in either letter case.
    // "a1b2", "12.5", "-3" and a UUID one digit short stay as they are. The test is made on the
    // percent-decoded segment, so "%34%32" counts as 42, but a segment that is kept keeps its
    // encoded spelling. Empty segments survive, an empty path becomes "/", and a full URL loses
    // its scheme and host.
    const Case cases[] = {
        {"GET", "/api/mobile/orders/42", "GET /api/mobile/orders/{id}"},
        {"get", "/api/mobile/orders/42?page=2#top", "GET /api/mobile/orders/{id}"},
        {"post", "/api/v2/a1b2/007", "POST /api/v2/a1b2/{id}"},
        {"PUT", "/projects/3F2504E0-4F89-11D3-9A0C-0305E82C3301/title", "PUT /projects/{id}/title"},
        {"GET", "/projects/3f2504e0-4f89-11d3-9a0c-0305e82c3301", "GET /projects/{id}"},
        {"GET", "/projects/3f2504e0-4f89-11d3-9a0c-0305e82c330", "GET /projects/3f2504e0-4f89-11d3-9a0c-0305e82c330"},
        {"GET", "/orders/%34%32", "GET /orders/{id}"},
        {"GET", "/agreements/%E7%94%A8%E6%88%B7", "GET /agreements/%E7%94%A8%E6%88%B7"},
        {"GET", "/bad/%zz/%4", "GET /bad/%zz/%4"},
        {"GET", "", "GET /"},
        {"GET", "?only=query", "GET /"},
        {"delete", "api/5", "DELETE api/{id}"},
        {"GET", "/a//b/", "GET /a//b/"},
        {"GET", "https://api.example.test/api/5?x=1", "GET /api/{id}"},
        {"GET", "/v-12/12.5/-3", "GET /v-12/12.5/-3"},
        {"GET", "/用户/42", "GET /用户/{id}"},
        // Download tokens, however they are spelt, never reach a label.
        {"GET", "/api/mobile/v2/workbench/downloads/tok-1", "GET /api/mobile/v2/workbench/downloads/{token}"},
        {"GET", "/api/mobile/v2/workbench/downloads/a%2Fb%3Fc", "GET /api/mobile/v2/workbench/downloads/{token}"},
        {"GET", "/api/mobile/v2/workbench/projects/3/script-copies/4/downloads/episodes",
         "GET /api/mobile/v2/workbench/projects/{id}/script-copies/{id}/downloads/episodes"},
        {"GET", "/api/mobile/v2/workbench/images/download/x.y", "GET /api/mobile/v2/workbench/images/download/{token}"},
    };
    for (const auto& c : cases) {
        // The rows share one assertion, so the trace is what tells which of them failed.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(apiRequestLabel(QString::fromUtf8(c.method), QString::fromUtf8(c.path)).toStdString(), c.expected);
    }
}

TEST(ApiEnvelope, ParseApiEnvelopeReturnsDataOrNamesWhatIsWrong) {
    struct Case {
        const char* name;
        json body;
        std::string expectedError;  // "" when the data object is returned
    };
    // The strict reader wants an integer code, a text message and object data; 0.0 is refused
    // although it equals 0. Once those fields hold, a code other than 0 is a business failure just
    // when it is 1 and businessCode is non-blank text. Code 2 with a valid businessCode is
    // therefore still a format error.
    const Case cases[] = {
        {"success", R"({"code":0,"message":"ok","data":{"id":1},"timestamp":"ignored"})"_json, ""},
        {"empty data", R"({"code":0,"message":"ok","data":{}})"_json, ""},
        {"list body", R"([1,2])"_json, " returned a non-object envelope"},
        {"null body", json(), " returned a non-object envelope"},
        {"no message", R"({"code":0,"data":{}})"_json, " returned invalid envelope fields"},
        {"null message", R"({"code":0,"message":null,"data":{}})"_json, " returned invalid envelope fields"},
        {"real code", R"({"code":0.0,"message":"ok","data":{}})"_json, " returned invalid envelope fields"},
        {"text code", R"({"code":"0","message":"ok","data":{}})"_json, " returned invalid envelope fields"},
        {"list data", R"({"code":0,"message":"ok","data":[]})"_json, " returned invalid envelope fields"},
        {"no data", R"({"code":0,"message":"ok"})"_json, " returned invalid envelope fields"},
        {"blank business code", R"({"code":1,"message":"no","data":{"businessCode":"  "}})"_json,
         " returned invalid business failure"},
        {"no business code", R"({"code":1,"message":"no","data":{}})"_json, " returned invalid business failure"},
        {"numeric business code", R"({"code":1,"message":"no","data":{"businessCode":7}})"_json,
         " returned invalid business failure"},
        {"code 2 with business code", R"({"code":2,"message":"no","data":{"businessCode":"E"}})"_json,
         " returned invalid business failure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = formatFailureOf([&] {
            const json data = parseApiEnvelope(c.body, kLabel);
            // Reached only when nothing was thrown, so at("data") is not evaluated for the rows
            // whose body has no data or is a list.
            EXPECT_EQ(data, c.body.at("data"));
        });
        // An empty expectation means that no exception came. Otherwise the whole text must match,
        // for example "OrdersRemoteDataSource.fetchOrderDetail returned a non-object envelope".
        EXPECT_EQ(failure, c.expectedError.empty() ? "" : kLabel.toStdString() + c.expectedError);
    }
}

TEST(ApiEnvelope, ParseApiEnvelopeRaisesTheBusinessFailureWithItsFields) {
    struct Case {
        const char* name;
        json styleId;
        std::optional<qint64> expectedStyleId;
    };
    // A style id counts only as a positive integer: 7 is kept, while 0, -2, the text "7" and the
    // real 7.0 give no id. A bad id does not spoil the failure itself, which is raised with its
    // other fields intact.
    const Case cases[] = {
        {"positive style", json(7), 7},
        {"zero style", json(0), std::nullopt},
        {"negative style", json(-2), std::nullopt},
        {"text style", json("7"), std::nullopt},
        {"real style", json(7.0), std::nullopt},
        {"no style", json(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json body = R"({"code":1,"message":"余额不足","data":{"businessCode":" QUOTA_EXCEEDED ","left":0}})"_json;
        // A null styleId in the table stands for a missing key, so the last row tests absence and
        // not a JSON null.
        if (!c.styleId.is_null()) body["data"]["styleId"] = c.styleId;
        try {
            parseApiEnvelope(body, QStringLiteral("script copy detail"));
            // Without this a call that throws nothing would pass unnoticed, since the checks sit
            // in the catch block.
            ADD_FAILURE() << "no business failure";
        } catch (const WorkbenchV2BusinessException& e) {
            EXPECT_EQ(e.businessCode().toStdString(), " QUOTA_EXCEEDED ");  // untrimmed
            EXPECT_EQ(e.code(), e.businessCode());
            EXPECT_EQ(e.message(), QStringLiteral("余额不足"));
            EXPECT_EQ(e.label().toStdString(), "script copy detail");
            // The whole data object travels with the exception, including keys such as "left" that
            // have no accessor checked here.
            EXPECT_EQ(e.data(), body["data"]);
            EXPECT_EQ(e.styleId(), c.expectedStyleId);
            // The two spaces after the first comma are intended: one separates the fields, the
            // other belongs to the untrimmed business code.
            EXPECT_EQ(e.toString(),
                      QStringLiteral("WorkbenchV2BusinessException(script copy detail,  QUOTA_EXCEEDED , 余额不足)"));
            // what() must be UTF-8, or the Chinese message would not survive the way back into a
            // QString.
            EXPECT_EQ(QString::fromUtf8(e.what()), e.toString());
        }
    }
    const WorkbenchBusinessFailure plain(QStringLiteral("E1"), QStringLiteral("busy"));
    EXPECT_EQ(plain.toString().toStdString(), "WorkbenchBusinessFailure(E1, busy)");
}

TEST(ApiEnvelope, CheckApiEnvelopeAcceptsLooseMessagesAndTurnsFailureCodesIntoBadResponses) {
    struct Case {
        const char* name;
        json body;
        std::string expectedError;  // "" when the envelope is accepted
        std::string expectedMessage;
    };
    // Looser than parseApiEnvelope: a missing or null message becomes "Unknown error", and data
    // may be a list or absent. The code must still be an integer, a message that is present must
    // be text, and a timestamp may be absent, null or an integer, so 1.5 and "now" are refused.
    const Case cases[] = {
        {"success", R"({"code":0,"message":"ok","data":{"a":1},"timestamp":1700000000})"_json, "", "ok"},
        {"no message", R"({"code":0,"data":{}})"_json, "", "Unknown error"},
        {"null message", R"({"code":0,"message":null,"data":[]})"_json, "", "Unknown error"},
        {"null timestamp", R"({"code":0,"message":"ok","timestamp":null})"_json, "", "ok"},
        {"list body", R"([])"_json, " returned a non-object envelope", ""},
        {"real code", R"({"code":0.0,"message":"ok"})"_json, " returned invalid envelope fields", ""},
        {"absent code", R"({"message":"ok"})"_json, " returned invalid envelope fields", ""},
        {"numeric message", R"({"code":0,"message":5})"_json, " returned invalid envelope fields", ""},
        {"real timestamp", R"({"code":0,"message":"ok","timestamp":1.5})"_json, " returned invalid envelope fields",
         ""},
        {"text timestamp", R"({"code":0,"message":"ok","timestamp":"now"})"_json,
         " returned invalid envelope fields", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = formatFailureOf([&] {
            const ApiEnvelope envelope = checkApiEnvelope(responseWith(c.body), kLabel);
            EXPECT_EQ(envelope.code, 0);
            EXPECT_EQ(envelope.message.toStdString(), c.expectedMessage);
        });
        EXPECT_EQ(failure, c.expectedError.empty() ? "" : kLabel.toStdString() + c.expectedError);
    }

    try {
        // Code 5 comes with a businessCode, yet this function raises the HTTP-client error and not
        // the business exception. The user's message comes from the body, the status from the
        // response.
        checkApiEnvelope(responseWith(R"({"code":5,"message":"订单不存在","data":{"businessCode":"X"}})"_json, 404),
                         kLabel);
        ADD_FAILURE() << "no HTTP-client error";
    } catch (const HttpClientError& e) {
        EXPECT_EQ(e.kind(), HttpClientErrorKind::badResponse);
        EXPECT_EQ(e.message(), QStringLiteral("订单不存在"));
        EXPECT_EQ(e.statusCode(), 404);
        // ASSERT, because the next line dereferences the response and must not run without one.
        ASSERT_TRUE(e.response());
        EXPECT_EQ(e.response()->body["code"], 5);
        EXPECT_EQ(e.request().path.toStdString(), "/api/mobile/orders/42");
    }
}

TEST(ApiEnvelope, RequireEnvelopeDataWantsAnObject) {
    struct Case {
        const char* name;
        json body;
        std::string expectedError;
    };
    // The envelope is checked first, so a list body gives the envelope error. Success without
    // object data gets its own text, which ends in the server's message or in the default: "ok" in
    // the second row, "Unknown error" in the third.
    const Case cases[] = {
        {"object data", R"({"code":0,"message":"ok","data":{"id":3}})"_json, ""},
        {"list data", R"({"code":0,"message":"ok","data":[1]})"_json, " returned success without object data: ok"},
        {"no data, no message", R"({"code":0})"_json, " returned success without object data: Unknown error"},
        {"list body", R"([{"code":0}])"_json, " returned a non-object envelope"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = formatFailureOf([&] {
            const json data = requireEnvelopeData(responseWith(c.body), kLabel);
            EXPECT_EQ(data, c.body.at("data"));
        });
        EXPECT_EQ(failure, c.expectedError.empty() ? "" : kLabel.toStdString() + c.expectedError);
    }
    // The body's code decides, not the HTTP status: -1 fails even under status 200.
    EXPECT_THROW(requireEnvelopeData(responseWith(R"({"code":-1,"data":{}})"_json, 200), kLabel), HttpClientError);
}

TEST(ApiEnvelope, FromJsonReadsLenientlyWithDefaults) {
    struct Case {
        const char* name;
        json body;
        ApiEnvelope expected;
    };
    // Nothing here throws. The code 2.7 is cut to 2, the text "12" is read as 12, and true gives
    // -1; a numeric message 3 becomes "3", data that is not an object is dropped, and a body that
    // is no object yields a default envelope.
    const Case cases[] = {
        {"full", R"({"code":0,"message":"ok","data":{"a":1}})"_json, {0, QStringLiteral("ok"), R"({"a":1})"_json}},
        {"real code truncated", R"({"code":2.7})"_json, {2, QStringLiteral("Unknown error"), std::nullopt}},
        {"text code", R"({"code":"12","message":3})"_json, {12, QStringLiteral("3"), std::nullopt}},
        {"truth code", R"({"code":true,"data":[]})"_json, {-1, QStringLiteral("Unknown error"), std::nullopt}},
        {"not an object", R"("text")"_json, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApiEnvelope::fromJson(c.body), c.expected);
    }
}

namespace {

// Taken by value so that the coroutine frame owns the response.
QCoro::Task<HttpResponse> answering(HttpResponse response) { co_return response; }

template <class Error>
QCoro::Task<HttpResponse> failingWith(Error error) {
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // error is thus stored in the task and rethrown when it is awaited; without it the throw would
    // happen at the call.
    throw error;
    co_return HttpResponse{};
}

}  // namespace

TEST(GuardApiRequest, PassesResponsesAndHttpErrorsAndWrapsEverythingElse) {
    const QString failureText = QStringLiteral("Failed to fetch order detail");
    const HttpResponse ok = awaitTask(guardApiRequest(failureText, answering(responseWith(json{{"code", 0}}))));
    EXPECT_EQ(ok.body["code"], 0);

    // An HTTP-client error must come through unchanged, with its kind, message and stack trace and
    // without failureText in front, so that callers can still tell a timeout from other failures.
    try {
        awaitTask(guardApiRequest(failureText, failingWith(HttpClientError({
                                                                     .kind = HttpClientErrorKind::receiveTimeout,
                                                                     .message = QStringLiteral("slow"),
                                                                     .stackTrace = QStringLiteral("frame 1"),
                                                                 }))));
        ADD_FAILURE() << "no error";
    } catch (const HttpClientError& e) {
        EXPECT_EQ(e.kind(), HttpClientErrorKind::receiveTimeout);
        EXPECT_EQ(e.message(), QStringLiteral("slow"));
        EXPECT_EQ(e.stackTrace(), QStringLiteral("frame 1"));
    }

    struct Case {
        const char* name;
        // Holds a function and not a task, so that the request is created inside guardApiRequest
        // and an error thrown while creating it is caught there too.
        std::function<QCoro::Task<HttpResponse>()> request;
        std::string expected;
    };
    // The expected text is failureText, a colon and the error's message. The third lambda has no
    // co_ keyword, so it throws when called, before any task exists. The last one throws an int,
    // which has no message, hence "unknown error".
    const Case cases[] = {
        {"state error", [] { return failingWith(StateError(QStringLiteral("Session is stale"))); },
         "Failed to fetch order detail: Session is stale"},
        {"argument error", [] { return failingWith(ArgumentError(QStringLiteral("id"), QStringLiteral("must be positive"), 0)); },
         "Failed to fetch order detail: Invalid argument (id): must be positive: 0"},
        {"thrown before the request exists",
         []() -> QCoro::Task<HttpResponse> { throw StateError(QStringLiteral("no client")); },
         "Failed to fetch order detail: no client"},
        {"not an exception", [] { return failingWith(42); }, "Failed to fetch order detail: unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            awaitTask(guardApiRequest(failureText, c.request));
            ADD_FAILURE() << "no error";
        } catch (const PlainException& e) {
            EXPECT_EQ(e.message().toStdString(), c.expected);
        }
    }
}
