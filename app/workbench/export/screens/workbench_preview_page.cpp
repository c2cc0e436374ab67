/*
 * Shows the preview step: a player, a timeline, an episode strip and the export and download
 * buttons, arranged for a wide or a narrow page. Data goes one way: the snapshot, the project's
 * playback state and the zoom are read in refresh(), which pushes them into the widgets. The
 * widgets answer through callbacks that change the playback or zoom notifier, and the notifier's
 * change signal leads back to refresh(). The free functions derive clips, labels and selections
 * from a snapshot without touching the page. A layout switch replaces the widgets around the
 * player and the timeline, so pointers to the strip, the buttons and the stack hold for the
 * current layout only.
 */
#include "app/workbench/export/screens/workbench_preview_page.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/workbench/export/screens/preview_playback_state.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// keyFor() recognises a tile by comparing its label with these two strings, so the tiles have to
// be made from the same constants to get their object names.
const QString kExportLabel = QStringLiteral("导出视频");
const QString kDownloadLabel = QStringLiteral("下载");
const QColor kPlayerPanelColor(0x0E, 0x0D, 0x0B);

// A plain panel with curved corners, for the player and the narrow layout's cards.
class RoundedPanel final : public QWidget {
public:
    RoundedPanel(const QColor& color, int radius, QWidget* parent) : QWidget(parent), m_color(color), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_color;
    int m_radius;
};

// The narrow layout's footer: the tiles under a top border.
class ActionsFooter final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), appColor(AppPalette::kBackground));
        p.fillRect(QRect(0, 0, width(), 1), appColor(AppPalette::kBorder));
    }
};

// One entry of the episode strip: a full-width 30 px button (column) or a 92 × 36 pill (row).
class EpisodeButton final : public QAbstractButton {
public:
    EpisodeButton(const PreviewEpisodeEntry& entry, bool pill, QWidget* parent) : QAbstractButton(parent), m_pill(pill) {
        setText(entry.label);
        setAccessibleName(QStringLiteral("选择") + entry.label);
        setCursor(Qt::PointingHandCursor);
        // A focused button would take the space key as a click, while the page wants it for play
        // and pause.
        setFocusPolicy(Qt::NoFocus);
        if (pill) {
            setObjectName(QStringLiteral("preview-mobile-episode-%1").arg(entry.id));
            setFixedSize(PreviewEpisodeStrip::kPillWidth, PreviewEpisodeStrip::kPillHeight);
        } else {
            setObjectName(QStringLiteral("preview-episode-%1").arg(entry.id));
            setFixedHeight(PreviewEpisodeStrip::kButtonHeight);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
    }

    void setSelected(bool selected) {
        if (selected == m_selected) return;
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset centres the 1 px border on whole pixels and keeps it inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A 36 px pill has a box of 35 px after the inset, so its radius is 17.5 and its ends are
        // half circles.
        const qreal radius = m_pill ? box.height() / 2 : 6;
        p.setPen(m_selected ? QPen(appColor(AppPalette::kAccent), 1) : QPen(appColor(AppPalette::kBorder), 1));
        // The selected fill is the colour at an alpha of 0x33, 51 of 255 or a fifth, so what lies
        // behind shows through.
        p.setBrush(m_selected ? QColor(0xC9, 0xA5, 0x6A, 0x33) : appColor(AppPalette::kSurfaceHigh));
        p.drawRoundedRect(box, radius, radius);
        QFont font = appTheme().text.body.withSize(14).withWeight(700).font();
        const QColor color = m_selected ? appColor(AppPalette::kAccent) : appColor(AppPalette::kMainText);
        paintElidedText(p, box.adjusted(10, 0, -10, 0), text(), font, color, 2, Qt::AlignHCenter);
    }

private:
    bool m_pill;
    bool m_selected = false;
};

QWidget* previewStageHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("preview-mobile-stage-header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(appLabel(QStringLiteral("第 4 / 4 步"),
                               appTheme().text.label.withSize(12).withWeight(700).withColor(appColor(AppPalette::kAccent)),
                               header));
    column->addWidget(appLabel(QStringLiteral("成片预览"),
                               appTheme().text.heading.withSize(22).withWeight(900).withColor(appColor(AppPalette::kMainText)),
                               header));
    auto* hint = appLabel(QStringLiteral("检查镜头节奏、声音与字幕后导出视频。"),
                          appTheme().text.smallBody.withSize(12).withColor(appColor(AppPalette::kMutedText)), header);
    // Without wrapping, the label's minimum width would be the whole sentence and would widen the
    // narrow page's content.
    hint->setWordWrap(true);
    column->addWidget(hint);
    return header;
}

