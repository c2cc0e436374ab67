#include "app/shell/home/home_banner_carousel.h"

#include "app/ui/app_theme.h"
#include "app/ui/projected_image.h"
#include "app/shell/home/home_cover_picture.h"
#include "app/shell/home/home_start_actions.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_image_loader.h"
#include "app/ui/widgets/app_text_paint.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr qreal kPosterRadius = 12;
constexpr int kMoveMs = 420;
constexpr int kFadeMs = 260;
constexpr int kIndicatorMs = 240;
constexpr int kFrameGapMs = 25;
constexpr int kLongestFrameGapMs = 66;
constexpr qreal kLeastFrameStep = 8;  // pixels
constexpr int kArrowHoverMs = 160;
constexpr qreal kPerspective = 0.0014;
constexpr int kShadowMargin = 24;  // room around a poster for its shadow
constexpr int kIndicatorGap = 54;
const QSize kBannerDecodeBound(1080, 600);

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

const QEasingCurve& moveCurve() {
    static const QEasingCurve curve = cubic(0.215, 0.61, 0.355, 1.0);
    return curve;
}

const QEasingCurve& fadeCurve() {
    static const QEasingCurve curve = cubic(0.0, 0.0, 0.58, 1.0);
    return curve;
}

qreal mix(qreal a, qreal b, qreal t) { return a + (b - a) * t; }

// An eased number between its value and a target, jumping with reduced motion.
class EasedValue : public QObject {
public:
    EasedValue(qreal value, int ms, const QEasingCurve& curve, QObject* parent, std::function<void()> onChange)
        : QObject(parent), m_animation(this), m_value(value), m_target(value), m_ms(ms), m_onChange(std::move(onChange)) {
        m_animation.setEasingCurve(curve);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_value = v.toReal();
            m_onChange();
        });
    }
    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    void animateTo(qreal target) {
        if (target == m_target && (m_animation.state() == QAbstractAnimation::Running || m_value == target)) return;
        m_target = target;
        m_animation.stop();
        const int ms = AppMotion::duration(m_ms);
        if (ms <= 0) {
            m_value = target;
            m_onChange();
            return;
        }
        m_animation.setDuration(ms);
        m_animation.setStartValue(m_value);
        m_animation.setEndValue(target);
        m_animation.start();
    }
    void jumpTo(qreal value) {
        m_animation.stop();
        m_value = m_target = value;
        m_onChange();
    }

private:
    QVariantAnimation m_animation;
    qreal m_value;
    qreal m_target;
    int m_ms;
    std::function<void()> m_onChange;
};

// The turn about the vertical axis with the poster's perspective, about the origin.
QTransform turnTransform(qreal turn) {
    return QTransform(std::cos(turn), 0, -kPerspective * std::sin(turn), 0, 1, 0, 0, 0, 1);
}

void paintSoftShadow(QPainter& p, const QRectF& box, qreal strength) {
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 6; i >= 1; --i) {
        const qreal grow = i * 3.0;
        p.setBrush(QColor(0, 0, 0, int(strength * 255 / (i * 3.0))));
        p.drawRoundedRect(box.adjusted(-grow, -grow + 6, grow, grow + 6), kPosterRadius + grow, kPosterRadius + grow);
    }
    p.restore();
}

void paintTitlePlate(QPainter& p, const QRectF& box, const QString& title) {
    QPainterPath clip;
    clip.addRoundedRect(box, kPosterRadius, kPosterRadius);
    p.fillPath(clip, appColor(AppPalette::kSurface));
    const AppTextStyle style{.size = 22, .weight = 700, .lineHeight = 1.3, .color = appColor(AppPalette::kMainText)};
    paintElidedText(p, box.adjusted(24, 24, -24, -24), title, style.font(), style.color, 3, Qt::AlignHCenter);
}

// One poster: the picture (or the title plate), the dim layer and, off centre, darkened edges.
void paintPoster(QPainter& p, const QRectF& box, const QImage& image, bool failed, const QString& title, qreal dim,
                 bool active) {
    paintSoftShadow(p, box, active ? 0.22 : 0.12);
    if (!image.isNull()) {
        HomeCoverPicture::paintCover(p, image, box, kPosterRadius);
    } else if (failed) {
        paintTitlePlate(p, box, title);
    } else {
        QPainterPath clip;
        clip.addRoundedRect(box, kPosterRadius, kPosterRadius);
        p.fillPath(clip, appColor(AppPalette::kSurface));
    }
    QPainterPath clip;
    clip.addRoundedRect(box, kPosterRadius, kPosterRadius);
    if (dim > 0) p.fillPath(clip, QColor::fromRgbF(0, 0, 0, float(dim)));
    if (!active) {
        QLinearGradient edges(box.topLeft(), box.topRight());
        edges.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.4f));
        edges.setColorAt(0.5, QColor::fromRgbF(0, 0, 0, 0.067f));
        edges.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.4f));
        p.fillPath(clip, edges);
    }
}

// The smallest rectangle holding every pixel of a premultiplied image that is not transparent.
QRect paintedBounds(const QImage& image) {
    int left = image.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0) ++first;
        if (first == image.width()) continue;
        int last = image.width() - 1;
        while (row[last] == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0) top = y;
        bottom = y;
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A transparent child that carries a key, for the parts the designs name.
QWidget* keyedLayer(QWidget* parent, const QString& key, bool takesPointer) {
    auto* layer = new QWidget(parent);
    layer->setObjectName(key);
    layer->setAttribute(Qt::WA_TransparentForMouseEvents, !takesPointer);
    return layer;
}

}  // namespace

