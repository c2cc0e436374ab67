/*
 * Draws the clip preview and turns clicks into callbacks. ShotPreviewPlayerView maps its model to
 * one of four looks (video, no video, failed, loading) and lays the caption, play glyph and clip
 * counter over it. ShotPreviewPlayerFrame stacks that view under a transparent tap layer, with the
 * volume button and a fading slider box on top. Values come in through setModel, setVolume and
 * setVolumeSliderShown; taps, button clicks and slider moves go out through callbacks. A click on
 * the volume button does not open the slider by itself: whoever receives the callback has to call
 * back in.
 */
#include "app/workbench/media/player/shot_preview_player_view.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/ui/widgets/app_tween.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

constexpr int kCaptionInset = 16;
// Distance from the lower edge of the caption to the bottom of the view; a longer caption grows
// upward from there.
constexpr int kCaptionBottom = 60;
constexpr int kCounterInset = 8;
constexpr int kPlaceholderIcon = 40;
constexpr int kGlyphIcon = 32;
constexpr int kGlyphDiameter = 56;
constexpr int kVolumeRowHeight = 32;
constexpr int kVolumeGap = 8;
constexpr double kOverlayOpacity = 0.55;

QColor overlayColor() { return withOpacity(appColor(AppPalette::kShadow), kOverlayOpacity); }

QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

// A text in a rounded half-transparent dark box.
QLabel* overlayLabel(const QString& key, int textSize, int radius, const QString& padding, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setFont(AppTextStyle{.size = textSize, .weight = 500, .lineHeight = 1.4, .color = {}}.font());
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4; }")
                             .arg(rgba(appColor(AppPalette::kMainText)), rgba(overlayColor()))
                             .arg(radius)
                             .arg(padding));
    // Clicks pass through to whatever lies below, so text over the picture does not block a tap.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel* plainLabel(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(rgba(style.color)));
    return label;
}

// An icon above one or two lines of text, centred.
QWidget* placeholder(const QString& key, const AppIcon& icon, const QColor& iconColor, const QStringList& lines,
                     QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(key);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new AppIconView(icon, kPlaceholderIcon, iconColor, box), 0, Qt::AlignHCenter);
    const AppTextStyle first{.size = 14, .weight = 500, .lineHeight = 1.4, .color = appColor(AppPalette::kMainText)};
    const AppTextStyle rest{.size = 12, .weight = 400, .lineHeight = 1.4, .color = appColor(AppPalette::kMutedText)};
    // The first line is the larger, brighter headline; any later line is smaller and muted.
    for (int i = 0; i < lines.size(); ++i) layout->addWidget(plainLabel(lines[i], i == 0 ? first : rest, box));
    return box;
}

QRect centred(QSize size, const QRect& bounds) {
    return {bounds.x() + (bounds.width() - size.width()) / 2, bounds.y() + (bounds.height() - size.height()) / 2,
            size.width(), size.height()};
}

// The largest box of the given shape inside bounds, centred.
QRect aspectBox(double aspectRatio, const QRect& bounds) {
    // Written as a negated test so that NaN is caught along with zero and negative ratios; all of
    // them give the full bounds instead of a division by zero.
    if (!(aspectRatio > 0.0) || bounds.isEmpty()) return bounds;
    // Tries the full width first and falls back to the full height. In 400x300, a ratio of 1.6
    // gives 400x250, which fits; 0.5 would need a height of 800, so the height becomes 300 and the
    // width 150, placed at x 125.
    int width = bounds.width();
    int height = static_cast<int>(std::lround(width / aspectRatio));
    if (height > bounds.height()) {
        height = bounds.height();
        width = static_cast<int>(std::lround(height * aspectRatio));
    }
    return centred(QSize(width, height), bounds);
}

// The play/pause glyph: a dark circle with the icon, faded by its tween; it takes no taps.
class PlayGlyph final : public QWidget {
public:
    // The tween is only borrowed and has to exist before the glyph does. Each of its steps
    // triggers a repaint, and the opacity is read at paint time.
    PlayGlyph(AppTween* opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity) {
        setObjectName(QString::fromLatin1(ShotPreviewPlayerView::kGlyphKey));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kGlyphDiameter, kGlyphDiameter);
        connect(opacity, &AppTween::valueChanged, this, [this] { update(); });
    }
    // The icon changes at once while the opacity follows its tween, so on starting playback the
    // circle fades out showing pause, and on pausing it fades in showing play.
    void setPlaying(bool playing) {
        if (playing == m_playing) return;
        m_playing = playing;
        update();
    }
    bool isPlaying() const { return m_playing; }

