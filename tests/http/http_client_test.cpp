#include "platform/http_client.h"

#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "tests/http/http_test_support.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace corvane::platform {
namespace {

using corvane::testing::awaitTask;
using corvane::testing::httpErrorOf;
using corvane::testing::RecordingInterceptor;
using corvane::testing::ScopedStandin;
using nlohmann::json;
using standin::Fault;
using standin::StandinRequest;
using standin::StandinServer;
using namespace std::chrono_literals;


// Sets the two JSON headers for the whole client, so a test can see them arrive on a plain request
// and be replaced by a request's own header.
HttpClientOptions jsonOptions(const QUrl& baseUrl) {
    HttpClientOptions options;
    options.baseUrl = baseUrl;
    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    return options;
}

// Answers what it was sent: method, path, query, body and a few headers.
standin::StandinResponse echo(const StandinRequest& request) {
    json query = json::object();
    for (const auto& [key, value] : request.query) query[key] = value;
    json parts = json::array();
    for (const auto& part : request.formParts) {
        parts.push_back({{"name", part.name},
                         {"filename", part.filename},
                         {"contentType", part.contentType},
                         {"content", part.content}});
    }
    // A header that wasn't sent is reported as an empty string, so a test can't tell a missing
    // header from an empty one through the echo.
    return standin::ok({{"method", request.method},
                        {"path", request.path},
                        {"query", query},
                        {"body", request.body},
                        {"parts", parts},
                        {"contentType", request.header("Content-Type").value_or("")},
                        {"accept", request.header("Accept").value_or("")},
                        {"custom", request.header("X-Custom").value_or("")}});
}

// Fixture with a client that has no interceptors. The routes are added in the constructor body,
// when the server and the client already exist.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() {
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) server().route(method, "/t/echo", echo);
        server().route("POST", "/t/upload", echo);
        // This route answers at once. A request hangs here only after holdNext(), and once it is
        // released it still gets this answer.
        server().route("GET", "/t/hold", [](const StandinRequest&) { return standin::ok({{"held", true}}); });
    }

    StandinServer& server() { return m_standin.server(); }
    std::unique_ptr<HttpClient> makeClient() {
        return std::make_unique<HttpClient>(jsonOptions(m_standin.baseUrl()), &m_clock);
    }
    void holdNext(int times = 1) { server().injectFault("GET", "/t/hold", Fault::hold(), times); }
    // Also lets the client handle what it already has in hand (Qt may report a request as sent
    // in the turn after writing it), so that the clock moves in a known phase.
    void waitUntilHeld(int count) {
        ASSERT_TRUE(corvane::testing::waitUntil([&] { return server().heldRequestCount() == count; }));
        QCoreApplication::processEvents();
    }

    ManualClock m_clock;  // outlives the client and its requests
    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    // Built by a member function that reads m_standin and m_clock, so it has to be declared after
    // both of them.
    std::unique_ptr<HttpClient> m_client = makeClient();
};

TEST_F(HttpClientTest, SendsEachVerbWithItsBodyAndDecodesTheJsonReply) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<HttpResponse>(HttpClient&)> send;
        std::string method;
        std::string body;
    };
    // The table also covers edge cases of the body and path: a POST without a body sends an empty
    // one, raw bytes go out as they are without JSON quotes, and a path without its leading slash
    // still arrives as /t/echo.
    const std::vector<Case> cases = {
        {"get", [](HttpClient& c) { return c.get(QStringLiteral("/t/echo")); }, "GET", ""},
        {"post json", [](HttpClient& c) { return c.post(QStringLiteral("/t/echo"), json{{"a", 1}}); }, "POST",
         R"({"a":1})"},
        {"post without body", [](HttpClient& c) { return c.post(QStringLiteral("/t/echo")); }, "POST", ""},
        {"put json", [](HttpClient& c) { return c.put(QStringLiteral("t/echo"), json{{"b", "x"}}); }, "PUT",
         R"({"b":"x"})"},
        {"delete with body", [](HttpClient& c) { return c.del(QStringLiteral("/t/echo"), json{{"ids", {1, 2}}}); },
         "DELETE", R"({"ids":[1,2]})"},
        {"post bytes", [](HttpClient& c) { return c.post(QStringLiteral("/t/echo"), QByteArray("raw")); }, "POST",
         "raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = awaitTask(c.send(*m_client));
        EXPECT_EQ(response.statusCode, 200);
        const auto& data = response.body.at("data");
        EXPECT_EQ(data.at("method"), c.method);
        EXPECT_EQ(data.at("path"), "/t/echo");
        EXPECT_EQ(data.at("body"), c.body);
        EXPECT_EQ(data.at("accept"), "application/json");
        // Both views of the answer are kept: the decoded body has to equal what parsing the raw
        // bytes gives.
        EXPECT_EQ(json::parse(response.bytes.toStdString()), response.body);
        EXPECT_EQ(response.request.method, QString::fromStdString(c.method));
    }
}

