/*
 * Tests the sidebar in two parts. Two free functions answer from plain values whether an item is
 * selected and whether the items are compact; a real SidebarNavItem then has its fill, content
 * colour and bar read back after each change of state. The item is in no window, so its events are
 * sent to it directly.
 */
#include "app/ui/widgets/sidebar_nav_item.h"
#include "tests/ui/shell_test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SidebarNavItemTest, SelectionFollowsTheLocation) {
    struct Case {
        QString path;
        QString location;
        bool selected;
    };
    // The root item also counts /home as its own, yet is no prefix match for other paths, as
    // /profile shows. The query after the path, here ?tab=orders, does not affect the match.
    const std::vector<Case> cases{
        {QStringLiteral("/"), QStringLiteral("/"), true},
        {QStringLiteral("/"), QStringLiteral("/home"), true},
        {QStringLiteral("/"), QStringLiteral("/profile"), false},
        {QStringLiteral("/profile"), QStringLiteral("/profile?tab=orders"), true},
        {QStringLiteral("/profile"), QStringLiteral("/my-dramas"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.path + QStringLiteral(" at ") + c.location).toStdString());
        EXPECT_EQ(sidebarItemSelected(c.path, c.location), c.selected);
    }
    // The compact range includes 600 and excludes 900, so each edge is tested from both sides.
    EXPECT_FALSE(sidebarItemsCompact(599));
    EXPECT_TRUE(sidebarItemsCompact(600));
    EXPECT_TRUE(sidebarItemsCompact(899));
    EXPECT_FALSE(sidebarItemsCompact(900));
}

TEST(SidebarNavItemTest, TheTileLightsUpWhenSelectedOrHovered) {
    testing::ScopedReducedMotion reducedMotion;
    const auto& status = appTheme().status;
    SidebarNavItem item(AppGlyph::search, QStringLiteral("灵感广场"));
    item.resize(72, 64);
    EXPECT_EQ(item.currentFill(), QColor(Qt::transparent));
    EXPECT_EQ(item.contentColor(), status.mutedText());
    EXPECT_EQ(item.currentBarOpacity(), 0.0);

    testing::sendEnter(&item);
    EXPECT_EQ(item.currentFill(), QColor(0x28, 0x25, 0x1F));
    EXPECT_EQ(item.contentColor(), status.lightText());
    // Hover must end first, so that the colours below come from selection alone.
    testing::sendLeave(&item);

    item.setSelected(true);
    EXPECT_EQ(item.currentFill(), QColor(0x30, 0x2C, 0x25));
    EXPECT_EQ(item.contentColor(), status.lightText());
    EXPECT_EQ(item.currentBarOpacity(), 1.0);

    QSignalSpy tapped(&item, &SidebarNavItem::tapped);
    QTest::mouseClick(&item, Qt::LeftButton);
    EXPECT_EQ(tapped.count(), 1);
}

}  // namespace
}  // namespace corvane