HeroBannerImages::HeroBannerImages(QObject* parent) : QObject(parent) {}

HeroBannerImages::~HeroBannerImages() {
    // The carousel that goes away takes its pictures' fetches with it.
    ++m_generation;
    m_loads.cancel();
}

void HeroBannerImages::setBanners(const QList<HomeBanner>& banners) {
    m_banners = banners;
    for (const auto& banner : banners) {
        const QString url = banner.imageUrl.trimmed();
        if (url.isEmpty() || m_images.contains(url)) continue;
        m_images.emplace(url, std::nullopt);
        load(url, m_generation);
    }
}

QCoro::Task<void> HeroBannerImages::load(QString url, int generation) {
    QPointer self(this);
    const auto origin = url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))
                            ? AppImageOrigin::network
                            : AppImageOrigin::asset;
    QImage image = co_await AppImageLoader::shared().load(url, origin, kBannerDecodeBound, m_loads.token());
    if (!self || generation != m_generation) co_return;
    m_images[url] = std::move(image);
    emit changed();
}

HeroBannerImages::State HeroBannerImages::stateOf(int index) const {
    if (index < 0 || index >= m_banners.size()) return State::failed;
    const QString url = m_banners[index].imageUrl.trimmed();
    // A banner without a picture shows its title plate.
    if (url.isEmpty()) return State::failed;
    const auto it = m_images.find(url);
    if (it == m_images.end() || !it->second) return State::loading;
    return it->second->isNull() ? State::failed : State::loaded;
}

QImage HeroBannerImages::imageOf(int index) const {
    if (stateOf(index) != State::loaded) return {};
    return *m_images.at(m_banners[index].imageUrl.trimmed());
}

// How far the stage's one motion has gone: the move's and the fade's eased progress.
struct HeroMotionProgress final {
    qreal move = 1;
    qreal fade = 1;
};

// One slide of the poster stage: the keyed layers and the pointer layer at the slide's
// placement, and what the stage needs to draw it between its last two placements. The slide
// itself draws nothing; the stage draws every poster into one surface per frame.
class HeroSlide : public QWidget {
public:
    HeroSlide(HomeBannerCarousel* carousel, int index, QWidget* parent)
        : QWidget(parent), m_carousel(carousel), m_index(index) {
        setObjectName(QStringLiteral("hero-slide-state-") + QString::number(index));
        // The attribute hides a widget's children from the pointer too, so the pointer layer
        // stands beside the slide on the stage.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pointer = new PointerLayer(this, parent);
        m_poster = keyedLayer(this, {}, false);
    }
    ~HeroSlide() override { delete m_pointer.data(); }

    // Raises the slide and its pointer layer over the slides raised before.
    void raiseWithPointer() {
        raise();
        if (m_pointer) m_pointer->raise();
    }

    int index() const { return m_index; }
    const HeroSlidePlacement& target() const { return m_to; }

    // A new placement; an animated one starts where the slide is drawn at progress now.
    void place(const HeroSlidePlacement& placement, bool animate, HeroMotionProgress now) {
        const bool first = !m_placed;
        const qreal shown = placement.shown ? 1.0 : 0.0;
        if (first || !animate) {
            m_from = placement;
            m_fadeFrom = shown;
        } else {
            m_from = currentAt(now.move);
            m_fadeFrom = opacityAt(now.fade);
        }
        m_to = placement;
        m_fadeTo = shown;
        m_placed = true;
        m_poster->setObjectName(placement.posterKey(m_index));
        m_poster->setVisible(placement.shown);
        m_pointer->setAttribute(Qt::WA_TransparentForMouseEvents, !placement.shown);
        placeLayers();
        settle(first || !animate ? HeroMotionProgress{} : now);
    }

    // A faded-out slide leaves the stage once its fade has ended.
    void settle(HeroMotionProgress now) {
        const bool visible = opacityAt(now.fade) > 0.001 || m_to.shown;
        if (isVisibleTo(parentWidget()) != visible) setVisible(visible);
        if (m_pointer && m_pointer->isVisibleTo(parentWidget()) != visible) m_pointer->setVisible(visible);
    }

    // The placement as it is drawn at the move's progress, between the last two targets.
    HeroSlidePlacement currentAt(qreal t) const {
        HeroSlidePlacement p = m_to;
        p.left = mix(m_from.left, m_to.left, t);
        p.top = mix(m_from.top, m_to.top, t);
        p.width = mix(m_from.width, m_to.width, t);
        p.aspect = mix(m_from.aspect, m_to.aspect, t);
        p.scale = mix(m_from.scale, m_to.scale, t);
        p.turn = mix(m_from.turn, m_to.turn, t);
        p.dim = mix(m_from.dim, m_to.dim, t);
        return p;
    }
    qreal opacityAt(qreal t) const { return mix(m_fadeFrom, m_fadeTo, t); }

