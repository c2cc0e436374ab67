#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_image_loader.h"
#include "standin/fault.h"
#include "standin/standin_response.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The buffer writes straight into `bytes`, which is declared first and so outlives it. The result
// is a std::string because the route handler passes the picture on as a response body.
std::string pngBytes(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class AppImageTest : public testing::StandinFixture {
protected:
    AppImageTest() {
        // A picture left in the shared cache by an earlier test would be served without a request,
        // and the request counts below would no longer hold.
        AppImageLoader::shared().clearCache();
        const std::string wide = pngBytes(QSize(800, 600), Qt::red);
        // The handler runs after this constructor has returned, so it captures the picture by
        // value. broken.png is answered with status 200 and an image content type, which leaves
        // decoding as the step that fails; a name not listed here gets a 404.
        standin().route("GET", "/cdn/{name}", [wide](const standin::StandinRequest& request) {
            if (request.pathParam("name") == "wide.png") return standin::rawResponse(200, wide, "image/png");
            if (request.pathParam("name") == "broken.png") return standin::rawResponse(200, "not a picture", "image/png");
            return standin::httpError(404);
        });
    }

    QString cdn(const char* name) const { return standinUrl(QStringLiteral("/cdn/") + QString::fromLatin1(name)).toString(); }

    // Waits until the image has settled (loaded or failed).
    static void settle(AppImage& image) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller
        // still goes on to its own checks.
        ASSERT_TRUE(testing::waitUntil([&image] { return image.state() != AppImageState::loading; }));
    }
};

TEST_F(AppImageTest, TheSchemeDecidesBetweenNetworkAndAsset) {
    struct Case {
        QString source;
        std::optional<AppImageOrigin> origin;
    };
    // Spaces around a source are ignored and a source of nothing but spaces has no origin at all.
    // The scheme is matched by case: the same address is network with a lower-case scheme and
    // asset with a capital one.
    const std::vector<Case> cases{
        {QStringLiteral("  https://cdn.example.com/a.png  "), AppImageOrigin::network},
        {QStringLiteral("http://cdn.example.com/a.png"), AppImageOrigin::network},
        {QStringLiteral("HTTPS://cdn.example.com/a.png"), AppImageOrigin::asset},
        {QStringLiteral("assets/images/home/RNU9LFV.png"), AppImageOrigin::asset},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        AppImage image({.source = c.source});  // not laid out, so nothing is fetched
        EXPECT_EQ(image.origin(), c.origin);
    }
}

TEST_F(AppImageTest, ABlankSourceShowsTheFallbackAtOnce) {
    // There is no settle() here: the empty state and the visible fallback must be in place as soon
    // as the constructor returns.
    AppImage image({.source = QStringLiteral("  "), .fallback = new QLabel(QStringLiteral("无图")), .width = 40, .height = 40});
    EXPECT_EQ(image.state(), AppImageState::empty);
    EXPECT_TRUE(image.showsFallback());
    EXPECT_FALSE(image.fallback()->isHidden());
    EXPECT_TRUE(standin().requests().empty());
}

TEST_F(AppImageTest, ANetworkImageIsDecodedNoLargerThanTheViewNeeds) {
    AppImage image({.source = QStringLiteral("  ") + cdn("wide.png") + QStringLiteral(" "),
                    .fallback = new QLabel(QStringLiteral("无图")),
                    .fit = AppImageFit::cover,
                    .width = 100,
                    .height = 50});
    EXPECT_EQ(image.state(), AppImageState::loading);
    EXPECT_TRUE(image.fallback()->isHidden());  // nothing shows while it loads
    settle(image);
    ASSERT_EQ(image.state(), AppImageState::loaded);
    // 800 x 600 scaled to still cover 100 x 50: a quarter would do for the height, an eighth for
    // the width; the larger wins.
    EXPECT_EQ(image.image().size(), QSize(100, 75));
    EXPECT_TRUE(image.fallback()->isHidden());
}

TEST_F(AppImageTest, AnExplicitDecodeSizeWinsOverTheViewsSize) {
    // Only the decode width is given, so the height follows from the picture: 400 / 800 is a half,
    // and half of 600 is 300. The 100 x 50 of the view plays no part.
    AppImage image({.source = cdn("wide.png"), .width = 100, .height = 50, .decodeWidth = 400});
    settle(image);
    EXPECT_EQ(image.image().size(), QSize(400, 300));
}

TEST_F(AppImageTest, ThePictureIsFetchedOnceForEveryViewOfTheSameSize) {
    AppImage first({.source = cdn("wide.png"), .width = 64, .height = 64});
    // Created before the first view has settled, so it has to join a fetch still under way, while
    // `third` comes after both and has to find the picture in the cache. The single request at the
    // end covers both ways of sharing.
    AppImage second({.source = cdn("wide.png"), .width = 64, .height = 64});
    settle(first);
    settle(second);
    AppImage third({.source = cdn("wide.png"), .width = 64, .height = 64});
    EXPECT_EQ(third.state(), AppImageState::loaded);  // straight from the cache
    EXPECT_EQ(standin().requestsMatching("GET", "/cdn/wide.png").size(), 1u);
}

