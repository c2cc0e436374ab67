/*
 * Shows one shot's video and keeps the widgets in step with its player. startLoad() clears the old
 * player and starts load(), which resolves the address, opens a controller and hands it to the
 * tile if it is still wanted. refresh() then turns m_ready, m_error and the player's value into
 * what is visible, and place() lays it out. m_generation ties these together: a load whose number
 * is no longer current must leave the tile as it is. Code that follows a co_await has to check
 * first that the tile still exists.
 */
#include "app/workbench/media/video/shot_video_preview_tile.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_spinner.h"
#include "platform/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

namespace corvane {

namespace {

using namespace std::chrono_literals;

const QString kTraceTag = QStringLiteral("debug_trace");

QString shortUrl(const QString& url) { return url.size() > 96 ? url.left(96) + QStringLiteral("...") : url; }

void dropController(std::shared_ptr<AppVideoController> controller) {
    releaseVideoInBackground(std::move(controller), kTraceTag);
}

// A tap anywhere on the picture plays or pauses.
class HitLayer final : public QWidget {
public:
    HitLayer(std::function<void()> tapped, QWidget* parent) : QWidget(parent), m_tapped(std::move(tapped)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && m_tapped) m_tapped();
    }

private:
    std::function<void()> m_tapped;
};

}  // namespace

QString shotVideoClock(std::chrono::microseconds position) {
    // Negative positions count as 0 and part seconds are dropped: 65.9 s gives 65, shown as 1:05.
    // There is no hour part, so 3600 s reads 60:00.
    const auto seconds = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(position).count());
    return QString::number(seconds / 60) + u':' + QString::number(seconds % 60).rightJustified(2, u'0');
}

ShotVideoPreviewTile::ShotVideoPreviewTile(StoryboardItem shot, std::shared_ptr<const VideoPlayerFactory> factory,
                                           std::shared_ptr<const MediaUrlResolver> resolver, platform::Clock& clock,
                                           QWidget* parent)
    : QWidget(parent),
      m_shot(std::move(shot)),
      m_factory(std::move(factory)),
      m_resolver(std::move(resolver)),
      m_clock(clock) {
    setObjectName(QStringLiteral("storyboard-video-preview"));
    m_spinner = new AppSpinner(this);
    m_spinner->setDiameter(28);
    m_failure = new QWidget(this);
    auto* failure = new QVBoxLayout(m_failure);
    failure->setAlignment(Qt::AlignCenter);
    auto* message = new QLabel(QStringLiteral("视频加载失败"), m_failure);
    message->setStyleSheet(QStringLiteral("color: %1;").arg(appColor(AppPalette::kMutedText).name()));
    failure->addWidget(message, 0, Qt::AlignHCenter);
    auto* retry = new AppButton(QStringLiteral("重试"), AppButtonVariant::text, AppButtonSize::small, m_failure);
    retry->setObjectName(QStringLiteral("storyboard-video-retry"));
    failure->addWidget(retry, 0, Qt::AlignHCenter);
    connect(retry, &QAbstractButton::clicked, this, [this] { startLoad(); });
    m_hitLayer = new HitLayer([this] { togglePlay(); }, this);
    m_hitLayer->setObjectName(QStringLiteral("storyboard-video-hit-layer"));
    m_bar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 2, 8, 4);
    m_play = new AppButton(QStringLiteral("播放"), AppButtonVariant::text, AppButtonSize::small, m_bar);
    m_play->setObjectName(QStringLiteral("storyboard-video-play"));
    connect(m_play, &QAbstractButton::clicked, this, [this] { togglePlay(); });
    m_slider = new QSlider(Qt::Horizontal, m_bar);
    m_slider->setObjectName(QStringLiteral("storyboard-video-position"));
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (!m_controller || !m_ready) return;
        [[maybe_unused]] auto seeking = m_controller->seekTo(std::chrono::milliseconds(m_slider->value()));
    });
    m_time = new QLabel(m_bar);
    m_time->setStyleSheet(QStringLiteral("color: white; font-size: 11px;"));
    bar->addWidget(m_play);
    bar->addWidget(m_slider, 1);
    bar->addWidget(m_time);
    // Comes last because startLoad() calls refresh(), which uses the spinner, failure panel, hit
    // layer, bar and labels created above.
    startLoad();
}

