/*
 * Paints the workbench's menu pill and choice chips, and arranges chips and actions in rows. A
 * choice chip keeps one look value from 0 to 1, which setSelected() animates and its face reads at
 * each paint; a tap only runs the callback, so the owner has to call setSelected() to change the
 * choice. The toolbar strip moves a single row widget between a scroll area and a graphics scene
 * as its width crosses the limit, and the row has to leave one host before it enters the other.
 */
#include "app/workbench/kit/workbench_chips.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_text_paint.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kMenuChipHeight = 34;

QFont menuChipFont() { return AppTextStyle{.size = 12, .weight = 900}.font(); }

// Blends each channel on its own, alpha included, and rounds to the nearest: 185 towards 244 at
// 0.5 is 214.5, so 215.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

// The face of a choice chip, painted from its owner's current look.
class ChoiceChipFace : public QWidget {
public:
    explicit ChoiceChipFace(WorkbenchChoiceChip* chip) : m_chip(chip) {}

    QSize sizeHint() const override {
        // Measured in the heavier font of the selected look, whatever the current one, so the chip
        // keeps its width when the choice changes. The added 24 leaves 12 on each side.
        const int w = static_cast<int>(std::ceil(textWidth(m_chip->label(), font(1.0))));
        return {w + 24, 30};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal t = m_chip->selection();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The start colour is the selected fill with alpha 0, so only the opacity moves: halfway
        // the alpha is 128 and the hue is unchanged.
        painter.setBrush(mix(QColor(74, 68, 87, 0), kChoiceChipSelectedFill, t));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setFont(font(t));
        painter.setPen(mix(kChoiceChipText, kChoiceChipSelectedText, t));
        painter.drawText(rect(), Qt::AlignCenter, m_chip->label());
    }

private:
    // The weight is not blended; it jumps from 500 to 700 when the look reaches 0.5.
    static QFont font(qreal t) { return AppTextStyle{.size = 12, .weight = t >= 0.5 ? 700 : 500}.font(); }

    WorkbenchChoiceChip* m_chip;
};

}  // namespace

AssetModelMenuChip::AssetModelMenuChip(QString valueLabel, std::optional<QString> caption,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_value(std::move(valueLabel)), m_caption(std::move(caption)), m_onTap(std::move(onTap)) {
    // Caption and value are joined without a blank here, unlike in faceText().
    setToolTip(QStringLiteral("默认") + m_caption.value_or(QString()) + m_value);
    setFixedHeight(kMenuChipHeight);
    // The callback alone decides the enabled state, which paintEvent() reads to dim the pill to
    // 0.45.
    setEnabled(static_cast<bool>(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(faceText());
}

QString AssetModelMenuChip::faceText() const {
    if (!m_caption) return m_value;
    // An empty value leaves the caption alone, without a trailing blank.
    if (m_value.isEmpty()) return *m_caption;
    return *m_caption + u' ' + m_value;
}

QSize AssetModelMenuChip::sizeHint() const {
    // The 28 matches the 14 that paintEvent() keeps free on each side, so at this width the text
    // fits; a narrower pill elides it.
    return {static_cast<int>(std::ceil(textWidth(faceText(), menuChipFont()))) + 28, kMenuChipHeight};
}

void AssetModelMenuChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    painter.setPen(QPen(QColor(255, 255, 255, 56), 1));
    painter.setBrush(QColor(255, 255, 255, 31));
    // Half a pixel inwards keeps the 1 px border inside the widget. At height 34 the box is 33
    // high and its radius 16.5, which makes the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(menuChipFont());
    painter.setPen(appColor(AppPalette::kMainText));
    painter.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignCenter,
                     painter.fontMetrics().elidedText(faceText(), Qt::ElideRight, width() - 28));
}

void AssetModelMenuChip::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the pill before letting go cancels the tap, as the release then lies outside
    // rect().
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

// The look starts at its end value, so a chip created as selected appears that way without an
// animation.
WorkbenchChoiceChip::WorkbenchChoiceChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_label(std::move(label)), m_selected(selected), m_look(selected ? 1.0 : 0.0) {
    m_face = new ChoiceChipFace(this);
    m_pressable = new AppPressable(m_face, this);
    m_pressable->setBorderRadius(8);
    m_pressable->setSemanticLabel(m_label);
    m_pressable->setToolTip(m_label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pressable);
    connect(m_pressable, &AppPressable::tapped, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    setAccessibleName(m_label);
    setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
    m_animation.setEasingCurve(AppMotion::curve());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_look = value.toReal();
        m_face->update();
    });
}

