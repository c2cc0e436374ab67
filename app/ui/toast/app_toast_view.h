#pragma once

#include "app/ui/widgets/app_icon.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace corvane {

class AppIconButton;
class AppTransitionEffect;

// The toast on screen: a panel at the top centre of its window with an accent bar, the tone's
// icon, the message (two lines at most) and a close button. It is the moving layer
// ("app-toast-motion") around the box ("app-toast") and fades in while it slides 8 px down.
class AppToastView : public QWidget {
    Q_OBJECT

public:
    static constexpr char kMotionKey[] = "app-toast-motion";
    static constexpr char kBoxKey[] = "app-toast";
    static constexpr char kMessageKey[] = "app-toast-message";
    static constexpr char kCloseKey[] = "app-toast-close";
    static constexpr int kMaxWidth = 420;
    static constexpr int kSideInset = 16;
    static constexpr int kTopInset = 24;
    static constexpr int kMotionMs = 200;

    // Shown in window; onClose runs when its close button is used.
    AppToastView(QWidget* window, QString message, AppIcon icon, QColor accent, std::function<void()> onClose);
    ~AppToastView() override;

    QString message() const { return m_message; }
    QColor accent() const { return m_accent; }
    QWidget* box() const { return m_box; }
    AppIconButton* closeButton() const { return m_close; }
    // The entry motion: 0 at the start, 1 in place.
    qreal motionValue() const { return m_t; }
    // The box's width for a window of this width: at most 420 px and the width less 32 px.
    static int maxWidthFor(int windowWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void applyMotion(qreal t);

    QString m_message;
    QColor m_accent;
    QWidget* m_box;
    AppIconButton* m_close;
    AppTransitionEffect* m_effect;
    QVariantAnimation m_motion;
    qreal m_t = 1.0;
};

}  // namespace corvane