// A view that goes away stops waiting for its picture; the fetch itself ends with the last view
// waiting for it, and a later view of the same picture fetches it afresh instead of joining the
// fetch that ended.
TEST_F(AppImageTest, AFetchEndsWithTheLastViewWaitingForIt) {
    // Holding the replies keeps the fetch open for as long as the test needs, so the counts can be
    // read without racing against an arriving picture.
    standin().injectFault("GET", "/cdn/{name}", standin::Fault::hold(), standin::StandinServer::kUnlimited);
    const AppImageConfig config{.source = cdn("wide.png"), .width = 64, .height = 64};
    const auto& loader = AppImageLoader::shared();
    auto first = std::make_unique<AppImage>(config);
    auto second = std::make_unique<AppImage>(config);
    // The request must have reached the server before the views go away, since the count of 2 at
    // the end includes it.
    ASSERT_TRUE(testing::waitUntil([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_EQ(loader.runningRequestCount(), 1) << "one fetch for both views";

    first.reset();
    EXPECT_EQ(loader.runningRequestCount(), 1) << "the other view still waits for the picture";
    EXPECT_EQ(second->state(), AppImageState::loading);
    second.reset();
    EXPECT_EQ(loader.runningRequestCount(), 0) << "the fetch outlived its last view";

    // The faults have to go before the third view is built, or its request would be held too and
    // settle() would run into its time limit.
    standin().clearFaults();
    AppImage third(config);
    settle(third);
    EXPECT_EQ(third.state(), AppImageState::loaded);
    EXPECT_EQ(standin().requestsMatching("GET", "/cdn/wide.png").size(), 2u);
}

TEST_F(AppImageTest, AFailedLoadShowsTheFallback) {
    struct Case {
        const char* name;
        QString source;
    };
    const std::vector<Case> cases{
        {"a missing picture", cdn("missing.png")},
        {"data that is no picture", cdn("broken.png")},
        {"a capital scheme is tried as an asset", QStringLiteral("HTTPS://cdn.example.com/a.png")},
        {"a missing asset", QStringLiteral("assets/images/none.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppImage image({.source = c.source, .fallback = new QLabel(QStringLiteral("无图")), .width = 40, .height = 40});
        // Works whether the failure comes later from the server or is already there, because
        // settle() waits only while the state is loading.
        settle(image);
        EXPECT_EQ(image.state(), AppImageState::failed);
        EXPECT_FALSE(image.fallback()->isHidden());
    }
}

TEST_F(AppImageTest, AnAssetIsFoundUnderTheAssetRoots) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("assets/images")));
    QImage picture(QSize(300, 300), QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("assets/images/pic.png"))));
    // The roots belong to the shared loader and would outlast this test, while the temporary
    // directory is deleted with `root`. From here on no check leaves the test early, so the old
    // roots are put back even after a failure.
    const QStringList previous = AppImageLoader::shared().assetRoots();
    AppImageLoader::shared().setAssetRoots({root.path()});

    AppImage image({.source = QStringLiteral("assets/images/pic.png"), .width = 30, .height = 30});
    settle(image);
    EXPECT_EQ(image.state(), AppImageState::loaded);
    EXPECT_EQ(image.image().size(), QSize(30, 30));
    AppImageLoader::shared().setAssetRoots(previous);
}

TEST_F(AppImageTest, AViewWithoutASizeWaitsForItsLayout) {
    // With neither width nor height the view reports loading although nothing has been requested
    // yet. Once it is resized and shown it can ask for 80 x 60, a tenth of the picture on both
    // sides.
    AppImage image({.source = cdn("wide.png")});
    EXPECT_EQ(image.state(), AppImageState::loading);
    EXPECT_TRUE(standin().requests().empty());
    image.resize(80, 60);
    image.show();
    settle(image);
    EXPECT_EQ(image.image().size(), QSize(80, 60));
}

TEST(AppImageDecodeTest, DecodeSidesFollowTheUseCase) {
    // The side is multiplied by the pixel ratio and then kept in range: 120 x 2 gives 240, 900 x 2
    // = 1800 is cut to 1024, and 0.4 is raised to 2. A preview has the higher limit, so 1800 x 2 =
    // 3600 becomes 2560, and an original has no extent at all.
    EXPECT_EQ(appImageDecodeExtent(AppImageUseCase::thumbnail, 120, 2.0), 240);
    EXPECT_EQ(appImageDecodeExtent(AppImageUseCase::thumbnail, 900, 2.0), 1024);
    EXPECT_EQ(appImageDecodeExtent(AppImageUseCase::thumbnail, 0.4, 1.0), 2);
    EXPECT_EQ(appImageDecodeExtent(AppImageUseCase::preview, 1800, 2.0), 2560);
    EXPECT_EQ(appImageDecodeExtent(AppImageUseCase::original, 1800, 2.0), std::nullopt);
    EXPECT_EQ(appImageDecodeSize(QSize(800, 600), QSize(1600, 0)), QSize(800, 600));  // never enlarged
    // A zero side is left open and follows from the other: 150 / 600 is a quarter, so the width
    // becomes 200.
    EXPECT_EQ(appImageDecodeSize(QSize(800, 600), QSize(0, 150)), QSize(200, 150));
}

}  // namespace
}  // namespace corvane
