/*
 * Wraps and paints text within a rect, and measures or cuts strings. Painting first breaks the
 * text into finished lines and only then draws, because the vertical start depends on how many
 * lines resulted. The counting and cutting helpers step over grapheme boundaries, so an emoji made
 * of several code units counts as one character and is not split.
 */
#include "app/ui/widgets/app_text_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace corvane {

void paintElidedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color, int maxLines, Qt::Alignment horizontal) {
    if (text.isEmpty() || rect.width() <= 0) return;
    const QFontMetricsF fm(font);
    const qreal lineHeight = fm.height();
    // The 0.01 absorbs rounding: a rect two lines high that divides to 1.995 still fits two. One
    // line is kept even when the rect is lower than the font.
    const int fitting = std::max(1, static_cast<int>(std::floor(rect.height() / lineHeight + 0.01)));
    const int lines = std::max(1, std::min(maxLines, fitting));

    std::vector<QString> shown;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    while (static_cast<int>(shown.size()) < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        const bool last = static_cast<int>(shown.size()) == lines - 1;
        if (last) {
            // The last allowed line takes all the remaining text, not just its own share, since
            // elidedText adds the ellipsis only when the string is too wide. simplified() turns
            // line breaks in that remainder into spaces.
            shown.push_back(fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, rect.width()));
            consumed = text.size();
        } else {
            shown.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
            consumed = line.textStart() + line.textLength();
        }
        if (consumed >= text.size()) break;
    }
    layout.endLayout();

    const qreal total = lineHeight * static_cast<qreal>(shown.size());
    qreal y = rect.top() + (rect.height() - total) / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    for (const auto& line : shown) {
        painter.drawText(QRectF(rect.left(), y, rect.width(), lineHeight), horizontal | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    painter.restore();
}

qreal textWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

QString truncateCharacters(const QString& text, int count) {
    if (count <= 0) return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text ran out before count was reached, as with "abc" and 5, so it comes back whole.
        if (next == -1) return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

}  // namespace corvane
