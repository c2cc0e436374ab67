/*
 * Shows options in a frameless popup window that is sized to its labels and placed against an
 * anchor widget. The constructor builds one pressable row per item, each with a painted content
 * child; popup() then measures those contents, sets size and position and shows the window. A tap,
 * Escape or a press outside leads to close(), and hideEvent() reports the closing. The window is
 * larger than the visible surface by a margin on each side, so sizing, placing and painting
 * convert between the two.
 */
#include "app/ui/widgets/app_option_menu.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_surface_effect.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/ui/widgets/app_tween.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Room around the surface for its elevation shadow.
constexpr int kShadowMargin = 14;
constexpr int kRadius = 8;

// Sizes of one row in pixels. A checkSlot of 0 means the style reserves no room for a mark, and a
// maxLabelWidth of 0 means the label has no cap.
struct RowMetrics {
    int height;
    int paddingHorizontal;
    int paddingVertical;
    int checkSize;
    int checkSlot;
    int gap;
    int maxLabelWidth;
    qreal radius;
};

RowMetrics rowMetrics(AppOptionMenuStyle style) {
    switch (style) {
    case AppOptionMenuStyle::select: return {38, 10, 0, 16, 18, 8, 0, 6};
    case AppOptionMenuStyle::desktopFlyout: return {28, 6, 2, 14, 14, 8, 228, 4};
    case AppOptionMenuStyle::dropdown: return {36, 12, 0, 0, 0, 0, 0, 0};
    case AppOptionMenuStyle::actions: return {48, 16, 0, 0, 0, 0, 0, 0};
    }
    // Reached only for a value outside the enumeration, which then gets the select sizes.
    return {38, 10, 0, 16, 18, 8, 0, 6};
}

// The dropdown and the actions menu: plain rows on the surface, no selection mark.
bool isPlainList(AppOptionMenuStyle style) {
    return style == AppOptionMenuStyle::dropdown || style == AppOptionMenuStyle::actions;
}

QFont rowFont(AppOptionMenuStyle style, bool selected) {
    // A selected row is bolder and so can be wider; measuring and painting both pass the flag so
    // that they agree on the font.
    const int weight = isPlainList(style) ? 500 : (selected ? 800 : 600);
    return AppTextStyle{.size = 13, .weight = weight, .lineHeight = 1.3, .textFallbacks = false}.font();
}

// The painted content of one menu row; its pressable parent reports hover.
class OptionRowContent : public QWidget {
public:
    OptionRowContent(AppOptionMenuStyle style, AppOptionMenuItem item, AppPressable* pressable)
        : QWidget(nullptr),
          m_style(style),
          m_item(std::move(item)),
          m_pressable(pressable),
          m_fill(new AppTween(targetFill(false), AppMotion::kMenuItemFillMs, this)) {
        // Mouse events pass through to the pressable, which tracks hover and taps for the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(rowMetrics(style).height);
        connect(m_fill, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
        // The text colour switches with hover at once while the fill is tweened, so the row asks
        // for a repaint of its own. A selected select row needs this, as its fill target is the
        // same in both states.
        connect(pressable, &AppPressable::hoveredChanged, this, [this](bool hovered) {
            m_fill->animateTo(targetFill(hovered));
            update();
        });
    }

    int naturalWidth() const {
        const auto m = rowMetrics(m_style);
        qreal w = textWidth(m_item.label, rowFont(m_style, m_item.selected));
        if (m.maxLabelWidth > 0) w = std::min<qreal>(w, m.maxLabelWidth);
        // Rounding up keeps a fraction of a pixel from eliding the label. A select label 80.3 px
        // wide gives 81 + 2 * 10 + 18 + 8 = 127.
        return static_cast<int>(std::ceil(w)) + 2 * m.paddingHorizontal + (m.checkSlot > 0 ? m.checkSlot + m.gap : 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto m = rowMetrics(m_style);
        const auto& c = appTheme().status;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m.radius, m.radius);
        p.fillPath(shape, m_fill->as<QColor>());
        qreal x = m.paddingHorizontal;
        const QRectF area = QRectF(rect()).adjusted(0, m.paddingVertical, 0, -m.paddingVertical);
        if (m.checkSlot > 0) {
            if (m_item.selected) {
                const QRectF slot(x, area.center().y() - m.checkSlot / 2.0, m.checkSlot, m.checkSlot);
                // The mark is centred in its slot: for select, 16 px in 18 px leaves 1 px on each
                // side.
                const QRectF check(slot.center() - QPointF(m.checkSize / 2.0, m.checkSize / 2.0), QSizeF(m.checkSize, m.checkSize));
                AppIcon(AppGlyph::check).paint(p, check, c.accent());
            }
            // Unselected rows skip the empty slot too, so the labels of a menu start at the same
            // x, 10 + 18 + 8 = 36 for select.
            x += m.checkSlot + m.gap;
        }
        qreal labelWidth = width() - x - m.paddingHorizontal;
        if (m.maxLabelWidth > 0) labelWidth = std::min<qreal>(labelWidth, m.maxLabelWidth);
        const bool hovered = m_pressable->isHovered();
        QColor color = (m_item.selected || hovered) ? c.lightText() : c.mutedText();
        // Overrides the colour above: in a plain list neither selection nor hover changes the
        // text, only whether the row can be tapped.
        if (isPlainList(m_style)) color = m_pressable->isTapEnabled() ? c.lightText() : appTheme().scheme.disabled;
        paintElidedText(p, QRectF(x, area.top(), labelWidth, area.height()), m_item.label, rowFont(m_style, m_item.selected),
                        color, isPlainList(m_style) ? 1 : 2);
    }

private:
    QColor targetFill(bool hovered) const {
        const auto& c = appTheme().status;
        switch (m_style) {
        case AppOptionMenuStyle::select:
            // The accent tint ignores hover, so the pointer never hides which item is selected.
            if (m_item.selected) return withOpacity(c.accent(), 0.14);
            // The resting colour is the hover colour at zero opacity, not plain transparent, so
            // the two ends of the tween differ only in alpha.
            return hovered ? appColor(AppPalette::kSurfaceHigh) : withOpacity(appColor(AppPalette::kSurfaceHigh), 0);
        case AppOptionMenuStyle::desktopFlyout:
            return withOpacity(QColor(Qt::white), hovered ? 0.06 : 0.0);
        case AppOptionMenuStyle::dropdown:
        case AppOptionMenuStyle::actions:
            return hovered ? appColor(AppPalette::kSurfaceHigh) : withOpacity(appColor(AppPalette::kSurfaceHigh), 0);
        }
        return Qt::transparent;
    }

    // m_style and m_item must stay declared before m_fill, because the initialiser of m_fill calls
    // targetFill(), which reads both.
    AppOptionMenuStyle m_style;
    AppOptionMenuItem m_item;
    AppPressable* m_pressable;
    AppTween* m_fill;
};

}  // namespace

