/*
 * Lays out and paints work cards in a grid of runs, and a shimmering skeleton with the same column
 * geometry for the time before the cards are there. Widths drive everything: a width gives the
 * grid metrics, these give a card width, and cover and title heights follow from that. The grid
 * measures and places its cards through one routine, so the height it reports to its layout
 * matches what it arranges on resize. Cards pass taps up through the grid's signal, while the
 * skeleton takes its sweep from a clock and repaints only on that clock's ticks while shown.
 */
#include "app/shell/home/home_preview_grid.h"

#include "app/ui/app_theme.h"
#include "app/shell/home/home_cover_picture.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_text_paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr qreal kCoverRadius = 6;
// Shared by the card's height, its placement of the title and the skeleton's bars, so the three
// stay in step.
constexpr int kTitleGap = 10;

AppTextStyle cardTitleStyle() {
    return {.size = 14, .weight = 700, .lineHeight = 1.5, .color = appColor(AppPalette::kMainText)};
}

// Measures the wrapped text in a practically unlimited height and answers only 1 or 2. The
// threshold of one and a half font heights absorbs rounding: with a font height of 20, bounds of
// 20 give 1, while 40 or 100 give 2. A width not yet laid out counts as one line.
int titleLines(const QString& text, qreal width) {
    const QFontMetricsF metrics(cardTitleStyle().font());
    if (width <= 0) return 1;
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return metrics.height() > 0 && bounds.height() > metrics.height() * 1.5 ? 2 : 1;
}

QWidget* coverPlaceholder() {
    auto* placeholder = new QWidget;
    placeholder->setObjectName(QString::fromLatin1(HomeWorkCard::kCoverPlaceholderKey));
    // The palette's Window colour is painted only with this on.
    placeholder->setAutoFillBackground(true);
    QPalette pal = placeholder->palette();
    pal.setColor(QPalette::Window, appColor(AppPalette::kSurface));
    placeholder->setPalette(pal);
    auto* layout = new QVBoxLayout(placeholder);
    layout->addWidget(new AppIconView(shellIcon(ShellGlyph::brokenImage), 32, appColor(AppPalette::kFaintText)), 0,
                      Qt::AlignCenter);
    return placeholder;
}

}  // namespace

HomeGridMetrics homeGridMetrics(qreal width) {
    HomeGridMetrics metrics;
    // The width is floored, so 899.6 still counts as 899 for the column choice.
    metrics.columns = AppBreakpoints::cardGridColumns(int(std::floor(width)));
    metrics.compact = width < AppBreakpoints::kDesktop;
    metrics.sidePadding = metrics.compact ? 12 : 20;
    metrics.spacing = metrics.compact ? 10 : 14;
    // A width of 1200 has five columns: (1200 - 2 * 20 - 4 * 14) / 5 = 220.8. The clamp keeps the
    // card width from going negative when padding and spacing exceed the width.
    metrics.cardWidth = std::max(
        0.0, (width - 2 * metrics.sidePadding - (metrics.columns - 1) * metrics.spacing) / metrics.columns);
    return metrics;
}

// The card's title: bold, at most two lines, ending with an ellipsis when cut.
class HomeWorkCard::Title : public QWidget {
public:
    Title(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const auto style = cardTitleStyle();
        // The widget is always two lines high, so the text's own line count decides how much of it
        // is used.
        const int lines = titleLines(m_text, width());
        paintElidedText(painter, QRectF(0, 0, width(), style.lineSpacing() * lines), m_text, style.font(), style.color,
                        2);
    }

private:
    QString m_text;
};