// Parameters written in the path and those passed separately must both arrive. The value holds a
// space, "&", "=" and "+", which would split or change the query if they weren't encoded. The
// header set as x-custom is found as X-Custom, and the request's Accept replaces the client's
// default.
TEST_F(HttpClientTest, EncodesQueryValuesAndLetsRequestHeadersWin) {
    HttpRequestOptions options;
    options.headers.set(QStringLiteral("x-custom"), QStringLiteral("mine"));
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("text/plain"));
    const auto response = awaitTask(m_client->get(
        QStringLiteral("/t/echo?fixed=1"), {{QStringLiteral("q"), QStringLiteral("a b&c=d+e")}}, options));
    const auto& data = response.body.at("data");
    EXPECT_EQ(data.at("query"), json({{"fixed", "1"}, {"q", "a b&c=d+e"}}));
    EXPECT_EQ(data.at("custom"), "mine");
    EXPECT_EQ(data.at("accept"), "text/plain");
}

// An error status is still a full answer: the error carries the decoded body, the headers and the
// request, so callers can read the service's code and message from it.
TEST_F(HttpClientTest, StatusOutsideTwoHundredFailsAsBadResponseWithTheResponse) {
    for (const int status : {400, 401, 404, 405, 409, 429, 503}) {
        SCOPED_TRACE(status);
        server().injectFault("GET", "/t/echo", Fault::status(status, {{"retry-after", "3"}}, "nope"));
        const auto error = httpErrorOf(m_client->get(QStringLiteral("/t/echo")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), HttpClientErrorKind::badResponse);
        ASSERT_TRUE(error->response());
        EXPECT_EQ(error->statusCode(), status);
        EXPECT_EQ(error->response()->body.at("code"), status);
        EXPECT_EQ(error->response()->body.at("message"), "nope");
        // The server sent this name in lower case, so the lookup must ignore case.
        EXPECT_EQ(error->response()->headers.value(QStringLiteral("Retry-After")), QStringLiteral("3"));
        EXPECT_EQ(error->request().path, QStringLiteral("/t/echo"));
        EXPECT_FALSE(error->stackTrace().isEmpty());
    }
}

// The values must stay a list. A date has a comma of its own, so if repeated lines were joined
// with commas, nobody could tell two values from one date afterwards.
TEST_F(HttpClientTest, KeepsRepeatedRetryAfterLinesApartAndADateWhole) {
    struct Case {
        const char* name;
        standin::Headers headers;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"one number", {{"retry-after", "5"}}, {QStringLiteral("5")}},
        {"repeated", {{"retry-after", "5"}, {"retry-after", "7"}}, {QStringLiteral("5"), QStringLiteral("7")}},
        {"a date",
         {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}},
         {QStringLiteral("Wed, 21 Oct 2015 07:28:00 GMT")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().injectFault("GET", "/t/echo", Fault::status(503, c.headers));
        const auto error = httpErrorOf(m_client->get(QStringLiteral("/t/echo")));
        ASSERT_TRUE(error && error->response());
        EXPECT_EQ(error->response()->headers.values(QStringLiteral("retry-after")), c.expected);
    }
}

