#include "app/ui/widgets/app_scroll_style.h"

#include "app/ui/app_theme.h"

#include <QScrollArea>
#include <QScrollBar>

namespace corvane {

void applyAppScrollStyle(QAbstractScrollArea* area) {
    if (!area) return;
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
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
    area->verticalScrollBar()->setStyleSheet(bar);
    const QString sideways = QStringLiteral(
                                 "QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }"
                                 "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; }"
                                 "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                 "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
                                 .arg(appColor(AppPalette::kOutlineStrong).name());
    area->horizontalScrollBar()->setStyleSheet(sideways);
}

QScrollArea* appVerticalScrollArea(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (content) scroll->setWidget(content);
    applyAppScrollStyle(scroll);
    return scroll;
}

}  // namespace corvane
