#pragma once

#include <QProxyStyle>

class QApplication;

namespace corvane {

// The toolkit's style with the app's tooltip panel: the theme's surface, a one-pixel border in
// the menu border colour and room around the text. Everything else is the style underneath.
class AppToolTipStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Every tooltip of the app in the dark theme: its palette and font, and the style that draws its
// panel. Safe to call again.
void installAppToolTipTheme(QApplication& application);

}  // namespace corvane
