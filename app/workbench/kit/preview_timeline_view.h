#pragma once

#include "app/workbench/core/workbench_preview_state.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/kit/timeline_scale.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QScrollArea;

namespace corvane {

enum class PreviewTrackType { video, voice, subtitle };
QString toString(PreviewTrackType type);  // "PreviewTrackType.voice"

struct PreviewTimelineInputs {
    std::vector<WorkbenchPreviewClip> clips;
    std::vector<StoryboardItem> storyboards;  // for the video row's thumbnails
    std::optional<int> selectedIndex;
    std::int64_t positionInClipMs = 0;
    double pixelsPerSecond = 50;
    std::set<QString> busyIds;  // clips whose storyboard is being regenerated
    bool showZoomControls = true;
    double labelWidth = 56;
};

struct PreviewTimelineCallbacks {
    std::function<void(const QString& clipId)> onSelectClip;
    std::function<void(const QString& clipId)> onSelectDialogueClip;
    std::function<void(std::int64_t episodeMs)> onSeek;
    std::function<void()> onZoomIn;   // none: the button is disabled
    std::function<void()> onZoomOut;  // none: the button is disabled
};

class PreviewTimelineContent;
class PreviewTrackSnapshot;

// The episode's clips on three rows (video, dubbing, subtitles) under a ruler, with the
// playhead. Pressing or dragging seeks, a tap on a clip selects it, the buttons, Ctrl or Meta
// with the wheel and two fingers zoom (the owner changes the scale), the wheel scrolls sideways.
class PreviewTimelineView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kZoomBarHeight = 34;
    static constexpr int kRulerHeight = 28;
    static constexpr int kRowHeight = 32;
    static constexpr double kWheelStep = 30;
    static constexpr double kPinchThreshold = 0.05;
    static constexpr int kEdgeScroll = 50;

    explicit PreviewTimelineView(QWidget* parent = nullptr);
    ~PreviewTimelineView() override;

    void setCallbacks(PreviewTimelineCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setInputs(const PreviewTimelineInputs& inputs);
    const PreviewTimelineInputs& inputs() const { return m_inputs; }
    const TimelineScale& scale() const { return m_scale; }
    double playheadX() const;
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* content() const;

    // The pointer rules, in the content's coordinates; public for the content's event handlers.
    void pointerDown(int id, QPointF contentPos);
    void pointerMove(int id, QPointF contentPos);
    void pointerUp(int id);
    bool wheel(QPointF viewportPos, QPoint angleDelta, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placePlayhead();
    void holdSnapshot(bool held);
    void showAroundViewport();
    void seekTo(QPointF contentPos);
    void pinch();
    void zoomAt(double viewportX, bool in);
    void applyZoomAnchor();
    void autoScroll(double viewportX);
    int scrollX() const;

    PreviewTimelineInputs m_inputs;
    PreviewTimelineCallbacks m_callbacks;
    TimelineScale m_scale{{}, 0};
    QWidget* m_zoomBar = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QWidget* m_zoomIn = nullptr;
    QWidget* m_zoomOut = nullptr;
    QWidget* m_labels = nullptr;
    QScrollArea* m_scroll = nullptr;
    PreviewTimelineContent* m_content = nullptr;
    PreviewTrackSnapshot* m_snapshot = nullptr;  // over the content during a drag
    QWidget* m_playhead = nullptr;
    std::vector<QWidget*> m_tiles;  // row by row, clip by clip
    std::vector<QWidget*> m_rulerLabels;
    int m_shownFrom = -1;  // the content's x span whose tiles and labels are shown
    int m_shownTo = -1;

    std::map<int, QPointF> m_pointers;  // by id, in arrival order of ids
    std::vector<int> m_pointerOrder;
    bool m_dragging = false;
    double m_wheelAccumulator = 0;
    std::optional<double> m_pinchDistance;
    struct Anchor {
        std::int64_t timeMs;
        double viewportX;
    };
    std::optional<Anchor> m_anchor;
    bool m_anchorPending = false;
    // The clip under the press, for a tap: row and index.
    std::optional<std::pair<PreviewTrackType, int>> m_pressedClip;
    QPointF m_pressPos;
};

}  // namespace corvane
