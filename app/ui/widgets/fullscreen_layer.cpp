#include "app/ui/widgets/fullscreen_layer.h"

#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

FullscreenLayer::FullscreenLayer(QWidget* child, QColor backgroundColor, bool safeArea, QWidget* parent)
    : AppDialogContent(parent), m_child(child), m_background(backgroundColor), m_safeArea(safeArea) {
    setObjectName(QString::fromLatin1(kKey));
    auto* layout = new QVBoxLayout(this);
    // Desktop windows have no system insets; the safe area adds nothing there.
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
}

void FullscreenLayer::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), m_background); }

}  // namespace corvane
