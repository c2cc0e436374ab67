/*
 * Builds a card from a cover, a title row with two counts and an author row, then keeps it in step
 * with width, hover and taps. A width change goes through resizeEvent() to applyWidth(), which
 * sets the cover height, chip sizes and gap. A hover change runs m_zoom, whose values land in
 * m_zoomValue. Both paths end in placeCover(), which works out the cover's geometry from the
 * block's size and m_zoomValue alone, so it can be called at any moment once the constructor has
 * made the cover and badge.
 */
#include "app/discover/inspiration_card.h"

#include "app/discover/compact_count.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The segment starts implicitly at (0, 0) and has to end at (1, 1) for a complete easing curve;
// the first two points are its control points.
QEasingCurve easeOutCubic() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Returns a new widget without a parent on each call, so the caller must hand it to an owner. The
// cover and the avatar each need their own, since a widget can sit in only one place.
QWidget* placeholderFill() {
    auto* fill = new QWidget;
    fill->setAutoFillBackground(true);
    QPalette palette = fill->palette();
    palette.setColor(QPalette::Window, appColor(AppPalette::kSurfaceHigh));
    fill->setPalette(palette);
    return fill;
}

QWidget* hoverBadge(QWidget* parent) {
    auto* badge = new QWidget(parent);
    // The object name is also the style sheet's selector, so change both together. Selecting by id
    // keeps the border and background off the label and icon inside.
    badge->setObjectName(QStringLiteral("inspiration-card-hover-action"));
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(QStringLiteral("#inspiration-card-hover-action { background: rgba(23,21,18,224);"
                                        " border: 1px solid rgba(255,255,255,40); border-radius: 7px; }"));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(3);
    row->addWidget(appLabel(InspirationCard::kHoverBadgeText,
                            AppTextStyle{.size = 11, .weight = 700, .color = appColor(AppPalette::kMainText)}));
    row->addWidget(new AppIconView(AppIcon(AppGlyph::openInFull), 13,
                                   appColor(AppPalette::kAccent)));
    // No layout manages the badge within the cover block, so it must take its size from its own
    // contents.
    badge->adjustSize();
    badge->hide();
    return badge;
}

}  // namespace

// The icon and label are created without a parent; adding them to a layout installed on this
// widget makes the chip their owner.
InspirationCountChip::InspirationCountChip(const AppIcon& icon, QWidget* parent) : QWidget(parent) {
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    const QColor muted = appColor(AppPalette::kMutedText);
    m_icon = new AppIconView(icon, 14, muted);
    m_text = appLabel(QString(), AppTextStyle{.size = 12, .color = muted});
    m_text->setObjectName(QStringLiteral("inspiration-count-text"));
    m_row->addWidget(m_icon);
    m_row->addWidget(m_text);
}

// Hides QWidget::show() for callers holding a chip pointer, and does not change visibility: it
// only sets text and size. Compact gives a 12 px icon, a gap of 2 and text size 10; otherwise the
// values are 14, 4 and 12.
void InspirationCountChip::show(const QString& text, bool compact) {
    const int iconSide = compact ? 12 : 14;
    m_icon->setFixedSize(iconSide, iconSide);
    m_row->setSpacing(compact ? 2 : 4);
    m_textSize = compact ? 10 : 12;
    applyLabelStyle(m_text, AppTextStyle{.size = m_textSize, .color = appColor(AppPalette::kMutedText)});
    m_text->setText(text);
}

QString InspirationCountChip::text() const { return m_text->text(); }
int InspirationCountChip::iconSize() const { return m_icon->width(); }