HomeWorkCard::HomeWorkCard(HomeCardModel model, QWidget* parent)
    : AppPressable(nullptr, parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("home-work-card-") + QString::number(m_model.ref.id));
    setSemanticLabel(QStringLiteral("打开作品 ") + m_model.title);
    setBorderRadius(kCoverRadius);
    // This has no layout: setCardWidth() places the cover and title in it by hand.
    auto* body = new QWidget;
    m_cover = new HomeCoverPicture(body);
    m_cover->setObjectName(QStringLiteral("home-work-cover"));
    m_cover->setRadius(kCoverRadius);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cover->setFallback(coverPlaceholder());
    m_cover->setSource(m_model.coverUrl);
    m_title = new Title(m_model.title, body);
    setChild(body);

    m_zoom.setStartValue(1.0);
    m_zoom.setEndValue(kHoverZoom);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // An ease-out: quick at first, slowing towards the end value.
    curve.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_zoom.setEasingCurve(curve);
    connect(&m_zoom, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_cover->setZoom(value.toReal());
    });
    connect(this, &AppPressable::hoveredChanged, this, [this](bool hovered) {
        m_zoom.stop();
        m_zoom.setDuration(AppMotion::duration(kZoomMs));
        m_zoom.setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        // With no duration the end value is set directly and the animation stays stopped.
        if (m_zoom.duration() == 0) {
            m_cover->setZoom(hovered ? kHoverZoom : 1.0);
        } else {
            m_zoom.start();
        }
    });
}

// Rounded up so the last line is not cut. At width 200 with a line spacing of 21, a two-line title
// gives 110 + 10 + 42 = 162.
int HomeWorkCard::heightForCardWidth(qreal width) const {
    return int(std::ceil(width * 0.55 + kTitleGap + cardTitleStyle().lineSpacing() * titleLines(m_model.title, width)));
}

void HomeWorkCard::setCardWidth(qreal width) {
    const qreal coverHeight = width * 0.55;
    m_cover->setGeometry(0, 0, qRound(width), qRound(coverHeight));
    m_title->setGeometry(0, qRound(coverHeight) + kTitleGap, qRound(width),
                         int(std::ceil(cardTitleStyle().lineSpacing() * 2)));
}

HomePreviewGrid::HomePreviewGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-preview-grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HomePreviewGrid::setCards(const QList<HomeCardModel>& cards) {
    // An unchanged list keeps its widgets, and with them their loaded covers and hover state.
    if (cards == m_models && cards.size() == m_cards.size()) return;
    m_models = cards;
    // Cards are deleted at once, so pointers taken from cards() are invalid after a call with a
    // different list.
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const auto& model : cards) {
        auto* card = new HomeWorkCard(model, this);
        connect(card, &AppPressable::tapped, this, [this, model] { emit cardTapped(model); });
        // Qt does not show a child added to an already visible parent by itself.
        card->show();
        m_cards.append(card);
    }
    // New cards need placing even when the grid's width stays the same and no resize event
    // follows; the layout is then told that the height may differ.
    arrange(width(), true);
    updateGeometry();
}

// Walks the cards run by run and returns the total height; with apply false it only measures. Each
// run is as tall as its tallest card. Run heights of 160 and 181 put the second run at 182 and
// return 363, without spacing after the last run. No cards give 0.
int HomePreviewGrid::arrange(int width, bool apply) const {
    const auto metrics = homeGridMetrics(width);
    qreal top = 0;
    qreal bottom = 0;
    for (int start = 0; start < m_cards.size(); start += metrics.columns) {
        qreal runHeight = 0;
        for (int i = start; i < std::min<int>(start + metrics.columns, m_cards.size()); ++i) {
            runHeight = std::max<qreal>(runHeight, m_cards[i]->heightForCardWidth(metrics.cardWidth));
        }
        for (int i = start; i < std::min<int>(start + metrics.columns, m_cards.size()); ++i) {
            if (!apply) continue;
            auto* card = m_cards[i];
            const qreal left = metrics.cardLeft(i - start);
            card->setGeometry(QRectF(left, top, metrics.cardWidth, runHeight).toRect());
            card->setCardWidth(metrics.cardWidth);
        }
        bottom = top + runHeight;
        top = bottom + metrics.runSpacing;
    }
    return int(std::ceil(bottom));
}

int HomePreviewGrid::heightForWidth(int width) const { return arrange(width, false); }

