/*
 * Plays one video through libmpv and turns libmpv's events into player values and finished waits.
 * The first initialize starts openWhenLoaded, which waits for the library and then has open create
 * the handle, the render target and the load command. libmpv's callbacks may come on its own
 * threads, so they only post drainEvents and renderFrame to the player's thread, where the other
 * state is used. Requests are matched to their answers by reply id. Once closeNative has run, the
 * handle is null and the control methods send nothing more.
 */
#include "platform/libmpv/libmpv_player.h"

#include "platform/libmpv/libmpv_video_surface.h"
#include "platform/logger.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace corvane::platform {

namespace {

const QString kTag = QStringLiteral("video_playback.libmpv");
const QString kDisposedMessage = QStringLiteral("The player was disposed.");
constexpr char kTimeoutReason[] = "video open limit";
const QSize kProvisionalFrameSize(640, 360);

// Negative, infinite and NaN times become zero. The rest is rounded, not cut, so 1.5 gives 1500000
// and a double just under a whole microsecond does not lose one.
std::chrono::microseconds toMicros(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return std::chrono::microseconds{0};
    return std::chrono::microseconds{static_cast<std::int64_t>(std::llround(seconds * 1e6))};
}

// mpv's messages may name the address, whose query can carry a play token.
QString withoutQueries(QString text) {
    // A query runs from the question mark to the next white space or quote, so the words after it
    // survive: "open a.mp4?t=1 failed" becomes "open a.mp4?… failed".
    static const QRegularExpression query(QStringLiteral("\\?[^\\s\"']*"));
    return text.replace(query, QStringLiteral("?…")).trimmed();
}

}  // namespace

QString defaultLibmpvAudioOutputs() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("coreaudio,null");
#else
    return QStringLiteral("pipewire,pulse,alsa,null");
#endif
}

// Nothing native is made here. Only the render API is settled, and opening may still lower it to
// Software.
LibmpvPlayer::LibmpvPlayer(std::shared_ptr<LibmpvLibrary> library, QString id, VideoSource source,
                           LibmpvPlayerOptions options)
    : m_library(std::move(library)),
      m_id(std::move(id)),
      m_source(std::move(source)),
      m_options(std::move(options)),
      m_renderApi(resolveLibmpvRenderApi(m_options.renderApi)) {}

LibmpvPlayer::~LibmpvPlayer() {
    // First, so that no libmpv callback can reach the player while its members go.
    closeNative();
    // Waiters hold their own copies of the results: let them go on instead of hanging.
    for (auto& [id, reply] : m_replies) reply.complete();
    for (auto& waiter : m_seekWaiters) waiter.complete();
    m_opened.fail(VideoPlaybackError(kDisposedMessage));
}

// Every call waits for the same single opening, with its own cancel token and limit. Cancelling or
// timing out ends only that wait; the opening goes on, and a later call can still see it succeed.
// m_opening is not reset after a failure, so later calls get that failure instead of a new
// attempt.
QCoro::Task<void> LibmpvPlayer::initialize(CancelToken cancel, std::optional<VideoOpenLimit> limit) {
    if (m_disposed) throw VideoPlaybackError(kDisposedMessage);
    if (!m_opening) {
        m_opening = true;
        // Opens at once when libmpv is loaded; else once the first load is done.
        [[maybe_unused]] auto opening = openWhenLoaded();
    }
    const Completer<void> opened = m_opened;  // the player may go while we wait
    // A source of its own, so that the timer can end this wait without cancelling the caller's
    // token.
    CancelSource wait = CancelSource::linkedTo(std::vector<CancelToken>{cancel});
    // Tells the two endings apart: a timeout and the caller's own cancel both arrive below as
    // OperationCancelled.
    const auto timedOut = std::make_shared<bool>(false);
    ClockTimer timer;
    if (limit && limit->clock) {
        timer = limit->clock->singleShot(limit->within, nullptr, [wait, timedOut]() mutable {
            *timedOut = true;
            wait.cancel(QString::fromLatin1(kTimeoutReason));
        });
    }
    try {
        co_await opened.wait(wait.token());
    } catch (const OperationCancelled&) {
        if (*timedOut) throw VideoPlaybackTimeout(QStringLiteral("The video did not open in time."));
        throw;
    }
}