TEST_F(HttpClientTest, TransportFailuresMapToTheirKinds) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The system picked this port and the listener is closed right after, so a connection to it is
    // refused.
    const quint16 freePort = closed.serverPort();
    closed.close();

    HttpClient refusedClient(jsonOptions(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(freePort))), &m_clock);
    auto refused = httpErrorOf(refusedClient.get(QStringLiteral("/t/echo")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), HttpClientErrorKind::connectionError);

    // An address with another scheme is turned down by the client itself, which reports the kind
    // unknown and names the address in the message.
    auto notHttp = httpErrorOf(m_client->get(QStringLiteral("ftp://127.0.0.1/file")));
    ASSERT_TRUE(notHttp);
    EXPECT_EQ(notHttp->kind(), HttpClientErrorKind::unknown);
    EXPECT_EQ(notHttp->message(), QStringLiteral("Not an HTTP address: ftp://127.0.0.1/file"));

    HttpRequestOptions injected;
    // A line break inside a value would start a header line of its own on the wire. The client
    // refuses the request and names the header, in lower case, but not its value.
    injected.headers.set(QStringLiteral("X-Custom"), QStringLiteral("a\r\nX-Evil: 1"));
    auto badHeader = httpErrorOf(m_client->get(QStringLiteral("/t/echo"), {}, injected));
    ASSERT_TRUE(badHeader);
    EXPECT_EQ(badHeader->kind(), HttpClientErrorKind::unknown);
    EXPECT_EQ(badHeader->message(), QStringLiteral("Invalid header: x-custom"));
    EXPECT_TRUE(server().requests().empty());  // refused before anything went out

    // Qt would send a dropped request again by itself; the client lets it go out once.
    server().injectFault("GET", "/t/echo", Fault::dropConnection(), StandinServer::kUnlimited);
    // The fault has no limit, so a hidden second send would be dropped as well and the error would
    // look the same. The number of requests that arrived is what reveals it.
    auto dropped = httpErrorOf(m_client->get(QStringLiteral("/t/echo")));
    server().clearFaults();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->kind(), HttpClientErrorKind::connectionError);
    EXPECT_FALSE(dropped->response());
    EXPECT_EQ(server().requestsMatching("GET", "/t/echo").size(), 1u);
}

// Repeats the dropped connection for different verbs and bodies, since a connection can close
// before, during or after the writing of a body. Each has to end in the same error with the same
// message, whatever state the upload was in.
TEST_F(HttpClientTest, AConnectionClosedBeforeTheAnswerFailsThatOneSendAsAConnectionError) {
    HttpMultipartBody form;
    form.fields.append({QStringLiteral("kind"), QStringLiteral("avatar")});
    form.files.append({.field = QStringLiteral("file"), .fileName = QStringLiteral("a.png"), .bytes = "png"});
    const QByteArray large(256 * 1024, 'x');  // more than Qt writes in one go
    struct Case {
        const char* name;
        std::string method;
        std::function<QCoro::Task<HttpResponse>(HttpClient&)> send;
    };
    const std::vector<Case> cases = {
        {"get", "GET", [](HttpClient& c) { return c.get(QStringLiteral("/t/echo")); }},
        {"post json", "POST", [](HttpClient& c) { return c.post(QStringLiteral("/t/echo"), json{{"code", "1234"}}); }},
        {"post without body", "POST", [](HttpClient& c) { return c.post(QStringLiteral("/t/echo")); }},
        {"put of a large body", "PUT", [large](HttpClient& c) { return c.put(QStringLiteral("/t/echo"), large); }},
        {"delete", "DELETE", [](HttpClient& c) { return c.del(QStringLiteral("/t/echo")); }},
        {"multipart upload", "POST", [form](HttpClient& c) { return c.upload(QStringLiteral("/t/upload"), form); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clearLog();
        // The pattern covers both /t/echo and /t/upload, so one call serves the whole table. The
        // fault drops a single send; a silent repeat would be answered and the expected error
        // would not come.
        server().injectFault(c.method, "/t/*", Fault::dropConnection());

        const auto error = httpErrorOf(c.send(*m_client));

        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), HttpClientErrorKind::connectionError) << error->message().toStdString();
        EXPECT_EQ(error->message(), QStringLiteral("The connection closed before the service answered"));
        EXPECT_FALSE(error->response());
        const auto sent = server().requests();
        ASSERT_EQ(sent.size(), 1u) << "the fault drops one send only; a second one would be answered";
        EXPECT_TRUE(sent[0].dropped);
        // The send functions keep their bodies by value, so the same one can be called twice. This
        // second request also shows that the drop didn't spoil the client for later use.
        EXPECT_EQ(awaitTask(c.send(*m_client)).statusCode, 200) << "the next send of ours goes out as usual";
    }
}