QSize HomePreviewGrid::sizeHint() const { return {600, heightForWidth(std::max(width(), 600))}; }

void HomePreviewGrid::resizeEvent(QResizeEvent*) { arrange(width(), true); }

HomeGridSkeleton::HomeGridSkeleton(platform::Clock* clock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-grid-skeleton"));
    // A clock passed in must outlive the skeleton; without one it owns its own.
    if (!clock) {
        m_ownClock = std::make_unique<platform::QtClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
    m_origin = m_clock->elapsed();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QRectF> HomeGridSkeleton::coverBlocks(qreal width) const {
    const auto metrics = homeGridMetrics(width);
    // The 14 is the title bar's height, as in titleBars().
    const qreal runHeight = metrics.coverHeight() + kTitleGap + 14;
    QList<QRectF> blocks;
    for (int i = 0; i < kPlaceholderCount; ++i) {
        const int run = i / metrics.columns;
        blocks.append(QRectF(metrics.cardLeft(i % metrics.columns), run * (runHeight + metrics.runSpacing),
                             metrics.cardWidth, metrics.coverHeight()));
    }
    return blocks;
}

QList<QRectF> HomeGridSkeleton::titleBars(qreal width) const {
    const auto metrics = homeGridMetrics(width);
    QList<QRectF> bars;
    for (const auto& block : coverBlocks(width)) {
        bars.append(QRectF(block.left(), block.bottom() + kTitleGap, metrics.cardWidth * 0.58, 14));
    }
    return bars;
}

qreal HomeGridSkeleton::sweepProgress() const {
    if (AppMotion::reducedMotion()) return 0.5;
    // Time wraps at each sweep: 4000 ms after the origin leaves 1000 of 1500, a progress of about
    // 0.67.
    const auto elapsed = (m_clock->elapsed() - m_origin).count() % kSweepMs;
    return qreal(elapsed) / kSweepMs;
}

int HomeGridSkeleton::heightForWidth(int width) const {
    const auto bars = titleBars(width);
    // The last bar lies in the lowest run, so its bottom is the full height.
    return bars.isEmpty() ? 0 : int(std::ceil(bars.last().bottom()));
}

QSize HomeGridSkeleton::sizeHint() const { return {600, heightForWidth(std::max(width(), 600))}; }

void HomeGridSkeleton::showEvent(QShowEvent*) {
    // The active check prevents a second ticker; hiding cancels it, so a hidden skeleton causes no
    // repaints.
    if (!AppMotion::reducedMotion() && !m_ticker.isActive()) {
        m_ticker = m_clock->repeating(std::chrono::milliseconds(16), this, [this] { update(); });
    }
}

void HomeGridSkeleton::hideEvent(QHideEvent*) { m_ticker.cancel(); }

void HomeGridSkeleton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = appColor(AppPalette::kSurface);
    const QColor light = appColor(AppPalette::kSurface, 0.5);
    // From the top-left corner to the middle of the right edge, moved along by the sweep.
    const qreal shift = width() * (2 * sweepProgress() - 1);
    // For a width of 1000 the gradient's midpoint, the brightest spot, moves from x = -500 through
    // 500 at half progress towards 1500.
    QLinearGradient shimmer(QPointF(shift, 0), QPointF(width() + shift, height() / 2.0));
    shimmer.setSpread(QGradient::PadSpread);
    shimmer.setColorAt(0.0, base);
    shimmer.setColorAt(0.35, base);
    shimmer.setColorAt(0.5, light);
    shimmer.setColorAt(0.65, base);
    shimmer.setColorAt(1.0, base);
    // One path for all the blocks lets a single band of light run across the cards.
    QPainterPath blocks;
    for (const auto& block : coverBlocks(width())) blocks.addRoundedRect(block, 6, 6);
    for (const auto& bar : titleBars(width())) blocks.addRoundedRect(bar, 4, 4);
    painter.fillPath(blocks, shimmer);
}

}  // namespace corvane
