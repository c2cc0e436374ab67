/*
 * Builds a centred column of icon, title, hint and button once, in the constructor, and paints a
 * rounded box behind it. Clicking the button calls the given generate callback; its outcome is not
 * read here, so any result has to reach the user by another route. The mobile flag changes only
 * the button's icon.
 */
#include "app/workbench/storyboard/screens/storyboard_empty_state.h"

#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

StoryboardEmptyState::StoryboardEmptyState(std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> generate,
                                           bool mobile, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-storyboard-empty-state"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(workbenchIcon(WorkbenchGlyph::motion).pixmap(34, 34));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = storyboardLabel(QStringLiteral("准备生成镜头"), 16, 700, kStoryboardMainText, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = storyboardLabel(QStringLiteral("确认上方设置后，即可让 AI 拆分故事镜头。"), 12, 400, kStoryboardMuted,
                                 this, true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    auto* button = new AppButton(QStringLiteral("生成分镜"), AppButtonVariant::primary, AppButtonSize::medium, this);
    button->setObjectName(QStringLiteral("workbench-storyboard-generate"));
    button->setIcon(workbenchIcon(mobile ? WorkbenchGlyph::sparkle : WorkbenchGlyph::magicWand));
    // An unbound callback leaves the button visible but disabled.
    button->setEnabled(static_cast<bool>(generate));
    // The callback is captured by copy, because the constructor's parameter is gone by the time of
    // a click.
    connect(button, &QAbstractButton::clicked, this, [generate] {
        // The task starts on the call and runs on after its handle is dropped at the end of this
        // statement.
        if (generate) [[maybe_unused]] auto running = generate();
    });
    column->addWidget(button);
}

void StoryboardEmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintStoryboardBox(painter, rect(), 12, kStoryboardBox, kStoryboardBorder);
}

}  // namespace corvane
