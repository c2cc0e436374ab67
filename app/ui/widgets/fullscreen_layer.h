#pragma once

#include "app/ui/widgets/app_dialog_route.h"

#include <QColor>
#include <QPointer>

namespace corvane {

// A dialog surface that fills the window: no margin, no entry motion, one background colour.
class FullscreenLayer : public AppDialogContent {
    Q_OBJECT

public:
    static constexpr char kKey[] = "fullscreen-layer";

    // Takes ownership of child.
    FullscreenLayer(QWidget* child, QColor backgroundColor, bool safeArea = true, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    QColor backgroundColor() const { return m_background; }
    bool safeArea() const { return m_safeArea; }

    QRect layoutIn(const QRect& area) override { return area; }
    std::optional<int> transitionMs() const override { return 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_child;
    QColor m_background;
    bool m_safeArea;
};

}  // namespace corvane
