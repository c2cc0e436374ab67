/*
 * Shows text cut to a limited number of lines, with a height that follows the width.
 * lineCountFor() is the shared basis: heightForWidth(), sizeHint() and painting all use it, so the
 * room asked for matches the lines drawn.
 */
#include "app/ui/widgets/app_elided_label.h"

#include "app/ui/widgets/app_text_paint.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

AppElidedLabel::AppElidedLabel(const QString& text, const AppTextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_style(style), m_maxLines(std::max(1, maxLines)) {
    // Height is fixed but depends on width, so layouts must be told to ask heightForWidth().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void AppElidedLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void AppElidedLabel::setColor(const QColor& color) {
    // Colour does not affect the measurements, so no new layout is needed.
    m_style.color = color;
    update();
}

void AppElidedLabel::setStyle(const AppTextStyle& style) {
    if (m_style == style) return;
    m_style = style;
    updateGeometry();
    update();
}

int AppElidedLabel::lineCountFor(int width) const {
    // Empty text still counts as one line, which keeps its row from collapsing.
    if (m_text.isEmpty() || width <= 0) return 1;
    QTextLayout layout(m_text, m_style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Stops at the limit: a text needing five lines with m_maxLines 2 gives 2.
    while (lines < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

int AppElidedLabel::heightForWidth(int width) const {
    // Rounded up, so two lines of 16.8 px get 34 px, not 33.
    return static_cast<int>(std::ceil(lineCountFor(width) * m_style.lineSpacing()));
}

QSize AppElidedLabel::sizeHint() const {
    const int natural = static_cast<int>(std::ceil(textWidth(m_text, m_style.font())));
    // Long texts ask for at most 240 px and wrap from there.
    const int width = std::min(natural, 240);
    return {width, heightForWidth(width > 0 ? width : 1)};
}

QSize AppElidedLabel::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(m_style.lineSpacing()))}; }

void AppElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int lines = lineCountFor(width());
    const QRectF box(0, 0, width(), std::min<qreal>(height(), lines * m_style.lineSpacing()));
    paintElidedText(painter, box, m_text, m_style.font(), m_style.color, lines);
}

}  // namespace corvane
