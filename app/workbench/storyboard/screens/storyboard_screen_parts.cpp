/*
 * Draws the shared label, box, "more" icon and generate button with plain QPainter and QPalette
 * calls. The label, box and icon are free functions that keep no state between calls. The button
 * paints its own face and leaves the progress ring to a child widget, so both take their place
 * from markRect: resizeEvent puts the ring there and paintEvent the play mark and the text after
 * it.
 */
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_spinner.h"

#include <QFontMetrics>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

class MoreIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        // Sizes follow the width: at 24 wide r is 2 and the centres lie 6.4 apart, so the three
        // dots fit inside the rect.
        const qreal r = rect.width() / 12.0;
        for (int i = -1; i <= 1; ++i)
            painter->drawEllipse(QPointF(rect.center().x() + i * r * 3.2, rect.center().y()), r, r);
        painter->restore();
    }
    QIconEngine* clone() const override { return new MoreIconEngine; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
        // A new QPixmap holds undefined pixels, so it is cleared before the dots go on.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return image;
    }
};

}  // namespace

QLabel* storyboardLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTextStyle{.size = size, .weight = weight}.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(wrap);
    // Without this QLabel guesses the format, and a title or dialogue holding tags would be shown
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void paintStoryboardBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                        qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A stroke is centred on its path, so the path moves in by half the width: with width 1 it
    // moves 0.5 and the border stays within rect.
    const qreal inset = width / 2;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    if (fill.alpha() > 0) painter.fillPath(path, fill);
    // A pen of width 0 would still draw a hairline in Qt, so no border means no stroke.
    if (width > 0 && border.alpha() > 0) {
        painter.setPen(QPen(border, width));
        painter.drawPath(path);
    }
    painter.restore();
}

QIcon storyboardMoreIcon() { return QIcon(new MoreIconEngine); }

namespace {

const QColor kGenerateInk{23, 21, 18};

QFont generateFont() { return AppTextStyle{.size = 11, .weight = 800}.font(); }

}  // namespace

StoryboardGenerateVideoButton::StoryboardGenerateVideoButton(QWidget* parent)
    : QAbstractButton(parent), m_ring(new AppSpinner(this)) {
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    setText(QStringLiteral("生视频"));
    m_ring->setDiameter(14);
    m_ring->setStrokeWidth(2);
    m_ring->setColor(kGenerateInk);
    m_ring->setObjectName(QStringLiteral("storyboard-generate-video-ring"));
    m_ring->hide();
}

void StoryboardGenerateVideoButton::setSubmitting(bool submitting) {
    if (submitting == m_submitting) return;
    m_submitting = submitting;
    m_ring->setVisible(submitting);
    update();
}

// The 14 px mark, a 4 px gap and the text are centred as one group. With a width of 72 and a text
// of 33, start is (72 - 33 - 18) / 2 = 10, and at height 32 the top is 9.
QRectF StoryboardGenerateVideoButton::markRect() const {
    const int textWidth = QFontMetrics(generateFont()).horizontalAdvance(text());
    const int start = (width() - textWidth - 18) / 2;
    return {qreal(start), height() / 2.0 - 7, 14, 14};
}

void StoryboardGenerateVideoButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_ring->move(markRect().topLeft().toPoint());
}

void StoryboardGenerateVideoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This dims only what this painter draws; the ring is a child and paints itself.
    painter.setOpacity(isEnabled() ? 1.0 : 0.52);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, kStoryboardAccent);
    const QRectF mark = markRect();
    if (!m_submitting) AppIcon(AppGlyph::play).paint(painter, mark, kGenerateInk);
    painter.setFont(generateFont());
    painter.setPen(kGenerateInk);
    const int textWidth = QFontMetrics(generateFont()).horizontalAdvance(text());
    // The text starts 18 px after the mark's left edge, matching the 18 in markRect.
    painter.drawText(QRect(int(mark.left()) + 18, 0, textWidth + 2, height()), Qt::AlignVCenter, text());
}

}  // namespace corvane
