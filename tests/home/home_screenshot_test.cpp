#include "app/shell/app_shell.h"
#include "app/shell/home/home_page.h"
#include "app/shell/navigation/app_sidebar.h"
#include "tests/home/home_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// The home page in the shell against the stand-in, as a user sees it at a desktop width and at a
// narrow one. The pictures go to CORVANE_SCREENSHOTS when it names a folder, for a person to look
// at; otherwise to a folder of this run alone, so that runs side by side keep apart.
TEST(HomeScreenshotTest, TheHomePageInTheShellAtADesktopAndANarrowWidth) {
    testing::ScopedReducedMotion still;
    QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-home-XXXXXX")));
    ASSERT_TRUE(run.isValid());
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    const QDir folder(chosen.isEmpty() ? run.path() : chosen);
    struct Case {
        int width;
        int height;
        const char* name;
        bool bottomBar;
    };
    const std::vector<Case> cases = {{1440, 900, "home_1440.png", false}, {500, 800, "home_500.png", true}};
    const auto standin = std::make_shared<testing::ScopedStandin>();  // a fresh app per case, one server
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::HomeHarness harness({.standin = standin});
        harness.showApp(c.width, c.height);
        ASSERT_TRUE(harness.waitForHomeContent());
        auto* shell = harness.shell();
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(shell->isBottomBarShown(), c.bottomBar);
        EXPECT_EQ(shell->sidebarWidth(), c.bottomBar ? 0 : AppSidebar::kWideWidth);
        const QImage shot = harness.window()->grab().toImage();
        EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(c.width, c.height));
        EXPECT_TRUE(shot.save(folder.filePath(QString::fromLatin1(c.name))));
    }
}

}  // namespace
}  // namespace corvane