QScrollArea* plainScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // The content follows the viewport's size; otherwise it would stay at its own size hint and
    // the layouts inside could not fill the width.
    scroll->setWidgetResizable(true);
    return scroll;
}

void setScrollContent(QScrollArea* scroll, QWidget* content) {
    // The scroll area becomes the owner of the content, which is why callers may create it without
    // a parent.
    scroll->setWidget(content);
    applyAppScrollStyle(scroll);
}

}  // namespace

// The clips the timeline draws. The preview's own clips come first; without them, and with no
// episode chosen, they are made from the finished shots of the lowest episode number. Shots 2/1,
// 1/2 and 1/1, given as episode/shot, become two clips: 1/1, then 1/2.
std::vector<WorkbenchPreviewClip> previewTimelineClips(const WorkbenchPreviewSnapshot& snapshot) {
    const auto& preview = snapshot.preview;
    // A chosen episode without clips stays empty, since shots taken from the storyboards might
    // belong to a different episode.
    if (!preview.clips.empty() || preview.episodeId) return preview.clips;
    std::vector<StoryboardItem> shots;
    for (const auto& shot : snapshot.storyboards)
        if (!shot.videoUrl.isEmpty() && shot.durationMs > 0) shots.push_back(shot);
    // The stable sort keeps shots with the same episode and shot number in the snapshot's order.
    std::stable_sort(shots.begin(), shots.end(), [](const StoryboardItem& a, const StoryboardItem& b) {
        return std::pair(a.episodeNo, a.shotNo) < std::pair(b.episodeNo, b.shotNo);
    });
    std::vector<WorkbenchPreviewClip> clips;
    for (const auto& shot : shots) {
        // The list is sorted by episode, so the first shot of another episode ends the one wanted.
        if (shot.episodeNo != shots.front().episodeNo) break;
        clips.push_back({.key = shot.id,
                         .videoUrl = shot.videoUrl,
                         .position = std::int64_t(clips.size()),
                         .durationMs = shot.durationMs});
    }
    return clips;
}

// Identifies a clip list by project, keys, addresses and durations; checkFirstClip() compares it
// to tell whether the list is new. Project 7 with clips a (u, 4000) and b (v, 6000) gives
// "7:7a:u:4000|b:v:6000". The result is never empty, so it always differs from a signature that
// setSnapshot() has cleared.
QString previewClipSignature(std::optional<std::int64_t> projectId, const std::vector<WorkbenchPreviewClip>& clips) {
    const QString project = QString::number(projectId.value_or(0));
    QStringList items;
    for (const auto& clip : clips) items << clip.key + u':' + clip.videoUrl + u':' + QString::number(clip.durationMs);
    return project + u':' + project + items.join(u'|');
}

std::optional<StoryboardItem> previewCurrentShot(const WorkbenchPreviewSnapshot& snapshot,
                                                 const PreviewPlaybackState& playback) {
    const auto& clips = snapshot.preview.clips;
    if (clips.empty()) return std::nullopt;
    // The remembered index may come from a longer list: 5 with three clips becomes 2. Without an
    // index the first clip counts as current.
    const int index = std::clamp(playback.index.value_or(0), 0, int(clips.size()) - 1);
    const QString& id = clips[std::size_t(index)].key;
    const auto shot = std::find_if(snapshot.storyboards.begin(), snapshot.storyboards.end(),
                                   [&](const StoryboardItem& item) { return item.id == id; });
    // A clip whose key matches no storyboard has no current shot, and previewEpisodeEntries() then
    // falls back to episode 1.
    if (shot == snapshot.storyboards.end()) return std::nullopt;
    return *shot;
}