// A body that can't be decoded doesn't fail the request. The caller gets a null body and has to
// look at the bytes, so code that expects JSON must check for null first.
TEST_F(HttpClientTest, AReplyThatIsNotJsonKeepsItsBytesWithANullBody) {
    server().injectFault("GET", "/t/echo", Fault::notJson());
    const auto response = awaitTask(m_client->get(QStringLiteral("/t/echo")));
    EXPECT_TRUE(response.body.is_null());
    EXPECT_TRUE(response.bytes.startsWith("<html>"));
}

TEST_F(HttpClientTest, DownloadKeepsTheBytesUndecoded) {
    // The length is given because the data contains zero bytes: 8 + 4 + 4 = 16. Without it the
    // string would end after the first 8 bytes, and the test would miss a client that stops at a
    // zero.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    server().route("GET", "/t/image",
                   [png](const StandinRequest&) { return standin::rawResponse(200, png, "image/png"); });
    const auto image = awaitTask(m_client->download(QStringLiteral("/t/image")));
    EXPECT_EQ(image.bytes, QByteArray(png.data(), static_cast<qsizetype>(png.size())));
    EXPECT_TRUE(image.body.is_null());
    EXPECT_EQ(image.headers.value(QStringLiteral("content-type")), QStringLiteral("image/png"));

    const auto json = awaitTask(m_client->download(QStringLiteral("/t/echo")));
    EXPECT_TRUE(json.body.is_null());  // bytes only, even for JSON
    EXPECT_FALSE(json.bytes.isEmpty());
}

// Covers both sources of a file part, a path on disk and bytes in memory, along with the defaults
// filled in for parts that leave something out.
TEST_F(HttpClientTest, UploadSendsFieldsAndFilesAsMultipartForm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("avatar.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("file-bytes");
    // Closing writes out what QFile still buffers, so the upload finds the full content when it
    // reads the path.
    file.close();

    HttpMultipartBody form;
    form.fields.append({QStringLiteral("kind"), QStringLiteral("头像")});
    // A bare quote would end the quoted name in the part's header too early; it is expected on the
    // wire as %22.
    form.fields.append({QStringLiteral("we\"ird"), QStringLiteral("v")});
    // No file name is given, so the last part of the path, avatar.png, is used. The next file has
    // a name but no content type and is sent as application/octet-stream.
    form.files.append({.field = QStringLiteral("file"), .contentType = QStringLiteral("image/png"), .filePath = path});
    form.files.append(
        {.field = QStringLiteral("extra"), .fileName = QStringLiteral("notes.txt"), .bytes = "in memory"});
    const auto response = awaitTask(m_client->upload(QStringLiteral("/t/upload"), form));
    const auto& data = response.body.at("data");
    // rfind with position 0 tests for a prefix. The boundary after it isn't compared.
    EXPECT_EQ(data.at("contentType").get<std::string>().rfind("multipart/form-data; boundary=", 0), 0u);
    const json expected = json::array({  // the stand-in lists parts by name
        {{"name", "extra"},
         {"filename", "notes.txt"},
         {"contentType", "application/octet-stream"},
         {"content", "in memory"}},
        {{"name", "file"}, {"filename", "avatar.png"}, {"contentType", "image/png"}, {"content", "file-bytes"}},
        {{"name", "kind"}, {"filename", ""}, {"contentType", ""}, {"content", "头像"}},
        {{"name", "we%22ird"}, {"filename", ""}, {"contentType", ""}, {"content", "v"}},
    });
    EXPECT_EQ(data.at("parts"), expected);

    // A file that can't be read fails the upload with an ordinary client error. The message gives
    // the file name without its directory.
    HttpMultipartBody missing;
    missing.files.append({.field = QStringLiteral("file"), .filePath = dir.filePath(QStringLiteral("gone.png"))});
    const auto error = httpErrorOf(m_client->upload(QStringLiteral("/t/upload"), missing));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::unknown);
    EXPECT_EQ(error->message(), QStringLiteral("Cannot read the file to upload: gone.png"));
}

