#include "app/shell/app_shell.h"
#include "app/shell/navigation/app_sidebar.h"
#include "app/shell/navigation/sidebar_avatar_menu.h"
#include "app/ui/widgets/app_image.h"
#include "standin/standin_server.h"
#include "tests/home/home_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace corvane {
namespace {

using testing::HomeHarness;

// The box around what is painted over the avatar's bare circle, inside its gold ring.
QRect paintedInsideRing(const QImage& shot, QPointF centre, qreal radius) {
    const QColor bare = appColor(AppPalette::kSurfaceHigh);
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > radius) continue;
            if (testing::near(shot.pixelColor(x, y), bare, 12)) continue;
            box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// The person icon of an avatar without a picture, and the picture itself, sit in the middle of
// the 36 px circle: without an address, with one that fails to load, and with a loaded picture.
TEST(SidebarAvatarTest, TheIconOrThePictureIsCentredInTheCircle) {
    testing::ScopedReducedMotion still;
    HomeHarness harness;
    harness.showApp(1200, 800);
    auto* avatar = harness.shell()->sidebar()->avatarMenu();
    ASSERT_NE(avatar, nullptr);
    struct Case {
        const char* name;
        std::optional<QString> url;
        bool picture;  // a loaded picture fills the circle; otherwise the 18 px icon shows
    };
    const QString cover = QString::fromStdString(harness.standin().baseUrl()) +
                          QStringLiteral("/standin/assets/inspirations/1/cover.png");
    const std::vector<Case> cases = {
        {"no address", std::nullopt, false},
        {"a picture that fails", QStringLiteral("assets/images/home/no-such-avatar.png"), false},
        {"a loaded picture", cover, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        avatar->setAvatarUrl(c.url);
        if (auto* image = qobject_cast<AppImage*>(avatar->avatar())) {
            ASSERT_TRUE(testing::waitUntil([&] { return image->state() != AppImageState::loading; }));
            EXPECT_EQ(image->state(), c.picture ? AppImageState::loaded : AppImageState::failed);
        }
        const QImage shot = avatar->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QPointF centre(shot.width() / 2.0, shot.height() / 2.0);
        const QRect painted = paintedInsideRing(shot, centre, 16 * ratio);
        ASSERT_FALSE(painted.isEmpty());
        const QPointF middle = QRectF(painted).center();
        EXPECT_NEAR(middle.x(), centre.x(), 1.5 * ratio);
        EXPECT_NEAR(middle.y(), centre.y(), 1.5 * ratio);
        if (c.picture) {
            EXPECT_GT(painted.width(), 28 * ratio) << "the picture fills the circle";
        } else {
            EXPECT_LE(painted.width(), 18 * ratio) << "the icon keeps its size";
            EXPECT_GE(painted.width(), 10 * ratio);
        }
    }
}

}  // namespace
}  // namespace corvane