    // How far the slide's drawing moves between its last two placements, in pixels, at most: the
    // travel of its edges and what its scale and its turn's perspective shift them by.
    qreal travel() const {
        const qreal width = std::max(m_from.width, m_to.width);
        const auto span = [](qreal fromStart, qreal fromLength, qreal toStart, qreal toLength) {
            return std::max(std::abs(toStart - fromStart), std::abs(toStart + toLength - fromStart - fromLength));
        };
        const qreal edges = std::max(span(m_from.left, m_from.width, m_to.left, m_to.width),
                                     span(m_from.top, m_from.height(), m_to.top, m_to.height()));
        return edges + std::abs(m_to.scale - m_from.scale) * width / 2 +
               std::abs(m_to.turn - m_from.turn) * width * width * kPerspective / 2;
    }
    // How far its dim changes, in colour levels.
    qreal shading() const { return std::abs(m_to.dim - m_from.dim) * 255; }

    // Draws the poster into the stage's surface (device pixels at ratio), through the frame's
    // scale and turn, from the poster kept flat at the larger of the move's two sizes. At rest
    // the active poster is a plain copy of it.
    void drawInto(QImage& surface, const QRect& clip, HeroMotionProgress now, qreal ratio) {
        const qreal alpha = opacityAt(now.fade);
        if (alpha <= 0.001) return;
        const auto p = currentAt(now.move);
        // The slide's box as its widget placement rounds it: shadow margin on whole pixels.
        const QRectF box(QPointF(withShadow(p).topLeft()) + QPointF(kShadowMargin, kShadowMargin),
                         QSizeF(p.width, p.height()));
        const QImage& poster = flatPoster(ratio);
        if (m_flatPainted.isEmpty()) return;
        // Only the painted part of the flat poster: the rest of its shadow margin is transparent.
        const QImage painted(poster.constBits() + qsizetype(m_flatPainted.top()) * poster.bytesPerLine() +
                                 qsizetype(m_flatPainted.left()) * 4,
                             m_flatPainted.width(), m_flatPainted.height(), poster.bytesPerLine(), poster.format());
        const qreal sx = box.width() / m_flatSize.width();
        const qreal sy = box.height() / m_flatSize.height();
        QTransform toStage = QTransform::fromTranslate(m_flatPainted.left(), m_flatPainted.top());
        toStage *= QTransform::fromScale(1 / ratio, 1 / ratio);
        toStage *= QTransform::fromTranslate(-kShadowMargin, -kShadowMargin);
        toStage *= QTransform::fromScale(sx, sy);
        toStage *= QTransform::fromTranslate(box.left(), box.top());
        toStage *= placementTransform(p, box);
        toStage *= QTransform::fromScale(ratio, ratio);
        drawProjectedImage(surface, clip, painted, toStage, alpha, p.dim);
    }

private:
    class PointerLayer : public QWidget {
    public:
        PointerLayer(HeroSlide* slide, QWidget* stage) : QWidget(stage), m_slide(slide) {
            setObjectName(QStringLiteral("hero-slide-") + QString::number(slide->m_index));
            setCursor(Qt::PointingHandCursor);
        }

    protected:
        void mouseReleaseEvent(QMouseEvent* event) override {
            if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
            if (m_slide->m_to.role == HeroSlideRole::active) m_slide->m_carousel->openCurrentIfOpenable(m_slide->m_index);
        }

    private:
        HeroSlide* m_slide;
    };

    // The placement's box grown by the shadow's margin, on whole pixels.
    static QRect withShadow(const HeroSlidePlacement& p) {
        return QRectF(p.left - kShadowMargin, p.top - kShadowMargin, p.width + 2 * kShadowMargin,
                      p.height() + 2 * kShadowMargin)
            .toAlignedRect();
    }

    // The layers stand where the slide is going, so they move once per placement, not per frame.
    void placeLayers() {
        const auto& p = m_to;
        setGeometry(withShadow(p));
        m_poster->setGeometry(QRect(kShadowMargin, kShadowMargin, qRound(p.width), qRound(p.height())));
        if (m_pointer) {
            // The poster as drawn, scaled about its centre; the turn is left out.
            const QRectF box(p.left, p.top, p.width, p.height());
            const QSizeF scaled = box.size() * p.scale;
            m_pointer->setGeometry(QRectF(box.center() - QPointF(scaled.width(), scaled.height()) / 2, scaled).toRect());
        }
    }

    // What the flat poster depends on besides its size: the picture and its state, the title of
    // the plate, the role's edges and the screen's pixel ratio.
    struct DrawnContent final {
        qint64 image = 0;
        HeroBannerImages::State state = HeroBannerImages::State::loading;
        QString title;
        bool active = false;
        qreal ratio = 1;

        bool operator==(const DrawnContent&) const = default;
    };

    DrawnContent drawnContent(qreal ratio) const {
        const auto& images = m_carousel->images();
        return {.image = images.imageOf(m_index).cacheKey(),
                .state = images.stateOf(m_index),
                .title = bannerDisplayTitle(m_carousel->banners().value(m_index)),
                .active = m_to.role == HeroSlideRole::active,
                .ratio = ratio};
    }

    static QTransform placementTransform(const HeroSlidePlacement& p, const QRectF& box) {
        const QPointF centre = box.center();
        QTransform transform = QTransform::fromTranslate(-centre.x(), -centre.y());
        transform *= QTransform::fromScale(p.scale, p.scale);
        transform *= turnTransform(p.turn);
        transform *= QTransform::fromTranslate(centre.x(), centre.y());
        return transform;
    }

