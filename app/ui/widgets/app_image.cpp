/*
 * Loads a picture through the shared loader at about the pixel size the view needs and paints it
 * fitted into its box. reload() is the single entry for a new source or a larger size: it drops
 * the old request, then settles on empty, waits for a layout size, takes a cached picture or
 * starts load(). Each outcome goes through setState, which switches the fallback and reports
 * changes. m_generation ties a running load to the request that began it, so a late result cannot
 * replace a newer one.
 */
#include "app/ui/widgets/app_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Returns the target rect, centred on the box and possibly larger than it; paintEvent clips the
// excess. For a 400 x 200 picture in a 100 x 100 box, cover gives 200 x 100 starting at x = -50,
// while contain gives 100 x 50 starting at y = 25.
QRectF fittedRect(AppImageFit fit, QSizeF image, const QRectF& box) {
    if (image.isEmpty() || box.isEmpty()) return box;
    QSizeF size = image;
    switch (fit) {
    case AppImageFit::fill: size = box.size(); break;
    case AppImageFit::contain: size = image.scaled(box.size(), Qt::KeepAspectRatio); break;
    case AppImageFit::cover: size = image.scaled(box.size(), Qt::KeepAspectRatioByExpanding); break;
    case AppImageFit::fitWidth: size = QSizeF(box.width(), image.height() * box.width() / image.width()); break;
    case AppImageFit::fitHeight: size = QSizeF(image.width() * box.height() / image.height(), box.height()); break;
    case AppImageFit::none: break;
    case AppImageFit::scaleDown:
        if (image.width() > box.width() || image.height() > box.height()) {
            size = image.scaled(box.size(), Qt::KeepAspectRatio);
        }
        break;
    }
    return {box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height()};
}

}  // namespace

std::optional<int> appImageDecodeExtent(AppImageUseCase useCase, qreal logicalExtent, qreal devicePixelRatio) {
    // A logical side of 96 at ratio 1.5 asks for 144 pixels; 2000 at ratio 1 is cut to 1024 for a
    // thumbnail but kept for a preview.
    const int pixels = static_cast<int>(std::lround(logicalExtent * devicePixelRatio));
    switch (useCase) {
    case AppImageUseCase::thumbnail: return std::clamp(pixels, 2, 1024);
    case AppImageUseCase::preview: return std::clamp(pixels, 2, 2560);
    case AppImageUseCase::original: return std::nullopt;
    }
    return std::nullopt;
}