QCoro::Task<void> LibmpvPlayer::openWhenLoaded() {
    // The player can be destroyed during either wait below. Hence the guarded pointer, the local
    // share of the library, and wantsOpenGl read beforehand.
    QPointer self(this);
    const auto library = m_library;
    const bool wantsOpenGl = m_renderApi == LibmpvRenderApi::OpenGl;
    const LibmpvApi* api = nullptr;
    // Kept instead of handled in the catch, so that no member is touched before the check that the
    // player still exists.
    std::exception_ptr failure;
    try {
        api = co_await library->api();
    } catch (...) {
        failure = std::current_exception();
    }
    // The first OpenGL player also makes the GL share context, on a worker, after the load: two
    // loads at once hold the loader's lock longer than either.
    bool openGl = false;
    if (wantsOpenGl && !failure) openGl = co_await makeLibmpvShareContext();
    // The pointer is tested first, as m_disposed is itself a member. Whoever disposed or destroyed
    // the player has already dealt with m_opened.
    if (!self || m_disposed) co_return;
    if (wantsOpenGl && !openGl) m_renderApi = LibmpvRenderApi::Software;
    if (failure) {
        // The load's own error (the media layer's), as every player waiting on it gets it.
        m_opened.fail(failure);
        co_return;
    }
    m_mpv = api;
    try {
        open();
    } catch (const VideoPlaybackError& error) {
        // open can throw with the handle and the render target half set up. They are closed before
        // the failure is reported, because a resumed waiter may drop the player.
        closeNative();
        m_opened.fail(error);
    }
}

// A refused option is logged and the player goes on, so a libmpv built without some feature still
// opens.
void LibmpvPlayer::setOption(const char* name, const QByteArray& value) {
    const int result = m_mpv->setOptionString(m_handle, name, value.constData());
    if (result < 0) logWarning(kTag, QStringLiteral("Option %1 refused: %2").arg(QLatin1String(name), errorText(result)));
}