void WorkbenchChoiceChip::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("已选中") : QString());
    m_animation.stop();
    const int duration = AppMotion::duration(160);
    if (duration == 0) {
        m_look = selected ? 1.0 : 0.0;
        m_face->update();
        return;
    }
    // Starting from the current look avoids a jump when the choice flips during a run: a chip
    // deselected at 0.4 goes from 0.4 to 0.
    m_animation.setStartValue(m_look);
    m_animation.setEndValue(selected ? 1.0 : 0.0);
    m_animation.setDuration(duration);
    m_animation.start();
}

WorkbenchChipRow::WorkbenchChipRow(QList<WorkbenchChoiceChip*> chips, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    for (auto* chip : chips) layout->addWidget(chip);
    // The stretch takes the spare width, which keeps the chips together at the left.
    layout->addStretch();
}

WorkbenchToolbarStrip::WorkbenchToolbarStrip(QList<QWidget*> actions, QWidget* parent) : QWidget(parent) {
    m_row = new QWidget;
    m_row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    for (auto* action : actions) layout->addWidget(action);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the size relayout() gives it, so a row wider than the viewport scrolls instead
    // of being squeezed.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->viewport()->setAutoFillBackground(false);

    // From 600 on the row is shown through a scene, where a proxy can scale interactive controls.
    auto* view = new QGraphicsView(this);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setScene(new QGraphicsScene(view));
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scaled = view;
    // Needs the row and both hosts to exist, and gives the row its first host.
    relayout();
}

QSize WorkbenchToolbarStrip::sizeHint() const { return {m_row->sizeHint().width(), width() < kCompactBelow ? 52 : 56}; }

void WorkbenchToolbarStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// The width alone decides the mode and the height, so a resize caused by setFixedHeight() leads to
// the same result when it comes back here.
void WorkbenchToolbarStrip::relayout() {
    const bool scrolling = width() < kCompactBelow;
    setFixedHeight(scrolling ? 52 : 56);
    auto* view = static_cast<QGraphicsView*>(m_scaled);
    const QSize natural = m_row->sizeHint();
    if (scrolling) {
        // The row moves only when the mode changes, or on the first pass, when the scroll area is
        // still empty.
        if (!m_scrolling || !m_scroll->widget()) {
            // A proxy deletes the widget it still embeds, so the row is released before clear()
            // destroys the proxy.
            for (auto* item : view->scene()->items())
                if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item)) proxy->setWidget(nullptr);
            view->scene()->clear();
            m_scroll->setWidget(m_row);
        }
        // The lowest pixel row stays free for the line that paintEvent() draws; a child there
        // would cover it.
        m_row->resize(natural.width(), height() - 1);
        m_scroll->setGeometry(0, 0, width(), height() - 1);
        m_scroll->show();
        view->hide();
        m_scale = 1.0;
    } else {
        if (m_scrolling || view->scene()->items().isEmpty()) {
            // On the first pass the scroll area holds nothing, and this has no effect.
            m_scroll->takeWidget();
            m_row->setParent(nullptr);
            view->scene()->addWidget(m_row);
        }
        m_row->resize(natural);
        // A row 1000 wide in a strip of 800 is drawn at 0.8 and starts at x 0; one 500 wide stays
        // at 1 and starts at x 300. The lower bound of 1 avoids a division by zero for an empty
        // row.
        m_scale = std::min<qreal>(1.0, static_cast<qreal>(width()) / std::max(1, natural.width()));
        auto* proxy = m_row->graphicsProxyWidget();
        proxy->setScale(m_scale);
        const qreal shownWidth = natural.width() * m_scale;
        const qreal shownHeight = natural.height() * m_scale;
        proxy->setPos(width() - shownWidth, (height() - 1 - shownHeight) / 2);
        view->scene()->setSceneRect(0, 0, width(), height() - 1);
        view->setGeometry(0, 0, width(), height() - 1);
        view->show();
        m_scroll->hide();
    }
    // Stored last, because both branches compare with the mode of the previous pass.
    m_scrolling = scrolling;
}

void WorkbenchToolbarStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), appColor(AppPalette::kBorder));
}

}  // namespace corvane
