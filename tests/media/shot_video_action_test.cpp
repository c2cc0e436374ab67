#include "app/workbench/media/video/shot_video_generate_action.h"
#include "app/workbench/media/video/shot_video_preview_tile.h"
#include "platform/manual_clock.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

const QString kStoredHash = QString(64, QLatin1Char('a'));

// Returns a fresh value on each call, so a test may change its copy and still compare against an
// untouched shot. It sets neither a prompt document nor a final prompt, which the assembled-lines
// cases below depend on.
StoryboardItem storedShot() {
    StoryboardItem item;
    item.id = QStringLiteral("31");
    item.shotNo = 4;
    item.contentVersion = 4;
    item.promptVersion = 2;
    item.videoModelId = 7;
    item.storyboardVideoConfigVersion = 3;
    item.resolvedReferenceImagesHash = kStoredHash;
    return item;
}

// Holds what the callback received. Both optionals start empty, so a press that never reached the
// callback differs from one that passed no request.
struct Pressed {
    std::optional<StoryboardItem> storyboard;
    std::optional<StoryboardVideoRequest> request;
    int calls = 0;
};

// The callback keeps a reference to pressed, which must outlive the handler made from it. The body
// has no co_await, so it has filled pressed by the time the call returns its task.
ShotVideoGenerateAction::Callback recorder(Pressed& pressed) {
    return [&pressed](StoryboardItem storyboard,
                      std::optional<StoryboardVideoRequest> request) -> QCoro::Task<WorkbenchCommandOutcome<>> {
        ++pressed.calls;
        pressed.storyboard = storyboard;
        pressed.request = request;
        co_return WorkbenchCommandOutcome<>::applied();
    };
}

TEST(ShotVideoGenerateActionTest, WithoutTheIdsItRunsTheCallbackWithTheShotAsItIsAndNoRequest) {
    // Only the first id is missing here; the second is given as 5. That alone leaves hasIds false
    // and the submission empty, while the button stays enabled.
    const auto action = ShotVideoGenerateAction::of(std::nullopt, 5, storedShot(), std::nullopt);
    EXPECT_FALSE(action.hasIds);
    EXPECT_FALSE(action.submission);
    EXPECT_TRUE(action.isEnabled());
    Pressed pressed;
    auto handler = action.onPressed(recorder(pressed));
    ASSERT_TRUE(handler);
    testing::awaitTask(handler());
    EXPECT_EQ(pressed.calls, 1);
    EXPECT_EQ(pressed.storyboard, storedShot());
    EXPECT_FALSE(pressed.request);
    EXPECT_FALSE(action.onPressed({})) << "no callback, nothing to press";
}

TEST(ShotVideoGenerateActionTest, WithTheIdsItSendsTheSubmissionsVersionsOrStaysOff) {
    // A touched video configuration whose snapshot has no version cannot be sent.
    StoryboardItem unpinned = storedShot();
    unpinned.storyboardVideoConfigVersion = 0;
    ShotPromptDraft touched;
    touched.touchedFields = {StoryboardDraftField::videoConfig};
    const auto off = ShotVideoGenerateAction::of(1, 5, unpinned, touched);
    EXPECT_TRUE(off.hasIds);
    EXPECT_FALSE(off.isEnabled());
    Pressed none;
    // A callback is supplied, yet the handler is empty: being disabled is enough to leave nothing
    // to call.
    EXPECT_FALSE(off.onPressed(recorder(none)));

    // A prompt with a new reference: the request carries the draft's hash, and so does the shot handed on.
    ShotPromptDraft prompt;
    // The mention is flagged as a reference image, which the stored shot's hash knows nothing of.
    // In the final prompt it becomes "@" plus its name snapshot, so the two segments read 雨夜@林夏.
    prompt.promptDocument = promptDocumentOf(
        {PromptTextSegment{QStringLiteral("雨夜")},
         PromptMention{.mentionId = QStringLiteral("m1"), .scriptAssetId = QStringLiteral("5"), .nameSnapshot = QStringLiteral("林夏"),
                       .canonicalRefKey = QStringLiteral("script_copy_asset:5:"), .useAsReferenceImage = true}});
    prompt.touchedFields = {StoryboardDraftField::promptDocument};
    const auto on = ShotVideoGenerateAction::of(1, 5, storedShot(), prompt);
    ASSERT_TRUE(on.submission);
    // Without this inequality the two hash comparisons below would also pass if the stored hash
    // had simply been carried through.
    ASSERT_NE(on.submission->resolvedReferenceImagesHash, kStoredHash);
    Pressed pressed;
    // The handler is a temporary that lives to the end of the full expression, so it has to be
    // awaited within this same statement.
    testing::awaitTask(on.onPressed(recorder(pressed))());
    ASSERT_TRUE(pressed.storyboard && pressed.request);
    EXPECT_EQ(pressed.storyboard->resolvedReferenceImagesHash, on.submission->resolvedReferenceImagesHash);
    EXPECT_EQ(pressed.request->resolvedReferenceImagesHash, on.submission->resolvedReferenceImagesHash);
    // 5 is the second argument given to of(), and 4 is the content version of the stored shot.
    EXPECT_EQ(pressed.request->scriptCopyId, 5);
    EXPECT_EQ(pressed.request->contentVersion, 4);
    ASSERT_TRUE(pressed.request->draft);
    EXPECT_EQ(pressed.request->draft->finalPrompt, QStringLiteral("雨夜@林夏"));
}