// Each step needs the one before: options, start, render target, observers, load command. A throw
// at any of them leaves the clean-up to openWhenLoaded.
void LibmpvPlayer::open() {
    // Set again although loading the library did so: other code may have changed the locale since,
    // and create would then return null.
    useLibmpvNumericLocale();
    m_handle = m_mpv->create();
    if (!m_handle) throw VideoPlaybackError(QStringLiteral("libmpv could not create a player."));
    // Service addresses play as plain media: no config files, scripts or URL helpers.
    setOption("config", "no");
    setOption("terminal", "no");
    setOption("load-scripts", "no");
    setOption("ytdl", "no");
    setOption("osc", "no");
    setOption("load-stats-overlay", "no");
    setOption("load-osd-console", "no");
    setOption("load-auto-profiles", "no");
    setOption("input-default-bindings", "no");
    setOption("input-vo-keyboard", "no");
    setOption("sub-auto", "no");
    setOption("audio-display", "no");
    // Decoding stays in software: no hardware decoder or its GL interop is probed.
    setOption("hwdec", "no");
    setOption("gpu-hwdec-interop", "no");
    // The render context below is the only video output; libmpv opens no window of its own.
    setOption("vo", "libmpv");
    const QString outputs = m_options.audioOutputs.isEmpty() ? defaultLibmpvAudioOutputs() : m_options.audioOutputs;
    setOption("ao", outputs.toUtf8());
    // Stay on the last frame at the end, paused, and keep the handle through a failed load.
    setOption("keep-open", "yes");
    setOption("idle", "yes");
    setOption("pause", "yes");
    // libmpv counts volume in percent, so 0.25 is sent as 25.0. Volume and looping chosen before
    // opening exist only in the value until these two lines pass them on.
    setOption("volume", QByteArray::number(std::clamp(value().volume, 0.0, 1.0) * 100.0, 'f', 1));
    setOption("loop-file", value().isLooping ? "inf" : "no");
    m_mpv->requestLogMessages(m_handle, "error");
    if (m_mpv->initialize(m_handle) < 0) throw VideoPlaybackError(QStringLiteral("libmpv could not start a player."));

    // Made before the load command, because the "libmpv" video output needs a render context by
    // the time video starts.
    m_target = makeLibmpvRenderTarget(m_renderApi);
    // A failed OpenGL target is replaced once by a software one; a failed software target ends the
    // opening. m_renderApi has to follow the change, since createSurface picks the widget from it.
    if (!m_target->create(*m_mpv, m_handle)) {
        m_target.reset();
        if (m_renderApi != LibmpvRenderApi::OpenGl) throw VideoPlaybackError(QStringLiteral("No video renderer."));
        m_renderApi = LibmpvRenderApi::Software;
        m_target = makeLibmpvRenderTarget(m_renderApi);
        if (!m_target->create(*m_mpv, m_handle)) throw VideoPlaybackError(QStringLiteral("No video renderer."));
    }
    m_mpv->renderContextSetUpdateCallback(m_target->context(), &LibmpvPlayer::onRenderUpdate, this);

    // All use id 0, as handleProperty tells them apart by name. The formats must agree with its
    // casts: a flag is read as int, a size as a 64-bit integer, a time as double.
    m_mpv->observeProperty(m_handle, 0, "pause", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, 0, "eof-reached", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, 0, "time-pos", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, 0, "duration", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, 0, "dwidth", MPV_FORMAT_INT64);
    m_mpv->observeProperty(m_handle, 0, "dheight", MPV_FORMAT_INT64);
    // In place before the load command, so that the events of loading wake drainEvents.
    m_mpv->setWakeupCallback(m_handle, &LibmpvPlayer::onWakeup, this);

    // A path goes as a file URL, so that nothing in it reads as one of mpv's own protocols.
    const QString location = m_source.kind == VideoSource::Kind::File
                                 ? QUrl::fromLocalFile(QFileInfo(m_source.location).absoluteFilePath()).toString()
                                 : m_source.location;
    const QByteArray target = location.toUtf8();
    const char* command[] = {"loadfile", target.constData(), nullptr};
    // This id is kept apart from m_replies: a failed reply to it fails the opening, while a good
    // one only means the command was taken. The video counts as open later, in finishRestart.
    m_loadReplyId = ++m_lastReplyId;
    const int sent = m_mpv->commandAsync(m_handle, m_loadReplyId, command);
    if (sent < 0) throw VideoPlaybackError(QStringLiteral("The video could not be loaded: ") + errorText(sent));
}

// Does nothing without a handle, so dispose, a failed opening and the destructor can each call it.
void LibmpvPlayer::closeNative() {
    if (!m_handle) return;
    // No callback runs once these return: libmpv calls them under the locks these take.
    m_mpv->setWakeupCallback(m_handle, nullptr, nullptr);
    // The render context must be gone before the handle it belongs to is destroyed.
    if (m_target) m_target->destroy();
    m_target.reset();
    m_mpv->terminateDestroy(m_handle);
    m_handle = nullptr;
}

