/*
 * Creates plain-text labels and applies a text style to new or existing ones.
 */
#include "app/ui/widgets/app_label.h"

#include <QLabel>

namespace corvane {

QLabel* appLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    applyLabelStyle(label, style);
    return label;
}

void applyLabelStyle(QLabel* label, const AppTextStyle& style) {
    label->setFont(style.font());
    // Edits a copy of the label's own palette, so its other colours survive.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

}  // namespace corvane
