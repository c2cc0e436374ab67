/*
 * Gives scroll areas thin bars and no fill behind their content, and keeps hover right while the
 * content moves. applyAppScrollStyle() sets the look and then calls followPointerWhileScrolling(),
 * which ties both bars to resendPointer(); that sends the window a mouse move at the pointer's
 * present place. appVerticalScrollArea() builds a new area and passes it through the same styling.
 */
#include "app/ui/widgets/app_scroll_style.h"

#include "app/ui/app_theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

namespace corvane {
namespace {

void resendPointer(QWidget* within) {
    // The handle is null until the top-level widget has a native window, and there is nothing to
    // send to before then.
    QWindow* window = within->window()->windowHandle();
    // A press under way belongs to its drag; a pointer outside the window hovers nothing here.
    if (!window || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    const QPointF global = QCursor::pos();
    const QPointF local = window->mapFromGlobal(global);
    if (!QRectF(QPointF(), window->size()).contains(local)) return;
    // The move carries no button, so it counts as plain hover. It goes to the window and not to a
    // widget, which leaves it to Qt to find the widget under the pointer and send the enter and
    // leave events.
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}

}  // namespace

void followPointerWhileScrolling(QAbstractScrollArea* area) {
    // The property marks an area that is already connected; a second call would otherwise send the
    // pointer twice per scroll.
    if (!area || area->property("corvaneFollowsPointer").toBool()) return;
    area->setProperty("corvaneFollowsPointer", true);
    for (auto* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        // Queued: the content has moved by the time the pointer is given again.
        QObject::connect(bar, &QScrollBar::valueChanged, area, [area = QPointer(area)] {
            if (area) resendPointer(area);
        }, Qt::QueuedConnection);
    }
}

void applyAppScrollStyle(QAbstractScrollArea* area) {
    if (!area) return;
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // Only a QScrollArea has a content widget of this kind; for other scroll areas, clearing the
    // viewport's fill is enough.
    if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget()) {
        scroll->widget()->setAutoFillBackground(false);
    }
    // Only the bars get a style sheet; the content keeps the app's own painting.
    const QString bar = QStringLiteral(
                            "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                            "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                            .arg(appColor(AppPalette::kOutlineStrong).name());
    // name() gives the colour without its alpha, so the handle is opaque even when the palette
    // colour is not.
    area->verticalScrollBar()->setStyleSheet(bar);
    const QString sideways = QStringLiteral(
                                 "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }"
                                 "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; }"
                                 "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                 "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
                                 .arg(appColor(AppPalette::kOutlineStrong).name());
    area->horizontalScrollBar()->setStyleSheet(sideways);
    followPointerWhileScrolling(area);
}

QScrollArea* appVerticalScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Fits the content to the viewport's width, which is why the sideways bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has to come before the styling, which clears the fill of the widget it finds in the area.
    if (content) scroll->setWidget(content);
    applyAppScrollStyle(scroll);
    return scroll;
}

}  // namespace corvane