// A cancel is tested both while the server holds the request and before a request starts. In the
// first case the error carries the reason given to cancel(), and the reply has to be released by
// the time the caller sees the error.
TEST_F(HttpClientTest, CancellingAbortsTheReplyAndFreesIt) {
    holdNext();
    CancelSource source;
    HttpRequestOptions options;
    options.cancel = source.token();
    auto task = m_client->get(QStringLiteral("/t/hold"), {}, options);
    waitUntilHeld(1);
    // Shows that there is a reply to free; without this the later check for 0 would prove nothing.
    EXPECT_EQ(m_client->activeReplyCount(), 1);
    ASSERT_EQ(server().requests().size(), 1u);  // it arrived before we gave up
    source.cancel(QStringLiteral("left the page"));
    const auto error = httpErrorOf(task);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(error->message(), QStringLiteral("left the page"));
    EXPECT_EQ(m_client->activeReplyCount(), 0);

    // A token that is already cancelled sends nothing.
    const auto early = httpErrorOf(m_client->get(QStringLiteral("/t/echo"), {}, options));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->kind(), HttpClientErrorKind::cancel);
    // Still the held request from before: the options carry the cancelled token, so the second
    // call never reached the server.
    EXPECT_EQ(server().requests().size(), 1u);
}

// Takes the limits one after another on one client. Which limit applies depends on how far a
// request has come, so each part first brings it to that point and only then moves the clock.
TEST_F(HttpClientTest, TimeoutsRunOnTheClientClock) {
    // On the wire and silent: the receive limit (per request here) applies.
    holdNext();
    HttpRequestOptions quick;
    quick.receiveTimeout = 2s;
    auto silent = m_client->get(QStringLiteral("/t/hold"), {}, quick);
    waitUntilHeld(1);
    // The receive limit counts from the moment the client knows its request is out. Moving the
    // clock earlier would let part of the time pass before the limit starts.
    ASSERT_TRUE(corvane::testing::waitUntil([&] { return m_client->awaitingAnswerCount() == 1; }));
    // One millisecond short of the 2 second limit the task must still be open; the next one ends
    // it.
    m_clock.advance(1999ms);
    EXPECT_FALSE(silent.isReady());
    m_clock.advance(1ms);
    const auto received = httpErrorOf(silent);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->kind(), HttpClientErrorKind::receiveTimeout);
    EXPECT_EQ(received->message(), QStringLiteral("Receiving timed out after 2000 ms"));

    // With a body: the answer is awaited once its last byte is written.
    server().route("POST", "/t/hold", [](const StandinRequest&) { return standin::ok(); });
    server().injectFault("POST", "/t/hold", Fault::hold());
    auto posted = m_client->post(QStringLiteral("/t/hold"), json{{"a", 1}});
    // The count is 2 because the server still holds the first request, which the client has
    // already given up.
    waitUntilHeld(2);
    // The stand-in may hold the whole request before Qt has told the client its last byte went.
    ASSERT_TRUE(corvane::testing::waitUntil([&] { return m_client->awaitingAnswerCount() == 1; }));
    // No limit of its own is set on this request, so the client's default of 10 seconds applies.
    m_clock.advance(10s);
    const auto postError = httpErrorOf(posted);
    ASSERT_TRUE(postError);
    EXPECT_EQ(postError->kind(), HttpClientErrorKind::receiveTimeout);

    // Never given a connection: the whole budget of 30 s, then a connection time-out.
    auto stuck = m_client->get(QStringLiteral("/t/echo"));
    // The clock moves straight after the call, before the request gets a connection, so the
    // failure is a connection time-out and not a receive time-out.
    m_clock.advance(30s);
    const auto connect = httpErrorOf(stuck);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->kind(), HttpClientErrorKind::connectionTimeout);
    EXPECT_EQ(m_client->activeReplyCount(), 0);
}