    // The poster without its dim, drawn once per picture, role and size: shadow, cover or title
    // plate, and the side posters' darkened edges, in a transparent margin for the shadow.
    const QImage& flatPoster(qreal ratio) {
        const DrawnContent content = drawnContent(ratio);
        const HeroSlidePlacement& larger = m_from.width >= m_to.width ? m_from : m_to;
        const QSizeF flat(larger.width, larger.height());
        if (m_flat.isNull() || m_flatContent != content || m_flatSize != flat) {
            const QSizeF whole = flat + QSizeF(2 * kShadowMargin, 2 * kShadowMargin);
            m_flat = QImage(QSizeF(whole * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            m_flat.setDevicePixelRatio(ratio);
            m_flat.fill(Qt::transparent);
            QPainter painter(&m_flat);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const auto& images = m_carousel->images();
            paintPoster(painter, QRectF(QPointF(kShadowMargin, kShadowMargin), flat), images.imageOf(m_index),
                        images.stateOf(m_index) == HeroBannerImages::State::failed,
                        bannerDisplayTitle(m_carousel->banners().value(m_index)), 0,
                        m_to.role == HeroSlideRole::active);
            m_flatContent = content;
            m_flatSize = flat;
            m_flatPainted = paintedBounds(m_flat);
        }
        return m_flat;
    }

    HomeBannerCarousel* m_carousel;
    int m_index;
    HeroSlidePlacement m_from;
    HeroSlidePlacement m_to;
    qreal m_fadeFrom = 0;
    qreal m_fadeTo = 0;
    bool m_placed = false;
    QPointer<PointerLayer> m_pointer;
    QWidget* m_poster;
    QImage m_flat;
    QRect m_flatPainted;  // the part of m_flat that is not transparent, in its pixels
    DrawnContent m_flatContent;
    QSizeF m_flatSize;
};

// The 34 x 34 arrow of a hover zone.
class HeroArrowButton : public QWidget, public AppAccessibleNode {
public:
    HeroArrowButton(bool previous, QWidget* parent) : QWidget(parent), m_previous(previous) {
        installAppAccessibility();
        setObjectName(previous ? QStringLiteral("hero-previous-button") : QStringLiteral("hero-next-button"));
        setFixedSize(int(kHeroArrowSize), int(kHeroArrowSize));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        m_hover = new EasedValue(0.0, kArrowHoverMs, AppMotion::curve(), this, [this] { update(); });
    }

    std::function<void()> onTap;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override { return m_previous ? QStringLiteral("上一张") : QStringLiteral("下一张"); }
    bool accessibleEnabled() const override { return true; }
    void accessiblePress() override {
        if (onTap) onTap();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 60), 1));
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(0.45 + 0.25 * m_hover->value())));
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        paintShellGlyph(p, m_previous ? ShellGlyph::chevronLeft : ShellGlyph::chevronRight, QRectF(7, 7, 20, 20),
                        appColor(AppPalette::kMainText));
    }
    void enterEvent(QEnterEvent*) override { m_hover->animateTo(1.0); }
    void leaveEvent(QEvent*) override { m_hover->animateTo(0.0); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
    }

private:
    bool m_previous;
    EasedValue* m_hover;
};

// A hover zone of the wide stage: entering it shows its arrow.
class HeroHoverZone : public QWidget {
public:
    HeroHoverZone(HomeBannerCarousel* carousel, HoveredCarouselSide side, QWidget* parent)
        : QWidget(parent), m_carousel(carousel), m_side(side) {
        const bool previous = side == HoveredCarouselSide::previous;
        setObjectName(previous ? QStringLiteral("hero-previous-hover-zone") : QStringLiteral("hero-next-hover-zone"));
        setAttribute(Qt::WA_Hover);
        m_position = keyedLayer(this, previous ? QStringLiteral("hero-previous-button-position")
                                               : QStringLiteral("hero-next-button-position"),
                                true);
        m_position->setFixedSize(int(kHeroArrowSize), int(kHeroArrowSize));
        m_button = new HeroArrowButton(previous, m_position);
        m_button->onTap = [carousel, previous] {
            if (previous) {
                carousel->controller().previous();
            } else {
                carousel->controller().next();
            }
        };
        m_position->hide();
    }

    void placeButton(QPointF at) { m_position->move(at.toPoint()); }
    void setArrowShown(bool shown) { m_position->setVisible(shown); }

protected:
    void enterEvent(QEnterEvent*) override { m_carousel->setHoveredSide(m_side); }
    void leaveEvent(QEvent*) override {
        if (m_carousel->hoveredSide() == m_side) m_carousel->setHoveredSide(std::nullopt);
    }
    // The zone lies over the edge of the active poster; a tap there still opens it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        auto* stage = parentWidget();
        const QPoint inStage = mapTo(stage, event->position().toPoint());
        for (auto* child : stage->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            auto* slide = dynamic_cast<HeroSlide*>(child);
            if (!slide || slide->target().role != HeroSlideRole::active) continue;
            if (slide->target().rect().contains(inStage)) m_carousel->openCurrentIfOpenable(slide->index());
        }
    }

private:
    HomeBannerCarousel* m_carousel;
    HoveredCarouselSide m_side;
    QWidget* m_position;
    HeroArrowButton* m_button;
};