// libmpv may call this on any thread and forbids calling back into it from here, so it only posts.
// The flag folds a burst into one: ten wakeups before the drain runs post a single drain. With the
// player as context, Qt drops the posted call if the player is destroyed first.
void LibmpvPlayer::onWakeup(void* self) {
    auto* player = static_cast<LibmpvPlayer*>(self);
    if (player->m_eventsPosted.exchange(true)) return;
    QMetaObject::invokeMethod(player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
}

// Works like onWakeup with a flag of its own, so waiting events and waiting frames do not hold
// each other back.
void LibmpvPlayer::onRenderUpdate(void* self) {
    auto* player = static_cast<LibmpvPlayer*>(self);
    if (player->m_renderPosted.exchange(true)) return;
    QMetaObject::invokeMethod(player, [player] { player->renderFrame(); }, Qt::QueuedConnection);
}

void LibmpvPlayer::drainEvents() {
    // Cleared before the queue is read: an event arriving during the loop then posts another
    // drain. Cleared afterwards, its wakeup could be lost.
    m_eventsPosted = false;
    if (!m_handle) return;
    // The whole batch is gathered in this copy, so listeners get one change instead of one per
    // event.
    VideoPlayerValue next = value();
    Pending pending;
    for (;;) {
        // The zero timeout makes this return at once when the queue is empty. An event's data
        // lasts only until the next call, so it is handled before the loop goes round.
        const mpv_event* event = m_mpv->waitEvent(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event, next, pending);
    }
    // Done once after the batch, since pause and eof-reached can both change in it.
    refreshPlayState(next);
    if (m_provisionalFrame && !m_videoSize.isEmpty()) {
        m_provisionalFrame = false;
        // Posted, so that listeners of frameRendered run after this batch's value is set.
        QMetaObject::invokeMethod(this, [this] {
            if (m_target) drawFrame();
        }, Qt::QueuedConnection);
    }
    // Listeners may dispose or drop this player: from here on only locals are used.
    setValue(std::move(next));
    // Completed after setValue, so that a caller resumed here already reads the new value.
    for (auto& done : pending.completed) done.complete();
    for (auto& [failed, message] : pending.failed) failed.fail(VideoPlaybackError(message));
}

// Sorts one event into next and pending. Nothing is completed or announced here, because that
// could run outside code in the middle of the batch.
void LibmpvPlayer::handleEvent(const mpv_event& event, VideoPlayerValue& next, Pending& pending) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handleProperty(*static_cast<const mpv_event_property*>(event.data), next);
        break;
    case MPV_EVENT_FILE_LOADED:
        m_fileLoaded = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Only the first restart after the file has loaded opens the video; later ones come from
        // seeks or loops.
        if (m_fileLoaded && !m_openedOnce) m_restartOpens = true;
        // The seeks have arrived, but their callers wait in m_landing until time-pos has been read
        // back. Two quick seeks may share one restart, and both are then released by it.
        for (auto& waiter : std::exchange(m_seekWaiters, {})) m_landing.push_back(waiter);
        readAfterRestart(next, pending);
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY:
        handleRead(event, next, pending);
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString message = QStringLiteral("The video could not be played: ") + errorText(end->error);
            // Before the opening an error fails the callers of initialize. Afterwards nobody waits
            // on m_opened, so the error goes into the value.
            if (m_openedOnce) {
                next.errorDescription = message;
            } else {
                pending.failed.emplace_back(m_opened, message);
            }
        }
        // No restart will follow for this file, so waiting seeks are released without an error.
        for (auto& waiter : std::exchange(m_seekWaiters, {})) pending.completed.push_back(waiter);
        for (auto& waiter : std::exchange(m_landing, {})) pending.completed.push_back(waiter);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        if (event.reply_userdata == m_loadReplyId && event.error < 0) {
            pending.failed.emplace_back(m_opened, QStringLiteral("The video could not be loaded: ") + errorText(event.error));
        }
        const auto reply = m_replies.find(event.reply_userdata);
        // Normal for the load command, whose id is not in the map.
        if (reply == m_replies.end()) break;
        if (event.error < 0) {
            pending.failed.emplace_back(reply->second, errorText(event.error));
        } else {
            pending.completed.push_back(reply->second);
        }
        m_replies.erase(reply);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* line = static_cast<const mpv_event_log_message*>(event.data);
        logDebug(kTag, QStringLiteral("%1: %2").arg(QString::fromUtf8(line->prefix),
                                                      withoutQueries(QString::fromUtf8(line->text))));
        break;
    }
    default:
        break;
    }
}

