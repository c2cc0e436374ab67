/*
 * Empties a layout and disposes of the widgets it held.
 */
#include "app/ui/widgets/app_layout_items.h"

#include <QLayout>
#include <QWidget>

namespace corvane {

void clearLayoutItems(QLayout* layout) {
    // takeAt(0) returns null once nothing is left, which ends the loop.
    while (auto* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace corvane
