/*
 * Builds the preview step's widget and ties its player and timeline to three shared notifiers: the
 * workbench controller, the project's playback and the timeline zoom. State flows one way: a
 * change in a notifier runs refresh(), which reads them afresh and hands complete inputs to both
 * children. Taps, seeks and playback events flow back through callbacks, which act on the
 * notifiers or the page's hooks and not on the children. The form, wide or narrow, hangs on
 * m_wide, which resizeEvent() keeps in step with the width.
 */
#include "app/workbench/media/preview/preview_step_frame.h"

#include "app/ui/app_theme.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/media/preview/preview_playback_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The parent owns the header through Qt, so a plain pointer is enough for the caller. relayout()
// shows it in the narrow form only.
QWidget* stageHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("preview-mobile-stage-header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(4, 16, 4, 0);
    column->setSpacing(4);
    auto* step = new QLabel(QStringLiteral("第 4 / 4 步"), header);
    QFont small;
    small.setPixelSize(12);
    small.setBold(true);
    step->setFont(small);
    step->setStyleSheet(QStringLiteral("color: #C9A56A;"));
    auto* title = new QLabel(QStringLiteral("成片预览"), header);
    QFont large;
    large.setPixelSize(22);
    large.setWeight(QFont::Black);
    title->setFont(large);
    title->setStyleSheet(QStringLiteral("color: #F4F0E6;"));
    auto* hint = new QLabel(QStringLiteral("检查镜头节奏、声音与字幕后导出视频。"), header);
    QFont note;
    note.setPixelSize(12);
    hint->setFont(note);
    hint->setStyleSheet(QStringLiteral("color: #B9B1A3;"));
    column->addWidget(step);
    column->addWidget(title);
    column->addWidget(hint);
    return header;
}

// The page's signature of its clips: the first clip starts again only for another list.
QString clipSignature(std::int64_t projectId, const std::vector<WorkbenchPreviewClip>& clips) {
    // Key, url and duration all count, so a replaced video, a changed length or another order
    // makes a different signature. Two clips add, for instance, "k1:u1:4000|k2:u2:2500".
    QStringList items;
    for (const auto& clip : clips) items << clip.key + u':' + clip.videoUrl + u':' + QString::number(clip.durationMs);
    return QString::number(projectId) + u':' + QString::number(projectId) + items.join(u'|');
}

}  // namespace