AppOptionMenu::AppOptionMenu(AppOptionMenuStyle style, const QList<AppOptionMenuItem>& items, bool itemsEnabled,
                             QWidget* anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_style(style),
      m_items(items),
      m_anchor(anchor),
      m_scroll(new QScrollArea(this)),
      m_column(new QWidget),
      m_columnLayout(new QVBoxLayout(m_column)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The menu deletes itself after close(), so each instance serves for one showing and its
    // pointer must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(rowFont(style, false));
    const int padding = style == AppOptionMenuStyle::desktopFlyout ? 4 : (style == AppOptionMenuStyle::select ? 4 : 0);
    auto* outer = new QVBoxLayout(this);
    // popup() gets the padding back by subtracting kShadowMargin from the left margin, so a change
    // here must keep that sum.
    outer->setContentsMargins(kShadowMargin + padding, kShadowMargin + padding, kShadowMargin + padding, kShadowMargin + padding);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        // The row is made first without a child, because its content needs the row's pointer to
        // follow hover.
        auto* row = new AppPressable(nullptr, m_column);
        auto* content = new OptionRowContent(style, items[i], row);
        row->setChild(content);
        row->setSemanticLabel(items[i].label);
        row->setBorderRadius(rowMetrics(style).radius);
        row->setTapEnabled(itemsEnabled);
        // In the other styles the row adds no scale or ink, and hover shows only through the
        // content's own fill and text colour.
        row->setMotionEnabled(style == AppOptionMenuStyle::select);
        if (style == AppOptionMenuStyle::desktopFlyout) row->setToolTip(items[i].label);
        // The index is captured by value, so a row reports its position in the item list given to
        // the constructor.
        connect(row, &AppPressable::tapped, this, [this, i] {
            // The menu is gone from the screen before the choice is reported; it is deleted later.
            close();
            emit chosen(i);
        });
        m_columnLayout->addWidget(row);
        m_rows.push_back(row);
    }
    // A surface taller than its rows (a window's least height) leaves the rows their own height.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    m_column->setAutoFillBackground(false);  // setWidget() turns it on; the surface shows through
    m_fade.setEasingCurve(AppMotion::curve());
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setWindowOpacity(v.toReal()); });
}

AppOptionMenu::~AppOptionMenu() = default;