std::vector<PreviewEpisodeEntry> previewEpisodeEntries(const WorkbenchPreviewState& preview,
                                                       const std::optional<StoryboardItem>& currentShot) {
    const auto labelOf = [](std::int64_t number) { return QStringLiteral("第%1集").arg(number); };
    std::vector<PreviewEpisodeEntry> entries;
    for (const auto& episode : preview.episodes) {
        // Episodes without a positive number are shown by their title.
        const QString label = episode.episodeNo > 0 ? labelOf(episode.episodeNo) : episode.title;
        entries.push_back({.id = episode.episodeId, .label = label});
    }
    if (entries.empty()) {
        const std::int64_t number = currentShot ? currentShot->episodeNo : 1;
        entries.push_back({.id = number, .label = labelOf(number)});
    }
    return entries;
}

std::optional<std::int64_t> selectedPreviewEpisode(const WorkbenchPreviewState& preview,
                                                   const std::vector<PreviewEpisodeEntry>& entries) {
    // This id is not looked up in the entries; if it is missing there, the strip highlights
    // nothing.
    if (preview.episodeId) return preview.episodeId;
    if (entries.empty()) return std::nullopt;
    return entries.front().id;
}

// One candidate with a positive episode id is enough to enable the export button.
bool canOpenExport(const std::vector<ExportEpisodeCandidate>& candidates) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [](const ExportEpisodeCandidate& candidate) { return candidate.episodeId > 0; });
}

// --- PreviewEpisodeStrip ---

PreviewEpisodeStrip::PreviewEpisodeStrip(bool vertical, std::function<void(std::int64_t)> onChoose, QWidget* parent)
    : QWidget(parent), m_vertical(vertical), m_onChoose(std::move(onChoose)) {
    if (vertical) {
        m_layout = new QVBoxLayout(this);
        m_layout->setSpacing(8);
    } else {
        setObjectName(QStringLiteral("preview-mobile-episode-strip"));
        setFixedHeight(kRowHeight);
        m_layout = new QHBoxLayout(this);
        m_layout->setSpacing(8);
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last, because setEntries() inserts the buttons in front of it; it takes
    // the spare room and keeps them packed at the start.
    m_layout->addStretch(1);
}

// Buttons are rebuilt only when the entries differ; a mere change of selection repaints the
// buttons concerned and leaves the rest alone.
void PreviewEpisodeStrip::setEntries(std::vector<PreviewEpisodeEntry> entries, std::optional<std::int64_t> selected) {
    if (m_built && entries == m_entries && selected == m_selected) return;
    m_selected = selected;
    // m_built covers the first call with an empty list, which would otherwise look the same as the
    // initial m_entries.
    if (!m_built || entries != m_entries) {
        m_built = true;
        m_entries = std::move(entries);
        // The entry being clicked may be the one replaced: it goes once its click is over.
        for (auto* button : m_buttons) {
            // deleteLater() waits for the event loop, so the old button is hidden at once; a
            // hidden widget takes no room in the layout.
            button->hide();
            button->deleteLater();
        }
        m_buttons.clear();
        int at = 0;
        for (const auto& entry : m_entries) {
            auto* button = new EpisodeButton(entry, !m_vertical, this);
            // The click handler keeps its own copy of the id, as entry is a reference into a list
            // that a later call replaces.
            const std::int64_t id = entry.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] {
                if (m_onChoose) m_onChoose(id);
            });
            // Old buttons awaiting deletion are still in the layout; counting from 0 puts the new
            // ones before them and before the stretch.
            m_layout->insertWidget(at++, button);
            m_buttons.append(button);
        }
    }
    // m_buttons and m_entries run in parallel, one button per entry in the same order, and the
    // cast relies on the list holding nothing but EpisodeButton. With no selection the comparison
    // is false for each entry.
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<EpisodeButton*>(m_buttons[i])->setSelected(m_selected == m_entries[std::size_t(i)].id);
}

// --- PreviewActionTile ---

