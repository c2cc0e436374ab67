/*
 * Takes the selected episode from id to running playback: the loader supplies an address, the
 * factory a player for it, and the opened controller then replaces the current one. A timer set
 * from the address's expiry calls loadEpisode() again. Since loads can overlap, loadEpisode() and
 * dispose() raise m_generation, and a load compares its own number after each wait before it
 * touches the screen.
 */
#include "app/discover/inspiration_episode_player.h"

#include "app/core/crash_report_zone.h"
#include "app/ui/media/app_video_controller.h"

#include <QPointer>

namespace corvane {

namespace {

// Disposes a controller on its own; nobody waits for it.
QCoro::Task<void> releaseController(std::shared_ptr<AppVideoController> controller) {
    // The task's own shared_ptr keeps the controller alive until release() ends, even if the
    // player object has gone.
    if (!controller) co_return;
    try {
        co_await controller->release();
    } catch (...) {
        // A player that fails to close is gone from the screen all the same.
    }
}

}  // namespace

InspirationEpisodePlayer::InspirationEpisodePlayer(QList<qint64> episodeIds, InspirationPlaybackLoader loader,
                                                   platform::Clock* clock, InspirationPlayerFactory factory,
                                                   QObject* parent)
    : QObject(parent), m_episodeIds(std::move(episodeIds)), m_loader(std::move(loader)), m_clock(clock),
      m_factory(std::move(factory)) {}

InspirationEpisodePlayer::~InspirationEpisodePlayer() { dispose(); }

// Runs once, whether called directly or by the destructor. Raising the generation and cancelling
// the token stop a running load from installing its controller later.
void InspirationEpisodePlayer::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    ++m_generation;
    m_refreshTimer.cancel();
    m_cancel.cancel(QStringLiteral("the detail closed"));
    runInZone(releaseController(std::move(m_controller)));
    m_controller.reset();
}

void InspirationEpisodePlayer::setError(std::optional<QString> text) {
    if (text == m_errorText) return;
    m_errorText = std::move(text);
    emit changed();
}

QCoro::Task<void> InspirationEpisodePlayer::loadEpisode() {
    // An index outside the list returns before the generation is raised, so a load already running
    // is not outdated.
    if (m_disposed || m_selected < 0 || m_selected >= m_episodeIds.size()) co_return;
    const int generation = ++m_generation;
    setError(std::nullopt);
    co_await load(generation);
}

QCoro::Task<void> InspirationEpisodePlayer::load(int generation) {
    // This object may be destroyed during a wait, so self must be tested before any member is
    // read, including through isNewest().
    QPointer self(this);
    const qint64 episodeId = m_episodeIds.at(m_selected);
    // Taken before the first wait, because m_cancel may no longer exist after it.
    const platform::CancelToken cancel = m_cancel.token();
    std::shared_ptr<AppVideoController> opened;
    bool failed = false;
    try {
        if (!m_loader) throw std::runtime_error("no play-token loader");
        auto issuing = m_loader(episodeId);
        const InspirationPlaybackSource source = co_await std::move(issuing);
        if (!self || !isNewest(generation)) co_return;
        opened = std::make_shared<AppVideoController>(m_factory(source.url));
        auto opening = opened->initialize(cancel);
        co_await std::move(opening);
        if (!self || !isNewest(generation)) {
            runInZone(releaseController(std::move(opened)));
            co_return;
        }
        // The old controller stays alive in previous until changed() has been emitted, so
        // listeners can switch to the new one before the old is released.
        auto previous = std::move(m_controller);
        m_controller = std::move(opened);
        emit changed();
        // Playback starts once the episode is on screen.
        runInZone(m_controller->play());
        auto releasing = releaseController(std::move(previous));
        m_refreshTimer.cancel();
        // The division by 1000 brings now() to seconds. With expiry at 1000 and now at 700, the
        // timer is set for 1000 - 700 - 30 = 270 s. At zero or below no timer is set, which avoids
        // reloading in a tight loop.
        const qint64 delay = source.expiresAt - m_clock->now() / 1000 - kRefreshLeadSeconds;
        if (delay > 0) {
            m_refreshTimer = m_clock->singleShot(std::chrono::seconds(delay), this,
                                                 [this] { runInZone(loadEpisode()); });
        }
        co_await std::move(releasing);
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // Before the swap, opened still owns the new controller, which is released below. After
        // the swap it has been moved from and is empty, so the controller on screen is left alone.
        const bool current = self && opened == m_controller;
        if (opened && !current) runInZone(releaseController(std::move(opened)));
        if (self && isNewest(generation)) setError(kPlaybackFailedText);
    }
}

}  // namespace corvane
