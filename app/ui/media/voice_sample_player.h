#pragma once

#include "app/ui/media/video_player_factory.h"
#include "platform/video_playback.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

// Plays one short voice sample at a time for the voice picker and the dubbing panel. A later
// toggle wins over an earlier one still opening; failures return it to idle without a word.
class VoiceSamplePlayer : public QObject {
    Q_OBJECT

public:
    explicit VoiceSamplePlayer(VideoPlayerFactory factory = VideoPlayerFactory(), QObject* parent = nullptr);
    ~VoiceSamplePlayer() override;

    // The voice whose sample plays, or none.
    const std::optional<QString>& playingVoiceId() const { return m_playingVoiceId; }
    bool isReleased() const { return m_released; }
    int loadGeneration() const { return m_generation; }
    // The player of the sample now loading or playing; for the owner's view only.
    platform::VideoPlayerController* currentController() const { return m_current.get(); }

    // Plays the voice's sample, or stops it when that voice is playing already.
    QCoro::Task<void> toggle(QString voiceId, QString audioUrl);
    QCoro::Task<void> stop();
    // Ends the player for good: every later call does nothing and no listener hears of it again.
    void release();

signals:
    // The playing voice changed.
    void changed();

private:
    QCoro::Task<void> releaseCurrent();
    void abandonLoad(const std::shared_ptr<platform::VideoPlayerController>& controller, int generation,
                     bool pauseFirst = true);
    bool isCurrentLoad(const std::shared_ptr<platform::VideoPlayerController>& controller, int generation) const;
    void notify();

    VideoPlayerFactory m_factory;
    std::shared_ptr<platform::VideoPlayerController> m_current;
    QMetaObject::Connection m_completionListener;
    std::optional<QString> m_playingVoiceId;
    int m_generation = 0;
    bool m_released = false;
};

}  // namespace corvane
