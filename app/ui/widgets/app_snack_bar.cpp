/*
 * Shows a short message bar as a child of a window and removes it after a delay. One process-wide
 * guarded pointer names the bar on show: show() replaces it, and the timer or hideCurrent() clears
 * it. The bar watches its window through an event filter and places itself again on each resize.
 */
#include "app/ui/widgets/app_snack_bar.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace corvane {

namespace {

// A guarded pointer, because the window owns the bar and may delete it first; it then reads as
// null instead of dangling.
QPointer<AppSnackBar>& shown() {
    static QPointer<AppSnackBar> bar;
    return bar;
}

}  // namespace

void AppSnackBar::show(QWidget* context, const QString& message, platform::Clock& clock,
                       std::chrono::milliseconds duration) {
    // Runs before the checks, so a blank message or a hidden window still dismisses the bar on
    // show.
    hideCurrent();
    QWidget* window = context ? context->window() : nullptr;
    if (!window || !window->isVisible() || message.trimmed().isEmpty()) return;
    auto* bar = new AppSnackBar(window, message);
    shown() = bar;
    QPointer<AppSnackBar> guard(bar);
    bar->m_hide = clock.singleShot(duration, bar, [guard] {
        // The bar may have been deleted or replaced by the time this runs, so an old timer must
        // not hide a newer bar.
        if (guard && shown() == guard) hideCurrent();
    });
    // Qualified because the static show() hides the one inherited from QWidget.
    bar->QWidget::show();
    bar->raise();
}

void AppSnackBar::hideCurrent() {
    if (AppSnackBar* bar = shown().data()) {
        // Cleared first, so current() is null while the bar hides. Deletion is deferred because
        // this can run from the bar's own timer callback.
        shown().clear();
        bar->hide();
        bar->deleteLater();
    }
}

AppSnackBar* AppSnackBar::current() { return shown().data(); }

AppSnackBar::AppSnackBar(QWidget* window, QString message) : QWidget(window), m_message(std::move(message)) {
    setObjectName(QString::fromLatin1(kKey));
    setAttribute(Qt::WA_TranslucentBackground);
    const AppTheme& theme = appTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    auto* label = appLabel(m_message, theme.text.body.withColor(theme.status.lightText()), this);
    label->setObjectName(QString::fromLatin1(kMessageKey));
    label->setWordWrap(true);
    row->addWidget(label);
    window->installEventFilter(this);
    place();
}

bool AppSnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void AppSnackBar::place() {
    QWidget* window = parentWidget();
    // The width is the content's but at least 240, then capped by the window less 32 px and by
    // 560. A hint of 100 gives 240 in a window of 1000, but 168 in one of 200. The height comes
    // after it, since the wrapped label's height depends on the width.
    const int width = std::min({kMaxWidth, std::max(0, window->width() - 32), std::max(240, sizeHint().width())});
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - kBottomInset - height, width, height);
}

void AppSnackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(path, appColor(AppPalette::kSurfaceHigh));
    p.setPen(QPen(appTheme().status.border(), 1.0));
    p.drawPath(path);
}

}  // namespace corvane
