#include "app/core/api_log_interceptor.h"

#include "app/core/api_http_client.h"
#include "platform/logger.h"
#include "platform/manual_clock.h"
#include "standin/standin_server.h"
#include "tests/http/http_test_support.h"
#include "tests/support/standin_fixture.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using corvane::testing::httpErrorOf;
using corvane::testing::ScopedStandin;
using nlohmann::json;
using nlohmann::ordered_json;
using standin::StandinRequest;

// {"k": {"k": ... {leafKey: "secret"}}} with the leaf object at the given depth (0: the top).
json nestedAt(int depth, const std::string& leafKey) {
    // The value is built from the inside out, so the number of rounds equals the number of "k"
    // steps that leafOf later walks down again.
    json value = {{leafKey, "secret-value"}};
    for (int i = 0; i < depth; ++i) value = json{{"k", value}};
    return value;
}

// The redacted value at the place where nestedAt put its leaf object.
ordered_json leafOf(ordered_json value, int depth) {
    // The is_object() guard ends the walk early when redaction has put a marker string in place of
    // a level; the marker is then returned for comparison instead of at() throwing on a string.
    for (int i = 0; i < depth && value.is_object(); ++i) value = value.at("k");
    return value;
}

TEST(RedactLogValue, MasksSensitiveKeysWhateverTheirCaseOrValue) {
    struct Case {
        std::string key;
        bool masked;
    };
    const std::vector<Case> cases = {
        {"password", true},         {"accessToken", true},        {"refresh_token", true},
        {"Token", true},
        {"Authorization", true},    {"idCard", true},             {"real_name", true},
        {"mobile", true},           {"sms_code", true},           {"signature", true},
        {"privateKey", true},       {"API_KEY", true},            {"sign", true},
        {"id_number", true},        {"idNumber", true},           {"identityNo", true},
        {"verify_code", true},      {"verifyCode", true},         {"Bearer", true},
        // Beyond the listed words: anything ending in "token" or naming an identity card.
        {"downloadToken", true},    {"play_token", true},         {"id_card_front_url", true},
        {"idCardBack", true},       {"tokens", false},            {"signed", false},
        {"name", false},            {"mobileModel", false},       {"designer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The value under test is an object, not a string, so a masked key must lose its whole
        // subtree. The neighbour "other" shows that masking one key leaves its siblings alone.
        const json body = {{c.key, {{"nested", 42}}}, {"other", 1}};
        const auto redacted = redactLogValue(body);
        if (c.masked) {
            EXPECT_EQ(redacted.at(c.key), "***");
        } else {
            EXPECT_EQ(redacted.at(c.key), ordered_json({{"nested", 42}}));
        }
        EXPECT_EQ(redacted.at("other"), 1);
    }
}

// Depth counts from 0 at the top. A leaf object at depth 8 is still visited, so its key is masked
// by name; at depth 9 the object itself is replaced by the marker, and its content must not
// survive anywhere in the dump. Passing 9 as the starting depth gives the same marker for a flat
// object.
TEST(RedactLogValue, StopsAtDepthEight) {
    const auto atEight = redactLogValue(nestedAt(8, "accessToken"));
    EXPECT_EQ(leafOf(atEight, 8), ordered_json({{"accessToken", "***"}}));
    const auto atNine = redactLogValue(nestedAt(9, "accessToken"));
    EXPECT_EQ(leafOf(atNine, 9), "<max depth>");
    EXPECT_EQ(atNine.dump().find("secret-value"), std::string::npos);
    EXPECT_EQ(redactLogValue(json{{"a", 1}}, 9), "<max depth>");
}

TEST(RedactLogValue, CutsWideObjectsListsAndLongStrings) {
    json wide = json::object();
    // The 25 keys run from "a" to "y" and hold 0 to 24. Twenty are kept, so "t" with 19 is the
    // last one, "u" is gone, and the marker entry brings the size to 21 and reports 25 - 20 = 5.
    for (int i = 0; i < 25; ++i) wide[std::string(1, char('a' + i))] = i;
    const auto object = redactLogValue(wide);
    EXPECT_EQ(object.size(), 21u);
    EXPECT_EQ(object.at("t"), 19);
    EXPECT_FALSE(object.contains("u"));
    EXPECT_EQ(object.back(), "<5 more fields>");
    // The marker stays last because ordered_json keeps insertion order; a sorted object would put
    // "<" ahead of the letters.
    EXPECT_EQ(std::prev(object.end()).key(), "<truncated>");

    struct ListCase {
        int size;
        std::size_t shown;
        std::string last;
    };
    // The size alone can't tell a cut list from a whole one here: 21 items become 20 plus a
    // marker, which is 21 again. The last element decides, and since it is compared as dumped
    // JSON, the marker carries its quotes.
    for (const auto& c : std::vector<ListCase>{{20, 20, "19"}, {21, 21, "\"<1 more items>\""}}) {
        SCOPED_TRACE(c.size);
        json list = json::array();
        for (int i = 0; i < c.size; ++i) list.push_back(i);
        const auto redacted = redactLogValue(list);
        EXPECT_EQ(redacted.size(), c.shown);
        EXPECT_EQ(redacted.back().dump(), c.last);
    }

    const std::string whole(240, 'x');
    EXPECT_EQ(redactLogValue(whole), whole);
    EXPECT_EQ(redactLogValue(whole + "y"), whole + "<truncated 1 chars>");
    std::string text;
    // This character takes three bytes in UTF-8, so the text has 900 bytes but 300 characters.
    // Expecting 240 kept and 60 cut proves that the limit counts characters and doesn't split one
    // in the middle.
    for (int i = 0; i < 300; ++i) text += "澜";
    EXPECT_EQ(redactLogValue(text), [&] {
        std::string kept;
        for (int i = 0; i < 240; ++i) kept += "澜";
        return kept + "<truncated 60 chars>";
    }());
    EXPECT_EQ(redactLogValue(json(3.5)), 3.5);
    EXPECT_EQ(redactLogValue(json(nullptr)), nullptr);
    EXPECT_EQ(redactLogValue(json(true)), true);
}

// A body of up to 56 lines is shown whole. Above that, 55 lines and one marker remain, so the
// output never grows past 56: 55 items print as 57 lines, leaving 57 - 55 = 2 for the marker, and
// 98 items print as 100 lines, leaving 45.
TEST(FormatLogBody, CutsAfterFiftyFiveLinesWhenThereAreMoreThanFiftySix) {
    struct Case {
        int items;  // a list pretty-prints to items + 2 lines
        qsizetype lines;
        QString last;
    };
    const std::vector<Case> cases = {
        {54, 56, QStringLiteral("]")},
        {55, 56, QStringLiteral("<truncated 2 more lines>")},
        {98, 56, QStringLiteral("<truncated 45 more lines>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        ordered_json list = ordered_json::array();
        for (int i = 0; i < c.items; ++i) list.push_back(i);
        const auto lines = formatLogBody(list);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.last(), c.last);
        EXPECT_EQ(lines.first(), QStringLiteral("["));
        EXPECT_EQ(lines.at(1), QStringLiteral("  0,"));
    }
    // Not encodable as JSON (a string that is not UTF-8): one line, cut like a string.
    const auto broken = formatLogBody(ordered_json(std::string("\xff\xfe") + std::string(300, 'a')));
    // The single line is read right after this, so a wrong count has to end the test here.
    ASSERT_EQ(broken.size(), 1);
    EXPECT_TRUE(broken.first().endsWith(QStringLiteral("<truncated 64 chars>"))) << broken.first().toStdString();
}

// Fixture for whole requests. The client holds a pointer to the clock, so the clock is declared
// first and the client last: members are destroyed in reverse order, and the client goes before
// the clock, the server and the log capture.
class LogBlockTest : public ::testing::Test {
protected:
    LogBlockTest() {
        m_client = createBareApiHttpClient(m_standin.baseUrl(), &m_clock);
        // The answer mixes secrets with harmless fields on two levels, so one request shows
        // masking by exact name, by "token" ending and by identity card prefix, next to values
        // that must stay readable.
        m_standin->route("GET", "/t/orders/{id}", [](const StandinRequest&) {
            return standin::jsonResponse(500, {{"code", 500},
                                               {"message", "boom"},
                                               {"data",
                                                {{"accessToken", "tok-123"},
                                                 {"profile", {{"phone", "13800000000"}, {"nick", "lan"}}},
                                                 {"downloadToken", "dl-456"},
                                                 {"id_card_front_url", "https://x/id.png"}}}});
        });
        m_standin->route("POST", "/t/empty", [](const StandinRequest&) {
            return standin::rawResponse(502, "", "text/plain");
        });
    }
    // Filters by the interceptor's tag, so lines that other parts write during the request don't
    // disturb the exact comparisons below.
    QStringList blockLines() const {
        QStringList lines;
        for (const auto& line : m_log.lines()) {
            if (line.tag == QLatin1String(ApiLogInterceptor::kTag)) lines.append(line.message);
        }
        return lines;
    }

    platform::ManualClock m_clock;
    ScopedStandin m_standin{ScopedStandin::Options{.serviceEndpoints = false}};
    platform::LogCapture m_log;
    std::unique_ptr<platform::HttpClient> m_client;
};

TEST_F(LogBlockTest, DescribesAFailedRequestWithItsMaskedBody) {
    ASSERT_TRUE(httpErrorOf(m_client->get(QStringLiteral("/t/orders/42?token=abc"))));
    // The keys come out sorted, "data" before "message", although the route lists them the other
    // way round. The path shows {id} in place of 42, and the query string is absent.
    const QStringList expected = {
        QStringLiteral("│ ❌ BADRESPONSE GET /t/orders/{id}"),
        QStringLiteral("│ 📊 Status: 500"),
        QStringLiteral("│   {"),
        QStringLiteral("│     \"code\": 500,"),
        QStringLiteral("│     \"data\": {"),
        QStringLiteral("│       \"accessToken\": \"***\","),
        QStringLiteral("│       \"downloadToken\": \"***\","),
        QStringLiteral("│       \"id_card_front_url\": \"***\","),
        QStringLiteral("│       \"profile\": {"),
        QStringLiteral("│         \"nick\": \"lan\","),
        QStringLiteral("│         \"phone\": \"***\""),
        QStringLiteral("│       }"),
        QStringLiteral("│     },"),
        QStringLiteral("│     \"message\": \"boom\""),
        QStringLiteral("│   }"),
    };
    EXPECT_EQ(blockLines(), expected);
    const QString all = m_log.joined();
    // Searches the whole capture and not just the tagged block, so a secret written under another
    // tag fails the test too. "abc" is the token from the query string.
    for (const char* secret : {"tok-123", "13800000000", "dl-456", "id.png", "abc"}) {
        EXPECT_FALSE(all.contains(QString::fromLatin1(secret))) << secret;
    }
}

// The block leaves out what the error lacks: an empty body gives no body lines, and a connection
// that was never made gives no status line either.
TEST_F(LogBlockTest, WritesOnlyWhatTheErrorHas) {
    ASSERT_TRUE(httpErrorOf(m_client->post(QStringLiteral("/t/empty"))));
    EXPECT_EQ(blockLines(), QStringList({QStringLiteral("│ ❌ BADRESPONSE POST /t/empty"),
                                         QStringLiteral("│ 📊 Status: 502")}));
    m_log.clear();

    // Listening without a port number lets the system pick a free one. After close() nobody
    // listens there, so connecting is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto refused = createBareApiHttpClient(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), &m_clock);
    const auto error = httpErrorOf(refused->get(QStringLiteral("/t/x/550e8400-e29b-41d4-a716-446655440000")));
    ASSERT_TRUE(error);
    // No route is registered for this path, so the {id} that replaces the UUID comes from the
    // logging side and not from the server's pattern.
    EXPECT_EQ(blockLines(), QStringList({QStringLiteral("│ ❌ CONNECTIONERROR GET /t/x/{id}")}));
    EXPECT_EQ(error->kind(), platform::HttpClientErrorKind::connectionError);  // passed on unchanged
}

TEST_F(LogBlockTest, ANonJsonErrorBodyIsShownAsItsCutText) {
    m_standin->route("GET", "/t/proxy", [](const StandinRequest&) {
        return standin::rawResponse(502, "<html>" + std::string(300, 'p') + "</html>", "text/html");
    });
    ASSERT_TRUE(httpErrorOf(m_client->get(QStringLiteral("/t/proxy"))));
    const auto lines = blockLines();
    ASSERT_EQ(lines.size(), 3);
    // The text has 6 + 300 + 7 = 313 characters. The first 240 are the opening tag and 234
    // letters, leaving 73 for the marker, which stands inside the quotes because the cut text is
    // printed as a JSON string.
    EXPECT_EQ(lines.at(2), QStringLiteral("│   \"<html>") + QString(234, QLatin1Char('p')) +
                               QStringLiteral("<truncated 73 chars>\""));
}

}  // namespace
}  // namespace corvane
