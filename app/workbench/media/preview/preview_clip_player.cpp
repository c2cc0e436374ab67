/*
 * Plays the selected clip of an episode and reports its position and its end to the owner through
 * callbacks. setInputs is the way in: a clip with a video URL goes to the ClipPreviewController,
 * whose changes come back through onControllerChanged, while a clip without one is timed by a
 * repeating clock timer that syncTicker starts and stops. Both paths share m_inputs, and refresh
 * turns that and the controller's state into what the frame or the placeholder shows. Loads and
 * seeks are coroutines that can outlast the player.
 */
#include "app/workbench/media/preview/preview_clip_player.h"

#include "app/ui/app_theme.h"
#include "app/ui/media/video_player_factory.h"
#include "app/ui/widgets/app_icon.h"
#include "app/workbench/media/player/shot_preview_player_view.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The 64 px movie icon over "请选择视频片段", for a player with nothing selected.
class PlayerPlaceholder final : public QWidget {
public:
    explicit PlayerPlaceholder(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(PreviewClipPlayer::kPlaceholderKey));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF icon(width() / 2.0 - 32, height() / 2.0 - 44, 64, 64);
        paintGlyph(painter, AppGlyph::movie, icon, appColor(AppPalette::kMutedText, 0.5));
        QFont font;
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(appColor(AppPalette::kMutedText));
        painter.drawText(QRectF(0, icon.bottom() + 8, width(), 24), Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("请选择视频片段"));
    }
};

// Runs detached, so its arguments are copies that stay valid across the waits. controller is a raw
// pointer owned by the player, hence both checks after a wait: alive expires early in the player's
// destructor, while self may not be cleared until the base classes are destroyed.
QCoro::Task<void> loadAndReport(QPointer<PreviewClipPlayer> self, ClipPreviewController* controller,
                                std::weak_ptr<int> alive, ClipSourceKey key, microseconds start, bool autoplay,
                                bool seekGiven, std::function<bool(const ClipSourceKey&)> stillSelected,
                                std::function<void()> onSeekApplied) {
    auto loading = controller->load(key, start, autoplay);
    const bool loaded = co_await std::move(loading);
    if (!self || alive.expired()) co_return;
    if (!loaded || !stillSelected(key)) co_return;
    // A play or pause asked for while the clip loaded is applied now.
    if (controller->state().playing != self->inputs().playing) {
        auto playing = controller->setPlaying(self->inputs().playing);
        co_await std::move(playing);
        if (!self || alive.expired()) co_return;
    }
    // The seek position went in as the load's start, so a finished load has applied it; a load
    // that began at 0 for want of a seek has nothing to report.
    if (seekGiven && onSeekApplied) onSeekApplied();
}

// Seeks within the loaded clip. The clip can be replaced while the seek runs, so success is
// reported only if key is still the loaded one.
QCoro::Task<void> seekAndReport(QPointer<PreviewClipPlayer> self, ClipPreviewController* controller,
                                std::weak_ptr<int> alive, ClipSourceKey key, microseconds position,
                                std::function<void()> onSeekApplied) {
    auto seeking = controller->seek(position);
    const bool sought = co_await std::move(seeking);
    if (!self || alive.expired()) co_return;
    if (sought && controller->state().loadedClip == key && onSeekApplied) onSeekApplied();
}

}  // namespace

// With 3 clips, indexes 0 to 2 pass and 3 gives none, as does a URL of blanks. The key holds the
// trimmed URL, so spaces around it make no difference to later comparisons.
std::optional<ClipSourceKey> previewClipSourceKey(const PreviewClipPlayerInputs& inputs) {
    if (!inputs.selectedIndex || *inputs.selectedIndex < 0 || std::size_t(*inputs.selectedIndex) >= inputs.clips.size())
        return std::nullopt;
    const WorkbenchPreviewClip& clip = inputs.clips[*inputs.selectedIndex];
    const QString url = clip.videoUrl.trimmed();
    if (url.isEmpty()) return std::nullopt;
    return ClipSourceKey{.clipId = clip.key, .videoUrl = url, .sourceVersion = inputs.sourceVersion};
}