AppImage::AppImage(AppImageConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_fallback(m_config.fallback) {
    // From here on only the QPointer refers to the fallback, and it turns null if that widget is
    // deleted elsewhere.
    m_config.fallback = nullptr;
    if (!m_config.key.isEmpty()) setObjectName(m_config.key);
    if (m_config.width) setFixedWidth(*m_config.width);
    if (m_config.height) setFixedHeight(*m_config.height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_fallback) {
        layout->addWidget(m_fallback);
        // Hidden first; the setState call inside reload() decides whether it shows.
        m_fallback->hide();
    }
    reload();
}

AppImage::~AppImage() {
    // The picture's fetch ends with the view, unless another view waits for the same picture.
    ++m_generation;
    m_loads.cancel();
}

std::optional<AppImageOrigin> AppImage::origin() const {
    const QString source = m_config.source.trimmed();
    if (source.isEmpty()) return std::nullopt;
    // Only the exact lower-case schemes mean the network; anything else is an asset path.
    if (source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"))) {
        return AppImageOrigin::network;
    }
    return AppImageOrigin::asset;
}

void AppImage::setSource(const QString& source) {
    // Setting the same source again does nothing, so it does not retry a failed load.
    if (source == m_config.source) return;
    m_config.source = source;
    reload();
}

bool AppImage::showsFallback() const { return m_state == AppImageState::empty || m_state == AppImageState::failed; }

QSize AppImage::decodeBound() const {
    if (m_config.decodeFullSize) return {};
    if (m_config.decodeWidth || m_config.decodeHeight) {
        // A side that was not given is passed as 0.
        return {m_config.decodeWidth.value_or(0), m_config.decodeHeight.value_or(0)};
    }
    // No larger than the view needs: its size on this screen.
    const qreal ratio = devicePixelRatioF();
    const int w = m_config.width.value_or(width());
    const int h = m_config.height.value_or(height());
    if (w <= 0 && h <= 0) return {};
    // Rounding up keeps the picture from falling short of the view: 101 units at ratio 1.25 need
    // 127 pixels.
    return {static_cast<int>(std::ceil(std::max(w, 0) * ratio)), static_cast<int>(std::ceil(std::max(h, 0) * ratio))};
}

void AppImage::setClipRadius(qreal radius) {
    m_clipRadius = radius;
    update();
}

QSize AppImage::sizeHint() const {
    return {m_config.width.value_or(m_fallback ? m_fallback->sizeHint().width() : 0),
            m_config.height.value_or(m_fallback ? m_fallback->sizeHint().height() : 0)};
}

void AppImage::reload() {
    ++m_generation;
    m_loads.cancel();
    m_loads = platform::CancelSource();
    m_image = QImage();
    m_requestedBound = {};
    const auto from = origin();
    if (!from) {
        setState(AppImageState::empty);
        return;
    }
    const QSize bound = decodeBound();
    const bool explicitBound = m_config.decodeFullSize || m_config.decodeWidth || m_config.decodeHeight ||
                               m_config.width || m_config.height;
    // Before its first resize a widget already reports a default size, so WA_Resized is checked as
    // well as the numbers. m_requestedBound stays empty here, which tells resizeEvent that a load
    // is still due.
    if (!explicitBound && (!testAttribute(Qt::WA_Resized) || (bound.width() <= 0 && bound.height() <= 0))) {
        // The view has no size yet; the load starts once it is laid out.
        setState(AppImageState::loading);
        return;
    }
    m_requestedBound = bound;
    const QString source = m_config.source.trimmed();
    if (auto hit = AppImageLoader::shared().cached(source, bound)) {
        m_image = *hit;
        // A cached null picture counts as a failure, just as it does after a load.
        setState(m_image.isNull() ? AppImageState::failed : AppImageState::loaded);
        return;
    }
    setState(AppImageState::loading);
    load(source, *from, bound, m_generation);
}

// The parameters are taken by value because the coroutine outlives the call; references could
// dangle once it is suspended.
QCoro::Task<void> AppImage::load(QString source, AppImageOrigin origin, QSize bound, int generation) {
    QPointer self(this);
    const QImage image = co_await AppImageLoader::shared().load(source, origin, bound, m_loads.token());
    // The pointer must be tested first, since m_generation is a member of the view that may be
    // gone.
    if (!self || generation != m_generation) co_return;
    m_image = image;
    setState(image.isNull() ? AppImageState::failed : AppImageState::loaded);
}

void AppImage::setState(AppImageState state) {
    // This runs before the early return because the state starts as empty: a view created without
    // a source changes no state, yet its fallback must appear. The repaint likewise covers one
    // loaded picture replacing another from the cache.
    if (m_fallback) m_fallback->setVisible(state == AppImageState::empty || state == AppImageState::failed);
    update();
    if (state == m_state) return;
    m_state = state;
    emit stateChanged(state);
}

void AppImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_config.decodeFullSize || m_config.decodeWidth || m_config.decodeHeight || !origin()) return;
    // A first size, or a view that grew past what was decoded, needs the picture again.
    const QSize bound = decodeBound();
    const bool waiting = m_requestedBound.width() <= 0 && m_requestedBound.height() <= 0;
    // Growth on either side is enough: from 200 x 200 to 300 x 100 loads again. Shrinking on both
    // sides keeps the picture already decoded.
    if (waiting || bound.width() > m_requestedBound.width() ||
        bound.height() > m_requestedBound.height()) {
        reload();
    }
}

void AppImage::paintEvent(QPaintEvent*) {
    if (m_state != AppImageState::loaded || m_image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_clipRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_clipRadius, m_clipRadius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(box);
    }
    // The fit uses the picture's logical size, so its device pixel ratio counts for the unscaled
    // modes.
    painter.drawImage(fittedRect(m_config.fit, m_image.deviceIndependentSize(), box), m_image);
}

}  // namespace corvane