// The stage of the desktop layouts: every banner as a poster, the current one in front. Each
// frame of a turn is drawn here as one surface, with what lies behind the stage under it when the
// page hands that in; the stage is then opaque and nothing behind it repaints with it.
class HeroPosterStage : public QWidget {
public:
    explicit HeroPosterStage(HomeBannerCarousel* carousel, QWidget* parent) : QWidget(parent), m_carousel(carousel) {
        setObjectName(QStringLiteral("hero-poster-stage"));
        m_previousZone = new HeroHoverZone(carousel, HoveredCarouselSide::previous, this);
        m_nextZone = new HeroHoverZone(carousel, HoveredCarouselSide::next, this);
        m_motion = new QVariantAnimation(this);
        m_motion->setStartValue(0.0);
        m_motion->setEndValue(1.0);
        connect(m_motion, &QVariantAnimation::valueChanged, this, [this] { frame(); });
        connect(m_motion, &QVariantAnimation::finished, this, [this] { frame(); });
    }

    void setBackdrop(HeroBackdropPainter backdrop) {
        m_backdrop = std::move(backdrop);
        m_drawn.reset();
        setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
        update();
    }

    void rebuild(int count) {
        qDeleteAll(m_slides);
        m_slides.clear();
        for (int i = 0; i < count; ++i) {
            auto* slide = new HeroSlide(m_carousel, i, this);
            slide->show();
            m_slides.append(slide);
        }
        sync(false);
    }

    void sync(bool animate) {
        const bool wide = m_carousel->layoutKind() == HeroCarouselLayout::wide;
        const int count = int(m_slides.size());
        const int current = m_carousel->controller().currentIndex();
        const int moveMs = AppMotion::duration(kMoveMs);
        const bool moves = animate && moveMs > 0;
        const HeroMotionProgress now = progress();
        for (auto* slide : m_slides) {
            slide->place(heroSlidePlacement(slide->index(), current, count, width(), wide), moves, now);
        }
        {
            QSignalBlocker quiet(m_motion);  // its end would settle the slides at their new targets
            m_motion->stop();
        }
        // The motion's first frame would show the slides where they stand: its frames start one
        // frame gap in.
        m_paintedAt = moves ? 0 : -1;
        m_travel = 0;
        m_shading = 0;
        for (auto* slide : m_slides) {
            m_travel = std::max(m_travel, slide->travel());
            m_shading = std::max(m_shading, slide->shading());
        }
        if (moves) {
            m_motion->setDuration(std::max(moveMs, AppMotion::duration(kFadeMs)));
            m_motion->start();
        }
        // Far slides first, then the sides, the active slide on top.
        m_order.clear();
        for (int layer = 0; layer <= 2; ++layer) {
            for (auto* slide : m_slides) {
                if (slide->target().layer != layer) continue;
                slide->raiseWithPointer();
                m_order.append(slide);
            }
        }
        m_previousZone->setVisible(wide && count > 0);
        m_nextZone->setVisible(wide && count > 0);
        if (wide) {
            const auto zones = heroHoverZones(width());
            m_previousZone->setGeometry(zones.previous.toRect());
            m_nextZone->setGeometry(zones.next.toRect());
            m_previousZone->placeButton(zones.previousButton);
            m_nextZone->placeButton(zones.nextButton);
            m_previousZone->raise();
            m_nextZone->raise();
        }
        syncHover();
        if (!moves) {
            m_drawn.reset();
            update();
        }
    }

    void syncHover() {
        const auto side = m_carousel->hoveredSide();
        m_previousZone->setArrowShown(side == HoveredCarouselSide::previous);
        m_nextZone->setArrowShown(side == HoveredCarouselSide::next);
    }

    void repaintSlides() {
        m_drawn.reset();
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { sync(false); }

    // A repaint that changes nothing the surface shows (a child moved, shown or hidden over the
    // stage, an arrow appearing) copies the picture it holds; a new frame draws the whole stage.
    void paintEvent(QPaintEvent* event) override {
        const QRect dirty = event->rect() & rect();
        if (dirty.isEmpty()) return;
        const qreal ratio = devicePixelRatioF();
        const SurfaceKey key{.inWindow = mapTo(window(), QPoint(0, 0)),
                             .window = window()->size(),
                             .pixels = (QSizeF(size()) * ratio).toSize(),
                             .ratio = ratio};
        if (m_drawn != key) drawSurface(key);
        const QRect clip = QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio).toAlignedRect() &
                           m_surface.rect();
        QPainter painter(this);
        if (m_backdrop) painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(dirty), m_surface, QRectF(clip));
    }

