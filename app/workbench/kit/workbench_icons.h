#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace corvane {

// The outlined glyphs of the workbench's script and asset screens, drawn as vectors on the same
// 24-unit grid as the shared controls' glyphs.
enum class WorkbenchGlyph {
    upload,        // an arrow out of a tray
    uploadFile,    // a page with an arrow up
    palette,
    bolt,
    sparkle,
    magicWand,
    motion,        // a film frame with motion lines
    eye,
    copy,
    hourglass,
    imageNotAvailable,
    chevronRight,
    arrowBack,
    edit,          // a pencil
    deleteOutline,
    openInFull,    // two corner arrows
    clearAll,      // lines struck through
    grid,          // four squares
    refresh,       // a circling arrow
    download,      // an arrow into a tray
    downloadFile,  // a page with an arrow down
    history,       // a clock with a turning arrow
    tune,          // three sliders
    inventory,     // an open box
    downloadDone,  // a check over a line
    inbox,         // a tray with a notch
};

void paintWorkbenchGlyph(QPainter& painter, WorkbenchGlyph glyph, const QRectF& rect, const QColor& color);

// The glyph as an icon; the shared controls tint it with their foreground colour.
QIcon workbenchIcon(WorkbenchGlyph glyph);

}  // namespace corvane