protected:
    void paintEvent(QPaintEvent*) override {
        const double opacity = m_opacity->as<double>();
        // While a clip plays the widget stays visible but paints nothing; hiding it would not mark
        // the end of the fade.
        if (opacity <= 0.0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(appColor(AppPalette::kShadow), 0.7));
        painter.drawEllipse(rect());
        const QRectF icon(rect().center().x() - kGlyphIcon / 2.0 + 0.5, rect().center().y() - kGlyphIcon / 2.0 + 0.5,
                          kGlyphIcon, kGlyphIcon);
        paintGlyph(painter, m_playing ? AppGlyph::pause : AppGlyph::play, icon, appColor(AppPalette::kWhite));
    }

private:
    AppTween* m_opacity;
    bool m_playing = false;
};

// Transparent over the whole frame; a press and release inside it is a tap.
class HitLayer final : public QWidget {
public:
    HitLayer(std::function<void()> onTap, QWidget* parent) : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QString::fromLatin1(ShotPreviewPlayerFrame::kHitLayerKey));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton;
        // Accepting the event keeps it from rising to the frame, whose own handlers would report
        // the same tap again.
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so a drag that ends outside has to be ruled out here.
        const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (tapped) m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// A click on the track moves the knob there, not a page toward it.
class VolumeSlider final : public QSlider {
public:
    explicit VolumeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && !isSliderDown()) {
            // On a slider 200 wide with the range 0 to 1000, a click at x 50 sets 250 and emits
            // valueChanged. The knob then lies under the pointer, so the base handler grabs it and
            // the same press can go on as a drag.
            setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), event->position().toPoint().x(), width()));
        }
        QSlider::mousePressEvent(event);
    }
};

}  // namespace

// The order decides when several flags are set. Video needs both ready and a controller; ready
// alone falls through to the other looks. Loading is what remains, so a model with no flag set
// shows the spinner.
ShotPreviewLook shotPreviewLook(const ShotPreviewPlayerViewModel& model) {
    if (model.ready && model.controller) return ShotPreviewLook::video;
    if (model.noVideo) return ShotPreviewLook::noVideo;
    if (model.failed) return ShotPreviewLook::failed;
    return ShotPreviewLook::loading;
}

// The index counts from zero and the text from one: index 0 of 5 reads 1 / 5.
QString shotPreviewClipCounter(int clipIndex, int clipCount) {
    return QStringLiteral("片段 %1 / %2").arg(clipIndex + 1).arg(clipCount);
}

// Zero and below show the muted icon, values under 0.5 the low one, and 0.5 itself already the
// high one.
AppGlyph shotPreviewVolumeGlyph(double volume) {
    if (volume <= 0.0) return AppGlyph::volumeOff;
    return volume < 0.5 ? AppGlyph::volumeDown : AppGlyph::volumeUp;
}

// Rounds to whole percent, so 0.004 reads 0% while the glyph still shows a low volume rather than
// a muted one.
QString shotPreviewVolumeLabel(double volume) {
    return QStringLiteral("音量 %1%").arg(std::lround(volume * 100.0));
}

ShotPreviewPlayerView::ShotPreviewPlayerView(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_spinner = new AppSpinner(this);
    m_spinner->setObjectName(QString::fromLatin1(kLoadingKey));
    m_spinner->setDiameter(32);
    m_spinner->setStrokeWidth(3);
    m_spinner->setColor(appColor(AppPalette::kAccent));
    m_noVideo = placeholder(QString::fromLatin1(kNoVideoKey), AppIcon(AppGlyph::movie),
                            appColor(AppPalette::kMutedText), {QStringLiteral("当前分镜暂无视频")}, this);
    m_failed = placeholder(QString::fromLatin1(kFailedKey), AppIcon(AppGlyph::errorOutline), appColor(AppPalette::kError),
                           {QStringLiteral("视频加载失败"), QStringLiteral("请检查视频链接或网络权限")}, this);
    m_caption = overlayLabel(QString::fromLatin1(kCaptionKey), 13, 6, QStringLiteral("6px 10px"), this);
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignCenter);
    m_glyphOpacity = new AppTween(QVariant(kPausedGlyphOpacity), kFadeMs, this);
    m_glyph = new PlayGlyph(m_glyphOpacity, this);
    m_counter = overlayLabel(QString::fromLatin1(kCounterKey), 12, 4, QStringLiteral("3px 8px"), this);
    // Comes last because it touches every child made above; it brings them in line with the
    // default model.
    refresh();
}

ShotPreviewPlayerView::~ShotPreviewPlayerView() = default;

