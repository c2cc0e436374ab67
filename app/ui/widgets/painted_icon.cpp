/*
 * Wraps a paint callback in a QIconEngine, so Qt asks for the glyph at the size it needs instead
 * of scaling a stored bitmap. Mode and state do not reach the callback, so a disabled icon is
 * drawn like a normal one.
 */
#include "app/ui/widgets/painted_icon.h"

#include <QIconEngine>
#include <QPixmap>

namespace corvane {

namespace {

class PaintedIconEngine final : public QIconEngine {
public:
    PaintedIconEngine(std::function<void(QPainter&, const QRect&)> paint, QString key)
        : m_paint(std::move(paint)), m_key(std::move(key)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override { m_paint(*painter, rect); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap holds undefined pixels, and the callback may leave some of them untouched.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new PaintedIconEngine(m_paint, m_key); }
    QString key() const override { return m_key; }

private:
    std::function<void(QPainter&, const QRect&)> m_paint;
    QString m_key;
};

}  // namespace

QIcon paintedIcon(std::function<void(QPainter& painter, const QRect& rect)> paint, QString key) {
    return QIcon(new PaintedIconEngine(std::move(paint), std::move(key)));
}

}  // namespace corvane
