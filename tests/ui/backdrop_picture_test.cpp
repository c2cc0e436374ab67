#include "app/ui/backdrop_picture.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace corvane
