#include "app/ui/media/voice_sample_player.h"
#include "tests/media/media_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using platform::VideoPlayback;
using testing::awaitTask;
using testing::waitUntil;

class VoiceSamplePlayerTest : public testing::MediaFixture {
protected:
    void holdSample(const std::string& name, int seconds = 1) {
        standin().injectFault("GET", standin::standinSamplePath(name, seconds), standin::Fault::hold(),
                              standin::StandinServer::kUnlimited);
    }
    std::optional<QString> id(const char* voice) { return QString::fromLatin1(voice); }
};

// Voice B asked for while A's sample is still opening wins: A's player is disposed without ever
// playing, B plays, and A's late open changes nothing.
TEST_F(VoiceSamplePlayerTest, ALaterVoiceWinsOverOneStillOpening) {
    VoiceSamplePlayer player;
    QSignalSpy changes(&player, &VoiceSamplePlayer::changed);
    const QString slow = sampleUrl("slow", 2).toString();
    const QString fast = sampleUrl("fast", 20).toString();
    holdSample("slow", 2);

    auto first = player.toggle(QStringLiteral("A"), slow);
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() >= 1; }));
    EXPECT_EQ(player.playingVoiceId(), id("A"));
    auto* aPlayer = player.currentController();
    ASSERT_NE(aPlayer, nullptr);
    const QString aId = aPlayer->id();

    awaitTask(player.toggle(QStringLiteral("B"), fast));
    EXPECT_EQ(player.playingVoiceId(), id("B"));
    ASSERT_NE(player.currentController(), nullptr);
    EXPECT_TRUE(player.currentController()->value().isInitialized);
    EXPECT_FALSE(VideoPlayback::instance().playerIds().contains(aId));
    EXPECT_EQ(VideoPlayback::instance().playerIds().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return player.currentController()->value().isPlaying; }));

    standin().releaseHeldRequests();
    awaitTask(first);
    EXPECT_EQ(player.playingVoiceId(), id("B"));
    EXPECT_EQ(changes.count(), 2);  // A, then B
    awaitTask(player.stop());
}

// A sample left to play to its end returns the player to idle by itself; toggling the playing
// voice stops it at once.
TEST_F(VoiceSamplePlayerTest, TheEndOfASampleOrASecondToggleStopsIt) {
    VoiceSamplePlayer player;
    QSignalSpy changes(&player, &VoiceSamplePlayer::changed);
    const QString url = sampleUrl("short", 1).toString();

    awaitTask(player.toggle(QStringLiteral("A"), url));
    EXPECT_EQ(player.playingVoiceId(), id("A"));
    ASSERT_TRUE(waitUntil([&] { return !player.playingVoiceId().has_value(); }));
    EXPECT_EQ(changes.count(), 2);
    ASSERT_TRUE(waitUntil([] { return VideoPlayback::instance().playerIds().isEmpty(); }));

    awaitTask(player.toggle(QStringLiteral("A"), sampleUrl("long", 20).toString()));
    EXPECT_EQ(player.playingVoiceId(), id("A"));
    awaitTask(player.toggle(QStringLiteral("A"), sampleUrl("long", 20).toString()));
    EXPECT_FALSE(player.playingVoiceId().has_value());
    EXPECT_EQ(player.currentController(), nullptr);
    EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
}

// Samples that cannot play leave the player idle and say nothing; an empty address does nothing.
TEST_F(VoiceSamplePlayerTest, AnUnplayableSampleLeavesItIdle) {
    VoiceSamplePlayer player;
    QSignalSpy changes(&player, &VoiceSamplePlayer::changed);
    struct Case {
        const char* name;
        QString url;
        int changes;  // announced, then withdrawn; none when no player was made
    };
    const std::vector<Case> cases = {
        {"blank", QStringLiteral("   "), 0},
        {"a local file", QStringLiteral("file:///etc/hosts"), 0},
        {"a path", QStringLiteral("/etc/hosts"), 0},
        {"missing on the service", standinUrl(QStringLiteral("/standin/media/samples/missing-9s.wav")).toString(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        awaitTask(player.toggle(QStringLiteral("A"), c.url));
        EXPECT_FALSE(player.playingVoiceId().has_value());
        EXPECT_EQ(changes.count(), c.changes);
        EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
    }
}

// After release nothing plays and no listener hears anything; a second release changes nothing.
TEST_F(VoiceSamplePlayerTest, ReleasingTwiceHasNoFurtherEffect) {
    VoiceSamplePlayer player;
    awaitTask(player.toggle(QStringLiteral("A"), sampleUrl("calm", 3).toString()));
    QSignalSpy changes(&player, &VoiceSamplePlayer::changed);
    const int generation = player.loadGeneration();

    player.release();
    EXPECT_TRUE(player.isReleased());
    EXPECT_FALSE(player.playingVoiceId().has_value());
    ASSERT_TRUE(waitUntil([] { return VideoPlayback::instance().playerIds().isEmpty(); }));
    player.release();
    EXPECT_EQ(player.loadGeneration(), generation + 1);

    awaitTask(player.toggle(QStringLiteral("B"), sampleUrl("calm", 3).toString()));
    awaitTask(player.stop());
    EXPECT_FALSE(player.playingVoiceId().has_value());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(VideoPlayback::instance().playerIds().isEmpty());
}

}  // namespace
}  // namespace corvane
