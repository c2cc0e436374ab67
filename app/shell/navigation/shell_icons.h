#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace corvane {

// The outlined glyphs of the navigation frame and the home page, drawn as vectors.
enum class ShellGlyph {
    home,
    work,
    inventory,
    movieCreation,
    person,
    supportAgent,
    settings,
    chevronLeft,
    chevronRight,
    brokenImage,
    addCircle,
    logout,
    description,    // a document: the agreements
    deleteOutline,  // a bin
    personRemove,   // the account cancellation
    info,
};

void paintShellGlyph(QPainter& painter, ShellGlyph glyph, const QRectF& rect, const QColor& color);

// The glyph as an icon; the shared controls tint it with their foreground colour.
QIcon shellIcon(ShellGlyph glyph);

}  // namespace corvane