TEST(ShotPromptTextTest, TheDocumentTheStoredTextOrTheAssembledLines) {
    // Joins the text segments only; a mention would be passed over.
    const auto textOf = [](const PromptDocument& document) {
        QString text;
        for (const auto& segment : document.segments)
            if (const auto* part = std::get_if<PromptTextSegment>(&segment)) text += part->text;
        return text;
    };
    // Document and final prompt are both set, so the result shows that the document wins.
    StoryboardItem withDocument = storedShot();
    withDocument.promptDocument = promptDocumentOfText(QStringLiteral("已写好的提示词"));
    withDocument.finalPrompt = QStringLiteral("不用这个");
    EXPECT_EQ(shotPromptText(withDocument), withDocument.promptDocument);

    StoryboardItem stored = storedShot();
    stored.finalPrompt = QStringLiteral("存下的提示词");
    EXPECT_EQ(textOf(shotPromptText(stored)), QStringLiteral("存下的提示词"));

    struct Case {
        const char* name;
        QString picture;
        QString camera;
        QString dialogue;
        std::int64_t durationMs;
        QString text;
    };
    // The picture text appears twice, as the opening paragraph and as its own line, and an empty
    // field leaves its line out. Durations become whole seconds by rounding: 2500 ms gives 3s,
    // 1400 ms gives 1s, and 0 counts as unset and gives 15s.
    const std::vector<Case> cases{
        {"everything", QStringLiteral("雨夜"), QStringLiteral("推近"), QStringLiteral("信到了"), 2500,
         QStringLiteral("雨夜\n\n【镜头4】\n画面：雨夜\n运镜：推近\n旁白用中文说：信到了\n时长：3s")},
        {"nothing but the number", {}, {}, {}, 0, QStringLiteral("【镜头4】\n时长：15s")},
        {"1400 ms", {}, QStringLiteral("摇"), {}, 1400, QStringLiteral("【镜头4】\n运镜：摇\n时长：1s")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardItem shot = storedShot();
        shot.visualDescription = c.picture;
        shot.camera = c.camera;
        shot.dialogue = c.dialogue;
        shot.durationMs = c.durationMs;
        EXPECT_EQ(textOf(shotPromptText(shot)), c.text);
    }
}

// The tile on the real player layer, against the stand-in's clips.
class ShotVideoPreviewTileTest : public testing::MediaFixture {
public:
    // The tile is a child of m_window, so TearDown deletes it unless the test does so first. The
    // factory wraps the real one just to count the players requested.
    ShotVideoPreviewTile* tileFor(const QString& url) {
        StoryboardItem shot = storedShot();
        shot.videoUrl = url;
        auto factory = std::make_shared<const VideoPlayerFactory>([this](const QString& source) {
            ++created;
            return createVideoPlayerController(source);
        });
        auto resolver = std::make_shared<const MediaUrlResolver>(
            [](QString source) -> QCoro::Task<QString> { co_return resolveMediaUrl(source); });
        auto* tile = new ShotVideoPreviewTile(shot, factory, resolver, m_clock, &m_window);
        tile->setGeometry(0, 0, 480, 270);
        tile->show();
        m_window.show();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        return tile;
    }
    bool shown(QWidget* root, const QString& key) {
        auto* widget = root->findChild<QWidget*>(key);
        return widget && widget->isVisible();
    }

    // The players are disposed on a later turn of the loop: every one is gone before the next test.
    void TearDown() override {
        // Direct children only: each takes its descendants with it, and a recursive list would
        // delete those a second time.
        qDeleteAll(m_window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        EXPECT_TRUE(waitUntil([] { return platform::VideoPlayback::instance().playerIds().isEmpty(); }));
        testing::MediaFixture::TearDown();
    }

    // Declared before the window, so it is destroyed after the window and any tile still in it.
    platform::ManualClock m_clock;
    testing::TestWindow m_window{480, 270};
    int created = 0;
};

TEST_F(ShotVideoPreviewTileTest, AReadyClipPlaysFromItsBarAndTellsItsTimeInMinutesAndSeconds) {
    auto* tile = tileFor(clipUrl({.colour = "green", .seconds = 2}).toString());
    ASSERT_TRUE(waitUntil([&] { return tile->isReady(); }));
    EXPECT_TRUE(shown(tile, QStringLiteral("storyboard-video-hit-layer")));
    EXPECT_EQ(tile->timeText(), QStringLiteral("0:00 / 0:02"));
    clickInWindow(tile->findChild<QWidget*>(QStringLiteral("storyboard-video-hit-layer")));
    ASSERT_TRUE(waitUntil([&] { return tile->controller()->controller()->value().isPlaying; }));
    // The playing flag can turn true before a frame is drawn, so the pixels are polled separately.
    ASSERT_TRUE(waitUntil([&] {
        return testing::nearColour(testing::clipColourIn(m_window.grab().toImage()), testing::clipColour("green"));
    }));
    m_window.grab().save(testing::screenshotPath(QStringLiteral("shot-video-tile.png")));
}

TEST_F(ShotVideoPreviewTileTest, AClipThatDoesNotOpenOffersARetryAndALoadOvertakenIsReleasedUnseen) {
    auto* failing = tileFor(standinUrl(QStringLiteral("/standin/media/clips/missing.mp4")).toString());
    ASSERT_TRUE(waitUntil([&] { return failing->error().has_value(); }));
    EXPECT_TRUE(shown(failing, QStringLiteral("storyboard-video-retry")));
    EXPECT_FALSE(failing->isReady());
    clickInWindow(failing->findChild<QWidget*>(QStringLiteral("storyboard-video-retry")));
    // The first attempt already left an error, so the count of 2 is what shows that the retry made
    // a second player.
    ASSERT_TRUE(waitUntil([&] { return created == 2 && failing->error().has_value(); }));
    delete failing;

    // The hold must be in place before the tile asks for the clip, or the load could finish before
    // it is overtaken.
    holdClip({.colour = "red", .seconds = 2});
    auto* tile = tileFor(clipUrl({.colour = "red", .seconds = 2}).toString());
    // Two players came from the failing tile, so the third belongs to the held red clip.
    ASSERT_TRUE(waitUntil([&] { return created == 3; }));
    StoryboardItem next = storedShot();
    next.videoUrl = clipUrl({.colour = "blue", .seconds = 2}).toString();
    // The shot changes while red is still held; releasing the request afterwards lets the
    // overtaken load finish late, when it must not replace blue.
    tile->setShot(next);
    standin().releaseHeldRequests();
    standin().clearFaults();
    ASSERT_TRUE(waitUntil([&] { return tile->isReady(); }));
    EXPECT_EQ(tile->controller()->controller()->source().location, next.videoUrl);
    // One player left means that red's was released as well as those of the deleted tile.
    ASSERT_TRUE(waitUntil([&] { return platform::VideoPlayback::instance().playerIds().size() == 1; }));
}

}  // namespace
}  // namespace corvane
