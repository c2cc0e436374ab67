#pragma once

#include "app/workbench/media/preview/preview_clip_player.h"
#include "app/workbench/media/preview/preview_timeline_view.h"
#include "platform/provider_scope.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <set>

class QLabel;
class QVBoxLayout;

namespace corvane {

class WorkbenchController;
class PreviewPlaybackNotifier;
class PreviewTimelineZoom;

// What the preview step asks of the rooms around it; an unbound hook does nothing.
struct PreviewStepHooks {
    std::function<void(QWidget* context, const QString& storyboardId)> openShotDetail;
    std::function<void(QWidget* context, const QString& clipId)> openDialogueLines;
    // Storyboards being regenerated: their clips are dimmed and ignore taps.
    std::function<std::set<QString>()> busyIds;
};

// Step 4 of the workbench: the episode's player above its timeline, following the page's
// preview state, the project's playback state and the app's timeline zoom. Narrow, it stacks
// the stage header, the player and the compact timeline.
class PreviewStepFrame final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideFrom = 600;

    PreviewStepFrame(platform::ProviderRef ref, std::int64_t sessionKey, PreviewStepHooks hooks,
                     QWidget* parent = nullptr);
    ~PreviewStepFrame() override;

    PreviewClipPlayer* player() const { return m_player; }
    PreviewTimelineView* timeline() const { return m_timeline; }
    PreviewPlaybackNotifier& playback() const { return *m_playback; }
    bool isWide() const { return m_wide; }
    // Asks the rooms again (the busy clips) and rebuilds the step.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void startFirstClip();

    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<PreviewPlaybackNotifier> m_playback;
    std::shared_ptr<PreviewTimelineZoom> m_zoom;
    std::shared_ptr<platform::Clock> m_clock;
    PreviewStepHooks m_hooks;
    QWidget* m_header = nullptr;
    QWidget* m_stage = nullptr;
    PreviewClipPlayer* m_player = nullptr;
    PreviewTimelineView* m_timeline = nullptr;
    QVBoxLayout* m_column = nullptr;
    QString m_signature;
    bool m_wide = true;
    std::int64_t m_projectId = 0;
};

}  // namespace corvane
