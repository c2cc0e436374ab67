/*
 * Derives the look of a pill from three flags and turns mouse input into one callback. The mouse
 * handlers and setSelected go through setters that request a repaint when a flag really changes,
 * and paintEvent then computes the whole style afresh through surface(). Without onTap the chip
 * shows no hover or press and passes clicks on to QWidget.
 */
#include "app/workbench/kit/workbench_picker_chip.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kChipHeight = 34;
constexpr int kPadding = 13;
constexpr int kGap = 6;

}  // namespace

// The pointer state picks the fill, while selection overrides border, border width and glow.
// Selected and hovered together give the accent fill at 0.14 inside a light gold border of 1.5.
PickerSurfaceStyle pickerSurfaceDecoration(bool selected, bool hovered, bool pressed) {
    const QColor lightGold = appColor(AppPalette::kLightAccent);
    PickerSurfaceStyle style;
    if (hovered) {
        style.fill = appColor(AppPalette::kAccent, 0.14);
        style.border = selected ? lightGold : appColor(AppPalette::kAccent, 0.72);
    } else if (pressed) {
        style.fill = appColor(AppPalette::kWhite, 0.18);
        style.border = selected ? lightGold : appColor(AppPalette::kWhite, 0.34);
    } else {
        style.fill = appColor(AppPalette::kWhite, 0.12);
        style.border = selected ? lightGold : appColor(AppPalette::kWhite, 0.22);
    }
    style.borderWidth = selected ? 1.5 : 1;
    if (selected) {
        style.glow = {.color = appColor(AppPalette::kLightAccent, 0.18), .blur = 0, .spread = 2, .radius = style.radius};
    } else if (hovered) {
        style.glow = {.color = appColor(AppPalette::kAccent, 0.1), .blur = 10, .spread = 1, .radius = style.radius};
    }
    return style;
}

WorkbenchPickerChip::WorkbenchPickerChip(WorkbenchPickerChipConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    const AppTextStyle text{.size = 13, .weight = 800, .lineHeight = 1.2, .color = appColor(AppPalette::kMainText)};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, 0, kPadding, 0);
    row->setSpacing(kGap);
    if (!m_config.iconText.isEmpty()) row->addWidget(appLabel(m_config.iconText, text.withSize(15).withWeight(400)));
    m_label = new AppElidedLabel(m_config.label, text, 2);
    // The stretch gives the label the spare width, which keeps the trailing widget at the right
    // end.
    row->addWidget(m_label, 1);
    if (m_config.trailing) row->addWidget(m_config.trailing);
    setFixedHeight(kChipHeight);
    setCursor(m_config.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Asks for at least 280: content needing 120 still asks for 280, content needing 350 keeps 350.
QSize WorkbenchPickerChip::sizeHint() const { return {std::max(280, QWidget::sizeHint().width()), kChipHeight}; }

// A minimum width of 0 lets a layout squeeze the chip below its hint; the label then elides.
QSize WorkbenchPickerChip::minimumSizeHint() const { return {0, kChipHeight}; }

void WorkbenchPickerChip::setSelected(bool selected) {
    if (selected == m_config.selected) return;
    m_config.selected = selected;
    update();
}

void WorkbenchPickerChip::setHovered(bool hovered) {
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    update();
}

void WorkbenchPickerChip::setPressed(bool pressed) {
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    update();
}

void WorkbenchPickerChip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (m_config.onTap) setHovered(true);
}

void WorkbenchPickerChip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_config.onTap) setHovered(false);
    // Clearing the press here means a later release finds wasPressed false and does not tap.
    setPressed(false);
}

void WorkbenchPickerChip::mousePressEvent(QMouseEvent* event) {
    if (!m_config.onTap || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setPressed(true);
    event->accept();
}

void WorkbenchPickerChip::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_config.onTap || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Read before setPressed(false) wipes it; a release without a press taken by this chip must
    // not tap.
    const bool wasPressed = m_pressed;
    setPressed(false);
    event->accept();
    // The callback runs last, so it already sees the chip unpressed.
    if (wasPressed && rect().contains(event->position().toPoint())) m_config.onTap();
}

void WorkbenchPickerChip::paintEvent(QPaintEvent*) {
    const PickerSurfaceStyle style = surface();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the glow ring. Its pen is 2 * 2 + 0 / 5 = 4 wide when selected and
    // 1 * 2 + 10 / 5 = 4 when hovered, so 2 px fall outside the box, within the 2.5 kept free.
    const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    // The style's radius of 999 means fully round. At a height of 34 the box is 29 high, so the
    // radius becomes 14.5.
    const qreal radius = std::min(style.radius, box.height() / 2);
    if (!style.glow.isNone()) {
        // A ring around the pill, so the glow never tints the translucent fill.
        painter.setPen(QPen(style.glow.color, style.glow.spread * 2 + style.glow.blur / 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, radius, radius);
    }
    painter.setBrush(style.fill);
    painter.setPen(QPen(style.border, style.borderWidth));
    painter.drawRoundedRect(box, radius, radius);
}

}  // namespace corvane