PreviewClipPlayer::PreviewClipPlayer(ClipPreviewController::PlayerFactory playerFactory,
                                     ClipPreviewController::StandbyFactory standbyFactory, MediaUrlResolver resolver,
                                     platform::Clock& clock, QWidget* parent)
    : PreviewPlayerSurface(parent),
      m_controller(std::make_unique<ClipPreviewController>(std::move(playerFactory), std::move(standbyFactory),
                                                           std::move(resolver), clock)),
      m_clock(clock) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_placeholder = new PlayerPlaceholder(this);
    m_frame = new ShotPreviewPlayerFrame(this);
    layout->addWidget(m_placeholder);
    layout->addWidget(m_frame);
    m_frame->setOnTap([this] {
        if (m_callbacks.onTap) m_callbacks.onTap();
    });
    m_frame->setOnVolumeButton([this] {
        m_sliderShown = !m_sliderShown;
        refresh();
    });
    m_frame->setOnVolumeChanged([this](double volume) { setVolume(volume); });
    m_controller->addListener(this, [this] { onControllerChanged(); });
    refresh();
}

// m_alive goes before dispose: a load or seek still waiting that resumes from here on finds it
// expired and leaves without touching members that are being destroyed.
PreviewClipPlayer::~PreviewClipPlayer() {
    stopTicker();
    m_alive.reset();
    // The players go after the frame; the controller itself may go now.
    auto disposing = m_controller->dispose();
    Q_UNUSED(disposing);
}

const WorkbenchPreviewClip* PreviewClipPlayer::selectedClip() const {
    if (!m_inputs.selectedIndex || *m_inputs.selectedIndex < 0 ||
        std::size_t(*m_inputs.selectedIndex) >= m_inputs.clips.size())
        return nullptr;
    return &m_inputs.clips[*m_inputs.selectedIndex];
}

// Uses the same range and trimming tests as previewClipSourceKey, so it is true exactly when that
// gives a key for m_inputs; the controller path and the ticker path rely on this to exclude each
// other.
bool PreviewClipPlayer::selectedHasVideo() const {
    const auto* clip = selectedClip();
    return clip && !clip->videoUrl.trimmed().isEmpty();
}

// The first call has no earlier inputs to compare with, so it starts the load and ticker outright.
// Later calls act on the differences, which is why the old inputs are copied before they are
// replaced.
void PreviewClipPlayer::setInputs(PreviewClipPlayerInputs inputs) {
    if (!m_started) {
        m_started = true;
        m_inputs = std::move(inputs);
        auto standby = m_controller->switchStandby(microseconds(m_inputs.episodePositionMs * 1000), !m_inputs.playing);
        Q_UNUSED(standby);
        loadSelected();
        syncTicker(std::nullopt);
        refresh();
        return;
    }
    const PreviewClipPlayerInputs previous = m_inputs;
    m_inputs = std::move(inputs);
    // The standby slot stays empty (switchStandby above), so there is no standby to move along.
    if (m_inputs.playing != previous.playing && selectedHasVideo()) {
        auto playing = m_controller->setPlaying(m_inputs.playing);
        Q_UNUSED(playing);
    }
    if (const auto key = previewClipSourceKey(m_inputs)) {
        loadSelected();
        const bool current = m_controller->state().loadedClip == key;
        // The index can change while the same clip stays loaded, for example when another is
        // inserted before it. loadSelected then returns early, so the playing flag is applied
        // here.
        if (m_inputs.selectedIndex != previous.selectedIndex && current) {
            auto playing = m_controller->setPlaying(m_inputs.playing);
            Q_UNUSED(playing);
        }
        // A seek counts as new when it differs from the previous inputs: 1500 followed by 1500
        // does nothing, while 1500, then none, then 1500 seeks again.
        if (m_inputs.seekPositionMs && m_inputs.seekPositionMs != previous.seekPositionMs && current) {
            // Lets a clip that had already ended report its end again after being moved back.
            m_endedSource.reset();
            auto seeking = seekAndReport(this, m_controller.get(), m_alive, *key,
                                         microseconds(*m_inputs.seekPositionMs * 1000), m_callbacks.onSeekApplied);
            Q_UNUSED(seeking);
        }
    }
    syncTicker(previous);
    refresh();
}