private:
    // What the surface's picture depends on besides the slides' drawing at the moment of the last
    // frame: the backdrop under the stage (its place in the window and the window's size) and the
    // surface's pixels.
    struct SurfaceKey final {
        QPoint inWindow;
        QSize window;
        QSize pixels;
        qreal ratio = 1;

        bool operator==(const SurfaceKey&) const = default;
    };

    void drawSurface(const SurfaceKey& key) {
        if (m_surface.size() != key.pixels) m_surface = QImage(key.pixels, QImage::Format_ARGB32_Premultiplied);
        m_surface.setDevicePixelRatio(key.ratio);
        {
            // The backdrop covers every pixel; without one the stage starts transparent.
            QPainter under(&m_surface);
            if (m_backdrop) {
                m_backdrop(under, this);
            } else {
                under.setCompositionMode(QPainter::CompositionMode_Source);
                under.fillRect(rect(), Qt::transparent);
            }
        }
        const HeroMotionProgress now = progress();
        for (auto* slide : m_order) slide->drawInto(m_surface, m_surface.rect(), now, key.ratio);
        m_drawn = key;
    }

    HeroMotionProgress progress() const {
        if (m_motion->state() == QAbstractAnimation::Stopped) return {};
        return progressAt(m_motion->currentTime());
    }

    static HeroMotionProgress progressAt(qreal ms) {
        const int moveMs = AppMotion::duration(kMoveMs);
        const int fadeMs = AppMotion::duration(kFadeMs);
        return {.move = moveMs > 0 ? moveCurve().valueForProgress(std::min(1.0, ms / moveMs)) : 1.0,
                .fade = fadeMs > 0 ? fadeCurve().valueForProgress(std::min(1.0, ms / fadeMs)) : 1.0};
    }

    // Whether what is left of the motion would move no poster by a device pixel nor change a
    // colour by a level: the frame of this moment is the picture at rest.
    bool landed(HeroMotionProgress now) const {
        return (1 - now.move) * m_travel * devicePixelRatioF() < 1 && (1 - now.move) * m_shading < 1 &&
               (1 - now.fade) * 255 < 1;
    }

    // How far the drawing moves between two moments of the motion, in pixels at most, a fading
    // poster's change of a colour level counted as a pixel.
    qreal movedBetween(int fromMs, int toMs) const {
        const HeroMotionProgress from = progressAt(fromMs);
        const HeroMotionProgress to = progressAt(toMs);
        return std::max(std::abs(to.move - from.move) * m_travel, std::abs(to.fade - from.fade) * 255);
    }

    // A turn is drawn at about 30 frames a second (every other tick of Qt's 60 Hz animation
    // clock), each at the motion's time when it is painted. Where the eased motion has slowed so
    // that a frame would move the posters by only a few pixels, frames wait for the motion to
    // add up, up to a longest gap; once what is left is below a pixel, it ends on the picture at
    // rest.
    void frame() {
        HeroMotionProgress now = progress();
        if (m_motion->state() == QAbstractAnimation::Running && landed(now)) {
            QSignalBlocker quiet(m_motion);
            m_motion->stop();
            now = progress();
        }
        for (auto* slide : m_slides) slide->settle(now);
        const bool running = m_motion->state() != QAbstractAnimation::Stopped;
        const int ms = m_motion->currentTime();
        if (running && m_paintedAt >= 0) {
            const int gap = ms - m_paintedAt;
            if (gap < kFrameGapMs) return;
            if (gap < kLongestFrameGapMs && movedBetween(m_paintedAt, ms) < kLeastFrameStep) return;
        }
        m_paintedAt = running ? ms : -1;
        m_drawn.reset();
        update();
    }

    HomeBannerCarousel* m_carousel;
    QList<HeroSlide*> m_slides;
    QList<HeroSlide*> m_order;  // in the order they are drawn
    HeroHoverZone* m_previousZone;
    HeroHoverZone* m_nextZone;
    QVariantAnimation* m_motion;
    int m_paintedAt = -1;  // the motion's time of the last frame asked for
    qreal m_travel = 0;    // the most any slide's drawing moves over the motion, in pixels
    qreal m_shading = 0;   // the most any slide's dim changes over it, in colour levels
    HeroBackdropPainter m_backdrop;
    QImage m_surface;
    std::optional<SurfaceKey> m_drawn;  // what m_surface holds, or none when a new frame is due
};

// The mobile layout's stage: the current banner alone in a 16:9 box.
class HeroMobileStage : public QWidget, public AppAccessibleNode {
public:
    explicit HeroMobileStage(HomeBannerCarousel* carousel, QWidget* parent) : QWidget(parent), m_carousel(carousel) {
        installAppAccessibility();
        setObjectName(QString::fromLatin1(HomeBannerCarousel::kMobileStageKey));
        m_slide = keyedLayer(this, {}, true);
        m_semantics = keyedLayer(m_slide, {}, false);
        m_poster = keyedLayer(m_semantics, {}, false);
        m_slide->installEventFilter(this);
        sync();
    }

