#include "app/workbench/kit/workbench_asset_image.h"

#include "standin/style_endpoints.h"
#include "tests/support/standin_fixture.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace corvane {
namespace {

using testing::waitUntil;

constexpr qreal kInfinite = std::numeric_limits<qreal>::infinity();

// Where the tile's states are written as PNGs for a look, when CORVANE_STYLE_SCREENSHOTS names a folder.
void saveShot(QWidget* widget, const QString& name) {
    const QString folder = QString::fromLocal8Bit(qgetenv("CORVANE_STYLE_SCREENSHOTS"));
    // An unset variable and an empty one both read as empty, so ordinary runs write no files.
    if (folder.isEmpty()) return;
    // Saving a pixmap does not create missing folders, so the path is made first.
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A side is the drawn extent times the ratio, rounded, then held between 1 and the use's cap. For
// example, 100.3 x 1.5 = 150.45 gives 150, and 400 x 2 = 800 is cut to the thumbnail cap of 512.
// No value means "decode without a bound", which is the answer for originals and for an extent
// that is zero, infinite or not a number. An extent of 0.2 is still a size and gives 1.
TEST(WorkbenchAssetImageTest, DecodeSidesFollowTheDrawnSizeWithinTheUsesLimits) {
    struct Case {
        const char* name;
        AppImageUseCase use;
        qreal extent;
        qreal ratio;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"thumbnail 200 at ratio 2", AppImageUseCase::thumbnail, 200, 2, 400},
        {"thumbnail 150 at ratio 2", AppImageUseCase::thumbnail, 150, 2, 300},
        {"thumbnail capped at 512", AppImageUseCase::thumbnail, 400, 2, 512},
        {"preview 400 at ratio 2", AppImageUseCase::preview, 400, 2, 800},
        {"preview capped at 1280", AppImageUseCase::preview, 1000, 2, 1280},
        {"rounded to the nearest pixel", AppImageUseCase::thumbnail, 100.3, 1.5, 150},
        {"never below 1", AppImageUseCase::thumbnail, 0.2, 1, 1},
        {"an unbounded side", AppImageUseCase::thumbnail, kInfinite, 2, std::nullopt},
        {"not a number", AppImageUseCase::preview, std::numeric_limits<qreal>::quiet_NaN(), 1, std::nullopt},
        {"a side of 0", AppImageUseCase::thumbnail, 0, 2, std::nullopt},
        {"a missing ratio counts as 1", AppImageUseCase::thumbnail, 200, 0, 200},
        {"original: never", AppImageUseCase::original, 200, 2, std::nullopt},
        {"original, unbounded: never", AppImageUseCase::original, kInfinite, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(workbenchAssetDecodeExtent(c.use, c.extent, c.ratio), c.expected);
    }
}

// One short side is enough for the small icon: a width under 80 or a height under 60. The last row
// sits exactly on both limits and already gets the large one.
TEST(WorkbenchAssetImageTest, ThePlaceholderIconIsSmallInSmallTiles) {
    EXPECT_EQ(workbenchAssetPlaceholderIconSize({79, 200}), 22);
    EXPECT_EQ(workbenchAssetPlaceholderIconSize({200, 59}), 22);
    EXPECT_EQ(workbenchAssetPlaceholderIconSize({80, 60}), 28);
}

class WorkbenchAssetImageTileTest : public testing::StandinFixture {
protected:
    // The loader is shared between tests, so a cached picture would otherwise let a later test
    // pass without loading anything.
    void TearDown() override { AppImageLoader::shared().clearCache(); }

    // The ratio is set before the size and before showing, so that the tile is laid out with the
    // ratio under test. The caller owns the tile, which has no parent and is destroyed with the
    // pointer.
    std::unique_ptr<WorkbenchAssetImage> tile(WorkbenchAssetImageConfig config, QSize size, qreal ratio = 1) {
        auto image = std::make_unique<WorkbenchAssetImage>(std::move(config));
        image->setDevicePixelRatioOverride(ratio);
        image->resize(size);
        image->show();
        return image;
    }

    QString presetUrl(std::int64_t id) {
        return standinUrl(QString::fromStdString(standin::StandinStyles::imagePath("preset-" + std::to_string(id) + ".png")))
            .toString();
    }
};

TEST_F(WorkbenchAssetImageTileTest, ATileDecodesAtItsDrawnSizeTimesTheRatio) {
    auto image = tile({.key = QStringLiteral("card"), .source = presetUrl(101)}, {200, 150}, 2);
    // Checked with ASSERT because the inner view is dereferenced from here on.
    ASSERT_TRUE(image->image());
    EXPECT_EQ(image->objectName(), QStringLiteral("card"));
    EXPECT_EQ(image->decodeWidth(), 400);
    EXPECT_EQ(image->decodeHeight(), 300);
    EXPECT_EQ(image->image()->decodeBound(), QSize(400, 300));
    ASSERT_TRUE(waitUntil([&] { return image->image()->state() == AppImageState::loaded; }));
    // The stand-in's picture is 1024 x 768: decoded only as large as the tile needs.
    EXPECT_LE(image->image()->image().width(), 400);
    // The picture and the bound have the same shape, so the height fills its bound: 768 x 400 /
    // 1024 = 300.
    EXPECT_EQ(image->image()->image().height(), 300);
    saveShot(image.get(), QStringLiteral("tile-loaded"));

    // Growing past the cap asks again, keyed by the same URL.
    image->resize(400, 400);
    // 400 x 2 would be 800 a side, and the thumbnail cap brings both sides to 512. The view's name
    // is built from the URL and so stays the same across the resize.
    EXPECT_EQ(image->image()->decodeBound(), QSize(512, 512));
    EXPECT_EQ(image->image()->objectName(), QStringLiteral("workbench-asset-image-") + presetUrl(101));
}

// A preview of 400 at ratio 2 may use the full 800, where a thumbnail would stop at 512. An
// original has no bound, so the picture arrives at 1024 x 768 although the tile is only 200 x 150.
TEST_F(WorkbenchAssetImageTileTest, PreviewsAndOriginalsUseTheirOwnBounds) {
    auto preview = tile({.source = presetUrl(102), .use = AppImageUseCase::preview}, {400, 400}, 2);
    EXPECT_EQ(preview->image()->decodeBound(), QSize(800, 800));
    auto original = tile({.source = presetUrl(102), .use = AppImageUseCase::original}, {200, 150}, 2);
    EXPECT_EQ(original->decodeWidth(), std::nullopt);
    EXPECT_EQ(original->decodeHeight(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return original->image()->state() == AppImageState::loaded; }));
    EXPECT_EQ(original->image()->image().size(), QSize(1024, 768));
}

TEST_F(WorkbenchAssetImageTileTest, NoSourceShowsThePlaceholder) {
    auto empty = tile({}, {79, 120});
    // The inner view exists even without a source, and its name is then the bare prefix.
    EXPECT_EQ(empty->image()->objectName(), QStringLiteral("workbench-asset-image-"));
    EXPECT_TRUE(empty->image()->showsFallback());
    auto* placeholder = empty->findChild<WorkbenchAssetImagePlaceholder*>(QStringLiteral("workbench-asset-image-placeholder"));
    ASSERT_TRUE(placeholder);
    // The child's width follows the tile only after layout has run, and the icon size depends on
    // it, hence the wait. A width of 79 is one below the limit, so the icon is 22.
    ASSERT_TRUE(waitUntil([&] { return placeholder->isVisible() && placeholder->width() == 79; }));
    EXPECT_EQ(placeholder->iconSize(), 22);
    saveShot(empty.get(), QStringLiteral("tile-placeholder-small"));

    auto large = tile({}, {224, 120});
    auto* largePlaceholder = large->findChild<WorkbenchAssetImagePlaceholder*>();
    ASSERT_TRUE(waitUntil([&] { return largePlaceholder->width() == 224; }));
    EXPECT_EQ(largePlaceholder->iconSize(), 28);
    saveShot(large.get(), QStringLiteral("tile-placeholder"));
}

TEST_F(WorkbenchAssetImageTileTest, AFailingUrlShowsThePlaceholderAndBlanksAreTrimmed) {
    const QString missing = standinUrl(QStringLiteral("/standin/images/styles/missing.png")).toString();
    // The blanks around the URL must be gone both in the resolved URL and in what the inner view
    // loads.
    auto failing = tile({.source = QStringLiteral("  ") + missing + QStringLiteral(" ")}, {224, 120});
    EXPECT_EQ(failing->resolvedUrl(), missing);
    EXPECT_EQ(failing->image()->source(), missing);
    ASSERT_TRUE(waitUntil([&] { return failing->image()->state() == AppImageState::failed; }));
    EXPECT_TRUE(failing->image()->showsFallback());
    saveShot(failing.get(), QStringLiteral("tile-failed"));
    // Taken once the failed state is reached, as the reference for the comparison at the end of
    // the test.
    const QImage placeholderShot = failing->grab().toImage();

    // A new URL gives a new image view in place of the failed one, and the picture is drawn where
    // the placeholder was. Views are told apart by what they show, not by address: the new view
    // may well be allocated where the old one was just freed.
    failing->setSource(presetUrl(103));
    // Exactly one view remains, so the failed one was removed and not left hidden beneath the new
    // one.
    EXPECT_EQ(failing->findChildren<AppImage*>().size(), 1);
    EXPECT_EQ(failing->image()->source(), presetUrl(103));
    // The placeholder goes away as soon as the source changes, before the new picture has loaded.
    EXPECT_FALSE(failing->image()->showsFallback());
    ASSERT_TRUE(waitUntil([&] { return failing->image()->state() == AppImageState::loaded; }));
    EXPECT_NE(failing->grab().toImage(), placeholderShot);
}

TEST_F(WorkbenchAssetImageTileTest, TheStandinServesTheObjectStoragesResizedCopy) {
    const ObjectStorageHosts hosts{.providerASuffix = QStringLiteral("127.0.0.1"), .providerBSuffix = {}};
    const auto thumbnail = thumbnailUrlFor(presetUrl(201), hosts);
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(thumbnail->endsWith(QStringLiteral("?x-tos-process=image/resize,m_lfit,w_400,q_80")));
    // Loaded as an original so that the tile sets no bound of its own. The 400 x 300 checked below
    // is then the size of the served picture, not the result of decoding it smaller.
    auto image = tile({.source = *thumbnail, .use = AppImageUseCase::original}, {224, 120});
    ASSERT_TRUE(waitUntil([&] { return image->image()->state() == AppImageState::loaded; }));
    EXPECT_EQ(image->image()->image().size(), QSize(400, 300));  // a real 400-wide copy of 1024 x 768
}

}  // namespace
}  // namespace corvane
