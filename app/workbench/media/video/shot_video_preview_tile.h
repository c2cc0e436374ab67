#pragma once

#include "app/ui/media/app_video_controller.h"
#include "app/ui/media/video_player_factory.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/kit/player_source_key.h"
#include "platform/cancel_token.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QSlider;

namespace corvane {

class AppButton;
class AppSpinner;

// A shot's own video with a play bar: a spinner while it opens (15 s at most on the clock), the
// video with play, pause and a position slider once it is ready, "视频加载失败" with "重试"
// when it does not open. A later load wins; a player that opens for a source no longer asked
// for is released unseen.
class ShotVideoPreviewTile : public QWidget {
    Q_OBJECT

public:
    ShotVideoPreviewTile(StoryboardItem shot, std::shared_ptr<const VideoPlayerFactory> factory,
                         std::shared_ptr<const MediaUrlResolver> resolver, platform::Clock& clock,
                         QWidget* parent = nullptr);
    ~ShotVideoPreviewTile() override;

    void setShot(StoryboardItem shot);
    QCoro::Task<void> load(PlayerSourceKey key, int generation);

    bool isReady() const { return m_ready; }
    std::optional<QString> error() const { return m_error; }
    AppVideoController* controller() const { return m_controller.get(); }
    // "m:ss / m:ss".
    QString timeText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startLoad();
    void release();
    void refresh();
    void place();
    void repairValue();
    void togglePlay();

    StoryboardItem m_shot;
    std::shared_ptr<const VideoPlayerFactory> m_factory;
    std::shared_ptr<const MediaUrlResolver> m_resolver;
    platform::Clock& m_clock;
    platform::CancelSource m_lifetime;
    std::shared_ptr<AppVideoController> m_controller;
    std::optional<PlayerSourceKey> m_loadedKey;
    std::optional<QString> m_error;
    bool m_ready = false;
    double m_aspectRatio = 1.0;
    std::chrono::microseconds m_fallbackDuration{0};
    QSize m_fallbackSize{0, 0};
    int m_generation = 0;
    QMetaObject::Connection m_listener;

    QPointer<QWidget> m_surface;
    AppSpinner* m_spinner = nullptr;
    QWidget* m_failure = nullptr;
    QWidget* m_hitLayer = nullptr;
    QWidget* m_bar = nullptr;
    AppButton* m_play = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
};

// m:ss of a position.
QString shotVideoClock(std::chrono::microseconds position);

}  // namespace corvane
