#pragma once

#include "app/ui/app_theme.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace corvane::testing {

// Implicit animations jump to their end while it lives, so a test sees the final look at once.
class ScopedReducedMotion {
public:
    ScopedReducedMotion() : m_previous(AppMotion::reducedMotion()) { AppMotion::setReducedMotion(true); }
    ~ScopedReducedMotion() { AppMotion::setReducedMotion(m_previous); }
    ScopedReducedMotion(const ScopedReducedMotion&) = delete;
    ScopedReducedMotion& operator=(const ScopedReducedMotion&) = delete;

private:
    bool m_previous;
};

// The pointer enters or leaves a widget, as the window system reports it.
inline void sendEnter(QWidget* widget) {
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent event(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

inline void sendLeave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// A left click where the user sees the point: sent to the top-level window, which finds the
// widget under the pointer as the window system's click would. Centre of target by default.
inline void clickInWindow(QWidget* target, std::optional<QPoint> local = std::nullopt) {
    QWidget* window = target->window();
    // A control that was taken out of its screen (rebuilt meanwhile) has no window to click in;
    // say so instead of letting Qt's test library abort the whole binary.
    if (!window->windowHandle()) {
        ADD_FAILURE() << "clicked " << target->objectName().toStdString() << ", which is in no shown window";
        return;
    }
    const QPoint at = target->mapTo(window, local.value_or(target->rect().center()));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// Scrolls every scroll area that holds target until it shows, as the user would, then clicks it
// in the window; the events of either side are let run. A screen that rebuilt the control
// meanwhile (a late answer redraws a board) gets the click on the control of the same key.
inline void clickScrolledInWindow(QWidget* target) {
    QPointer<QWidget> window(target->window());
    const QString key = target->objectName();
    QPointer<QWidget> current(target);
    const auto letEventsRun = [&] {
        for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
        if (!current && window && !key.isEmpty()) current = window->findChild<QWidget*>(key);
        return !current.isNull();
    };
    if (!letEventsRun()) {
        ADD_FAILURE() << "the control " << key.toStdString() << " went before it was clicked";
        return;
    }
    for (QWidget* up = current->parentWidget(); up; up = up->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(current, 0, 0);
    if (!letEventsRun()) {
        ADD_FAILURE() << "the control " << key.toStdString() << " went before it was clicked";
        return;
    }
    clickInWindow(current);
    for (int i = 0; i < 2; ++i) QCoreApplication::processEvents();
}

// Types text as key presses carrying the characters, which also works for Chinese text
// (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// A top-level host with the app background, so that grabbed pixels have a known base.
class TestWindow : public QWidget {
public:
    explicit TestWindow(int width = 480, int height = 320) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, appColor(AppPalette::kBackground));
        setPalette(pal);
        resize(width, height);
    }
};

// A window that becomes active focuses its first focusable widget; tests start from no focus.
inline void dropInitialFocus() {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
}

// The colour painted at a point of widget, read from a grab of its window.
inline QColor pixelAt(QWidget* widget, QPoint local) {
    QWidget* window = widget->window();
    const QImage image = window->grab().toImage();
    const QPoint p = widget->mapTo(window, local) * image.devicePixelRatio();
    return image.pixelColor(p);
}

// Colours compared channel by channel within a tolerance (anti-aliasing, blending).
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A colour at its alpha laid over an opaque base.
inline QColor blend(const QColor& top, const QColor& base) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + base.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + base.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + base.blueF() * (1 - a)));
}

}  // namespace corvane::testing