// close() stops new requests but doesn't abort open ones. The refused task is ready at once,
// without a turn of the event loop, and the held request still gets its normal answer once it is
// released.
TEST_F(HttpClientTest, CloseRefusesNewRequestsAndLetsOpenOnesFinish) {
    holdNext();
    auto open = m_client->get(QStringLiteral("/t/hold"));
    waitUntilHeld(1);
    m_client->close();
    EXPECT_TRUE(m_client->isClosed());
    auto refused = m_client->get(QStringLiteral("/t/echo"));
    ASSERT_TRUE(refused.isReady());
    const auto error = httpErrorOf(refused);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::unknown);
    EXPECT_EQ(error->message(), QStringLiteral("The HTTP client is closed and takes no new requests"));

    server().releaseHeldRequests();
    EXPECT_EQ(awaitTask(open).body.at("data").at("held"), true);
}

// Destroying the client, unlike closing it, ends open requests right away. Their tasks stay valid
// and finish with a cancel error, so code that awaits one is not left hanging.
TEST_F(HttpClientTest, DestroyingTheClientEndsOpenRequestsAsCancelled) {
    holdNext();
    auto open = m_client->get(QStringLiteral("/t/hold"));
    waitUntilHeld(1);
    // The handle is taken while the client lives and used after it is gone: it has to report
    // itself invalid, and a fetch through it must end in a cancel error.
    const HttpClientHandle handle = m_client->handle();
    m_client.reset();
    const auto error = httpErrorOf(open);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::cancel);
    EXPECT_EQ(error->message(), QStringLiteral("The HTTP client was destroyed before the request ended"));
    EXPECT_FALSE(handle.isValid());
    const auto late = httpErrorOf(handle.fetch(std::make_shared<HttpRequestOptions>()));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind(), HttpClientErrorKind::cancel);
}

// An Authorization header is sent only to the origin of the base address. The second server has a
// port of its own and thus another origin, so the same options lose the header there and keep it
// for the relative path.
TEST_F(HttpClientTest, CredentialsNeverLeaveTheServiceOrigin) {
    ScopedStandin elsewhere{ScopedStandin::Options{.serviceEndpoints = false}};
    elsewhere->route("GET", "/cdn/file", [](const StandinRequest&) { return standin::ok(); });
    HttpRequestOptions options;
    options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer secret-token"));
    awaitTask(m_client->get(elsewhere.url(QStringLiteral("/cdn/file")).toString(), {}, options));
    awaitTask(m_client->get(QStringLiteral("/t/echo"), {}, options));
    ASSERT_EQ(elsewhere->requests().size(), 1u);
    EXPECT_FALSE(elsewhere->requests().front().header("Authorization"));
    ASSERT_EQ(server().requests().size(), 1u);
    EXPECT_EQ(server().requests().front().header("Authorization"), "Bearer secret-token");
}

// ---- the interceptor chain ----

