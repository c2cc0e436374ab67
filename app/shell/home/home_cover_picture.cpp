/*
 * Loads one picture at the widget's pixel size and paints it cropped to fill the box. A new source
 * or a larger box schedules a reload on the next event loop turn; the reload cancels the running
 * load and starts another. m_generation marks which load is current, so a late result is dropped.
 * State changes go through setState, which also switches the fallback and repaints.
 */
#include "app/shell/home/home_cover_picture.h"

#include "app/ui/widgets/app_image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace corvane {

HomeCoverPicture::HomeCoverPicture(QWidget* parent) : QWidget(parent) {}

HomeCoverPicture::~HomeCoverPicture() {
    // The page that goes away takes its pictures' fetches with it.
    ++m_generation;
    m_loads.cancel();
}

void HomeCoverPicture::setSource(const QString& source) {
    const QString trimmed = source.trimmed();
    // The same address again is ignored while loading, loaded or failed, so it does not retry a
    // failed load. Only the empty state lets an equal source through.
    if (trimmed == m_source && m_state != State::empty) return;
    m_source = trimmed;
    m_bound = {};
    // The running load is cancelled only in reload(), a turn later; the new number makes its
    // result stale right now.
    ++m_generation;
    m_image = {};
    setState(m_source.isEmpty() ? State::empty : State::loading);
    scheduleReload();
}

// Several calls in one turn end in a single reload. The flag is cleared before reload() runs, so a
// listener that sets a new source from there can schedule another.
void HomeCoverPicture::scheduleReload() {
    if (m_reloadScheduled) return;
    m_reloadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadScheduled = false;
        reload();
    });
}

void HomeCoverPicture::setFallback(QWidget* fallback) {
    delete m_fallback;
    m_fallback = fallback;
    if (fallback) {
        fallback->setParent(this);
        fallback->setGeometry(rect());
    }
    // Reparenting hides a widget, so the current state is applied again to show or hide the new
    // fallback. The state is unchanged, so no signal goes out.
    setState(m_state);
}

void HomeCoverPicture::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void HomeCoverPicture::setZoom(qreal zoom) {
    m_zoom = zoom;
    update();
}

void HomeCoverPicture::reload() {
    ++m_generation;
    m_loads.cancel();
    // A cancelled source stays cancelled, so the next load needs a fresh one.
    m_loads = platform::CancelSource();
    m_image = {};
    if (m_source.isEmpty()) {
        setState(State::empty);
        return;
    }
    // After setSource the bound is still empty here, and that makes the next resizeEvent schedule
    // the load.
    if (width() <= 0 || height() <= 0) {
        setState(State::loading);  // starts once laid out
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The bound is in device pixels: a 200 by 120 box at ratio 1.5 asks for 300 by 180.
    m_bound = QSize(qRound(width() * ratio), qRound(height() * ratio));
    setState(State::loading);
    load(m_source, m_bound, m_generation);
}

// The arguments are taken by value because the members they come from can change while the load is
// suspended. Anything without a lower-case http or https prefix counts as a bundled asset.
QCoro::Task<void> HomeCoverPicture::load(QString source, QSize bound, int generation) {
    QPointer self(this);
    const auto origin = source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))
                            ? AppImageOrigin::network
                            : AppImageOrigin::asset;
    const QImage image = co_await AppImageLoader::shared().load(source, origin, bound, m_loads.token());
    // The widget may be gone after the await, so self is tested before the member m_generation is
    // touched.
    if (!self || generation != m_generation) co_return;
    m_image = image;
    setState(image.isNull() ? State::failed : State::loaded);
}

void HomeCoverPicture::setState(State state) {
    const bool changed = state != m_state;
    m_state = state;
    // The fallback stays hidden while loading. The signal comes last, so listeners already see the
    // new state.
    if (m_fallback) m_fallback->setVisible(state == State::empty || state == State::failed);
    update();
    if (changed) emit stateChanged(state);
}

void HomeCoverPicture::resizeEvent(QResizeEvent*) {
    if (m_fallback) m_fallback->setGeometry(rect());
    const qreal ratio = devicePixelRatioF();
    // With a bound of 300 by 180, a box needing 240 by 180 keeps its picture; one needing 320 by
    // 100 reloads, since one larger side is enough.
    const QSize needed(qRound(width() * ratio), qRound(height() * ratio));
    // Decode again only when the box outgrew the picture.
    if (!m_source.isEmpty() && (m_bound.isEmpty() || needed.width() > m_bound.width() ||
                                needed.height() > m_bound.height())) {
        scheduleReload();
    }
}

void HomeCoverPicture::paintCover(QPainter& painter, const QImage& image, const QRectF& target, qreal radius,
                                  qreal zoom) {
    // Beyond skipping useless work, this keeps the divisions below from meeting a zero image size.
    if (image.isNull() || target.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, radius, radius);
    painter.setClipPath(clip, Qt::IntersectClip);
    const QSizeF source = image.size();
    // The larger ratio fills both sides: a 400 by 200 image in a 100 by 100 target has ratios 0.25
    // and 0.5, is drawn at 200 by 100, and loses 50 on the left and right to the clip. A zoom
    // below 1 can leave the edges uncovered.
    const qreal scale = std::max(target.width() / source.width(), target.height() / source.height()) * zoom;
    const QSizeF drawn = source * scale;
    const QRectF where(target.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn);
    painter.drawImage(where, image);
    painter.restore();
}

void HomeCoverPicture::paintEvent(QPaintEvent*) {
    if (m_state != State::loaded) return;
    QPainter painter(this);
    paintCover(painter, m_image, rect(), m_radius, m_zoom);
}

}  // namespace corvane
