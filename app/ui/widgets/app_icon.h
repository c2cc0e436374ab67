#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace corvane {

// The app's own line glyphs, drawn as vectors in any colour and size.
enum class AppGlyph {
    none,
    search,
    close,
    chevronDown,     // keyboard arrow down
    arrowDropDown,   // filled drop-down triangle
    check,
    infoOutline,
    checkCircleOutline,
    warningRounded,
    errorOutline,
    add,
    receiptLong,  // an order receipt
    // Outlined, on the workbench glyphs' line; the square's cards draw them too.
    eye,
    copy,
    openInFull,   // two corner arrows
    // The video player's.
    movie,
    play,
    pause,
    volumeOff,
    volumeDown,
    volumeUp,
};

// An icon shown by the shared controls: one of the glyphs, or any QIcon, which is tinted with
// the control's foreground colour the way a glyph is.
struct AppIcon {
    AppGlyph glyph = AppGlyph::none;
    QIcon icon;

    AppIcon() = default;
    AppIcon(AppGlyph g) : glyph(g) {}  // NOLINT(google-explicit-constructor): icons read as values
    AppIcon(QIcon i) : icon(std::move(i)) {}  // NOLINT(google-explicit-constructor)

    bool isNull() const { return glyph == AppGlyph::none && icon.isNull(); }
    void paint(QPainter& painter, const QRectF& rect, const QColor& color) const;
};

void paintGlyph(QPainter& painter, AppGlyph glyph, const QRectF& rect, const QColor& color);

}  // namespace corvane
