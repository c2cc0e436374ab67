/*
 * Walks the signed-in app through six routes in a window of the minimum size and reports visible
 * widgets whose rectangle leaves it. The router's view fills the window through a layout without
 * margins. After each change of route the test lets events and requests settle, then measures the
 * widgets with clipOf.
 */
#include "app/shell/app_window_size.h"
#include "app/shell/routes.h"
#include "platform/router.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/wait_until.h"

#include <QAbstractScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::waitUntil;

// Where a widget runs out of the window: past an edge that no scroll area between them lets the
// user scroll to. Empty when it fits.
QString clipOf(QWidget* widget, QWidget* window) {
    // The two directions are judged apart: inside an area that scrolls only down, a widget may lie
    // below the window but not past its right edge.
    bool scrollsAcross = false;
    bool scrollsDown = false;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
        // Only content under the area's viewport scrolls; a scroll bar is a child of the area too,
        // yet stays put.
        if (!area || area->viewport() != up) continue;
        scrollsAcross |= area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        scrollsDown |= area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    }
    const QRect box(widget->mapTo(window, QPoint()), widget->size());
    QStringList edges;
    // QRect::right() is left + width - 1, so in a window 1000 wide a box from 0 with width 1000
    // ends at 999 and fits.
    if (!scrollsAcross && (box.left() < 0 || box.right() >= window->width())) edges << QStringLiteral("across");
    if (!scrollsDown && (box.top() < 0 || box.bottom() >= window->height())) edges << QStringLiteral("down");
    return edges.join(u',');
}

// The signed-in app in a window of the main window's minimum size: every page of the frame fits.
class AppWindowMinimumTest : public testing::WorkbenchScopeFixture {};

TEST_F(AppWindowMinimumTest, EveryPageFitsTheSmallestMainWindow) {
    buildSignedInRootScope(std::make_shared<platform::InMemoryPreferencesBackend>(), QString::fromLatin1(kUserId));
    seedProject([](auto& project) { project.title = "雾港夜行"; });
    const auto router = scope().read(appRouterProvider);
    testing::TestWindow window(kAppMinimumWindowSize.width(), kAppMinimumWindowSize.height());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router->view());
    window.show();
    ASSERT_TRUE(testing::waitUntilExposed(&window));
    for (const QString& path : {kHomeRoutePath, kMyDramasRoutePath, kAssetLibraryRoutePath, kSettingsRoutePath,
                                kProfileRoutePath, kWorkbenchRoutePath}) {
        SCOPED_TRACE(path.toStdString());
        router->go(path);
        // Events run before the wait as well, since a page that has not yet begun its requests
        // would also show zero active replies.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return m_api->httpClient().activeReplyCount() == 0; }));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        // A layout can force a top-level window to grow to its content's minimum, and every widget
        // would then fit a window of the wrong size.
        ASSERT_EQ(window.size(), kAppMinimumWindowSize);
        for (auto* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible()) continue;
            const QString clip = clipOf(widget, &window);
            EXPECT_TRUE(clip.isEmpty()) << widget->metaObject()->className() << " \"" << widget->objectName().toStdString()
                                        << "\" runs out of the window " << clip.toStdString();
        }
    }
}

}  // namespace
}  // namespace corvane