PreviewActionTile::PreviewActionTile(const QString& label, const QIcon& icon, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setIcon(icon);
    setObjectName(keyFor(label));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The two known labels map to fixed English suffixes, so the download tile is
// "preview-mobile-primary-download"; another label is appended as it is.
QString PreviewActionTile::keyFor(const QString& label) {
    const QString suffix = label == kDownloadLabel ? QStringLiteral("download")
                           : label == kExportLabel ? QStringLiteral("export")
                                                   : label;
    return QStringLiteral("preview-mobile-primary-") + suffix;
}

QSize PreviewActionTile::sizeHint() const {
    const QFont font = appTheme().text.body.withSize(16).withWeight(700).font();
    // Icon, 8 px gap and text, plus 32 px for the sides. The font must match the one in
    // paintEvent(), or the measured width would not fit the drawn text.
    return {int(kIconSize + 8 + textWidth(text(), font) + 32), kHeight};
}

void PreviewActionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(appColor(AppPalette::kBorder), 1));
    // A disabled tile can still have the pointer over it, so the highlight asks for both.
    p.setBrush(m_hovered && isEnabled() ? appColor(AppPalette::kSurfaceHigh) : appColor(AppPalette::kSurface));
    p.drawRoundedRect(box, 10, 10);
    const QFont font = appTheme().text.body.withSize(16).withWeight(700).font();
    const qreal labelWidth = textWidth(text(), font);
    const qreal total = kIconSize + 8 + labelWidth;
    // Icon and text are centred as one group but start no closer than 8 px to the edge: in a 200
    // px tile a group of 120 starts at 40, and one of 250 at 8.
    const qreal left = std::max<qreal>(8, (width() - total) / 2);
    const QColor color = appColor(AppPalette::kMainText);
    const QRectF iconRect(left, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    icon().paint(&p, iconRect.toRect());
    // The text may run up to 8 px before the right edge: 8 of the 16 subtracted are the gap after
    // the icon, the other 8 the margin.
    paintElidedText(p, QRectF(iconRect.right() + 8, 0, width() - iconRect.right() - 16, height()), text(), font, color, 1);
}

void PreviewActionTile::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PreviewActionTile::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// --- WorkbenchPreviewPage ---

