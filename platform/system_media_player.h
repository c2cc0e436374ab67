#pragma once

#include <QObject>
#include <QUrl>

#include <memory>

namespace corvane::platform {

inline constexpr auto kSystemMediaChannel = "corvane/system_media";

// A player of the system's media framework, for screens that ask for the system player.
class SystemMediaPlayer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SystemMediaPlayer() override = default;

    virtual void setSource(const QUrl& source) = 0;
    // The video goes to this output (a QVideoWidget or QVideoSink); null: none.
    virtual void setVideoOutput(QObject* output) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual bool isPlaying() const = 0;

signals:
    void playingChanged(bool playing);
    void positionChanged(qint64 milliseconds);
    void durationChanged(qint64 milliseconds);
    void errorOccurred(const QString& message);
};

class SystemMediaPlayback {
public:
    virtual ~SystemMediaPlayback() = default;
    virtual std::unique_ptr<SystemMediaPlayer> createPlayer() = 0;
};

}  // namespace corvane::platform
