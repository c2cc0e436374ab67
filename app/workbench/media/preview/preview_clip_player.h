#pragma once

#include "app/workbench/kit/preview_player_surface.h"
#include "app/workbench/media/player/clip_preview_controller.h"
#include "platform/clock.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace corvane {

class ShotPreviewPlayerFrame;

// The source key of the selected clip; none without a selection in the list or a video URL.
std::optional<ClipSourceKey> previewClipSourceKey(const PreviewClipPlayerInputs& inputs);

// Plays the selected clip of the episode: a clip with video through its ClipPreviewController,
// one without on a 50 ms ticker over its duration, so the playhead and captions run on as if a
// video played. Positions and ends go to the owner, which keeps the selection.
class PreviewClipPlayer final : public PreviewPlayerSurface {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTick{50};
    static constexpr char kPlaceholderKey[] = "preview-player-placeholder";

    PreviewClipPlayer(ClipPreviewController::PlayerFactory playerFactory,
                      ClipPreviewController::StandbyFactory standbyFactory, MediaUrlResolver resolver,
                      platform::Clock& clock, QWidget* parent = nullptr);
    ~PreviewClipPlayer() override;

    void setCallbacks(PreviewClipPlayerCallbacks callbacks) override { m_callbacks = std::move(callbacks); }
    void setInputs(PreviewClipPlayerInputs inputs) override;
    const PreviewClipPlayerInputs& inputs() const override { return m_inputs; }

    // Clamped to 0..1; a value equal to the current one changes nothing.
    void setVolume(double volume);
    double volume() const { return m_volume; }
    ClipPreviewController* controller() const { return m_controller.get(); }
    ShotPreviewPlayerFrame* frame() const { return m_frame; }
    std::int64_t tickerPositionMs() const { return m_tickPosition; }

private:
    bool selectedHasVideo() const;
    const WorkbenchPreviewClip* selectedClip() const;
    void loadSelected();
    void syncTicker(const std::optional<PreviewClipPlayerInputs>& previous);
    void startTicker();
    void stopTicker();
    void tick();
    void endTickerClip();
    void onControllerChanged();
    void afterFrame(std::function<void()> report);
    void refresh();

    std::unique_ptr<ClipPreviewController> m_controller;
    platform::Clock& m_clock;
    PreviewClipPlayerInputs m_inputs;
    bool m_started = false;
    PreviewClipPlayerCallbacks m_callbacks;
    ShotPreviewPlayerFrame* m_frame = nullptr;
    QWidget* m_placeholder = nullptr;
    double m_volume = 1.0;
    bool m_sliderShown = false;

    platform::ClockTimer m_ticker;
    bool m_tickerRunning = false;
    std::optional<int> m_tickIndex;
    std::int64_t m_tickPosition = 0;
    std::int64_t m_tickStart = 0;
    int m_tickCount = 0;
    bool m_tickEnded = false;

    std::optional<ClipSourceKey> m_lastSource;
    std::optional<ClipSourceKey> m_endedSource;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace corvane