WorkbenchPreviewPage::WorkbenchPreviewPage(platform::ProviderRef ref, WorkbenchPreviewSnapshot snapshot,
                                           WorkbenchPreviewPageCallbacks callbacks, PreviewPlayerFactory makePlayer,
                                           QWidget* parent)
    : QWidget(parent),
      m_ref(ref),
      m_snapshot(std::move(snapshot)),
      m_callbacks(std::move(callbacks)),
      m_makePlayer(std::move(makePlayer)),
      m_zoom(ref.read(previewTimelineZoomProvider)),
      m_root(new QVBoxLayout(this)),
      m_shortcuts(new QWidget(this)) {
    setObjectName(QStringLiteral("workbench-preview-%1").arg(m_snapshot.projectId.value_or(0)));
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_shortcuts->setObjectName(QString::fromLatin1(kPreviewShortcutsKey));
    m_shortcuts->setFocusPolicy(Qt::StrongFocus);
    // A tiny widget that exists to hold the keyboard focus, so that key presses arrive in
    // eventFilter() whichever layout is shown.
    m_shortcuts->setFixedSize(1, 1);
    m_shortcuts->installEventFilter(this);
    // The playback has to be there before applyLayout() below, whose refresh() reads its state.
    usePlayback(m_snapshot.projectId.value_or(0));

    m_player = m_makePlayer(this);
    m_timeline = new PreviewTimelineView(this);
    // Counted when a clip ends, not now, so that it matches the snapshot of that moment.
    const auto clipCount = [this] { return int(m_snapshot.preview.clips.size()); };
    // The callbacks go through the member m_playback instead of a captured notifier, so they act
    // on the right project after usePlayback() has switched it.
    m_player->setCallbacks({.onTap = [this] { m_playback->togglePlay(); },
                            .onEnded = [this, clipCount] { m_playback->clipEnded(clipCount()); },
                            .onPosition = [this](int index, std::int64_t ms) { m_playback->reportPosition(index, ms); },
                            .onSeekApplied = [this] { m_playback->clearSeek(); }});
    m_timeline->setCallbacks(
        {.onSelectClip = [this](const QString& id) { if (m_callbacks.openShotDetail) m_callbacks.openShotDetail(this, id); },
         .onSelectDialogueClip = [this](const QString& id) { if (m_callbacks.openShotLines) m_callbacks.openShotLines(this, id); },
         .onSeek = [this](std::int64_t t) { seekPreviewTimeline(*m_playback, m_snapshot.preview.clips, t); },
         .onZoomIn = [this] { m_zoom->zoomIn(); },
         .onZoomOut = [this] { m_zoom->zoomOut(); }});
    connect(m_zoom.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
    // Presses anywhere in the page give the shortcuts their focus back.
    qApp->installEventFilter(this);

    // Builds a first layout before the page has a real size; resizeEvent() swaps it when the width
    // turns out to be below kWideFrom.
    applyLayout(true);
    checkFirstClip();
    QPointer<QWidget> shortcuts(m_shortcuts);
    // The page is still being constructed and not yet shown, so the focus is requested once the
    // event loop runs again. With the page as its context, the timer is dropped if the page goes
    // first.
    QTimer::singleShot(0, this, [shortcuts] {
        if (shortcuts) shortcuts->setFocus(Qt::OtherFocusReason);
    });
}

// Members, m_makePlayer among them, are destroyed before the QWidget base deletes its children.
// Left to that, the player would outlive its factory, so it is deleted here first.
WorkbenchPreviewPage::~WorkbenchPreviewPage() {
    // The player's ticker runs on the clock its factory holds.
    delete m_player;
}

void WorkbenchPreviewPage::usePlayback(std::int64_t projectId) {
    // Without this the previous project's notifier would go on refreshing a page that no longer
    // shows it.
    if (m_playbackConnection) disconnect(m_playbackConnection);
    m_playback = m_ref.read(previewPlaybackProvider, projectId);
    m_playbackConnection = connect(m_playback.get(), &platform::NotifierBase::changed, this, [this] { refresh(); });
}

// Takes in new data in a fixed order: compare with the old snapshot, switch the playback if the
// project changed, store, refresh, and last look for a first clip to select.
void WorkbenchPreviewPage::setSnapshot(WorkbenchPreviewSnapshot snapshot) {
    if (snapshot == m_snapshot) return;
    const bool sameClips = snapshot.projectId == m_snapshot.projectId && snapshot.storyboards == m_snapshot.storyboards &&
                           snapshot.preview.clips == m_snapshot.preview.clips;
    // Clearing the signature makes checkFirstClip() run again even where the signature comes out
    // the same, for example when a storyboard changed but no clip did.
    if (!sameClips) m_signature.clear();
    if (snapshot.projectId != m_snapshot.projectId) {
        usePlayback(snapshot.projectId.value_or(0));
        setObjectName(QStringLiteral("workbench-preview-%1").arg(snapshot.projectId.value_or(0)));
    }
    // The comparisons above need the old snapshot and the new one is empty after the move, so this
    // comes after them.
    m_snapshot = std::move(snapshot);
    refresh();
    checkFirstClip();
}

void WorkbenchPreviewPage::setBusyStoryboardIds(std::set<QString> ids) {
    if (ids == m_busyIds) return;
    m_busyIds = std::move(ids);
    refresh();
}

bool WorkbenchPreviewPage::showsFailure() const {
    const auto status = m_snapshot.preview.loadStatus;
    // A failed load hides the main view only when there is nothing to play; a partial failure that
    // still brought clips shows them.
    return (status == WorkbenchPreviewLoadStatus::error || status == WorkbenchPreviewLoadStatus::partialFailure) &&
           m_snapshot.preview.clips.empty();
}

// Selects the first clip of a new list unless the project already has a clip selected, which is
// how a remembered place survives reopening the page.
void WorkbenchPreviewPage::checkFirstClip() {
    const auto& clips = m_snapshot.preview.clips;
    if (clips.empty()) return;
    const QString signature = previewClipSignature(m_snapshot.projectId, clips);
    if (signature == m_signature) return;
    m_signature = signature;
    // The selection waits for the event loop. By then a newer snapshot may have changed the
    // signature, or a clip may have been chosen; in both cases this request is out of date and
    // does nothing.
    QTimer::singleShot(0, this, [this, signature] {
        if (m_signature != signature || m_playback->state().index) return;
        m_playback->select(0, int(m_snapshot.preview.clips.size()));
    });
}

void WorkbenchPreviewPage::chooseEpisode(std::int64_t episodeId) {
    if (!m_snapshot.projectId) return;
    // Playback is rewound before the callback runs, while the snapshot still holds the earlier
    // clips. Index 0 fits a non-empty list of whatever length follows; with no clips now, select()
    // changes nothing.
    m_playback->select(0, int(m_snapshot.preview.clips.size()), 0);
    if (m_callbacks.chooseEpisode) m_callbacks.chooseEpisode(episodeId);
}

// The one place that hands state to the child widgets. It can run at any time after the first
// layout and computes everything anew from the snapshot, the playback and the zoom.
void WorkbenchPreviewPage::refresh() {
    const auto& preview = m_snapshot.preview;
    const auto& clips = preview.clips;
    // One copy serves all the widgets below, so that they agree on the same moment.
    const PreviewPlaybackState playback = m_playback->state();
    const int count = int(clips.size());
    // The clamp is for display and leaves the notifier's index as it is: index 7 with three clips
    // is shown as 2, and with no clips nothing is selected.
    const std::optional<int> index =
        playback.index && count > 0 ? std::optional(std::clamp(*playback.index, 0, count - 1)) : std::nullopt;
    m_player->setInputs({.clips = clips,
                         .selectedIndex = index,
                         .playing = playback.playing,
                         .episodePositionMs = previewTimelinePositionMs(playback, clips),
                         .seekPositionMs = playback.seekMs,
                         .sourceVersion = int(preview.contentVersion.value_or(0))});
    // The timeline may get clips made from the storyboards while the player gets just the
    // preview's own. In that case index is empty, so the timeline draws them with no clip
    // selected.
    m_timeline->setInputs({.clips = previewTimelineClips(m_snapshot),
                           .storyboards = m_snapshot.storyboards,
                           .selectedIndex = index,
                           .positionInClipMs = playback.seekMs.value_or(playback.positionMs),
                           .pixelsPerSecond = m_zoom->state(),
                           .busyIds = m_busyIds,
                           .showZoomControls = m_wide,
                           .labelWidth = m_wide ? 56.0 : 38.0});
    if (m_mainStack) m_mainStack->setCurrentWidget(showsFailure() ? m_failureView.data() : m_mainView.data());
    if (m_strip) {
        auto entries = previewEpisodeEntries(preview, previewCurrentShot(m_snapshot, playback));
        // Worked out before the call below, since the order in which a call's arguments are
        // evaluated is not fixed and the entries are moved away there.
        const auto selected = selectedPreviewEpisode(preview, entries);
        m_strip->setEntries(std::move(entries), selected);
    }
    if (m_export) m_export->setEnabled(canOpenExport(m_snapshot.exportCandidates));
    // Without a handler for downloads the button stays disabled.
    if (m_download) m_download->setEnabled(bool(m_callbacks.openDownloads));
}

void WorkbenchPreviewPage::applyLayout(bool wide) {
    // Resizing calls this again and again; nothing is rebuilt until the width crosses the limit.
    if (m_laidOut && wide == m_wide) return;
    m_laidOut = true;
    m_wide = wide;
    // The player and the timeline outlive the layouts: only their holders are rebuilt.
    m_player->setParent(this);
    m_timeline->setParent(this);
    // Deleting the old body deletes its children too, so the player and the timeline must have
    // been moved to the page by now.
    delete m_body;
    m_body = wide ? buildWide() : buildNarrow();
    m_root->addWidget(m_body);
    m_body->show();
    // setParent() hides a widget, so both have to be shown again once they sit in the new body.
    m_player->show();
    m_timeline->show();
    // The new strip is empty and the new buttons do not know their enabled state until this fills
    // them in.
    refresh();
}

QWidget* WorkbenchPreviewPage::buildPlayerPanel(QWidget* parent) {
    auto* panel = new RoundedPanel(kPlayerPanelColor, 12, parent);
    panel->setObjectName(QStringLiteral("preview-player-panel"));
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(0, 0, 0, 0);
    // Adding the player to this layout moves it from the page into the panel, so each layout may
    // call this once.
    stack->addWidget(m_player);
    return panel;
}

QWidget* WorkbenchPreviewPage::buildFailureView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("preview-timeline-failure"));
    auto* column = new QVBoxLayout(view);
    column->addStretch(1);
    auto* text = appLabel(QString::fromUtf8(kPreviewTimelineFailedText),
                          appTheme().text.body.withSize(16).withWeight(700).withColor(Qt::white), view);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(12);
    auto* retry = new AppButton(QStringLiteral("重试"), AppButtonVariant::primary, AppButtonSize::medium, view);
    retry->setObjectName(QStringLiteral("preview-timeline-retry"));
    // Passes the storyboards of the snapshot current at the click, not those from when the view
    // was built.
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.retryTimeline) m_callbacks.retryTimeline(m_snapshot.storyboards);
    });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Creates the export and download buttons for one layout and points m_export and m_download at