// Serves both observed changes and the reads made after a restart. A property without a value is
// skipped, and what was known before stays.
void LibmpvPlayer::handleProperty(const mpv_event_property& property, VideoPlayerValue& next) {
    if (property.format == MPV_FORMAT_NONE || !property.data) return;
    const QByteArray name(property.name);
    if (name == "time-pos") {
        next.position = toMicros(*static_cast<const double*>(property.data));
    } else if (name == "duration") {
        m_duration = *static_cast<const double*>(property.data);
        next.duration = toMicros(m_duration);
    } else if (name == "pause") {
        m_paused = *static_cast<const int*>(property.data) != 0;
    } else if (name == "eof-reached") {
        m_endReached = *static_cast<const int*>(property.data) != 0;
    } else if (name == "dwidth" || name == "dheight") {
        (name == "dwidth" ? m_width : m_height) = *static_cast<const std::int64_t*>(property.data);
        // Width and height come as separate properties. A first dwidth of 1280 changes no size;
        // dheight 720 then makes it 1280x720.
        if (m_width > 0 && m_height > 0) {
            m_videoSize = QSize(static_cast<int>(m_width), static_cast<int>(m_height));
            // Held back until the video is open; finishRestart then publishes it together with
            // isInitialized.
            if (m_openedOnce) next.size = m_videoSize;
        }
    }
}

// Only a request libmpv accepted is recorded. A refused one gets no reply, and waiting for it
// would keep m_reads from ever emptying.
void LibmpvPlayer::readProperty(const char* name, mpv_format format) {
    const auto id = ++m_lastReplyId;
    if (m_mpv->getPropertyAsync(m_handle, id, name, format) >= 0) m_reads.emplace(id, QByteArray(name));
}

// Observed changes may arrive later than the restart itself, so the values are asked for: only the
// position after a seek, and also duration and size at the opening. The last reply leads to
// finishRestart.
void LibmpvPlayer::readAfterRestart(VideoPlayerValue& next, Pending& pending) {
    readProperty("time-pos", MPV_FORMAT_DOUBLE);
    if (m_restartOpens) {
        readProperty("duration", MPV_FORMAT_DOUBLE);
        readProperty("dwidth", MPV_FORMAT_INT64);
        readProperty("dheight", MPV_FORMAT_INT64);
    }
    if (m_reads.empty()) finishRestart(next, pending);  // nothing could be asked
}

void LibmpvPlayer::handleRead(const mpv_event& event, VideoPlayerValue& next, Pending& pending) {
    const auto read = m_reads.find(event.reply_userdata);
    if (read == m_reads.end()) return;
    // Removed even when the read failed, since the restart finishes when no read is left.
    m_reads.erase(read);
    // A property libmpv cannot give (no video track: no size) reads as nothing.
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    if (event.error >= 0 && property) handleProperty(*property, next);
    if (m_reads.empty()) finishRestart(next, pending);
}

// Reports the opening once, at the first restart. A file without a picture opens too, with size
// 0x0. Callers of seekTo are released here, when the value already holds the position read back.
void LibmpvPlayer::finishRestart(VideoPlayerValue& next, Pending& pending) {
    if (m_restartOpens && !m_openedOnce) {
        m_openedOnce = true;
        next.isInitialized = true;
        next.duration = toMicros(m_duration);
        next.size = m_videoSize.isEmpty() ? QSize(0, 0) : m_videoSize;
        pending.completed.push_back(m_opened);
    }
    m_restartOpens = false;
    for (auto& waiter : std::exchange(m_landing, {})) pending.completed.push_back(waiter);
}

void LibmpvPlayer::refreshPlayState(VideoPlayerValue& next) const {
    // Until the video is open, the value claims neither playing nor completed.
    if (!m_openedOnce) return;
    // Reaching the end stops playing whatever the pause flag says. With a duration of 10 s and a
    // last frame at 9.96 s, the position below becomes 10 s.
    next.isPlaying = !m_paused && !m_endReached;
    next.isCompleted = m_endReached;
    // The last frame shows a little before the end; the media did end.
    if (m_endReached && next.duration.count() > 0) next.position = next.duration;
}

void LibmpvPlayer::renderFrame() {
    // Cleared first, as in drainEvents, so that an update arriving during the drawing posts
    // another call.
    m_renderPosted = false;
    // A call posted earlier may run after closeNative has dropped the target.
    if (!m_target || !m_target->context()) return;
    // libmpv expects this call after each update callback. Its flags say whether there is a new
    // frame; without one nothing is drawn.
    const std::uint64_t flags = m_mpv->renderContextUpdate(m_target->context());
    if ((flags & MPV_RENDER_UPDATE_FRAME) != 0) drawFrame();
}