class InterceptorChainTest : public HttpClientTest {
protected:
    InterceptorChainTest() {
        for (const char* name : {"a", "b", "c"}) {
            // The client takes ownership and returns a plain pointer, so the entries in m_hooks
            // are valid only as long as m_client lives.
            m_hooks.push_back(m_client->addInterceptor(
                std::make_unique<RecordingInterceptor>(QString::fromLatin1(name), m_journal)));
        }
        server().route("GET", "/t/fail", [](const StandinRequest&) { return standin::httpError(500); });
    }
    QStringList journal() const { return *m_journal; }
    // Turns "a.request b.request" into a list, which keeps the expected journals readable on one
    // line.
    static QStringList steps(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); }
    static HttpClientError errorFor(HttpClientErrorKind kind, const HttpRequestHandle& request) {
        return HttpClientError({.kind = kind, .message = QStringLiteral("from a hook"), .request = *request});
    }

    // Shared by the fixture and the three interceptors, which all append to the same list; that is
    // what makes the order across them visible.
    std::shared_ptr<QStringList> m_journal = std::make_shared<QStringList>();
    std::vector<RecordingInterceptor*> m_hooks;
};

// Responses and errors pass the hooks in the order they were added, not in reverse. A later
// interceptor therefore sees what an earlier one has made of the result.
TEST_F(InterceptorChainTest, RunsRequestHooksThenResponseOrErrorHooksInTheOrderAdded) {
    awaitTask(m_client->get(QStringLiteral("/t/echo")));
    EXPECT_EQ(journal(), steps("a.request b.request c.request a.response b.response c.response"));
    m_journal->clear();
    const auto error = httpErrorOf(m_client->get(QStringLiteral("/t/fail")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 500);
    EXPECT_EQ(journal(), steps("a.request b.request c.request a.error b.error c.error"));
}

// A reject stops the pass it happens in, so c is skipped. An ordinary error then goes straight to
// the caller, but a cancellation visits all the error hooks, including that of a, which ran before
// the reject, and of c, whose hook was never reached.
TEST_F(InterceptorChainTest, ARejectSkipsTheErrorHooksUnlessItIsACancellation) {
    struct Case {
        const char* name;
        HttpClientErrorKind kind;
        bool fromResponseHook;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"request hook, connection error", HttpClientErrorKind::connectionError, false, "a.request b.request"},
        {"request hook, cancel", HttpClientErrorKind::cancel, false, "a.request b.request a.error b.error c.error"},
        {"response hook, bad response", HttpClientErrorKind::badResponse, true,
         "a.request b.request c.request a.response b.response"},
        {"response hook, cancel", HttpClientErrorKind::cancel, true,
         "a.request b.request c.request a.response b.response a.error b.error c.error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal->clear();
        // Callbacks stay set from one case to the next. Without the reset, a request hook from an
        // earlier case would reject before the response hook under test could run.
        m_hooks[1]->onRequestDo = nullptr;
        m_hooks[1]->onResponseDo = nullptr;
        if (c.fromResponseHook) {
            m_hooks[1]->onResponseDo = [kind = c.kind](const HttpResponse&, const HttpRequestHandle& request) {
                return HttpHookResult::reject(errorFor(kind, request));
            };
        } else {
            m_hooks[1]->onRequestDo = [kind = c.kind](const HttpRequestHandle& request) {
                return HttpHookResult::reject(errorFor(kind, request));
            };
        }
        const auto error = httpErrorOf(m_client->get(QStringLiteral("/t/echo")));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->message(), QStringLiteral("from a hook"));
        EXPECT_EQ(journal(), steps(c.expected));
    }
}