// them; the caller places them. Tiles name themselves through keyFor(), whereas the plain buttons
// get their object names here.
void WorkbenchPreviewPage::makeActions(QWidget* parent, bool tiles) {
    if (tiles) {
        m_export = new PreviewActionTile(kExportLabel, workbenchIcon(WorkbenchGlyph::download), parent);
        m_download = new PreviewActionTile(kDownloadLabel, workbenchIcon(WorkbenchGlyph::downloadFile), parent);
    } else {
        auto* exporting = new AppButton(kExportLabel, AppButtonVariant::outline, AppButtonSize::medium, parent);
        exporting->setIcon(workbenchIcon(WorkbenchGlyph::download));
        exporting->setObjectName(QString::fromLatin1(kPreviewExportKey));
        auto* download = new AppButton(kDownloadLabel, AppButtonVariant::outline, AppButtonSize::medium, parent);
        download->setIcon(workbenchIcon(WorkbenchGlyph::downloadFile));
        download->setObjectName(QString::fromLatin1(kPreviewDownloadKey));
        m_export = exporting;
        m_download = download;
    }
    // Both handlers are tied to the new buttons and vanish with them, so a layout switch leaves no
    // double connections.
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.openExport) m_callbacks.openExport(this, m_snapshot.exportCandidates);
    });
    connect(m_download, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.openDownloads) m_callbacks.openDownloads(this);
    });
}

