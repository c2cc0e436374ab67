#pragma once

#include "app/ui/app_theme.h"

#include <QString>

class QLabel;
class QWidget;

namespace corvane {

// A plain-text label in a text style: its font and colour.
QLabel* appLabel(const QString& text, const AppTextStyle& style, QWidget* parent = nullptr);

// Restyles a label made elsewhere.
void applyLabelStyle(QLabel* label, const AppTextStyle& style);

}  // namespace corvane