void ShotPreviewPlayerView::setModel(ShotPreviewPlayerViewModel model) {
    // An equal model is ignored, so repeated updates neither restart the fade nor lay the view out
    // again.
    if (model == m_model) return;
    m_model = std::move(model);
    refresh();
}

double ShotPreviewPlayerView::glyphOpacity() const { return m_glyphOpacity->as<double>(); }

double ShotPreviewPlayerView::glyphTargetOpacity() const { return m_glyphOpacity->target().toDouble(); }

void ShotPreviewPlayerView::syncSurface() {
    // The surface is kept while the controller is the same, and made when there is a controller
    // but no surface yet. With no controller and none before, there is nothing to do.
    if (m_surfaceController == m_model.controller && (m_surface || !m_model.controller)) return;
    // Deletion waits for the event loop, so a surface that is still handling an event is not
    // destroyed under it.
    if (m_surface) m_surface->deleteLater();
    m_surface = nullptr;
    m_surfaceController = m_model.controller;
    if (!m_model.controller) return;
    m_surface = m_model.controller->createSurface(this);
    m_surface->setObjectName(QString::fromLatin1(kSurfaceKey));
    m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_surface->lower();
}

void ShotPreviewPlayerView::refresh() {
    // Has to run first: the lines below show or hide the surface, and a child added to a visible
    // parent stays hidden until it is shown.
    syncSurface();
    const ShotPreviewLook current = look();
    if (m_surface) m_surface->setVisible(current == ShotPreviewLook::video);
    m_spinner->setVisible(current == ShotPreviewLook::loading);
    m_noVideo->setVisible(current == ShotPreviewLook::noVideo);
    m_failed->setVisible(current == ShotPreviewLook::failed);

    // The overlays follow the flags, not the look, and are hidden while loading or after a failure
    // unless one of these flags is set. The counter has no such condition and stays in every look.
    const bool overlays = m_model.ready || m_model.noVideo;
    // Trimming only tests for blank text; a caption with content is shown with its spaces.
    const QString caption = m_model.caption.trimmed().isEmpty() ? QString() : m_model.caption;
    m_caption->setText(caption);
    m_caption->setVisible(overlays && !caption.isEmpty());
    m_glyph->setVisible(overlays);
    static_cast<PlayGlyph*>(m_glyph)->setPlaying(m_model.playing);
    m_glyphOpacity->animateTo(QVariant(m_model.playing ? 0.0 : kPausedGlyphOpacity));
    m_counter->setText(shotPreviewClipCounter(m_model.clipIndex, m_model.clipCount));
    // Caption height, counter width and picture shape all depend on the model, so a new model
    // needs a new layout even at the same size.
    relayout();
    update();
}

void ShotPreviewPlayerView::relayout() {
    const QRect bounds = rect();
    if (m_surface) m_surface->setGeometry(aspectBox(m_model.aspectRatio, bounds));
    m_spinner->setGeometry(centred(m_spinner->sizeHint(), bounds));
    for (QWidget* box : {m_noVideo, m_failed}) box->setGeometry(centred(box->sizeHint(), bounds));
    // Kept at zero or more for views narrower than the two insets. The label wraps, so its height
    // depends on this width: in a view 360 high, a caption 30 high starts at y 270 and ends 60
    // above the bottom.
    const int captionWidth = std::max(0, bounds.width() - 2 * kCaptionInset);
    const int captionHeight = m_caption->heightForWidth(captionWidth);
    m_caption->setGeometry(kCaptionInset, bounds.height() - kCaptionBottom - captionHeight, captionWidth, captionHeight);
    m_glyph->move(centred(m_glyph->size(), bounds).topLeft());
    m_counter->adjustSize();
    m_counter->move(kCounterInset, kCounterInset);
    // Stacked as drawn: the picture, the looks, the caption, the glyph, the counter on top.
    m_caption->raise();
    m_glyph->raise();
    m_counter->raise();
}

void ShotPreviewPlayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shows as the black bars beside or above a picture whose shape differs from the view's.
    painter.fillRect(rect(), Qt::black);
}

void ShotPreviewPlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