QWidget* WorkbenchPreviewPage::buildWide() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The bar lies outside the stack, so export and download stay in view while the failure view
    // replaces the main one.
    auto* bar = new QWidget(body);
    bar->setObjectName(QStringLiteral("preview-action-bar"));
    auto* actions = new QHBoxLayout(bar);
    actions->setContentsMargins(26, 16, 18, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    makeActions(bar, false);
    actions->addWidget(m_export);
    actions->addWidget(m_download);
    column->addWidget(bar);

    auto* host = new QWidget(body);
    m_mainStack = new QStackedLayout(host);
    auto* main = new QWidget(host);
    main->setObjectName(QStringLiteral("preview-main-view"));
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(26, 30, 18, 24);
    mainColumn->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // The player takes the width left over by the strip, which has a fixed one.
    row->addWidget(buildPlayerPanel(main), 1);
    row->addSpacing(24);
    auto* stripScroll = plainScrollArea(main);
    stripScroll->setObjectName(QStringLiteral("preview-episode-column"));
    stripScroll->setFixedWidth(kStripWidth);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent; the layout of stripHost adopts it below, and the scroll area then
    // owns both.
    m_strip = new PreviewEpisodeStrip(true, [this](std::int64_t id) { chooseEpisode(id); });
    auto* stripHost = new QWidget;
    auto* stripColumn = new QVBoxLayout(stripHost);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->addWidget(m_strip);
    stripColumn->addStretch(1);
    setScrollContent(stripScroll, stripHost);
    row->addWidget(stripScroll);
    // The stretch gives spare height to the player's row, leaving the timeline below at the height
    // it asks for.
    mainColumn->addLayout(row, 1);
    mainColumn->addSpacing(22);
    mainColumn->addWidget(m_timeline);
    m_mainView = main;
    m_failureView = buildFailureView(host);
    m_mainStack->addWidget(main);
    m_mainStack->addWidget(m_failureView);
    column->addWidget(host, 1);
    return body;
}

