#pragma once

#include "app/workbench/core/workbench_preview_snapshot.h"
#include "app/workbench/kit/preview_player_surface.h"
#include "app/workbench/kit/preview_timeline_view.h"
#include "platform/provider_scope.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace corvane {

class AppButton;
class PreviewPlaybackNotifier;
class PreviewTimelineZoom;
struct PreviewPlaybackState;

inline constexpr char kPreviewTimelineFailedText[] = "时间轴加载失败";
inline constexpr char kPreviewExportKey[] = "workbench-export-video";
inline constexpr char kPreviewDownloadKey[] = "workbench-download-export";
inline constexpr char kPreviewShortcutsKey[] = "mv-preview-shortcuts";

// What the page asks of the preview step; an unbound one does nothing ("下载" is then disabled).
struct WorkbenchPreviewPageCallbacks {
    std::function<void(QWidget* context, const QString& storyboardId)> openShotDetail;
    std::function<void(QWidget* context, const QString& clipId)> openShotLines;
    std::function<void(const std::vector<StoryboardItem>& storyboards)> retryTimeline;
    std::function<void(std::int64_t episodeId)> chooseEpisode;
    std::function<void(QWidget* context)> openDownloads;
    std::function<void(QWidget* context, const std::vector<ExportEpisodeCandidate>& candidates)> openExport;
};

// The clips the timeline shows: the preview's, or, while it has none and no episode is chosen,
// the first episode's shots that have a video and a duration, in shot order.
std::vector<WorkbenchPreviewClip> previewTimelineClips(const WorkbenchPreviewSnapshot& snapshot);

// The clips as the first-clip start compares them: the project, then each clip's id, video and
// duration.
QString previewClipSignature(std::optional<std::int64_t> projectId, const std::vector<WorkbenchPreviewClip>& clips);

// The storyboard of the clip shown (the playing one, else the first); none without clips.
std::optional<StoryboardItem> previewCurrentShot(const WorkbenchPreviewSnapshot& snapshot,
                                                 const PreviewPlaybackState& playback);

struct PreviewEpisodeEntry final {
    std::int64_t id = 0;
    QString label;

    bool operator==(const PreviewEpisodeEntry&) const = default;
};

// The strip's episodes: the copy's, else one for the current shot's episode (1 without a shot).
std::vector<PreviewEpisodeEntry> previewEpisodeEntries(const WorkbenchPreviewState& preview,
                                                       const std::optional<StoryboardItem>& currentShot);
// The chosen episode, else the first entry's; none without entries.
std::optional<std::int64_t> selectedPreviewEpisode(const WorkbenchPreviewState& preview,
                                                   const std::vector<PreviewEpisodeEntry>& entries);

// Export needs one episode the service knows, selected or not.
bool canOpenExport(const std::vector<ExportEpisodeCandidate>& candidates);

// The episodes to pick from: a column of 30 px buttons (wide) or a 40 px row of 92 × 36 pills.
class PreviewEpisodeStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtonHeight = 30;
    static constexpr int kPillWidth = 92;
    static constexpr int kPillHeight = 36;
    static constexpr int kRowHeight = 40;

    PreviewEpisodeStrip(bool vertical, std::function<void(std::int64_t)> onChoose, QWidget* parent = nullptr);

    // Rebuilds the entries only when they or the selection changed.
    void setEntries(std::vector<PreviewEpisodeEntry> entries, std::optional<std::int64_t> selected);
    const std::vector<PreviewEpisodeEntry>& entries() const { return m_entries; }
    std::optional<std::int64_t> selected() const { return m_selected; }
    QList<QAbstractButton*> buttons() const { return m_buttons; }

private:
    bool m_vertical;
    std::function<void(std::int64_t)> m_onChoose;
    std::vector<PreviewEpisodeEntry> m_entries;
    std::optional<std::int64_t> m_selected;
    bool m_built = false;
    QBoxLayout* m_layout;
    QList<QAbstractButton*> m_buttons;
};

// A narrow footer tile: icon, then the label (16, bold); half opacity while disabled.
class PreviewActionTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;
    static constexpr int kIconSize = 23;

    PreviewActionTile(const QString& label, const QIcon& icon, QWidget* parent = nullptr);
    // "preview-mobile-primary-" and "download" for "下载", "export" for "导出视频", else the label.
    static QString keyFor(const QString& label);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

// Step 4's content: the chosen episode's clips in the player beside the episode strip, the
// timeline below, and the ways out (export and download). From 600 px the action bar sits on
// top; narrower, a scrolling column over a footer of two tiles. Playback and zoom live in the
// provider scope, so they outlive the page; only a space key-down is the page's shortcut.
class WorkbenchPreviewPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideFrom = 600;
    static constexpr int kStripWidth = 126;

    WorkbenchPreviewPage(platform::ProviderRef ref, WorkbenchPreviewSnapshot snapshot,
                         WorkbenchPreviewPageCallbacks callbacks, PreviewPlayerFactory makePlayer,
                         QWidget* parent = nullptr);
    ~WorkbenchPreviewPage() override;

    // A new snapshot from the preview step; equal ones change nothing.
    void setSnapshot(WorkbenchPreviewSnapshot snapshot);
    const WorkbenchPreviewSnapshot& snapshot() const { return m_snapshot; }
    // Storyboards being regenerated: their clips are dimmed and ignore taps.
    void setBusyStoryboardIds(std::set<QString> ids);

    bool isWide() const { return m_wide; }
    bool showsFailure() const;
    PreviewPlayerSurface* player() const { return m_player; }
    PreviewTimelineView* timeline() const { return m_timeline; }
    PreviewEpisodeStrip* strip() const { return m_strip; }
    PreviewPlaybackNotifier& playback() const { return *m_playback; }
    QWidget* shortcuts() const { return m_shortcuts; }
    QAbstractButton* exportButton() const { return m_export; }
    QAbstractButton* downloadButton() const { return m_download; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout(bool wide);
    QWidget* buildWide();
    QWidget* buildNarrow();
    QWidget* buildFailureView(QWidget* parent);
    QWidget* buildPlayerPanel(QWidget* parent);
    void makeActions(QWidget* parent, bool tiles);
    void usePlayback(std::int64_t projectId);
    void refresh();
    void checkFirstClip();
    void chooseEpisode(std::int64_t episodeId);

    platform::ProviderRef m_ref;
    WorkbenchPreviewSnapshot m_snapshot;
    WorkbenchPreviewPageCallbacks m_callbacks;
    PreviewPlayerFactory m_makePlayer;
    std::shared_ptr<PreviewPlaybackNotifier> m_playback;
    QMetaObject::Connection m_playbackConnection;
    std::shared_ptr<PreviewTimelineZoom> m_zoom;
    std::set<QString> m_busyIds;
    QString m_signature;
    bool m_wide = true;
    bool m_laidOut = false;

    QVBoxLayout* m_root;
    QWidget* m_shortcuts;
    PreviewPlayerSurface* m_player;
    PreviewTimelineView* m_timeline;
    QPointer<QWidget> m_body;
    QPointer<QStackedLayout> m_mainStack;
    QPointer<QWidget> m_mainView;
    QPointer<QWidget> m_failureView;
    QPointer<QWidget> m_stage;  // the narrow layout's 16:9 player stage
    QPointer<PreviewEpisodeStrip> m_strip;
    QPointer<QAbstractButton> m_export;
    QPointer<QAbstractButton> m_download;
};

}  // namespace corvane
