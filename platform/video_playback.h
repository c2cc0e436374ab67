#pragma once

#include "platform/cancel_token.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace corvane::platform {

// A player could not open its source, or was used in a way its state does not allow.
class VideoPlaybackError : public std::exception {
public:
    explicit VideoPlaybackError(QString message);
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// The source did not open within the caller's limit.
class VideoPlaybackTimeout : public VideoPlaybackError {
public:
    using VideoPlaybackError::VideoPlaybackError;
};

// What a player plays: an address on the network, or a file the app itself chose.
struct VideoSource {
    enum class Kind { Network, File };

    Kind kind = Kind::Network;
    QString location;  // the URL text, or the file's path

    static VideoSource network(const QUrl& url) { return {Kind::Network, url.toString(QUrl::FullyEncoded)}; }
    static VideoSource file(const QString& path) { return {Kind::File, path}; }

    bool operator==(const VideoSource&) const = default;
};

// What a player shows about itself; replaced as a whole and signalled on every change.
struct VideoPlayerValue {
    std::chrono::microseconds duration{0};
    std::chrono::microseconds position{0};
    QSize size{0, 0};
    bool isPlaying = false;
    bool isInitialized = false;
    bool isCompleted = false;  // the position reached the end and nothing plays
    bool isLooping = false;
    double volume = 1.0;
    QString errorDescription;  // empty while nothing failed after the source opened

    // Width over height; 1 before initialisation, when a side is 0, or when the ratio is not positive.
    double aspectRatio() const;

    bool operator==(const VideoPlayerValue&) const = default;
};

// What a network source may be: http or https (in any case) with a host, or a data: URL. Without
// a host ("http:/a.wav", "https:///a.wav") libmpv would open the path as a local file, and a blob:
// URL only means something inside a web page, so neither plays.
bool isNetworkVideoAddress(const QUrl& url);

// How long initialise may take, on the caller's clock.
struct VideoOpenLimit {
    Clock* clock = nullptr;
    Clock::Duration within{0};
};

// One player of one source. Everything runs on the UI loop; no call blocks it. After dispose()
// every operation does nothing and the value no longer changes. Made as a shared object: it
// keeps itself alive while it signals, so a listener may drop the last reference.
class VideoPlayerController : public QObject, public std::enable_shared_from_this<VideoPlayerController> {
    Q_OBJECT

public:
    using QObject::QObject;
    ~VideoPlayerController() override = default;

    virtual QString id() const = 0;
    virtual const VideoSource& source() const = 0;

    const VideoPlayerValue& value() const { return m_value; }
    // Replaces the value (and signals it when it differs); the player keeps changing it from there.
    void setValue(VideoPlayerValue value);

    // Opens the source: resumes once the media is open, its duration and size known and the first
    // frame decoded, paused at the start. Throws VideoPlaybackError when the source cannot be
    // opened, VideoPlaybackTimeout past the limit and OperationCancelled when cancel fires.
    virtual QCoro::Task<void> initialize(CancelToken cancel = {}, std::optional<VideoOpenLimit> limit = std::nullopt) = 0;
    // Resume once the player took the request; before initialise they only remember volume and
    // looping.
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    // Resumes once playback stands at the new position.
    virtual QCoro::Task<void> seekTo(std::chrono::microseconds position) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;  // 0..1
    virtual QCoro::Task<void> setLooping(bool looping) = 0;
    // Frees the native player. Later calls return at once.
    virtual QCoro::Task<void> dispose() = 0;
    virtual bool isDisposed() const = 0;

    // A new widget, owned by parent, that draws this player's frames while the player lives.
    virtual QWidget* createSurface(QWidget* parent) = 0;
    // Frames drawn so far; a surface shown after the first one draws at once.
    virtual int renderedFrameCount() const = 0;

signals:
    void valueChanged();
    void frameRendered();
    void disposed();

private:
    VideoPlayerValue m_value;
};

// The implementation behind the app's video playback: it makes the players.
class VideoPlayerBackend {
public:
    virtual ~VideoPlayerBackend() = default;
    virtual QString name() const = 0;
    virtual std::shared_ptr<VideoPlayerController> createPlayer(VideoSource source) = 0;
};

// The video playback service of this process: its backend and the players alive by id.
// Start-up installs the libmpv backend once.
class VideoPlayback {
public:
    static VideoPlayback& instance();

    // Makes backend the implementation and starts with an empty player registry.
    void installBackend(std::shared_ptr<VideoPlayerBackend> backend);
    bool hasBackend() const { return static_cast<bool>(m_backend); }
    QString backend() const;  // the backend's name, empty when none is installed

    // A new player of source from the installed backend, registered until it is disposed.
    // Throws VideoPlaybackError when no backend is installed, or for a network source whose
    // address has no network scheme: nothing local opens as a network source.
    std::shared_ptr<VideoPlayerController> createPlayer(const VideoSource& source);

    // Players of this process that are not disposed yet.
    QStringList playerIds() const;

    // Forgets the backend and the players, so tests can start again.
    void resetForTesting();

private:
    VideoPlayback() = default;
    void forgetPlayer(const QString& id);

    std::shared_ptr<VideoPlayerBackend> m_backend;
    std::map<QString, std::weak_ptr<VideoPlayerController>> m_players;
};

}  // namespace corvane::platform
