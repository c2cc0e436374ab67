#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace corvane {

// Draws text in at most maxLines lines (fewer when the rect is lower), ending with an ellipsis
// when cut, vertically centred in rect.
void paintElidedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& color, int maxLines, Qt::Alignment horizontal = Qt::AlignLeft);

// Width of text in one line.
qreal textWidth(const QString& text, const QFont& font);

// Number of characters as the user sees them (grapheme clusters), and text cut to a count.
int characterCount(const QString& text);
QString truncateCharacters(const QString& text, int count);

}  // namespace corvane