TEST_F(InterceptorChainTest, AnErrorHookMayResolveWithAFetchOfTheSameRequestAgain) {
    // The first error hook marks the request and fetches it again through the whole chain; the
    // stand-in answers the second send, and the mark is seen by the second pass.
    server().injectFault("GET", "/t/echo", Fault::status(503));
    QStringList seenMarks;
    // The last request hook notes the mark on each pass: empty on the first and "again" on the
    // second, which proves that both passes work on the same request object.
    m_hooks[2]->onRequestDo = [&seenMarks](const HttpRequestHandle& request) {
        seenMarks.append(request->extras.value(QStringLiteral("mark")).toString());
        return HttpHookResult::next();
    };
    // The error and the request are taken by value because this is a coroutine: a reference could
    // dangle while it waits for the fetch. The lambda itself stays stored in the interceptor
    // during that time.
    m_hooks[0]->onErrorDo = [this](HttpClientError, HttpRequestHandle request) -> QCoro::Task<HttpHookResult> {
        // Ends the recursion. The fetch runs the whole chain, this hook included, so a second
        // failure would otherwise start yet another fetch.
        if (request->extras.contains(QStringLiteral("mark"))) co_return HttpHookResult::next();
        request->extras.insert(QStringLiteral("mark"), QStringLiteral("again"));
        m_client->close();  // a re-send of an open request is not a new request
        co_return HttpHookResult::resolve(co_await m_hooks[0]->client.fetch(request));
    };
    const auto response = awaitTask(m_client->get(QStringLiteral("/t/echo")));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.request.extras.value(QStringLiteral("mark")), QStringLiteral("again"));
    EXPECT_EQ(seenMarks, QStringList({QString(), QStringLiteral("again")}));
    // The error hooks of b and c don't appear: resolving in a ends the error pass, and the
    // response hooks seen here belong to the inner fetch.
    EXPECT_EQ(journal(), steps("a.request b.request c.request a.error "
                               "a.request b.request c.request a.response b.response c.response"));
    EXPECT_EQ(server().requests().size(), 2u);
}

TEST_F(InterceptorChainTest, AHookThatThrowsFailsTheRequestThroughTheErrorHooks) {
    // The return type has to be written out, since a lambda that only throws would be deduced to
    // return void.
    m_hooks[1]->onRequestDo = [](const HttpRequestHandle&) -> HttpHookResult {
        throw std::runtime_error("state went wrong");
    };
    const auto error = httpErrorOf(m_client->get(QStringLiteral("/t/echo")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::unknown);
    EXPECT_EQ(error->message(), QStringLiteral("state went wrong"));
    // The original exception is kept inside the error, so its type can still be recovered even
    // though the kind is just unknown.
    EXPECT_THROW(std::rethrow_exception(error->inner()), std::runtime_error);
    // Unlike a reject, a thrown exception goes through the error hooks of all three interceptors,
    // and the request isn't sent.
    EXPECT_EQ(journal(), steps("a.request b.request a.error b.error c.error"));
    EXPECT_TRUE(server().requests().empty());
}

TEST_F(InterceptorChainTest, AResponseHookMayReplaceTheResponseAndAnErrorHookTheError) {
    m_hooks[0]->onResponseDo = [](const HttpResponse& response, const HttpRequestHandle&) {
        auto changed = response;
        // Still a success status, so the answer stays on the response path. The hook changes a
        // copy, because it gets the response as const, and hands it on through next().
        changed.statusCode = 299;
        return HttpHookResult::next(changed);
    };
    QList<int> seen;
    // The second hook records 299 and not 200, so the replacement reaches the hooks that follow
    // and not just the caller.
    m_hooks[1]->onResponseDo = [&seen](const HttpResponse& response, const HttpRequestHandle&) {
        seen.append(response.statusCode);
        return HttpHookResult::next();
    };
    EXPECT_EQ(awaitTask(m_client->get(QStringLiteral("/t/echo"))).statusCode, 299);
    EXPECT_EQ(seen, QList<int>({299}));

    // The failure starts as a 500 with a bad response. The first error hook passes on a different
    // error, and that is the one the caller receives after the remaining hooks.
    m_hooks[0]->onErrorDo = [](HttpClientError, HttpRequestHandle request) -> QCoro::Task<HttpHookResult> {
        co_return HttpHookResult::next(errorFor(HttpClientErrorKind::connectionError, request));
    };
    const auto error = httpErrorOf(m_client->get(QStringLiteral("/t/fail")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpClientErrorKind::connectionError);
}

}  // namespace
}  // namespace corvane::platform