void PreviewClipPlayer::loadSelected() {
    const auto key = previewClipSourceKey(m_inputs);
    if (!key || !isVideoMediaEnabled()) return;
    const ClipPreviewState& state = m_controller->state();
    // A clip already loaded, on its way or failed is left alone; without the last test each
    // setInputs would retry a broken video.
    if (state.loadedClip == key || state.loadingClip == key || state.failedClip == key) return;
    const bool seekGiven = m_inputs.seekPositionMs.has_value();
    QPointer<PreviewClipPlayer> self(this);
    auto stillSelected = [self](const ClipSourceKey& loaded) {
        return self && previewClipSourceKey(self->m_inputs) == loaded;
    };
    auto loading = loadAndReport(self, m_controller.get(), m_alive, *key,
                                 microseconds(m_inputs.seekPositionMs.value_or(0) * 1000), m_inputs.playing, seekGiven,
                                 std::move(stillSelected), m_callbacks.onSeekApplied);
    Q_UNUSED(loading);
}

void PreviewClipPlayer::syncTicker(const std::optional<PreviewClipPlayerInputs>& previous) {
    const auto* clip = selectedClip();
    if (!clip || selectedHasVideo()) {
        stopTicker();
        m_tickIndex.reset();
        m_tickPosition = 0;
        m_tickEnded = false;
        return;
    }
    const std::int64_t duration = std::max<std::int64_t>(0, clip->durationMs);
    const int index = *m_inputs.selectedIndex;
    const bool changed = m_tickIndex != index || !previous ||
                         (std::size_t(index) < previous->clips.size() ? previous->clips[index].key != clip->key : true);
    const bool seekIsNew = m_inputs.seekPositionMs && (!previous || previous->seekPositionMs != m_inputs.seekPositionMs);
    if (changed) {
        m_controller->reset();  // its video is not wanted
        stopTicker();
        m_tickIndex = index;
        m_tickEnded = false;
        // A seek past the end is held to the duration: 9000 in a clip of 4000 ms gives 4000, and
        // if playing the clip ends further down.
        m_tickPosition = std::clamp<std::int64_t>(m_inputs.seekPositionMs.value_or(0), 0, duration);
        const std::int64_t position = m_tickPosition;
        const bool seekGiven = m_inputs.seekPositionMs.has_value();
        afterFrame([this, index, position, seekGiven] {
            if (m_callbacks.onPosition) m_callbacks.onPosition(index, position);
            if (seekGiven && m_callbacks.onSeekApplied) m_callbacks.onSeekApplied();
        });
    } else if (seekIsNew) {
        // startTicker does nothing while the ticker runs, so it must be stopped for the new
        // position to become its base.
        stopTicker();
        m_tickEnded = false;
        m_tickPosition = std::clamp<std::int64_t>(*m_inputs.seekPositionMs, 0, duration);
        const std::int64_t position = m_tickPosition;
        afterFrame([this, index, position] {
            if (m_callbacks.onPosition) m_callbacks.onPosition(index, position);
            if (m_callbacks.onSeekApplied) m_callbacks.onSeekApplied();
        });
    } else if (duration < m_tickPosition) {
        m_tickPosition = duration;
    }
    if (!m_inputs.playing || m_tickEnded) {
        stopTicker();
    } else if (m_tickPosition < duration) {
        startTicker();
    } else {
        // Nothing is left to play, which includes a clip of zero duration: it ends as soon as it
        // is selected while playing.
        endTickerClip();
    }
}

void PreviewClipPlayer::startTicker() {
    if (m_tickerRunning) return;
    m_tickerRunning = true;
    m_tickStart = m_tickPosition;
    m_tickCount = 0;
    m_ticker = m_clock.repeating(kTick, this, [this] { tick(); });
}

void PreviewClipPlayer::stopTicker() {
    m_ticker = platform::ClockTimer();
    m_tickerRunning = false;
}

