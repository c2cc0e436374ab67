/*
 * Shows a picture through a child AppImage decoded for the tile's pixel size, with a drawn
 * placeholder as its fallback. Source changes, resizes and ratio overrides all end in rebuild(),
 * which compares the resolved URL and the two decode extents with those of the current view. On a
 * difference it deletes the view and makes a new one, so a pointer taken from image() holds only
 * until the next replacement.
 */
#include "app/workbench/kit/workbench_asset_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

// A thumbnail side of 200 at ratio 1.5 gives 300; a side of 400 at ratio 2 gives 800, which is cut
// to 512. A ratio that is not finite or not above 0 counts as 1.
std::optional<int> workbenchAssetDecodeExtent(AppImageUseCase use, qreal logicalExtent, qreal devicePixelRatio) {
    int limit = 0;
    switch (use) {
    case AppImageUseCase::thumbnail: limit = kWorkbenchThumbnailDecodeLimit; break;
    case AppImageUseCase::preview: limit = kWorkbenchPreviewDecodeLimit; break;
    case AppImageUseCase::original: return std::nullopt;
    }
    if (!std::isfinite(logicalExtent) || !(logicalExtent > 0)) return std::nullopt;
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Rounding and clamping stay in double, so a huge product is cut to the limit before the cast
    // to int. A side of 0.2 at ratio 1 rounds to 0 and is raised to 1.
    const double pixels = std::round(logicalExtent * ratio);
    return static_cast<int>(std::clamp(pixels, 1.0, static_cast<double>(limit)));
}

// Either short side is enough: 100 by 59 gives 22, while exactly 80 by 60 gives 28.
int workbenchAssetPlaceholderIconSize(QSizeF offered) {
    return offered.height() < 60 || offered.width() < 80 ? 22 : 28;
}

WorkbenchAssetImagePlaceholder::WorkbenchAssetImagePlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workbench-asset-image-placeholder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WorkbenchAssetImagePlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kWorkbenchAssetImageBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = iconSize();
    const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    // A picture frame with a mountain and a sun, struck through: no picture to show.
    QPen pen(kWorkbenchAssetImageIconColor, std::max<qreal>(1.5, side / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF frame = box.adjusted(side * 0.12, side * 0.18, -side * 0.12, -side * 0.18);
    painter.drawRoundedRect(frame, side * 0.08, side * 0.08);
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom() - frame.height() * 0.25);
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.45);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.bottom() - frame.height() * 0.2);
    hills.lineTo(frame.right(), frame.top() + frame.height() * 0.55);
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.3), side * 0.06,
                        side * 0.06);
    painter.drawLine(box.topLeft() + QPointF(side * 0.1, side * 0.1), box.bottomRight() - QPointF(side * 0.1, side * 0.1));
}

WorkbenchAssetImage::WorkbenchAssetImage(WorkbenchAssetImageConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    if (!m_config.key.isEmpty()) setObjectName(m_config.key);
    // This tells Qt not to clear the background first, so paintEvent() has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void WorkbenchAssetImage::setSource(QString source, std::optional<QString> thumbnailSource) {
    m_config.source = std::move(source);
    m_config.thumbnailSource = std::move(thumbnailSource);
    rebuild();
}

// The result is trimmed as well, so a URL of blanks counts as empty in rebuild().
QString WorkbenchAssetImage::resolvedUrl() const {
    const AssetImageSource pair{.source = m_config.source.trimmed(), .thumbnailSource = m_config.thumbnailSource};
    return resolveAssetImageUrl(pair, m_config.use).trimmed();
}

void WorkbenchAssetImage::setDevicePixelRatioOverride(qreal ratio) {
    m_ratioOverride = ratio;
    rebuild();
}

qreal WorkbenchAssetImage::pixelRatio() const {
    if (m_ratioOverride > 0) return m_ratioOverride;
    const qreal ratio = devicePixelRatioF();
    return ratio > 0 ? ratio : 1.0;
}

void WorkbenchAssetImage::rebuild() {
    const QString url = resolvedUrl();
    // Before the first layout the tile has no size to decode for: wait for it, unless there is
    // nothing to load or the use decodes at full size anyway.
    const bool sized = testAttribute(Qt::WA_Resized) && !size().isEmpty();
    const bool needsSize = !url.isEmpty() && m_config.use != AppImageUseCase::original;
    std::optional<int> decodeWidth;
    std::optional<int> decodeHeight;
    if (sized) {
        decodeWidth = workbenchAssetDecodeExtent(m_config.use, width(), pixelRatio());
        decodeHeight = workbenchAssetDecodeExtent(m_config.use, height(), pixelRatio());
    }
    // Growing within the limit costs no reload: a thumbnail 300 wide at ratio 2 is already at 512,
    // and stays there at 400 wide if its height extent is unchanged too.
    if (m_built && url == m_builtUrl && decodeWidth == m_decodeWidth && decodeHeight == m_decodeHeight) return;
    // The current view stays until there is a size. m_builtUrl is not updated here, so the next
    // sized call still sees the new URL as a change.
    if (needsSize && !sized && m_built) return;

    m_built = true;
    m_builtUrl = url;
    m_decodeWidth = decodeWidth;
    m_decodeHeight = decodeHeight;
    // Deleting the old view also takes it out of the layout, which thus holds one view at a time.
    // On the first build the pointer is null and nothing happens.
    delete m_image.data();
    // A first build without a size gets an empty source; its extents are none, so the first real
    // size differs from them and starts the load.
    auto* loaded = new AppImage(
        {.source = needsSize && !sized ? QString() : url,
         .fallback = new WorkbenchAssetImagePlaceholder,
         .fit = m_config.fit,
         .decodeWidth = decodeWidth,
         .decodeHeight = decodeHeight,
         .key = QStringLiteral("workbench-asset-image-") + url,
         .decodeFullSize = m_config.use == AppImageUseCase::original},
        this);
    layout()->addWidget(loaded);
    loaded->show();  // a child made after its parent was shown stays hidden otherwise
    m_image = loaded;
    connect(loaded, &AppImage::stateChanged, this, &WorkbenchAssetImage::pictureChanged);
    emit pictureChanged();
}

// The first layout arrives here too, and starts a load that was waiting for a size.
void WorkbenchAssetImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void WorkbenchAssetImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kWorkbenchAssetImageBackground);
}

}  // namespace corvane