ShotVideoPreviewTile::~ShotVideoPreviewTile() {
    m_lifetime.cancel();
    release();
}

void ShotVideoPreviewTile::setShot(StoryboardItem shot) {
    // Compared before m_shot is overwritten. A record that changes other fields but keeps its
    // source key is stored without restarting the video.
    const bool changed = playerSourceKeyOf(shot) != playerSourceKeyOf(m_shot);
    m_shot = std::move(shot);
    if (changed) startLoad();
}

void ShotVideoPreviewTile::startLoad() {
    release();
    m_error.reset();
    refresh();
    if (m_shot.videoUrl.trimmed().isEmpty()) return;
    // The task runs on by itself after the returned object is dropped, as QCoro tasks do. With
    // m_generation at 4, release() makes it 5 and this load gets 6, so a load still running as 4
    // finds itself out of date.
    [[maybe_unused]] auto loading = load(playerSourceKeyOf(m_shot), ++m_generation);
}

void ShotVideoPreviewTile::release() {
    ++m_generation;
    // The listener goes before the controller, whose background release could otherwise still call
    // refresh().
    disconnect(std::exchange(m_listener, {}));
    if (m_surface) {
        m_surface->hide();
        m_surface->deleteLater();
        m_surface = nullptr;
    }
    dropController(std::exchange(m_controller, {}));
    m_loadedKey.reset();
    m_ready = false;
    m_fallbackSize = {0, 0};
    m_fallbackDuration = 0us;
}

QCoro::Task<void> ShotVideoPreviewTile::load(PlayerSourceKey key, int generation) {
    // The tile can be deleted while this coroutine waits; self then becomes null, while key,
    // generation and the locals live on in the coroutine's frame.
    QPointer self(this);
    m_generation = generation;
    std::shared_ptr<AppVideoController> controller;
    const QString url = key.videoUrl;
    try {
        // Thrown inside the try so that a missing backend ends in the same failure panel as a
        // video that does not open.
        if (!isVideoMediaEnabled() || !m_factory || !m_resolver)
            throw platform::VideoPlaybackError(QStringLiteral("no video backend"));
        const MediaUrlResolver resolver = *m_resolver;
        const QString resolved = co_await resolver(url);
        if (!self) co_return;
        controller = std::make_shared<AppVideoController>(m_factory->createVideoPlayerController(resolved));
        const platform::VideoOpenLimit limit{.clock = &m_clock, .within = 15s};
        co_await controller->initialize(m_lifetime.token(), limit);
        // Opened, but possibly for nothing: the tile is gone, a newer load has started, or the
        // shot now has another source. The controller then goes straight to release without being
        // shown.
        if (!self || generation != self->m_generation || playerSourceKeyOf(self->m_shot) != key) {
            dropController(std::move(controller));
            co_return;
        }
        self->m_controller = controller;
        self->m_loadedKey = key;
        self->m_aspectRatio = controller->aspectRatio();
        self->m_fallbackDuration = controller->fallbackDuration();
        self->m_fallbackSize = controller->fallbackSize();
        self->m_ready = true;
        // With self as the context object Qt drops the connection when the tile dies, so the raw
        // pointer is not used after that.
        self->m_listener = connect(controller->controller(), &platform::VideoPlayerController::valueChanged, self,
                                   [raw = self.data()] { raw->refresh(); });
        self->m_surface = controller->controller()->createSurface(self);
        self->m_surface->setObjectName(QStringLiteral("storyboard-video-surface"));
        self->m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        self->m_surface->show();
        self->refresh();
        co_return;
    } catch (const std::exception& error) {
        platform::logDebug(kTraceTag, QStringLiteral("detail_video.load.failed ") + shortUrl(url) + u' ' +
                                          QString::fromUtf8(error.what()));
    } catch (...) {
        platform::logDebug(kTraceTag, QStringLiteral("detail_video.load.failed ") + shortUrl(url));
    }
    // Both catch branches arrive here. A superseded load releases its controller and ends quietly;
    // its error must not replace the state of the newer load.
    dropController(std::move(controller));
    if (!self || generation != self->m_generation) co_return;
    self->m_error = QStringLiteral("视频加载失败");
    self->refresh();
}

