#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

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
        const qreal r = rect.width() / 12.0;
        for (int i = -1; i <= 1; ++i)
            painter->drawEllipse(QPointF(rect.center().x() + i * r * 3.2, rect.center().y()), r, r);
        painter->restore();
    }
    QIconEngine* clone() const override { return new MoreIconEngine; }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap image(size);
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
    label->setTextFormat(Qt::PlainText);
    return label;
}

void paintStoryboardBox(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                        qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal inset = width / 2;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    if (fill.alpha() > 0) painter.fillPath(path, fill);
    if (width > 0 && border.alpha() > 0) {
        painter.setPen(QPen(border, width));
        painter.drawPath(path);
    }
    painter.restore();
}

QIcon storyboardMoreIcon() { return QIcon(new MoreIconEngine); }

}  // namespace corvane
