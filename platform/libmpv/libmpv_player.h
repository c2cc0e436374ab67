#pragma once

#include "platform/completer.h"
#include "platform/libmpv/libmpv_api.h"
#include "platform/libmpv/libmpv_backend.h"
#include "platform/libmpv/libmpv_library.h"
#include "platform/libmpv/libmpv_render_target.h"
#include "platform/video_playback.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace corvane::platform {

// One libmpv player drawn through the render API. mpv's threads only post wakeups to the UI
// loop; events, observed properties and frames are read there. Nothing here waits for libmpv:
// while a frame is pending, mpv's core waits for it to be drawn, so a synchronous property read
// would stall the UI loop (up to mpv's 200 ms render time-out); values come from observed
// properties and asynchronous reads.
class LibmpvPlayer final : public VideoPlayerController {
    Q_OBJECT

public:
    // Loads libmpv through library at the first initialise, if nothing loaded it yet.
    LibmpvPlayer(std::shared_ptr<LibmpvLibrary> library, QString id, VideoSource source, LibmpvPlayerOptions options);
    // Frees the native player when dispose() never ran.
    ~LibmpvPlayer() override;

    QString id() const override { return m_id; }
    const VideoSource& source() const override { return m_source; }

    QCoro::Task<void> initialize(CancelToken cancel = {}, std::optional<VideoOpenLimit> limit = std::nullopt) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seekTo(std::chrono::microseconds position) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setLooping(bool looping) override;
    QCoro::Task<void> dispose() override;
    bool isDisposed() const override { return m_disposed; }

    QWidget* createSurface(QWidget* parent) override;
    int renderedFrameCount() const override { return m_frames; }

    LibmpvRenderApi renderApi() const { return m_renderApi; }
    // The last frame drawn: an image in software, a texture of the shared GL contexts otherwise.
    QImage frameImage() const;
    unsigned int frameTexture() const;
    QSize frameSize() const;

private:
    struct Pending {
        std::vector<Completer<void>> completed;
        std::vector<std::pair<Completer<void>, QString>> failed;
    };

    static void onWakeup(void* self);
    static void onRenderUpdate(void* self);

    QCoro::Task<void> openWhenLoaded();
    void open();
    void setOption(const char* name, const QByteArray& value);
    void closeNative();
    void drainEvents();
    void handleEvent(const mpv_event& event, VideoPlayerValue& next, Pending& pending);
    void handleProperty(const mpv_event_property& property, VideoPlayerValue& next);
    // Playback restarted (opened or sought): reads position, duration and size, then finishes.
    void readAfterRestart(VideoPlayerValue& next, Pending& pending);
    void readProperty(const char* name, mpv_format format);
    void handleRead(const mpv_event& event, VideoPlayerValue& next, Pending& pending);
    void finishRestart(VideoPlayerValue& next, Pending& pending);
    void refreshPlayState(VideoPlayerValue& next) const;
    void renderFrame();
    void drawFrame();
    QString errorText(int error) const;

    // Sends an asynchronous request and awaits libmpv's reply; a failed reply throws.
    QCoro::Task<void> awaitReply(std::uint64_t id, int sent);
    std::uint64_t nextReplyId();
    QCoro::Task<void> setFlag(const char* name, bool on);

    const std::shared_ptr<LibmpvLibrary> m_library;
    const LibmpvApi* m_mpv = nullptr;  // set once libmpv is loaded, before the native player exists
    const QString m_id;
    const VideoSource m_source;
    const LibmpvPlayerOptions m_options;
    LibmpvRenderApi m_renderApi;

    mpv_handle* m_handle = nullptr;
    std::unique_ptr<LibmpvRenderTarget> m_target;
    std::atomic<bool> m_eventsPosted{false};
    std::atomic<bool> m_renderPosted{false};

    bool m_opening = false;
    bool m_fileLoaded = false;
    bool m_openedOnce = false;
    bool m_paused = true;
    bool m_endReached = false;
    bool m_disposed = false;
    int m_frames = 0;
    QSize m_videoSize;            // from observed properties and reads; empty while unknown
    std::int64_t m_width = 0;
    std::int64_t m_height = 0;
    double m_duration = 0.0;
    bool m_provisionalFrame = false;  // the last frame was drawn before the size was known
    std::uint64_t m_lastReplyId = 0;
    std::uint64_t m_loadReplyId = 0;
    std::map<std::uint64_t, QByteArray> m_reads;  // asynchronous property reads, by reply id
    bool m_restartOpens = false;
    std::vector<Completer<void>> m_landing;  // seeks that end with the restart being read
    Completer<void> m_opened;
    std::map<std::uint64_t, Completer<void>> m_replies;
    std::vector<Completer<void>> m_seekWaiters;  // resumed when playback restarts at the new position
};

// Makes libmpv players; the implementation behind the video playback service.
class LibmpvVideoBackend final : public VideoPlayerBackend {
public:
    explicit LibmpvVideoBackend(std::shared_ptr<LibmpvLibrary> library, LibmpvPlayerOptions options = {});

    QString name() const override { return QString::fromLatin1(kLibmpvBackendName); }
    std::shared_ptr<VideoPlayerController> createPlayer(VideoSource source) override;

private:
    std::shared_ptr<LibmpvLibrary> m_library;
    LibmpvPlayerOptions m_options;
    int m_created = 0;
};

}  // namespace corvane::platform