ShotPreviewPlayerFrame::ShotPreviewPlayerFrame(QWidget* parent) : QWidget(parent) {
    m_view = new ShotPreviewPlayerView(this);
    m_hitLayer = new HitLayer([this] { tap(); }, this);

    m_volumeBox = new QWidget(this);
    m_volumeBox->setObjectName(QString::fromLatin1(kVolumeBoxKey));
    m_volumeBox->setAttribute(Qt::WA_StyledBackground);
    // The selector names the box, so its background and radius do not spread to the slider inside
    // it.
    m_volumeBox->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border-radius: 6px; }")
                                   .arg(QString::fromLatin1(kVolumeBoxKey), rgba(overlayColor())));
    auto* boxLayout = new QVBoxLayout(m_volumeBox);
    boxLayout->setContentsMargins(10, 0, 10, 0);
    m_slider = new VolumeSlider(m_volumeBox);
    m_slider->setObjectName(QString::fromLatin1(kVolumeSliderKey));
    // The slider works in thousandths, since QSlider holds whole numbers: volume 0.25 is position
    // 250, and 250 is reported as 0.25.
    m_slider->setRange(0, 1000);
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: %3; width: 12px; margin: -4px 0; border-radius: 6px; }")
            .arg(rgba(withOpacity(appColor(AppPalette::kWhite), 0.25)), rgba(appColor(AppPalette::kAccent)),
                 rgba(appColor(AppPalette::kLightAccent))));
    boxLayout->addWidget(m_slider);
    // A child widget has no opacity of its own, so an effect does the fading for the box and the
    // slider in it. The box takes ownership of the effect.
    auto* fade = new QGraphicsOpacityEffect(m_volumeBox);
    fade->setOpacity(0.0);
    m_volumeBox->setGraphicsEffect(fade);
    m_volumeBox->hide();
    m_sliderOpacity = new AppTween(QVariant(0.0), ShotPreviewPlayerView::kFadeMs, this);
    connect(m_sliderOpacity, &AppTween::valueChanged, this, [this, fade] {
        const double opacity = m_sliderOpacity->as<double>();
        fade->setOpacity(opacity);
        // The box stays visible through the whole fade-out and is hidden only at zero. Left
        // visible at zero opacity, it would still catch clicks meant for the tap layer.
        m_volumeBox->setVisible(m_sliderShown || opacity > 0.0);
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_onVolumeChanged) m_onVolumeChanged(value / 1000.0);
    });

    m_volumeButton = new AppIconButton(AppIcon(shotPreviewVolumeGlyph(m_volume)), QStringLiteral("调节音量"), this);
    m_volumeButton->setObjectName(QString::fromLatin1(kVolumeButtonKey));
    m_volumeButton->setSquareSize(kVolumeRowHeight);
    m_volumeButton->setGlyphSize(20);
    m_volumeButton->setColor(appColor(AppPalette::kWhite));
    connect(m_volumeButton, &QAbstractButton::clicked, this, [this] {
        if (m_onVolumeButton) m_onVolumeButton();
    });
    setVolume(m_volume);
    relayout();
}

void ShotPreviewPlayerFrame::setVolume(double volume) {
    m_volume = volume;
    // Without the blocker, a volume set from outside would come back through m_onVolumeChanged as
    // if the user had moved the knob. The knob itself still moves.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(static_cast<int>(std::lround(volume * 1000.0)));
    const QString label = shotPreviewVolumeLabel(volume);
    m_slider->setAccessibleName(label);
    m_slider->setToolTip(label);
    m_volumeButton->setIcon(AppIcon(shotPreviewVolumeGlyph(volume)));
}

void ShotPreviewPlayerFrame::setVolumeSliderShown(bool shown) {
    if (shown == m_sliderShown) return;
    // Set before the tween starts, because its handler reads this flag to decide whether the box
    // stays visible.
    m_sliderShown = shown;
    if (shown) m_volumeBox->show();
    m_sliderOpacity->animateTo(QVariant(shown ? 1.0 : 0.0));
}

void ShotPreviewPlayerFrame::relayout() {
    const QRect bounds = rect();
    m_view->setGeometry(bounds);
    m_hitLayer->setGeometry(bounds);
    const int y = bounds.height() - kEdge - kVolumeRowHeight;
    const int buttonX = bounds.width() - kEdge - kVolumeRowHeight;
    m_volumeButton->setGeometry(buttonX, y, kVolumeRowHeight, kVolumeRowHeight);
    m_volumeBox->setGeometry(buttonX - kVolumeGap - kSliderBoxWidth, y, kSliderBoxWidth, kVolumeRowHeight);
    // The order decides who gets a click: the tap layer covers the picture, while the slider box
    // and the button lie above it, so using them does not count as a tap.
    m_hitLayer->raise();
    m_volumeBox->raise();
    m_volumeButton->raise();
}

void ShotPreviewPlayerFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Receives presses that a child ignores and Qt passes up, as a plain QWidget such as the slider
// box does around its slider.
void ShotPreviewPlayerFrame::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ShotPreviewPlayerFrame::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    event->accept();
    if (tapped) tap();
}

void ShotPreviewPlayerFrame::tap() {
    if (m_onTap) m_onTap();
}

}  // namespace corvane