PreviewStepFrame::PreviewStepFrame(platform::ProviderRef ref, std::int64_t sessionKey, PreviewStepHooks hooks,
                                   QWidget* parent)
    : QWidget(parent),
      m_controller(ref.read(workbenchControllerProvider, sessionKey)),
      m_zoom(ref.read(previewTimelineZoomProvider)),
      m_clock(ref.read(workbenchClockProvider)),
      m_hooks(std::move(hooks)) {
    // Read once: the playback notifier and the object name stay with the project open at
    // construction, or with 0 if the page has none.
    m_projectId = m_controller->currentState().projectId.value_or(0);
    m_playback = ref.read(previewPlaybackProvider, m_projectId);
    setObjectName(QStringLiteral("workbench-preview-%1").arg(m_projectId));
    setFocusPolicy(Qt::StrongFocus);

    // Both lambdas hold the factory by value, so the player can open further videos long after
    // this constructor has returned.
    const auto factory = ref.read(videoPlayerFactoryProvider);
    ClipPreviewController::PlayerFactory primary = [factory](const QString& url) {
        return std::make_shared<AppVideoController>(factory->createVideoPlayerController(url));
    };
    ClipPreviewController::StandbyFactory standby = [factory](const QString& url) {
        return factory->createVideoPlayerController(url);
    };
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(26, 24, 18, 24);
    m_column->setSpacing(0);
    m_header = stageHeader(this);
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("preview-player-stage"));
    auto* stageLayout = new QVBoxLayout(m_stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    m_player = new PreviewClipPlayer(std::move(primary), std::move(standby), *ref.read(mediaUrlResolverProvider),
                                     *m_clock, m_stage);
    stageLayout->addWidget(m_player);
    m_timeline = new PreviewTimelineView(this);
    m_column->addWidget(m_header);
    m_column->addSpacing(14);
    m_column->addWidget(m_stage, 1);
    m_column->addSpacing(22);
    m_column->addWidget(m_timeline);

    // Reads the clips at each call instead of capturing a list, so an ended clip or a seek is
    // judged by the clips of that moment.
    const auto clipsNow = [this] { return m_controller->currentViewState().previewState.clips; };
    m_player->setCallbacks({.onTap = [this] { m_playback->togglePlay(); },
                            .onEnded = [this, clipsNow] { m_playback->clipEnded(int(clipsNow().size())); },
                            .onPosition = [this](int index, std::int64_t ms) { m_playback->reportPosition(index, ms); },
                            .onSeekApplied = [this] { m_playback->clearSeek(); }});
    // The hooks may be unset, and calling an empty std::function throws, hence the test before
    // each call.
    m_timeline->setCallbacks(
        {.onSelectClip = [this](const QString& id) { if (m_hooks.openShotDetail) m_hooks.openShotDetail(this, id); },
         .onSelectDialogueClip =
             [this](const QString& id) { if (m_hooks.openDialogueLines) m_hooks.openDialogueLines(this, id); },
         .onSeek = [this, clipsNow](std::int64_t t) { seekPreviewTimeline(*m_playback, clipsNow(), t); },
         .onZoomIn = [this] { m_zoom->zoomIn(); },
         .onZoomOut = [this] { m_zoom->zoomOut(); }});

    // The notifiers are shared and can outlive the frame; with this as context, Qt drops the
    // connections when the frame goes.
    connect(m_controller.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    connect(m_playback.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    connect(m_zoom.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    // m_wide starts true, so the wide form is set up first; a resizeEvent() with less than 600 px
    // then switches to the narrow one.
    relayout();
    refresh();
    // Waits for the event loop, after construction, to take the focus, so Space reaches
    // keyPressEvent() without a click first.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// Qt would delete the player in ~QWidget, which runs after the members, m_clock among them, are
// released. Deleting it here comes before that, and also takes it off its parent's child list, so
// it is not deleted twice.
PreviewStepFrame::~PreviewStepFrame() {
    // The player's ticker runs on the clock this frame holds.
    delete m_player;
}

void PreviewStepFrame::refresh() {
    const WorkbenchPreviewState preview = m_controller->currentViewState().previewState;
    const PreviewPlaybackState playback = m_playback->state();
    const auto& clips = preview.clips;

    const int count = int(clips.size());
    // The stored index may come from a longer list: 5 with three clips becomes 2. With no clips it
    // must be dropped first, since std::clamp is undefined for an upper bound of -1.
    const std::optional<int> index =
        playback.index && count > 0 ? std::optional(std::clamp(*playback.index, 0, count - 1)) : std::nullopt;
    m_player->setInputs({.clips = clips,
                         .selectedIndex = index,
                         .playing = playback.playing,
                         .episodePositionMs = previewTimelinePositionMs(playback, clips),
                         .seekPositionMs = playback.seekMs,
                         .sourceVersion = int(preview.contentVersion.value_or(0))});
    // A pending seek wins over the last reported position, so the playhead stands at the target
    // until onSeekApplied clears the seek. Storyboards come from the page's state while the
    // preview has none of its own.
    m_timeline->setInputs({.clips = clips,
                           .storyboards = preview.storyboardShots.empty() ? m_controller->currentState().storyboardShots
                                                                          : preview.storyboardShots,
                           .selectedIndex = index,
                           .positionInClipMs = playback.seekMs.value_or(playback.positionMs),
                           .pixelsPerSecond = m_zoom->state(),
                           .busyIds = m_hooks.busyIds ? m_hooks.busyIds() : std::set<QString>{},
                           .showZoomControls = m_wide,
                           .labelWidth = m_wide ? 56.0 : 38.0});
    startFirstClip();
}

// Runs at the end of each refresh, but the stored signature lets it act once per list. An empty
// list returns before the signature is touched, so the same clips coming back do not count as new.
void PreviewStepFrame::startFirstClip() {
    const auto clips = m_controller->currentViewState().previewState.clips;
    if (clips.empty()) return;
    const QString signature = clipSignature(m_projectId, clips);
    if (signature == m_signature) return;
    m_signature = signature;
    // Selecting changes the playback notifier, whose signal leads back into refresh(); posting it
    // lets the running refresh finish first.
    QTimer::singleShot(0, this, [this, signature] {
        const auto now = m_controller->currentViewState().previewState.clips;
        // By now another list may have arrived, which queues its own start, or a clip may be
        // selected. The test is on the optional, so index 0 also counts as selected.
        if (m_signature != signature || m_playback->state().index) return;
        m_playback->select(0, int(now.size()));
    });
}

void PreviewStepFrame::relayout() {
    m_header->setVisible(!m_wide);
    // The narrow form fixes the stage's height, which sets both minimum and maximum. Going wide
    // has to lift both, or the stage could not take the spare height that its stretch of 1 gives
    // it.
    if (m_wide) {
        m_column->setContentsMargins(26, 30, 18, 24);
        m_stage->setMinimumHeight(0);
    } else {
        m_column->setContentsMargins(12, 0, 12, 12);
        // 16:9 of the width inside the two 12 px margins, at least 120: a 360 px frame gives 336 *
        // 9 / 16 = 189, a 200 px frame gives 99 and so 120.
        m_stage->setFixedHeight(std::max(120, (width() - 24) * 9 / 16));
    }
    if (!m_wide) m_stage->setMaximumHeight(std::max(120, (width() - 24) * 9 / 16));
    else m_stage->setMaximumHeight(QWIDGETSIZE_MAX);
}

void PreviewStepFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 600 is wide, 599 narrow. Crossing the limit needs a refresh too, as the timeline's zoom
    // controls and label width follow m_wide; within the narrow form only the stage height depends
    // on the width.
    const bool wide = width() >= kWideFrom;
    if (wide != m_wide) {
        m_wide = wide;
        relayout();
        refresh();
    } else if (!m_wide) {
        relayout();
    }
}

void PreviewStepFrame::keyPressEvent(QKeyEvent* event) {
    // Auto-repeat is left out so that holding Space toggles once instead of flickering between
    // play and pause.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_playback->togglePlay();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewStepFrame::mousePressEvent(QMouseEvent* event) {
    // Brings the keyboard focus back after another widget had it, so Space works again.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

}  // namespace corvane
