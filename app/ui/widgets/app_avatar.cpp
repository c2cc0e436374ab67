/*
 * Builds a round avatar from an AppImage clipped to a circle, with a painted person outline handed
 * to it as the fallback. Image, fallback and avatar share one fixed square size, so the single
 * child fills the widget exactly.
 */
#include "app/ui/widgets/app_avatar.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The person outline at 54 % of the circle, in the muted text colour.
class AvatarFallback : public QWidget {
public:
    explicit AvatarFallback(int size) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x30, 0x2C, 0x25));
        painter.drawEllipse(QRectF(rect()));
        // The glyph box is centred and the parts inside it are fractions of its side. At size 40
        // the side is 21.6, the box starts at 9.2 and the pen is 1.8 wide; the pen never gets
        // thinner than 1.
        const qreal glyph = width() * 0.54;
        const QRectF box((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
        QPen pen(appTheme().status.mutedText(), std::max(1.0, glyph / 12));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal head = glyph * 0.36;
        painter.drawEllipse(QRectF(box.center().x() - head / 2, box.top() + glyph * 0.08, head, head));
        QPainterPath body;
        const qreal top = box.top() + glyph * 0.56;
        body.moveTo(box.left() + glyph * 0.14, box.bottom() - glyph * 0.06);
        // Both control points lie at 0.56 of the box but the curve reaches only three quarters of
        // the way to them: the shoulders peak near 0.655, clear of the head, which ends at 0.44.
        body.cubicTo(box.left() + glyph * 0.14, top, box.right() - glyph * 0.14, top, box.right() - glyph * 0.14,
                     box.bottom() - glyph * 0.06);
        painter.drawPath(body);
    }
};

}  // namespace

AppAvatar::AppAvatar(std::optional<QString> avatarUrl, int size, QWidget* parent)
    : QWidget(parent),
      m_size(size),
      m_image(new AppImage({.source = avatarUrl.value_or(QString()),
                            .fallback = new AvatarFallback(size),
                            .fit = AppImageFit::cover,
                            .width = size,
                            .height = size,
                            .key = QStringLiteral("app-avatar-image")},
                           this)) {
    setObjectName(QStringLiteral("app-avatar"));
    setFixedSize(size, size);
    // Half the side as radius turns the square clip into a circle.
    m_image->setClipRadius(size / 2.0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image);
}

}  // namespace corvane
