/*
 * Lays out a small round badge beside a word-wrapping label and paints a rounded, outlined box
 * behind both. The constructor fixes the label's font and text colour once, while the two paint
 * handlers read the theme again at each repaint.
 */
#include "app/ui/widgets/app_numbered_note.h"

#include "app/ui/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

class NumberBadge : public QWidget {
public:
    explicit NumberBadge(int number) : m_text(QString::number(number)) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor error = appTheme().scheme.error;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(error, 0.24));
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(error);
        painter.setFont(AppTextStyle{.size = 12, .weight = 700, .lineHeight = 1.0, .color = error}.font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

}  // namespace

AppNumberedNote::AppNumberedNote(int number, const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("app-numbered-note"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    // Stretch 0 and top alignment keep the badge beside the first line when the text wraps; the
    // layout gives the badge this widget as its parent.
    row->addWidget(new NumberBadge(number), 0, Qt::AlignTop);
    auto* label = new QLabel(text, this);
    // QLabel otherwise guesses the format by itself and would render markup found in the text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appTheme().text.body.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, appTheme().scheme.onSurface);
    label->setPalette(palette);
    row->addWidget(label, 1);
}

void AppNumberedNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inwards puts the 1 px outline on pixel centres, so it stays sharp and is not
    // cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, appTheme().scheme.surfaceContainer);
    painter.setPen(QPen(appTheme().scheme.outline, 1.0));
    painter.drawPath(path);
}

}  // namespace corvane