    void sync() {
        const int c = m_carousel->controller().currentIndex();
        m_slide->setObjectName(QStringLiteral("hero-slide-") + QString::number(c));
        m_semantics->setObjectName(QStringLiteral("hero-mobile-banner-semantics-") + QString::number(c));
        m_semantics->setAccessibleName(bannerDisplayTitle(m_carousel->banners().value(c)));
        m_poster->setObjectName(QStringLiteral("hero-poster-active-") + QString::number(c));
        m_slide->setCursor(openable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }

    bool openable() const {
        const int c = m_carousel->controller().currentIndex();
        return c < m_carousel->banners().size() && isBannerOpenable(m_carousel->banners()[c]);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override {
        return bannerDisplayTitle(m_carousel->banners().value(m_carousel->controller().currentIndex()));
    }
    bool accessibleEnabled() const override { return openable(); }
    void accessiblePress() override { m_carousel->openCurrentIfOpenable(m_carousel->controller().currentIndex()); }
    bool accessibleHidesChildren() const override { return true; }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_slide->setGeometry(rect());
        m_semantics->setGeometry(rect());
        m_poster->setGeometry(rect());
    }
    void paintEvent(QPaintEvent*) override {
        const int c = m_carousel->controller().currentIndex();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& images = m_carousel->images();
        paintPoster(painter, QRectF(rect()), images.imageOf(c), images.stateOf(c) == HeroBannerImages::State::failed,
                    bannerDisplayTitle(m_carousel->banners().value(c)), 0, true);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_slide && event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_slide->rect().contains(mouse->position().toPoint())) {
                m_carousel->openCurrentIfOpenable(m_carousel->controller().currentIndex());
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    HomeBannerCarousel* m_carousel;
    QWidget* m_slide;
    QWidget* m_semantics;
    QWidget* m_poster;
};

// The accessible node of one indicator: a 44 x 44 button centred on it.
class HeroIndicatorNode : public QWidget, public AppAccessibleNode {
public:
    HeroIndicatorNode(HomeBannerCarousel* carousel, int index, QWidget* parent)
        : QWidget(parent), m_carousel(carousel), m_index(index) {
        installAppAccessibility();
        setObjectName(QStringLiteral("hero-indicator-") + QString::number(index));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(44, 44);
    }

    bool isSelected() const { return m_carousel->controller().currentIndex() == m_index; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override {
        return QStringLiteral("第 ") + QString::number(m_index + 1) + QStringLiteral(" 页，共 ") +
               QString::number(m_carousel->banners().size()) + QStringLiteral(" 页");
    }
    bool accessibleEnabled() const override { return true; }
    void accessiblePress() override { m_carousel->controller().select(m_index); }

private:
    HomeBannerCarousel* m_carousel;
    int m_index;
};

// The page indicators: pills in a row, one accessible node per indicator, and a region that
// selects the indicator nearest to a tap.
class HeroIndicators : public QWidget {
public:
    explicit HeroIndicators(HomeBannerCarousel* carousel, QWidget* parent) : QWidget(parent), m_carousel(carousel) {
        setObjectName(QStringLiteral("hero-indicators-hit-region"));
        setCursor(Qt::PointingHandCursor);
        m_row = keyedLayer(this, QStringLiteral("hero-indicators-visual-row"), false);
    }

    void rebuild(int count) {
        qDeleteAll(m_pills);
        qDeleteAll(m_nodes);
        m_pills.clear();
        m_nodes.clear();
        m_widths.clear();
        m_colors.clear();
        const int current = m_carousel->controller().currentIndex();
        for (int k = 0; k < count; ++k) {
            auto* pill = new Pill(this, k, m_row);
            m_pills.append(pill);
            m_widths.append(new EasedValue(k == current ? 22 : 10, kIndicatorMs, fadeCurve(), this, [this] { place(); }));
            m_colors.append(new EasedValue(k == current ? 1.0 : 0.54, kIndicatorMs, fadeCurve(), this, [this] { place(); }));
            auto* node = new HeroIndicatorNode(m_carousel, k, this);
            m_nodes.append(node);
            pill->show();
            node->show();
        }
        setFixedSize(int(heroIndicatorRegionWidth(current, count)), 44);
        place();
    }

    void sync() {
        const int current = m_carousel->controller().currentIndex();
        for (int k = 0; k < m_pills.size(); ++k) {
            m_widths[k]->animateTo(k == current ? 22 : 10);
            m_colors[k]->animateTo(k == current ? 1.0 : 0.54);
        }
        place();
    }

    qreal pillWidth(int k) const { return m_widths.value(k) ? m_widths[k]->value() : 0; }
    qreal pillOpacity(int k) const { return m_colors.value(k) ? m_colors[k]->value() : 0; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || m_pills.isEmpty()) return;
        const int count = int(m_pills.size());
        m_carousel->controller().select(
            heroIndicatorAt(event->position().x(), m_carousel->controller().currentIndex(), count));
    }

private:
    class Pill : public QWidget {
    public:
        Pill(HeroIndicators* owner, int index, QWidget* parent) : QWidget(parent), m_owner(owner), m_index(index) {
            setObjectName(QStringLiteral("hero-indicator-visual-") + QString::number(index));
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(appColor(AppPalette::kMainText, m_owner->pillOpacity(m_index)));
            p.drawRoundedRect(QRectF(rect()), 2, 2);
        }

    private:
        HeroIndicators* m_owner;
        int m_index;
    };

    void place() {
        const int count = int(m_pills.size());
        const int current = m_carousel->controller().currentIndex();
        m_row->setGeometry(rect());
        for (int k = 0; k < count; ++k) {
            const qreal centre = heroIndicatorCenter(k, current, count);
            const qreal w = pillWidth(k);
            m_pills[k]->setGeometry(QRectF(centre - w / 2, 20, w, 4).toAlignedRect());
            m_pills[k]->update();
            m_nodes[k]->move(int(centre - 22), 0);
        }
    }

    HomeBannerCarousel* m_carousel;
    QWidget* m_row;
    QList<Pill*> m_pills;
    QList<HeroIndicatorNode*> m_nodes;
    QList<EasedValue*> m_widths;
    QList<EasedValue*> m_colors;
};

HomeBannerCarousel::HomeBannerCarousel(platform::Clock& clock, QWidget* startActions,
                                       std::function<void(const HomeBanner&)> onOpen, QWidget* parent)
    : QWidget(parent), m_onOpen(std::move(onOpen)), m_startActions(startActions) {
    setObjectName(QString::fromLatin1(kKey));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_controller = std::make_unique<HeroCarouselController>(clock, 0, [this] { syncCurrent(); });
    m_controller->setPaused(true);  // until shown
    m_posterStage = new HeroPosterStage(this, this);
    m_mobileStage = new HeroMobileStage(this, this);
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QString::fromLatin1(kPlaceholderKey));
    m_indicators = new HeroIndicators(this, this);
    if (m_startActions) m_startActions->setParent(this);
    connect(&m_images, &HeroBannerImages::changed, this, [this] {
        m_posterStage->repaintSlides();
        m_mobileStage->update();
    });
    // The placeholder panel: rounded, on a dark diagonal gradient.
    class PlaceholderPainter : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            auto* widget = static_cast<QWidget*>(watched);
            QPainter p(widget);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient wash(0, 0, widget->width(), widget->height());
            wash.setColorAt(0, appColor(AppPalette::kSurfaceHigh));
            wash.setColorAt(1, appColor(AppPalette::kShadow));
            p.setPen(Qt::NoPen);
            p.setBrush(wash);
            p.drawRoundedRect(QRectF(widget->rect()), 12, 12);
            return true;
        }
    };
    m_placeholder->installEventFilter(new PlaceholderPainter(m_placeholder));
    relayout();
}

