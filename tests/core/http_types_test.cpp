/*
 * Exercises the platform's HTTP value types without any network traffic. One test walks a single
 * header collection through add, set, setValues and remove, each step relying on what the previous
 * one left; the other builds client errors and reads their text.
 */
#include "platform/http_types.h"

#include <gtest/gtest.h>

using namespace corvane::platform;

TEST(HttpTypes, HeadersIgnoreLetterCaseAndKeepRepeatedValues) {
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    headers.add(QStringLiteral("Retry-After"), QStringLiteral("5"));
    headers.add(QStringLiteral("retry-after"), QStringLiteral("7"));
    EXPECT_EQ(headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
    EXPECT_EQ(headers.values(QStringLiteral("RETRY-AFTER")), QStringList({QStringLiteral("5"), QStringLiteral("7")}));
    // set replaces every value stored under the name, whatever its letter case, so both 5 and 7
    // give way to the single 9.
    headers.set(QStringLiteral("Retry-After"), QStringLiteral("9"));
    EXPECT_EQ(headers.values(QStringLiteral("retry-after")), QStringList({QStringLiteral("9")}));
    // An empty value list still keeps the name present. value() gives an empty text here, so only
    // contains() shows that the header exists.
    headers.setValues(QStringLiteral("X-Empty"), {});
    EXPECT_TRUE(headers.contains(QStringLiteral("x-empty")));
    EXPECT_TRUE(headers.value(QStringLiteral("x-empty")).isEmpty());
    headers.remove(QStringLiteral("X-EMPTY"));
    EXPECT_FALSE(headers.contains(QStringLiteral("x-empty")));
}

TEST(HttpTypes, ClientErrorsDescribeThemselves) {
    HttpResponse response;
    response.statusCode = 503;
    const HttpClientError error({.kind = HttpClientErrorKind::badResponse,
                                 .message = QStringLiteral("busy"),
                                 .response = response,
                                 .stackTrace = captureStackTrace()});
    EXPECT_EQ(error.statusCode(), 503);
    EXPECT_STREQ(error.what(), "HttpClientError(badResponse, 503, busy)");
    // Without a response and a message those parts drop out of what(), leaving just the kind in
    // the parentheses.
    const HttpClientError bare({.kind = HttpClientErrorKind::cancel});
    EXPECT_FALSE(bare.hasMessage());
    EXPECT_EQ(bare.statusCode(), std::nullopt);
    EXPECT_STREQ(bare.what(), "HttpClientError(cancel)");
}
