/*
 * Builds the box shared by the order dialogs: a title row with a close button above an empty
 * column that subclasses fill through content(). When the window crosses the desktop breakpoint,
 * layoutIn first lets the subclass rearrange its rows, then measures the result and returns a
 * centred rectangle. The close button pops the route that holds the dialog.
 */
#include "app/account/order_dialog_frame.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

OrderDialogFrame::OrderDialogFrame(const QString& title, const QString& key, const QString& closeKey, QWidget* parent)
    : AppDialogContent(parent) {
    setObjectName(key);
    const AppTheme& theme = appTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titleLabel = appLabel(title, theme.text.heading.withColor(theme.status.lightText()), this);
    titleLabel->setObjectName(QStringLiteral("order-dialog-title"));
    header->addWidget(titleLabel, 1);
    m_close = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), this);
    m_close->setObjectName(closeKey);
    m_close->setVariant(AppIconButtonVariant::compact);
    connect(m_close, &AppIconButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_content = new QVBoxLayout;
    m_content->setSpacing(0);
    column->addLayout(m_content, 1);
}

QRect OrderDialogFrame::layoutIn(const QRect& area) {
    const bool narrow = area.width() < AppBreakpoints::kDesktop;
    // The new state is stored before narrowChanged runs, so an override can read isNarrow(), and
    // both come before the measuring below, or the height would belong to the old arrangement.
    // m_narrow starts false, so a first layout in a wide window makes no call.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        narrowChanged(narrow);
    }
    // An area 400 wide gives 400 - 32 = 368 at x offset 16; one 1000 wide gives 440 at offset 280.
    // The outer max keeps a tiny area from giving a negative size.
    const int width = std::max(0, std::min(kMaxWidth, area.width() - 2 * kWindowMargin));
    const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const int height = std::max(0, std::min(wanted, area.height() - 2 * kWindowMargin));
    return {area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height};
}

void OrderDialogFrame::paintEvent(QPaintEvent*) {
    const AppTheme& theme = appTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel of inset puts the 1 wide border on pixel centres, so it stays sharp and inside
    // the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.dialog.radius, theme.dialog.radius);
    painter.fillPath(path, theme.dialog.background);
    painter.setPen(QPen(theme.status.border(), 1.0));
    painter.drawPath(path);
}

}  // namespace corvane
