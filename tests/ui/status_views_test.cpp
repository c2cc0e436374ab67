/*
 * Tests the loading, empty and error views and the AppStatusView class through what they expose:
 * the accessible name, the shown texts, the icon and the action button. The views are built on the
 * stack and not shown; their state is read right after construction. The two helpers ask Qt's
 * accessibility layer for a widget's node, so the checks cover what a screen reader would be told.
 */
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/ui/widgets/app_status_view.h"
#include "tests/ui/shell_test_support.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) : QString();
}

// Gives -1 when the widget has no accessible node, so that a missing node cannot pass for one with
// 0 children.
int accessibleChildCount(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->childCount() : -1;
}

TEST(StatusViewsTest, TheLoadingIndicatorIsOneNodeNamedAfterItsLabel) {
    struct Case {
        QString label;
        QString announced;
    };
    // A blank label, empty or spaces, is announced as the bare loading text. Any other label comes
    // first, joined to that text by a full-width comma.
    const std::vector<Case> cases{
        {QString(), QStringLiteral("加载中")},
        {QStringLiteral("   "), QStringLiteral("加载中")},
        {QStringLiteral("正在加载分镜详情"), QStringLiteral("正在加载分镜详情，加载中")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        AppLoadingIndicator indicator(c.label, 32);
        EXPECT_EQ(accessibleName(&indicator), c.announced);
        EXPECT_EQ(accessibleChildCount(&indicator), 0);
        // The next line dereferences the spinner, so a null one must end the test here.
        ASSERT_NE(indicator.spinner(), nullptr);
        EXPECT_EQ(indicator.spinner()->size(), QSize(32, 32));
        EXPECT_EQ(indicator.shownTitle(), c.label.trimmed());
    }
}

TEST(StatusViewsTest, TheEmptyStateIsNamedByTitleAndDescription) {
    AppEmptyState withDescription(QStringLiteral("暂无作品"), AppGlyph::infoOutline,
                                  QStringLiteral("开始创作后，作品会出现在这里"));
    EXPECT_EQ(accessibleName(&withDescription), QStringLiteral("暂无作品，开始创作后，作品会出现在这里"));
    auto* icon = qobject_cast<AppIconView*>(withDescription.icon());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->iconSize(), 48);
    EXPECT_EQ(icon->color(), appTheme().status.mutedText());

    AppEmptyState titleOnly(QStringLiteral("暂无订单"), AppGlyph::infoOutline);
    EXPECT_EQ(accessibleName(&titleOnly), QStringLiteral("暂无订单"));
    EXPECT_EQ(titleOnly.shownDescription(), QString());
}

TEST(StatusViewsTest, TheErrorStateShowsItsButtonOnlyWithAnAction) {
    AppErrorState withoutAction(QStringLiteral("画面风格加载失败"), QStringLiteral("重试"));
    EXPECT_EQ(withoutAction.actionButton(), nullptr);
    EXPECT_EQ(withoutAction.shownTitle(), QStringLiteral("画面风格加载失败"));
    EXPECT_EQ(qobject_cast<AppIconView*>(withoutAction.icon())->color(), appTheme().status.danger());

    int retries = 0;
    // The padded label comes back trimmed on the button. The action captures the counter by
    // reference, so one click must leave it at exactly 1.
    AppErrorState withAction(QStringLiteral("网络连接失败，请检查网络后重试"), QStringLiteral(" 重试 "), [&] { ++retries; });
    ASSERT_NE(withAction.actionButton(), nullptr);
    EXPECT_EQ(withAction.actionButton()->label(), QStringLiteral("重试"));
    EXPECT_EQ(withAction.actionButton()->variant(), AppButtonVariant::secondary);
    QTest::mouseClick(withAction.actionButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    // An action alone is not enough: with a label of spaces there is no button either.
    AppErrorState blankLabel(QStringLiteral("失败"), QStringLiteral("  "), [] {});
    EXPECT_EQ(blankLabel.actionButton(), nullptr);
}

TEST(StatusViewsTest, BlankTextsAreLeftOutAndOthersAreTrimmed) {
    AppStatusView view({.title = QStringLiteral("  加载失败  "), .description = QStringLiteral(" \t ")});
    EXPECT_EQ(view.shownTitle(), QStringLiteral("加载失败"));
    EXPECT_EQ(view.shownDescription(), QString());
    // A blank description leaves no widget behind, not even an empty one: the lookup by its object
    // name finds nothing.
    EXPECT_EQ(view.findChild<QWidget*>(QString::fromLatin1(AppStatusView::kDescriptionKey)), nullptr);
}

}  // namespace
}  // namespace corvane
