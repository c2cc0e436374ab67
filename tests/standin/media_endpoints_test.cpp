#include "standin/media_endpoints.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/test_http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::standin {
namespace {

using corvane::testing::StandinFixture;
using corvane::testing::TestHttpClient;

// The client is a member of the derived class, so it is destroyed before the server fixture it
// talks to.
class MediaEndpointsTest : public StandinFixture {
protected:
    TestHttpClient m_client;
};

// Clips are real mp4 files with their index before the media, served whole with their length
// and in byte ranges, so that a player can open and seek them over HTTP.
TEST_F(MediaEndpointsTest, ClipsAreServedWholeAndInByteRanges) {
    const StandinClip clip{.colour = "green", .seconds = 1};
    const std::string bytes = standinClipBytes(clip);
    // Large enough for the fixed range 100-199 below to lie within the clip.
    ASSERT_GT(bytes.size(), 1000u);
    // An mp4 box starts with a four-byte size followed by its type, so the type of the first box
    // is at offset 4.
    EXPECT_EQ(bytes.substr(4, 4), "ftyp");
    const auto moov = bytes.find("moov");
    const auto mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    EXPECT_LT(moov, mdat);  // faststart

    const QUrl url = standinUrl(QString::fromStdString(standinClipPath(clip)));
    EXPECT_EQ(standinClipPath(clip), "/standin/media/clips/green-1s.mp4");
    const auto whole = m_client.get(url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Type"), "video/mp4");
    EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole.header("Content-Length").toULongLong(), bytes.size());
    EXPECT_EQ(whole.body.toStdString(), bytes);

    const auto part = m_client.get(url, {{"Range", "bytes=100-199"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.header("Content-Range").toStdString(), "bytes 100-199/" + std::to_string(bytes.size()));
    // Both ends of an HTTP range are included, so 100-199 is 100 bytes starting at offset 100.
    EXPECT_EQ(part.body.toStdString(), bytes.substr(100, 100));
    // A range without an end runs to the last byte; starting at size - 10 it yields the final ten.
    const auto tail = m_client.get(url, {{"Range", "bytes=" + QByteArray::number(qulonglong(bytes.size() - 10)) + "-"}});
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body.toStdString(), bytes.substr(bytes.size() - 10));

    // Made once: the same bytes again, also for the default length's short name.
    EXPECT_EQ(standinClipBytes(clip), bytes);
    const auto defaultLength = m_client.get(standinUrl(QStringLiteral("/standin/media/clips/green.mp4")));
    // A name without a length suffix stands for a clip of two seconds.
    EXPECT_EQ(defaultLength.body.toStdString(), standinClipBytes({.colour = "green", .seconds = 2}));
}

TEST_F(MediaEndpointsTest, SamplesAreServedAsAudio) {
    // The sample name itself ends in a hyphen and a digit, which must not be taken for the length
    // in seconds.
    const auto result = m_client.get(standinUrl(QString::fromStdString(standinSamplePath("warm_voice-2", 1))));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.header("Content-Type"), "audio/mp4");
    EXPECT_EQ(result.body.toStdString(), standinSampleBytes("warm_voice-2", 1));
}

TEST_F(MediaEndpointsTest, InspirationEpisodesAreClipsOfTheirOwnColourInByteRanges) {
    // The clip is worked out from the inspiration's id and the episode's file name, the same two
    // parts that end the address below.
    const auto clip = standinInspirationClip("2", "201.mp4");
    // The clip is dereferenced below, so the test stops here if there is none.
    ASSERT_TRUE(clip.has_value());
    EXPECT_NE(clip->colour, standinInspirationClip("2", "202.mp4")->colour) << "episodes tell apart on screen";
    const auto bytes = standinClipBytes(*clip);
    const auto url = standinUrl(QStringLiteral("/standin/media/inspirations/2/201.mp4"));
    const auto whole = m_client.get(url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("Content-Type"), "video/mp4");
    EXPECT_EQ(whole.body.toStdString(), bytes);
    const auto part = m_client.get(url, {{"Range", "bytes=100-199"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body.toStdString(), bytes.substr(100, 100));
    // In turn an id that is not a number, another extension and an empty episode name; each one
    // alone is enough for a 404.
    for (const char* path : {"/standin/media/inspirations/x/201.mp4", "/standin/media/inspirations/2/201.webm",
                             "/standin/media/inspirations/2/.mp4"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(m_client.get(standinUrl(QString::fromLatin1(path))).status, 404);
    }
}

TEST_F(MediaEndpointsTest, OtherNamesAreNotFound) {
    // The clips fail on an unknown colour, a length of 0 or 31 seconds, the extension or an empty
    // name. The samples fail on a capital letter, an encoded space or the clips' extension.
    const std::vector<const char*> paths = {
        "/standin/media/clips/grey.mp4",       "/standin/media/clips/red-0s.mp4", "/standin/media/clips/red-31s.mp4",
        "/standin/media/clips/red.webm",       "/standin/media/clips/.mp4",       "/standin/media/samples/Loud.m4a",
        "/standin/media/samples/a%20b-1s.m4a", "/standin/media/samples/x.mp4",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(m_client.get(standinUrl(QString::fromLatin1(path))).status, 404);
    }
    // A direct call has no status to answer with, so it refuses a bad name by throwing.
    EXPECT_THROW(standinClipBytes({.colour = "grey", .seconds = 1}), std::runtime_error);
    EXPECT_THROW(standinSampleBytes("../x", 1), std::runtime_error);
}

}  // namespace
}  // namespace corvane::standin
