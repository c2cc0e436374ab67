/*
 * Puts QMediaPlayer and its audio output behind the system player interface and exports the entry
 * through which the module is used. Calls go straight to the QMediaPlayer, and its signals come
 * back as the interface's own.
 */
#include "runner/services/qt_system_media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace corvane::runner {

namespace {

class QtSystemMediaPlayer : public platform::SystemMediaPlayer {
public:
    QtSystemMediaPlayer() {
        m_player.setAudioOutput(&m_audio);
        // Three playback states become a yes or no: paused and stopped both emit false, so going
        // from paused to stopped emits false again.
        connect(&m_player, &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
        connect(&m_player, &QMediaPlayer::positionChanged, this, &SystemMediaPlayer::positionChanged);
        connect(&m_player, &QMediaPlayer::durationChanged, this, &SystemMediaPlayer::durationChanged);
        // The error code is dropped; listeners get the message alone.
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString& message) { emit errorOccurred(message); });
    }

    void setSource(const QUrl& source) override { m_player.setSource(source); }
    void setVideoOutput(QObject* output) override { m_player.setVideoOutput(output); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    void setPosition(qint64 milliseconds) override { m_player.setPosition(milliseconds); }
    qint64 position() const override { return m_player.position(); }
    qint64 duration() const override { return m_player.duration(); }
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

private:
    // Declared before the player, so it is destroyed after the player that uses it.
    QAudioOutput m_audio;
    QMediaPlayer m_player;
};

}  // namespace

std::unique_ptr<platform::SystemMediaPlayer> QtSystemMediaPlayback::createPlayer() {
    return std::make_unique<QtSystemMediaPlayer>();
}

}  // namespace corvane::runner

// The module's entry: the runner opens this library at the first use of the system player.
extern "C" Q_DECL_EXPORT corvane::platform::SystemMediaPlayback* corvaneCreateSystemMediaPlayback() {
    // The caller takes ownership; DeferredSystemMediaPlayback puts it into a unique_ptr.
    return new corvane::runner::QtSystemMediaPlayback;
}