void LibmpvPlayer::drawFrame() {
    // A frame must be drawn at once, or mpv's core waits for it. Before the size is known it
    // goes into a provisional picture and is drawn again at its size as soon as that is known.
    const bool known = !m_videoSize.isEmpty();
    m_target->render(known ? m_videoSize : kProvisionalFrameSize);
    m_provisionalFrame = !known;
    ++m_frames;
    // A listener may drop the last reference to the player, so it is held until the signal has
    // returned.
    const auto keep = weak_from_this().lock();
    emit frameRendered();
}

QString LibmpvPlayer::errorText(int error) const { return QString::fromUtf8(m_mpv->errorString(error)); }

// Commands, property changes and reads take ids from one counter, so no reply can match two of
// them. The entry must exist before drainEvents sees the reply, which would otherwise be ignored.
std::uint64_t LibmpvPlayer::nextReplyId() {
    const auto id = ++m_lastReplyId;
    m_replies.emplace(id, Completer<void>());
    return id;
}

// sent is the immediate result of the request. A negative one means no reply will come, so the
// entry is removed and the error thrown here. QCoro tasks start at once, so the look-up runs
// before the event loop can deliver the reply.
QCoro::Task<void> LibmpvPlayer::awaitReply(std::uint64_t id, int sent) {
    const auto found = m_replies.find(id);
    if (found == m_replies.end()) co_return;
    // A copy, because handleEvent erases the map entry before the reply is completed.
    const Completer<void> reply = found->second;
    if (sent < 0) {
        m_replies.erase(found);
        throw VideoPlaybackError(errorText(sent));
    }
    co_await reply.wait();
}

QCoro::Task<void> LibmpvPlayer::setFlag(const char* name, bool on) {
    if (!m_handle) co_return;
    int flag = on ? 1 : 0;
    const auto id = nextReplyId();
    const int sent = m_mpv->setPropertyAsync(m_handle, id, name, MPV_FORMAT_FLAG, &flag);
    co_await awaitReply(id, sent);
}

// Before the video is open this does nothing, and the wish to play is not remembered.
QCoro::Task<void> LibmpvPlayer::play() {
    if (!m_handle || !m_openedOnce) co_return;
    QPointer self(this);
    // At the end, playing starts over.
    if (m_endReached) co_await seekTo(std::chrono::microseconds{0});
    // The player may be gone after the seek. If it was only disposed, setFlag finds no handle and
    // returns.
    if (!self) co_return;
    co_await setFlag("pause", false);
}

QCoro::Task<void> LibmpvPlayer::pause() {
    if (!m_handle || !m_openedOnce) co_return;
    co_await setFlag("pause", true);
}

// The target is held within the video: for one of 10 s, 12 s becomes 10 s and -1 s becomes 0. A
// duration of zero means it is unknown and sets no upper bound.
QCoro::Task<void> LibmpvPlayer::seekTo(std::chrono::microseconds position) {
    if (!m_handle || !m_openedOnce) co_return;
    auto target = std::max(position, std::chrono::microseconds{0});
    if (value().duration.count() > 0) target = std::min(target, value().duration);
    // Six fixed decimals keep every microsecond and avoid an exponent: 1500000 becomes "1.500000".
    const QByteArray seconds = QByteArray::number(double(target.count()) / 1e6, 'f', 6);
    // "exact" lands on the time asked for instead of a nearby key frame.
    const char* command[] = {"seek", seconds.constData(), "absolute+exact", nullptr};
    const Completer<void> landed;
    // Registered before the command is sent, so that the restart it causes finds the waiter.
    m_seekWaiters.push_back(landed);
    const auto id = nextReplyId();
    const int sent = m_mpv->commandAsync(m_handle, id, command);
    co_await awaitReply(id, sent);
    // The reply above only says that the command was carried out; this waits until playback has
    // restarted and the new position is in the value.
    co_await landed.wait();
}

