/*
 * Sizes and paints a check box by hand: a square area on the left, then a gap and one line of
 * text. The size hint and the painting share the same area, gap and font, so a change to the
 * layout in one must be matched in the other. Theme colours are read at each paint.
 */
#include "app/ui/widgets/app_check_box.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace corvane {
namespace {

constexpr int kBoxArea = 20;  // the 16 px box and its focus ring
constexpr int kTextGap = 8;

QFont textFont() { return appTheme().text.body.font(); }

}  // namespace

AppCheckBox::AppCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(textFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AppCheckBox::sizeHint() const {
    if (text().isEmpty()) return {kBoxArea, kBoxArea};
    const QFontMetrics metrics(textFont());
    // A text 50 px wide gives 20 + 8 + 50 + 1 = 79 px; the height never drops below the box area.
    return {kBoxArea + kTextGap + metrics.horizontalAdvance(text()) + 1, std::max(kBoxArea, metrics.height())};
}

void AppCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& status = appTheme().status;
    const qreal top = (height() - kBoxArea) / 2.0;
    const QRectF area(0, top, kBoxArea, kBoxArea);
    // The inset leaves a 15 px path; the 1 px outline straddles its edge and brings the unticked
    // box to 16 px.
    const QRectF box = area.adjusted(2.5, 2.5, -2.5, -2.5);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    // The opacity stays set for the rest of the paint, so the text of a disabled box fades with
    // it.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    if (isChecked()) {
        painter.fillPath(path, status.accent());
        paintGlyph(painter, AppGlyph::check, box.adjusted(2, 2, -2, -2), status.onAccent());
    } else {
        painter.fillPath(path, appColor(AppPalette::kInputFill));
        painter.setPen(QPen(underMouse() ? status.lightText() : status.mutedText(), 1.0));
        painter.drawPath(path);
    }
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(status.accent(), 0.6), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    if (text().isEmpty()) return;
    painter.setFont(textFont());
    painter.setPen(status.lightText());
    painter.drawText(QRectF(kBoxArea + kTextGap, 0, width() - kBoxArea - kTextGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

}  // namespace corvane
