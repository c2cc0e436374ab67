#pragma once

#include "app/ui/widgets/app_icon.h"
#include "platform/video_playback.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace corvane {

class AppIconButton;
class AppSpinner;
class AppTween;

// What the clip player hands the view; the view keeps nothing else.
struct ShotPreviewPlayerViewModel {
    platform::VideoPlayerController* controller = nullptr;  // the current clip's player, or none
    bool ready = false;         // the controller's published state is ready
    double aspectRatio = 1.0;   // of the current player, 1 when there is none
    bool failed = false;        // the published failed clip is the current clip
    bool noVideo = false;       // the selected clip has a blank video URL
    bool playing = false;
    QString caption;            // the selected clip's subtitle, or empty
    int clipIndex = 0;          // 0-based
    int clipCount = 0;

    bool operator==(const ShotPreviewPlayerViewModel&) const = default;
};

// The main layer: the first case that applies.
enum class ShotPreviewLook { video, noVideo, failed, loading };
ShotPreviewLook shotPreviewLook(const ShotPreviewPlayerViewModel& model);

// "片段 1 / 3" for index 0 of 3.
QString shotPreviewClipCounter(int clipIndex, int clipCount);
// "音量 50%" for 0.495: the nearest whole percent, halves away from zero.
QString shotPreviewVolumeLabel(double volume);
// The volume button's glyph: muted at 0, low below 0.5, full from 0.5.
AppGlyph shotPreviewVolumeGlyph(double volume);

// The preview step's picture: the clip's video (or its placeholder, loading or failure look) on
// black, the caption, the play/pause glyph and the clip counter.
class ShotPreviewPlayerView : public QWidget {
    Q_OBJECT

public:
    static constexpr char kSurfaceKey[] = "preview-player-surface";
    static constexpr char kLoadingKey[] = "preview-player-loading";
    static constexpr char kNoVideoKey[] = "preview-player-no-video";
    static constexpr char kFailedKey[] = "preview-player-failed";
    static constexpr char kCaptionKey[] = "preview-player-caption";
    static constexpr char kGlyphKey[] = "preview-player-play-glyph";
    static constexpr char kCounterKey[] = "preview-player-counter";
    static constexpr int kFadeMs = 200;
    static constexpr double kPausedGlyphOpacity = 0.6;

    explicit ShotPreviewPlayerView(QWidget* parent = nullptr);
    ~ShotPreviewPlayerView() override;

    void setModel(ShotPreviewPlayerViewModel model);
    const ShotPreviewPlayerViewModel& model() const { return m_model; }
    ShotPreviewLook look() const { return shotPreviewLook(m_model); }
    // The glyph's opacity now and where it is heading.
    double glyphOpacity() const;
    double glyphTargetOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncSurface();
    void refresh();
    void relayout();

    ShotPreviewPlayerViewModel m_model;
    QPointer<platform::VideoPlayerController> m_surfaceController;
    QPointer<QWidget> m_surface;
    AppSpinner* m_spinner = nullptr;
    QWidget* m_noVideo = nullptr;
    QWidget* m_failed = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_glyph = nullptr;
    QLabel* m_counter = nullptr;
    AppTween* m_glyphOpacity = nullptr;
};

// The view with its tap layer and the volume controls in the bottom right corner.
class ShotPreviewPlayerFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr char kHitLayerKey[] = "preview-player-hit-layer";
    static constexpr char kVolumeSliderKey[] = "preview-player-volume-slider";
    static constexpr char kVolumeButtonKey[] = "preview-player-volume-button";
    static constexpr char kVolumeBoxKey[] = "preview-player-volume-box";
    static constexpr int kEdge = 10;
    static constexpr int kSliderBoxWidth = 132;

    explicit ShotPreviewPlayerFrame(QWidget* parent = nullptr);

    ShotPreviewPlayerView* view() const { return m_view; }

    void setVolume(double volume);
    double volume() const { return m_volume; }
    void setVolumeSliderShown(bool shown);
    bool isVolumeSliderShown() const { return m_sliderShown; }

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setOnVolumeButton(std::function<void()> onVolumeButton) { m_onVolumeButton = std::move(onVolumeButton); }
    void setOnVolumeChanged(std::function<void(double)> onVolumeChanged) {
        m_onVolumeChanged = std::move(onVolumeChanged);
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();
    void tap();

    ShotPreviewPlayerView* m_view = nullptr;
    QWidget* m_hitLayer = nullptr;
    QWidget* m_volumeBox = nullptr;
    QSlider* m_slider = nullptr;
    AppIconButton* m_volumeButton = nullptr;
    AppTween* m_sliderOpacity = nullptr;
    double m_volume = 1.0;
    bool m_sliderShown = false;
    bool m_pressed = false;
    std::function<void()> m_onTap;
    std::function<void()> m_onVolumeButton;
    std::function<void(double)> m_onVolumeChanged;
};

}  // namespace corvane
