#pragma once

#include "platform/clock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace corvane {

// A one-line message at the bottom centre of a window that hides by itself. One at a time: a
// new one replaces the one showing, whatever window it is in.
class AppSnackBar : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "app-snack-bar";
    static constexpr char kMessageKey[] = "app-snack-bar-message";
    static constexpr int kBottomInset = 24;
    static constexpr int kMaxWidth = 560;

    // Shows message over context's window for duration on clock; nothing without a shown window.
    static void show(QWidget* context, const QString& message, platform::Clock& clock,
                     std::chrono::milliseconds duration = std::chrono::seconds(4));
    // Hides the one showing, if any.
    static void hideCurrent();
    // The one showing, else null.
    static AppSnackBar* current();

    QString message() const { return m_message; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppSnackBar(QWidget* window, QString message);
    void place();

    QString m_message;
    platform::ClockTimer m_hide;
};

}  // namespace corvane