HomeBannerCarousel::~HomeBannerCarousel() { m_controller->dispose(); }

void HomeBannerCarousel::setBanners(const QList<HomeBanner>& banners) {
    if (banners == m_banners) return;
    m_banners = banners;
    m_images.setBanners(banners);
    m_controller->updateCount(int(banners.size()));
    m_posterStage->rebuild(int(banners.size()));
    m_indicators->rebuild(int(banners.size()));
    m_mobileStage->sync();
    relayout();
    updateGeometry();
}

void HomeBannerCarousel::setBackdrop(HeroBackdropPainter backdrop) { m_posterStage->setBackdrop(std::move(backdrop)); }

void HomeBannerCarousel::setHoveredSide(std::optional<HoveredCarouselSide> side) {
    if (side == m_hovered) return;
    m_hovered = side;
    m_posterStage->syncHover();
}

void HomeBannerCarousel::openCurrentIfOpenable(int index) {
    if (index != m_controller->currentIndex() || index < 0 || index >= m_banners.size()) return;
    const HomeBanner banner = m_banners[index];
    if (isBannerOpenable(banner) && m_onOpen) m_onOpen(banner);
}

void HomeBannerCarousel::syncCurrent() {
    m_posterStage->sync(true);
    m_mobileStage->sync();
    m_indicators->sync();
}

qreal HomeBannerCarousel::contentWidth(int width) const {
    const qreal padding = width < AppBreakpoints::kDesktop ? 12 : 20;
    return std::max(0.0, width - 2 * padding);
}

int HomeBannerCarousel::heightForWidth(int width) const {
    const auto layout = heroCarouselLayoutFor(width);
    const qreal inner = contentWidth(width);
    qreal height = 20;
    if (!m_banners.isEmpty()) {
        height += (layout == HeroCarouselLayout::mobile ? inner * 9 / 16 : heroStageHeight(layout)) + kIndicatorGap;
    } else {
        height += (layout == HeroCarouselLayout::mobile ? inner * 9 / 16 : heroStageHeight(layout)) + 36;
    }
    if (m_startActions) height += m_startActions->heightForWidth(int(inner));
    return int(std::ceil(height));
}

QSize HomeBannerCarousel::sizeHint() const { return {800, heightForWidth(std::max(width(), 800))}; }

void HomeBannerCarousel::resizeEvent(QResizeEvent*) { relayout(); }

void HomeBannerCarousel::showEvent(QShowEvent*) { m_controller->setPaused(false); }

void HomeBannerCarousel::hideEvent(QHideEvent*) { m_controller->setPaused(true); }

void HomeBannerCarousel::relayout() {
    const auto layout = heroCarouselLayoutFor(width());
    const bool mobile = layout == HeroCarouselLayout::mobile;
    const qreal padding = (width() - contentWidth(width())) / 2;
    const qreal inner = contentWidth(width());
    const qreal stageHeight = mobile ? inner * 9 / 16 : heroStageHeight(layout);
    const QRectF stage(padding, 20, inner, stageHeight);
    const bool hasBanners = !m_banners.isEmpty();

    m_posterStage->setVisible(hasBanners && !mobile);
    m_mobileStage->setVisible(hasBanners && mobile);
    m_mobileStage->setObjectName(hasBanners && mobile ? QString::fromLatin1(kMobileStageKey) : QString());
    m_indicators->setVisible(hasBanners);
    m_placeholder->setVisible(!hasBanners);
    if (hasBanners) {
        (mobile ? static_cast<QWidget*>(m_mobileStage) : m_posterStage)->setGeometry(stage.toRect());
        const qreal columnBottom = stage.bottom() + kIndicatorGap;
        m_indicators->move(int((width() - m_indicators->width()) / 2.0), int(columnBottom - 16 - m_indicators->height()));
        m_indicators->raise();
    } else {
        // Without banners the mobile box stays 16:9 and takes the stage's key.
        m_placeholder->setGeometry(stage.toRect());
        m_placeholder->setObjectName(mobile ? QString::fromLatin1(kMobileStageKey) : QString::fromLatin1(kPlaceholderKey));
    }
    if (m_startActions) {
        if (auto* actions = qobject_cast<HomeStartActions*>(m_startActions.data())) actions->setCompact(mobile);
        const qreal top = stage.bottom() + (hasBanners ? kIndicatorGap : 36);
        m_startActions->setGeometry(QRectF(padding, top, inner, m_startActions->heightForWidth(int(inner))).toRect());
    }
    if (hasBanners && !mobile) m_posterStage->sync(false);
}

}  // namespace corvane
