#include "app/ui/backdrop_picture.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// The build cuts the backdrop into strips that start-up decodes side by side; stacked again they
// must be the shipped picture exactly, or the home page's backdrop would show a seam or a shift.
TEST(BackdropPictureTest, TheStripsStackIntoTheShippedPicturePixelForPixel) {
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/assets/images/home/backdrop_strips/0.png")))
        << "without its strips the backdrop decodes on one thread again";
    const QImage shipped(QString::fromLatin1(kBackdropPictureAsset), "png");
    ASSERT_FALSE(shipped.isNull());

    prefetchBackdropPicture();
    const QImage decoded = backdropPicture();

    EXPECT_EQ(decoded.size(), shipped.size());
    EXPECT_EQ(decoded.format(), shipped.format());
    EXPECT_TRUE(decoded == shipped);
}

// The first paint copies the cover its workers painted in bands of rows; a band off by a row or
// by a rounding of its own would show as a line across the home page.
TEST(BackdropPictureTest, TheCoverPaintedInBandsIsTheCoverPaintedWhole) {
    struct Case {
        QSize size;
        qreal ratio;
    };
    const std::vector<Case> cases{{QSize(1204, 800), 1.0}, {QSize(1917, 1013), 1.0}, {QSize(801, 1333), 1.25},
                                  {QSize(1204, 800), 1.5}, {QSize(1203, 799), 2.0}, {QSize(3, 2), 1.0}};
    const QColor fill(0x10, 0x12, 0x18);
    const QColor dim(0x10, 0x12, 0x18, 173);
    const QImage picture = backdropPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.ratio);
        const QImage banded = coveredBackdropOnWorker(c.size, c.ratio, fill, dim).get();
        const QImage whole = coveredBackdrop(picture, c.size, c.ratio, fill, dim);
        EXPECT_EQ(banded.devicePixelRatio(), whole.devicePixelRatio());
        EXPECT_TRUE(banded == whole);
    }
}

}  // namespace
}  // namespace corvane