InspirationCard::InspirationCard(InspirationWork work, std::function<void()> onTap, QWidget* parent)
    : AppPressable(nullptr, parent), m_work(std::move(work)) {
    setSemanticLabel(QStringLiteral("打开灵感 ") + m_work.title);
    setBorderRadius(8);
    setCursor(Qt::PointingHandCursor);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // The margin of 1 on the left, top and right leaves the painted frame visible; applyWidth()
    // subtracts the same 2 from the width.
    column->setContentsMargins(1, 1, 1, 0);
    column->setSpacing(0);

    // The block has no layout, so the cover and badge stay where placeCover() puts them. As their
    // parent it also clips them, which keeps the enlarged cover from spilling over the title.
    m_coverBlock = new QWidget;
    // Lets mouse events over the cover fall through to the widgets beneath, so the picture does
    // not swallow hover or taps.
    m_coverBlock->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover = new AppImage({.source = m_work.coverUrl, .fallback = placeholderFill(), .fit = AppImageFit::cover},
                           m_coverBlock);
    m_cover->setObjectName(QStringLiteral("inspiration-card-cover-scale"));
    // Created after the cover, the badge is stacked above it.
    m_badge = hoverBadge(m_coverBlock);
    column->addWidget(m_coverBlock);

    m_titleRow = new QHBoxLayout;
    m_titleRow->setContentsMargins(10, 9, 10, 0);
    m_titleRow->setSpacing(0);
    auto* title = new AppElidedLabel(m_work.title, AppTextStyle{.size = 12, .weight = 700,
                                                                .color = appColor(AppPalette::kMainText)}, 1);
    title->setObjectName(QStringLiteral("inspiration-card-title"));
    m_titleRow->addWidget(title, 1);
    m_views = new InspirationCountChip(AppGlyph::eye);
    m_views->setObjectName(QStringLiteral("inspiration-card-views"));
    m_forks = new InspirationCountChip(AppGlyph::copy);
    m_forks->setObjectName(QStringLiteral("inspiration-card-forks"));
    m_titleRow->addWidget(m_views);
    // This spacer is item 2 of the row, after the title and the views chip. applyWidth() finds it
    // by that index, so inserting anything before it means changing the index there.
    m_titleRow->addSpacing(10);
    m_titleRow->addWidget(m_forks);
    column->addLayout(m_titleRow);
    // Takes up spare height so that the author row stays at the bottom.
    column->addStretch(1);

    auto* author = new QHBoxLayout;
    author->setContentsMargins(10, 4, 10, 11);
    author->setSpacing(6);
    auto* avatar = new AppImage({.source = m_work.creatorAvatarUrl, .fallback = placeholderFill(),
                                 .fit = AppImageFit::cover, .width = 21, .height = 21});
    avatar->setObjectName(QStringLiteral("inspiration-card-avatar"));
    avatar->setFixedSize(21, 21);
    avatar->setClipRadius(10.5);
    author->addWidget(avatar);
    auto* name = new AppElidedLabel(m_work.creatorName, AppTextStyle{.size = 12, .weight = 600,
                                                                     .color = appColor(AppPalette::kMutedText)}, 1);
    name->setObjectName(QStringLiteral("inspiration-card-author"));
    author->addWidget(name, 1);
    column->addLayout(author);
    setChild(body);

    m_zoom.setStartValue(1.0);
    m_zoom.setEndValue(kHoverZoom);
    m_zoom.setEasingCurve(easeOutCubic());
    connect(&m_zoom, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_zoomValue = value.toReal();
        placeCover();
    });
    // Entering plays the zoom from 1.0 to 1.02 and leaving plays it in reverse. With a duration of
    // 0 the end value is set directly and the cover placed once, without starting the animation.
    // The final update() is needed because borderColor() depends on the hover state.
    connect(this, &AppPressable::hoveredChanged, this, [this](bool hovered) {
        m_badge->setVisible(hovered);
        m_zoom.stop();
        m_zoom.setDuration(AppMotion::duration(kZoomMs));
        m_zoom.setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (m_zoom.duration() == 0) {
            m_zoomValue = hovered ? kHoverZoom : 1.0;
            placeCover();
        } else {
            m_zoom.start();
        }
        update();
    });
    // Calling an empty std::function would throw, so a card built without a handler ignores taps.
    connect(this, &AppPressable::tapped, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    // Gives the chips their text and the cover its height before any resize event arrives.
    applyWidth();
}

// Repeats the gap that applyWidth() writes into the spacer; change the two together.
int InspirationCard::chipGap() const { return isCompact() ? 6 : 10; }

QColor InspirationCard::borderColor() const {
    return isHovered() ? QColor(255, 255, 255, 64) : appColor(AppPalette::kBorder);
}

// Centres the scaled cover on its block. A 200 x 112 block at zoom 1.02 gives a 204 x 114 cover at
// (-2, -1), so the overflow is shared between opposite sides. The badge is measured from the
// block, not the cover, and so stays 10 px from the right and bottom edges during the zoom.
void InspirationCard::placeCover() {
    const int w = m_coverBlock->width();
    const int h = m_coverBlock->height();
    const int zw = qRound(w * m_zoomValue);
    const int zh = qRound(h * m_zoomValue);
    m_cover->setGeometry((w - zw) / 2, (h - zh) / 2, zw, zh);
    m_badge->adjustSize();
    m_badge->move(w - 10 - m_badge->width(), h - 10 - m_badge->height());
}

void InspirationCard::applyWidth() {
    const bool compact = isCompact();
    // Keeps the cover at 16:9 inside the side margins: a card 242 wide gives 240 * 9 / 16 = 135.
    // The lower bound of 1 covers widths too small to leave any height.
    m_coverBlock->setFixedHeight(qMax(1, qRound((width() - 2) * 9.0 / 16.0)));
    m_views->show(compact ? formatCompactCount(m_work.viewCount) : QString::number(m_work.viewCount), compact);
    m_forks->show(compact ? formatCompactCount(m_work.forkCount) : QString::number(m_work.forkCount), compact);
    if (auto* gap = m_titleRow->itemAt(2)->spacerItem()) gap->changeSize(compact ? 6 : 10, 0);
    // changeSize() alone does not make the layout measure again, so the new gap would not show
    // without this.
    m_titleRow->invalidate();
    placeCover();
}

void InspirationCard::resizeEvent(QResizeEvent* event) {
    AppPressable::resizeEvent(event);
    applyWidth();
}

void InspirationCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside the
    // widget: at width 200 it runs from 0.5 to 199.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(appColor(AppPalette::kSurface));
    painter.drawRoundedRect(frame, 10, 10);
    AppPressable::paintEvent(event);
}

}  // namespace corvane