AppPressable* AppOptionMenu::row(int index) const {
    // An index out of range gives null, so callers have to check the result.
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

// Padding counts as part of the surface; only the shadow room on both sides is taken off.
int AppOptionMenu::contentWidth() const { return width() - 2 * kShadowMargin; }

int AppOptionMenu::naturalWidth() const {
    int w = 0;
    // The cast relies on each row still holding the OptionRowContent from the constructor; giving
    // a row another child would break it.
    for (auto* row : m_rows) w = std::max(w, static_cast<const OptionRowContent*>(row->child())->naturalWidth());
    return w;
}

void AppOptionMenu::popup(int gap, int minWidth, int maxWidth) {
    const auto margins = layout()->contentsMargins();
    const int padding = margins.left() - kShadowMargin;
    // A maxWidth below minWidth is raised to it, so the minimum wins. A natural width of 127 with
    // padding 4 asks for 135; limits of 200 and 400 make it 200.
    const int surfaceWidth = std::clamp(naturalWidth() + 2 * padding, std::max(0, minWidth), std::max(minWidth, maxWidth));
    const int maxHeight = m_style == AppOptionMenuStyle::desktopFlyout ? 320 : 480;
    int rowsHeight = 0;
    // Reads the contents' fixed heights, which are set at construction, as the rows may not have
    // been laid out yet.
    for (auto* row : m_rows) rowsHeight += row->child()->height();
    const int surfaceHeight = std::min(maxHeight, rowsHeight + 2 * padding);
    // The bar is allowed only when the rows exceed the limit. Twelve select rows need 12 * 38 + 8
    // = 464 and fit in 480; thirteen need 502 and scroll.
    m_scroll->setVerticalScrollBarPolicy(rowsHeight + 2 * padding > maxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QSize size(surfaceWidth + 2 * kShadowMargin, surfaceHeight + 2 * kShadowMargin);
    resize(size);

    QPoint pos = m_anchor ? m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + gap)) : QPoint();
    // Moves the window up and left by the shadow room, so the surface and not the shadow lines up
    // with the anchor.
    pos -= QPoint(kShadowMargin, kShadowMargin);
    if (QScreen* screen = m_anchor ? m_anchor->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Open above the anchor when there is no room below.
        if (pos.y() + size.height() > area.bottom() && m_anchor) {
            // Places the surface's bottom edge gap px above the anchor. With the anchor's top at
            // 700, a gap of 4 and a window 200 high, y is 696 - 200 + 14 = 510, and the surface
            // ends at 510 + 200 - 14 = 696.
            pos.setY(m_anchor->mapToGlobal(QPoint(0, -gap)).y() - size.height() + kShadowMargin);
        }
        // The shadow room may hang over the sides of the screen while the surface stays inside.
        // The inner max keeps the upper bound above the lower one when the menu is wider than the
        // area, which then holds it at the left.
        pos.setX(std::clamp(pos.x(), area.left() - kShadowMargin, std::max(area.left(), area.right() - size.width() + kShadowMargin)));
    }
    move(pos);
    // The opacity has to be 0 before show(), or the flyout would flash at full strength before
    // fading in. A motion duration of 0 skips the fade and shows it at once.
    if (m_style == AppOptionMenuStyle::desktopFlyout && AppMotion::duration(AppMotion::kFlyoutMs) > 0) {
        setWindowOpacity(0.0);
        m_fade.setDuration(AppMotion::kFlyoutMs);
        m_fade.start();
    }
    show();
}

void AppOptionMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF surface = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // Elevation 10: a soft black shadow at 56 %, a little lower than the surface.
    paintBoxShadow(p, surface.translated(0, 4), AppShadow{.color = withOpacity(Qt::black, 0.56), .blur = 14, .radius = kRadius});
    QPainterPath shape;
    const QRectF box = surface.adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(box, kRadius, kRadius);
    QColor background = appColor(AppPalette::kInputFill);
    QColor border = m_style == AppOptionMenuStyle::select ? appColor(AppPalette::kOutlineStrong) : appColor(AppPalette::kBorder);
    // The transparent border makes the alpha test below skip the outline for plain lists.
    if (isPlainList(m_style)) {
        background = appTheme().scheme.surface;
        border = Qt::transparent;
    }
    p.fillPath(shape, background);
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1.0));
        p.drawPath(shape);
    }
}

void AppOptionMenu::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    // An open popup also receives presses that fall outside its window, and such a press closes
    // it.
    if (!rect().contains(event->position().toPoint())) {
        // A press on the anchor only closes the menu; without this it would reopen it at once.
        if (m_anchor && m_anchor->rect().contains(m_anchor->mapFromGlobal(global))) setAttribute(Qt::WA_NoMouseReplay);
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppOptionMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppOptionMenu::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Guards against a second hide, so closed() is sent at most once. Since close() hides the
    // window before it returns, a tap sends closed() first and chosen() after it.
    if (m_closedSent) return;
    m_closedSent = true;
    emit closed();
}

}  // namespace corvane