void ShotVideoPreviewTile::repairValue() {
    // The wrapper repairs a value that lost its initialisation, with the fallbacks it recorded.
    if (m_ready && m_controller && !m_controller->isReleased()) m_controller->ensureValueInitialized();
}

void ShotVideoPreviewTile::togglePlay() {
    if (!m_controller || !m_ready) return;
    repairValue();
    const bool playing = m_controller->controller()->value().isPlaying;
    // The lambda captures nothing and takes its data as parameters: parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda during a suspension.
    // The shared pointer also keeps the controller alive if the tile lets go of it meanwhile.
    [[maybe_unused]] auto toggling = [](std::shared_ptr<AppVideoController> controller, bool pause) -> QCoro::Task<void> {
        try {
            if (pause)
                co_await controller->pause();
            else
                co_await controller->play();
        } catch (const std::exception& error) {
            platform::logDebug(kTraceTag, QStringLiteral("detail_video.playback.failed ") + QString::fromUtf8(error.what()));
        }
    }(m_controller, playing);
}

QString ShotVideoPreviewTile::timeText() const {
    if (!m_controller) return shotVideoClock(0us) + QStringLiteral(" / ") + shotVideoClock(0us);
    const auto& value = m_controller->controller()->value();
    const auto duration = value.duration >= 1us ? value.duration : m_fallbackDuration;
    return shotVideoClock(value.position) + QStringLiteral(" / ") + shotVideoClock(duration);
}

void ShotVideoPreviewTile::refresh() {
    repairValue();
    m_spinner->setVisible(!m_error && !m_ready);
    m_failure->setVisible(m_error.has_value());
    m_hitLayer->setVisible(m_ready);
    m_bar->setVisible(m_ready);
    if (m_ready && m_controller) {
        const auto& value = m_controller->controller()->value();
        m_play->setLabel(value.isPlaying ? QStringLiteral("暂停") : QStringLiteral("播放"));
        const auto duration = value.duration >= 1us ? value.duration : m_fallbackDuration;
        m_slider->setRange(0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
        // While the handle is held, playback updates leave it alone; otherwise they would pull it
        // away from where the user is dragging it.
        if (!m_slider->isSliderDown())
            m_slider->setValue(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(value.position).count()));
        m_time->setText(timeText());
    }
    place();
}

void ShotVideoPreviewTile::resizeEvent(QResizeEvent*) { place(); }

void ShotVideoPreviewTile::paintEvent(QPaintEvent*) {
    // Black behind the picture; a style sheet here would reach the video surface too.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void ShotVideoPreviewTile::place() {
    const QRect area = rect();
    m_spinner->setGeometry(QRect(area.center() - QPoint(14, 14), QSize(28, 28)));
    m_failure->setGeometry(area);
    const int barHeight = 32;
    m_bar->setGeometry(0, height() - barHeight, width(), barHeight);
    // The hit layer ends where the bar begins, so using the bar does not also toggle playback: in
    // a tile 300 high it covers rows 0 to 267 and the bar 268 to 299.
    m_hitLayer->setGeometry(0, 0, width(), height() - barHeight);
    if (m_surface) {
        const double ratio = std::max(0.01, m_aspectRatio);
        // Fits the picture inside the tile, by width first: in 400 x 300 a ratio of 2 gives 400 x
        // 200, while 0.5 would give 400 x 800 and is refitted by height to 150 x 300.
        QSize size(area.width(), static_cast<int>(area.width() / ratio));
        if (size.height() > area.height()) size = QSize(static_cast<int>(area.height() * ratio), area.height());
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(area.center());
        m_surface->setGeometry(frame);
        // The surface is created after the overlays and would cover them, so it goes to the bottom
        // and they are raised again.
        m_surface->lower();
    }
    m_hitLayer->raise();
    m_bar->raise();
}

}  // namespace corvane