// Stacks the same parts in one scrolling column. The footer is added to the body instead of the
// column, so the actions stay at the bottom while the rest scrolls.
QWidget* WorkbenchPreviewPage::buildNarrow() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* host = new QWidget(body);
    m_mainStack = new QStackedLayout(host);
    auto* main = new QWidget(host);
    main->setObjectName(QStringLiteral("preview-main-view"));
    auto* inset = new QVBoxLayout(main);
    inset->setContentsMargins(12, 0, 12, 0);
    auto* scroll = plainScrollArea(main);
    scroll->setObjectName(QStringLiteral("preview-mobile-layout"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    inset->addWidget(scroll);
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(4, 16, 4, 16);
    list->setSpacing(0);
    list->addWidget(previewStageHeader(content));
    list->addSpacing(14);
    auto* stage = new QWidget(content);
    m_stage = stage;
    stage->setObjectName(QStringLiteral("preview-mobile-player-stage"));
    // The stage's height depends on its width, which the layout decides, so eventFilter() watches
    // its resizes and sets the height.
    stage->installEventFilter(this);
    auto* stageLayout = new QVBoxLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->addWidget(buildPlayerPanel(stage));
    list->addWidget(stage);
    list->addSpacing(12);
    auto* card = new RoundedPanel(appColor(AppPalette::kSurface), 12, content);
    card->setObjectName(QStringLiteral("preview-mobile-episode-card"));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(10, 10, 10, 10);
    auto* stripScroll = plainScrollArea(card);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is exactly as tall as the row of pills, which leaves no room for a scroll bar; both
    // are switched off.
    stripScroll->setFixedHeight(PreviewEpisodeStrip::kRowHeight);
    m_strip = new PreviewEpisodeStrip(false, [this](std::int64_t id) { chooseEpisode(id); });
    setScrollContent(stripScroll, m_strip);
    cardLayout->addWidget(stripScroll);
    list->addWidget(card);
    list->addSpacing(6);
    auto* timelineCard = new RoundedPanel(appColor(AppPalette::kSurface), 12, content);
    timelineCard->setObjectName(QStringLiteral("preview-mobile-timeline-card"));
    timelineCard->setFixedHeight(218);
    auto* timelineLayout = new QVBoxLayout(timelineCard);
    timelineLayout->setContentsMargins(0, 0, 0, 0);
    timelineLayout->addWidget(m_timeline);
    list->addWidget(timelineCard);
    // On a tall page the spare height collects here instead of pulling the cards apart.
    list->addStretch(1);
    setScrollContent(scroll, content);
    m_mainView = main;
    m_failureView = buildFailureView(host);
    m_mainStack->addWidget(main);
    m_mainStack->addWidget(m_failureView);
    column->addWidget(host, 1);

    auto* footer = new ActionsFooter(body);
    footer->setObjectName(QStringLiteral("preview-mobile-actions-footer"));
    auto* tiles = new QHBoxLayout(footer);
    tiles->setContentsMargins(12, 8, 12, 12);
    tiles->setSpacing(10);
    makeActions(footer, true);
    // The order is the reverse of the wide bar, download before export, and equal stretches make
    // the tiles the same width.
    tiles->addWidget(m_download, 1);
    tiles->addWidget(m_export, 1);
    column->addWidget(footer);
    return body;
}

void WorkbenchPreviewPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout(width() >= kWideFrom);
}

// Serves three purposes: space for play and pause, giving the focus back after a press, and the
// narrow stage's proportions. Apart from a handled space key it returns false, so events go on to
// their widgets.
bool WorkbenchPreviewPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_shortcuts && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Holding the key sends repeats, which would flip between play and pause many times a
        // second.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
            m_playback->togglePlay();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sits on the application and sees presses in other windows too. isAncestorOf()
        // is true only within the same window, so a dialog opened over the page keeps its focus.
        if (widget && (widget == this || isAncestorOf(widget)) && !m_shortcuts->hasFocus())
            m_shortcuts->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (event->type() == QEvent::Resize && m_stage && watched == m_stage) {
        // Keeps 16:9 in whole pixels: a width of 360 gives 3240 / 16 = 202. Dividing first would
        // lose more, 22 * 9 = 198.
        const int height = m_stage->width() * 9 / 16;
        // Setting the height causes another resize of the stage; the comparison then finds it
        // right and the cycle ends.
        if (m_stage->height() != height) m_stage->setFixedHeight(height);
    }
    return false;
}

}  // namespace corvane
