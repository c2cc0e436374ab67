#pragma once

#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/storyboard/screens/storyboard_card_model.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "platform/cancel_token.h"
#include "platform/clock.h"
#include "platform/completer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace corvane {

class AppBadge;
class AppIconButton;
class AppTween;
class StoryboardCardPromptPreview;
class WorkbenchAssetImage;

// What a card plays its preview through: the player layer's factory and resolver, and the clock
// the 15 s open limit runs on.
struct StoryboardCardMedia {
    std::shared_ptr<const VideoPlayerFactory> factory;
    std::shared_ptr<const MediaUrlResolver> resolver;
    platform::Clock* clock = nullptr;
};

struct StoryboardCardInputs {
    std::optional<std::int64_t> projectId;
    std::optional<std::int64_t> scriptCopyId;
    StoryboardItem item;
    // The selected shot's loaded detail: only then is the generate-video action computed.
    std::optional<StoryboardItem> videoDraft;
    std::vector<WorkbenchAsset> mentionAssets;
    bool selected = false;
    bool wide = true;  // the screen is at least 600 px wide
    bool busy = false;
    std::function<void(const StoryboardItem&)> onSelect;
    std::function<void(const StoryboardItem&)> onEditDetail;
    std::function<void(const StoryboardItem&)> onEditPrompt;
    // The generate-video action of a loaded detail; unbound: no callback.
    std::function<StoryboardShotVideoAction(const StoryboardItem& detail)> videoAction;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(StoryboardItem)> onDelete;
    std::function<void()> onCancel;  // given only while a regeneration of the shot is queued
};

// One shot of the storyboard grid: its cover, its muted video while the pointer rests on it (or
// at once when it has no cover), its status, its prompt with the mentioned assets and, selected
// in the wide layout, its actions.
class StoryboardCard : public QWidget {
    Q_OBJECT

public:
    StoryboardCard(StoryboardCardInputs inputs, StoryboardCardMedia media, QWidget* parent = nullptr);
    ~StoryboardCard() override;

    // New inputs for the same card: the preview is dropped only when the source changed.
    void setInputs(StoryboardCardInputs inputs);
    const StoryboardCardInputs& inputs() const { return m_inputs; }

    bool hasActions() const { return m_inputs.onEditPrompt || m_inputs.videoAction; }
    bool isHovered() const { return m_hovered; }
    bool isDeleting() const { return m_deleting; }
    // The attached preview player and the generation of loads, for what the card shows.
    AppVideoController* attachedController() const { return m_attached.get(); }
    int loadGeneration() const { return m_generation; }
    QWidget* videoSurface() const { return m_surface; }

    // Shares a load in progress for the same key; none when the load failed or was overtaken.
    QCoro::Task<std::shared_ptr<AppVideoController>> acquirePlayerController(PlayerSourceKey key);
    QCoro::Task<void> playPreview();
    void pausePreview();
    void releasePreview();
    // The delete callback once; its failure clears the mark and passes on.
    QCoro::Task<WorkbenchCommandOutcome<>> runBusyAction();

    QSize sizeHint() const override { return {240, 296}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct PendingLoad {
        PlayerSourceKey key;
        platform::Completer<std::shared_ptr<AppVideoController>> done;
    };

    void build();
    void refresh();
    void place();
    void showVideoIfReady();
    void attach(std::shared_ptr<AppVideoController> controller, PlayerSourceKey key);
    int infoHeight() const;
    static QCoro::Task<void> loadPreview(QPointer<StoryboardCard> card, StoryboardCardMedia media, PlayerSourceKey key,
                                         int generation, std::shared_ptr<PendingLoad> pending,
                                         platform::CancelToken cancel);
    void startInlinePreview();

    StoryboardCardInputs m_inputs;
    StoryboardCardMedia m_media;
    bool m_hovered = false;
    bool m_deleting = false;
    int m_generation = 0;
    std::shared_ptr<AppVideoController> m_attached;
    std::optional<PlayerSourceKey> m_attachedKey;
    std::shared_ptr<PendingLoad> m_pending;
    platform::CancelSource m_lifetime;

    AppTween* m_frame = nullptr;  // 0 → 1: the gold border
    AppTween* m_veil = nullptr;   // the cover's veil opacity
    AppTween* m_moreOpacity = nullptr;
    WorkbenchAssetImage* m_cover = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_veilView = nullptr;
    QPointer<QWidget> m_surface;
    AppBadge* m_badge = nullptr;
    AppIconButton* m_more = nullptr;
    AppIconButton* m_delete = nullptr;
    QWidget* m_busyOverlay = nullptr;
    QLabel* m_busyText = nullptr;
    QWidget* m_cancelPill = nullptr;
    AppIconButton* m_cancel = nullptr;
    QLabel* m_header = nullptr;
    QLabel* m_moreMark = nullptr;
    QLabel* m_title = nullptr;
    StoryboardCardPromptPreview* m_prompt = nullptr;
    QWidget* m_actions = nullptr;
    AppIconButton* m_editPrompt = nullptr;
    AppIconButton* m_editDetail = nullptr;
    QWidget* m_generate = nullptr;
};

}  // namespace corvane
