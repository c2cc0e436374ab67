#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "tests/ui/shell_test_support.h"

#include <QCursor>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::testing;

namespace {

// Cards in a styled scroll area under a pointer that stays still while the content scrolls:
// the card that scrolled away drops its hover look and the one now under the pointer takes it.
TEST(AppScrollHoverTest, HoverFollowsTheContentThatScrollsUnderAStillPointer) {
    ScopedReducedMotion motion;
    TestWindow window(300, 200);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::vector<AppPressable*> cards;
    for (int i = 0; i < 6; ++i) {
        auto* card = new AppPressable(new QLabel(QStringLiteral("卡片 %1").arg(i)));
        card->setFixedHeight(100);
        column->addWidget(card);
        cards.push_back(card);
    }
    auto* scroll = appVerticalScrollArea(content);
    layout->addWidget(scroll);
    window.show();
    ASSERT_TRUE(waitUntilExposed(&window));

    const QPoint pointer(100, 50);
    QCursor::setPos(window.mapToGlobal(pointer));
    QTest::mouseMove(window.windowHandle(), pointer);
    ASSERT_TRUE(waitUntil([&] { return cards[0]->isHovered(); }));

    struct Step {
        int scrollTo;
        std::size_t under;  // the card under the pointer afterwards
    };
    for (const Step step : {Step{100, 1}, Step{250, 3}, Step{0, 0}}) {
        SCOPED_TRACE(step.scrollTo);
        scroll->verticalScrollBar()->setValue(step.scrollTo);
        ASSERT_TRUE(waitUntil([&] { return cards[step.under]->isHovered(); })) << "the card now under the pointer";
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (i != step.under) EXPECT_FALSE(cards[i]->isHovered()) << "card " << i << " kept its hover";
    }
}

}  // namespace