QCoro::Task<void> LibmpvPlayer::setVolume(double volume) {
    // NaN passes through std::clamp unchanged, so it is turned into 0 first. 1.4 becomes 1.0, sent
    // as 100.
    const double clamped = std::clamp(std::isfinite(volume) ? volume : 0.0, 0.0, 1.0);
    auto next = value();
    next.volume = clamped;
    setValue(next);
    // Checked after setValue, whose listeners may have disposed the player. Without a handle yet,
    // the value alone carries the volume and open applies it.
    if (!m_handle) co_return;
    double mpvVolume = clamped * 100.0;
    const auto id = nextReplyId();
    const int sent = m_mpv->setPropertyAsync(m_handle, id, "volume", MPV_FORMAT_DOUBLE, &mpvVolume);
    co_await awaitReply(id, sent);
}

QCoro::Task<void> LibmpvPlayer::setLooping(bool looping) {
    if (m_disposed) co_return;
    auto next = value();
    next.isLooping = looping;
    setValue(next);
    if (!m_handle) co_return;
    const QByteArray mode = looping ? "inf" : "no";
    // For a string libmpv takes the address of a char pointer, without const. It only reads the
    // text.
    char* data = const_cast<char*>(mode.constData());
    const auto id = nextReplyId();
    const int sent = m_mpv->setPropertyAsync(m_handle, id, "loop-file", MPV_FORMAT_STRING, &data);
    co_await awaitReply(id, sent);
}

QCoro::Task<void> LibmpvPlayer::dispose() {
    if (m_disposed) co_return;
    // Set before anything else, so that a repeated call returns and an opening still waiting for
    // the library stops when it resumes.
    m_disposed = true;
    closeNative();
    Pending pending;
    // Control calls waiting for a reply end normally, since their wish no longer matters; callers
    // waiting for the opening get an error. Both are moved into locals because listeners of
    // disposed() may drop the player.
    for (auto& [id, reply] : std::exchange(m_replies, {})) pending.completed.push_back(reply);
    for (auto& waiter : std::exchange(m_seekWaiters, {})) pending.completed.push_back(waiter);
    if (!m_opened.isDone()) pending.failed.emplace_back(m_opened, kDisposedMessage);
    const auto keep = weak_from_this().lock();
    emit disposed();
    for (auto& done : pending.completed) done.complete();
    for (auto& [failed, message] : pending.failed) failed.fail(VideoPlaybackError(message));
    co_return;
}

// The widget must match the render target. As opening can fall back to Software, the choice is
// final only once the video is open.
QWidget* LibmpvPlayer::createSurface(QWidget* parent) {
    if (m_renderApi == LibmpvRenderApi::OpenGl) return new LibmpvOpenGlSurface(this, parent);
    return new LibmpvSoftwareSurface(this, parent);
}

// Before opening and after closing there is no target: the image is then null, the texture 0 and
// the size invalid.
QImage LibmpvPlayer::frameImage() const { return m_target ? m_target->image() : QImage(); }

unsigned int LibmpvPlayer::frameTexture() const { return m_target ? m_target->texture() : 0; }

QSize LibmpvPlayer::frameSize() const { return m_target ? m_target->frameSize() : QSize(); }

std::shared_ptr<VideoPlayerBackend> makeLibmpvVideoBackend(std::shared_ptr<LibmpvLibrary> library,
                                                           LibmpvPlayerOptions options) {
    return std::make_shared<LibmpvVideoBackend>(std::move(library), std::move(options));
}

LibmpvVideoBackend::LibmpvVideoBackend(std::shared_ptr<LibmpvLibrary> library, LibmpvPlayerOptions options)
    : m_library(std::move(library)), m_options(std::move(options)) {}

// The players share the library, so libmpv is loaded once for all of them. The number only keeps
// the ids of this backend's players apart.
std::shared_ptr<VideoPlayerController> LibmpvVideoBackend::createPlayer(VideoSource source) {
    const QString id = QStringLiteral("libmpv-%1").arg(++m_created);
    return std::make_shared<LibmpvPlayer>(m_library, id, std::move(source), m_options);
}

}  // namespace corvane::platform