void PreviewClipPlayer::tick() {
    const auto* clip = selectedClip();
    if (!m_inputs.playing || !clip || m_inputs.selectedIndex != m_tickIndex || selectedHasVideo()) {
        stopTicker();
        return;
    }
    ++m_tickCount;
    const std::int64_t duration = std::max<std::int64_t>(0, clip->durationMs);
    // The position is worked out from the base and the count: from 1200, the third tick gives 1200
    // + 3 * 50 = 1350, held to 1320 if the clip is that long.
    m_tickPosition = std::clamp<std::int64_t>(m_tickStart + std::int64_t(m_tickCount) * kTick.count(), 0, duration);
    const int index = *m_tickIndex;
    if (m_callbacks.onPosition) m_callbacks.onPosition(index, m_tickPosition);
    if (m_tickPosition >= duration) endTickerClip();
}

// m_tickEnded is set before the callback, so a setInputs made from inside onEnded does not end the
// same clip twice. A new clip or a new seek clears it.
void PreviewClipPlayer::endTickerClip() {
    if (m_tickEnded || m_inputs.selectedIndex != m_tickIndex) return;
    m_tickEnded = true;
    stopTicker();
    if (m_callbacks.onEnded) m_callbacks.onEnded();
}

void PreviewClipPlayer::onControllerChanged() {
    const ClipPreviewState& state = m_controller->state();
    AppVideoController* player = m_controller->currentPlayer();
    if (state.loadedClip && player) {
        const ClipSourceKey source = *state.loadedClip;
        if (m_lastSource != source) {
            m_lastSource = source;
            m_endedSource.reset();
        }
        // Finds the loaded clip's place in the list, which need not be the selected one. The first
        // match wins when two entries give the same key.
        for (std::size_t i = 0; i < m_inputs.clips.size(); ++i) {
            PreviewClipPlayerInputs probe = m_inputs;
            probe.selectedIndex = int(i);
            if (previewClipSourceKey(probe) != source) continue;
            const auto& value = player->controller()->value();
            const std::int64_t ms = std::chrono::duration_cast<milliseconds>(value.position).count();
            const int index = int(i);
            // By the time this runs another clip may have been loaded, so the source is checked
            // again and an outdated position is dropped.
            afterFrame([this, source, index, ms] {
                if (m_controller->state().loadedClip == source && m_callbacks.onPosition) m_callbacks.onPosition(index, ms);
            });
            // The controller can notify repeatedly while the clip stands at its end; m_endedSource
            // lets that end through once.
            if (value.isCompleted && m_endedSource != source) {
                m_endedSource = source;
                afterFrame([this, source] {
                    if (m_controller->state().loadedClip == source && m_callbacks.onEnded) m_callbacks.onEnded();
                });
            }
            break;
        }
    }
    refresh();
}

// Runs report from the event loop after the current call has returned, so the owner is not called
// back from within its own setInputs. With this as context, a report still waiting when the player
// is destroyed is dropped.
void PreviewClipPlayer::afterFrame(std::function<void()> report) {
    QTimer::singleShot(0, this, std::move(report));
}

void PreviewClipPlayer::setVolume(double volume) {
    const double next = std::clamp(volume, 0.0, 1.0);
    if (next == m_volume) return;
    m_volume = next;
    auto setting = m_controller->setVolume(next);
    Q_UNUSED(setting);
    refresh();
}

void PreviewClipPlayer::refresh() {
    const auto* clip = selectedClip();
    const bool empty = m_inputs.clips.empty() || !clip;
    m_placeholder->setVisible(empty);
    m_frame->setVisible(!empty);
    if (empty) return;
    m_frame->setVolume(m_volume);
    m_frame->setVolumeSliderShown(m_sliderShown);
    const ClipPreviewState& state = m_controller->state();
    const auto key = previewClipSourceKey(m_inputs);
    const bool noVideo = !key;
    AppVideoController* player = m_controller->currentPlayer();
    // The player may still hold the clip chosen before. Until the selected one is loaded the view
    // gets no controller, so the old picture does not appear under the new caption.
    const bool showsClip = player && key && state.loadedClip == key;
    m_frame->view()->setModel({.controller = showsClip ? player->controller() : nullptr,
                               .ready = showsClip && state.ready,
                               .aspectRatio = showsClip ? player->aspectRatio() : 1.0,
                               .failed = key && state.failedClip == key,
                               .noVideo = noVideo,
                               .playing = m_inputs.playing,
                               .caption = clip->subtitleText,
                               .clipIndex = *m_inputs.selectedIndex,
                               .clipCount = int(m_inputs.clips.size())});
}

}  // namespace corvane
