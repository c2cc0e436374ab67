#pragma once

#include "platform/widget_build_guard.h"

#include <QWidget>

namespace corvane {

// Stands in for a screen whose construction failed: a white surface with an error icon,
// "Something went wrong" and "Please restart the app". The failure's details are not shown.
class RestartPromptWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr char kObjectName[] = "restart-prompt";
    static constexpr char kTitleObjectName[] = "restart-prompt-title";
    static constexpr char kMessageObjectName[] = "restart-prompt-message";
    static constexpr char kIconObjectName[] = "restart-prompt-icon";

    static constexpr QRgb kSurfaceColor = 0xFFFFFFFF;
    static constexpr QRgb kIconColor = 0xFFF44336;
    static constexpr QRgb kMessageColor = 0xFF757575;
    static constexpr int kIconSize = 48;

    explicit RestartPromptWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The app's widget error builder, installed at start-up.
QWidget* buildRestartPromptWidget(const platform::WidgetBuildFailure& failure);

}  // namespace corvane
