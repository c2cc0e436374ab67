#pragma once

#include "app/ui/media/video_player_factory.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/media/dubbing/dubbing_line_set.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppVideoController;
class VoiceSamplePlayer;

inline constexpr auto kDubbingLoadFailedMessage = "配音与字幕数据加载失败";
inline constexpr auto kDubbingRegenerateFailedMessage = "分镜重新生成提交失败，请重试";

// A shot's dialogue as the preview step read it (the storyboard detail carries none).
struct ShotDialogueRecord final {
    std::int64_t storyboardId = 0;
    QString linesJson;

    bool operator==(const ShotDialogueRecord&) const = default;
};

// What the dubbing panel needs of its workbench page; the page binds it.
struct ShotDubbingServices {
    std::function<WorkbenchState()> state;
    // The storyboard's edit lock: true while it is being generated.
    std::function<bool(const QString& storyboardId)> isGenerating;
    // The shot's detail item (StoryboardDetailCache.load); none when there is no detail.
    std::function<QCoro::Task<std::optional<StoryboardItem>>(std::int64_t storyboardId,
                                                              std::optional<StoryboardItem> item)>
        loadDetail;
    // Regenerates the shot with the edited dialogue; none: the control stays disabled.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(StoryboardItem item, QString payload)> regenerate;
    VideoPlayerFactory players;
};

// The shot's picture: the image, with its video over it when it has one (a play/pause button at
// the bottom right), and on wide layouts the subtitle over both.
class ShotDubbingPreview : public QWidget {
    Q_OBJECT

public:
    ShotDubbingPreview(StoryboardItem item, QString subtitle, bool wide, VideoPlayerFactory players,
                       QWidget* parent = nullptr);
    ~ShotDubbingPreview() override;

    QString previewUrl() const { return m_item.videoUrl.trimmed(); }
    AppVideoController* videoController() const { return m_controller.get(); }
    bool isPlaying() const;
    AppButton* playButton() const { return m_play; }
    // Drops the video (a load still under way is dropped when it ends).
    void releaseVideo();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadVideo();
    void refreshVideo();
    QCoro::Task<void> togglePlay();

    StoryboardItem m_item;
    bool m_wide;
    VideoPlayerFactory m_players;
    QWidget* m_aspect;
    QWidget* m_image;
    QLabel* m_subtitle = nullptr;
    QWidget* m_videoLayer = nullptr;
    QWidget* m_surface = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_failure = nullptr;
    AppButton* m_play = nullptr;
    std::shared_ptr<AppVideoController> m_controller;
    QMetaObject::Connection m_listener;
    QString m_loadedUrl;
    std::optional<QString> m_error;
    int m_generation = 0;
};

// The dubbing and subtitles panel of one shot: wide from 600 px (lines, preview, history
// columns), narrow below (header, preview, lines, bottom bar).
class ShotDubbingPanel : public AppDialogContent {
    Q_OBJECT

public:
    ShotDubbingPanel(StoryboardItem item, std::int64_t projectId, std::int64_t storyboardId,
                     std::optional<ShotDialogueRecord> dialogue, ShotDubbingServices services, QWidget* parent = nullptr);
    ~ShotDubbingPanel() override;

    QRect layoutIn(const QRect& area) override;
    bool isWide() const { return m_wide; }
    const DubbingLineSet& lines() const { return m_lines; }
    bool isSubmitting() const { return m_submitting; }
    const std::optional<QString>& errorText() const { return m_error; }
    ShotDubbingPreview* preview() const { return m_preview; }
    AppButton* regenerateButton() const { return m_regenerate; }
    VoiceSamplePlayer& samplePlayer() const { return *m_player; }

    void editLineText(std::size_t index, const QString& text);
    QCoro::Task<void> regenerate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshControls();
    QWidget* buildWide();
    QWidget* buildNarrow();
    QWidget* buildLineList(bool compact);
    AppButton* buildRegenerate();
    void openHistory();

    StoryboardItem m_item;
    std::int64_t m_projectId;
    std::int64_t m_storyboardId;
    std::optional<ShotDialogueRecord> m_dialogue;
    ShotDubbingServices m_services;
    DubbingLineSet m_lines;
    std::unique_ptr<VoiceSamplePlayer> m_player;
    bool m_submitting = false;
    std::optional<QString> m_error;
    bool m_wide = true;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    ShotDubbingPreview* m_preview = nullptr;
    AppButton* m_regenerate = nullptr;
    QLabel* m_errorLabel = nullptr;
    bool m_followsRoute = false;
};

// From a storyboard id as text: checks the ids and the edit lock, loads the detail and opens the
// panel over context behind a black barrier at 0.85. Every failure is a toast; never throws.
QCoro::Task<void> openShotDubbingPanel(QPointer<QWidget> context, ShotDubbingServices services, QString storyboardId,
                                       std::optional<ShotDialogueRecord> dialogue = std::nullopt);
// The same for an item of the step, without the edit lock, loading through the item.
QCoro::Task<void> openShotDubbingPanelForStoryboard(QPointer<QWidget> context, ShotDubbingServices services,
                                                    StoryboardItem item);

}  // namespace corvane
