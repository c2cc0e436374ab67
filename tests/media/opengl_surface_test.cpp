#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "platform/libmpv/libmpv_render_target.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QScreen>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::awaitTask;

class OpenGlSurfaceTest : public testing::MediaFixture {};

// With windows and OpenGL (the program, or Xvfb) the player draws through libmpv's OpenGL
// render API into a texture that a QOpenGLWidget shows. The offscreen platform has no OpenGL
// widgets: there the software renderer draws, as every other media test shows.
// The application is made without Qt::AA_ShareOpenGLContexts, as the program's is: the share
// context comes with the first player, and the window must still show the frames, which takes
// the widget's context and the window's compositor both sharing the player's texture.
TEST_F(OpenGlSurfaceTest, APlayingClipDrawsThroughOpenGl) {
    if (QGuiApplication::platformName() == u"offscreen") GTEST_SKIP() << "OpenGL widgets need a window system";
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    AppVideoController player(createVideoPlayerController(clipUrl({.colour = "green", .seconds = 20}).toString()));
    // The surface is on screen before the player opens, as a page shows it.
    testing::TestWindow window(480, 270);
    QWidget* surface = player.controller()->createSurface(&window);
    surface->setGeometry(window.rect());
    window.show();
    awaitTask(player.initialize());
    ASSERT_TRUE(platform::libmpvShareContextExists()) << "the first player's open makes the share context";
    EXPECT_EQ(QOpenGLContext::globalShareContext(), platform::libmpvShareContext());

    awaitTask(player.play());
    const int framesBefore = player.controller()->renderedFrameCount();
    ASSERT_TRUE(testing::waitUntil([&] { return player.controller()->renderedFrameCount() > framesBefore + 12; }));
    auto* gl = surface->findChild<QOpenGLWidget*>();
    ASSERT_NE(gl, nullptr) << "the surface shows no OpenGL view";
    const QImage shot = gl->grabFramebuffer();
    EXPECT_TRUE(shot.save(testing::screenshotPath(QStringLiteral("video_opengl_surface.png"))));
    EXPECT_TRUE(testing::nearColour(testing::clipColourIn(shot), testing::clipColour("green")))
        << testing::clipColourIn(shot).name().toStdString();
    // The pattern sits in the top left corner: the picture is the right way up.
    EXPECT_FALSE(testing::nearColour(shot.pixelColor(shot.width() * 12 / 320, shot.height() * 12 / 180),
                                     testing::clipColour("green")));
    // What the window system got: the window's composed image, read back from the X server.
    const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage();
    EXPECT_TRUE(onScreen.save(testing::screenshotPath(QStringLiteral("video_opengl_window.png"))));
    EXPECT_TRUE(testing::nearColour(testing::clipColourIn(onScreen), testing::clipColour("green")))
        << testing::clipColourIn(onScreen).name().toStdString();
    awaitTask(player.release());
}

}  // namespace
}  // namespace corvane
