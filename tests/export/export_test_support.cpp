#include "tests/export/export_test_support.h"

#include "app/core/app_error.h"
#include "app/workbench/copy/episode_timeline_reads.h"
#include "standin/storyboard_endpoints.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QProcess>

namespace corvane::testing {

// Numbers the rows from 1 in the order given and does not merge duplicates: ids 8, 7, 8 give three
// rows numbered 1, 2, 3. An id in the second list is unticked in each row it has.
std::vector<ExportEpisodeCandidate> exportRows(const std::vector<std::int64_t>& ids,
                                               const std::vector<std::int64_t>& unselected) {
    std::vector<ExportEpisodeCandidate> rows;
    std::int64_t number = 1;
    for (const auto id : ids) {
        const bool off = std::find(unselected.begin(), unselected.end(), id) != unselected.end();
        rows.push_back({.episodeId = id, .episodeNo = number++, .title = QStringLiteral("第%1集").arg(id),
                        .durationSeconds = 10, .inProgress = false, .selected = !off});
    }
    return rows;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double probedSeconds(const QString& path) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("format=duration"), QStringLiteral("-of"),
                                            QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    // -1 means ffprobe did not start or did not finish within a minute. Output that is not a
    // number gives 0 instead.
    if (!probe.waitForFinished(60'000)) return -1;
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

// No error gives an empty string. AppError is caught first so that its own message is used and not
// what().
QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppError& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

ExportRepositoryFixture::ExportRepositoryFixture() {
    m_projectId = seedScriptProject(1);
    m_copyId = copyIdsOf(m_projectId).front();
    // Kept in the copy's order, so a position in m_episodeIds is also the episode index that
    // giveEpisodeClips expects.
    for (const auto& episode : storedCopy(m_copyId).episodes) m_episodeIds.push_back(episode["episodeId"].get<std::int64_t>());
    m_repository = makeRepository();
}

// The project must already exist for the fixture's user. The lock covers the whole function
// because it works on references into the state; the ids are returned as copies and stay usable
// afterwards.
std::pair<std::int64_t, std::vector<std::int64_t>> seedCurrentCopy(standin::StandinServer& server, std::int64_t projectId) {
    const auto lock = server.lockState();
    auto& project = *server.state<standin::StandinWorkbenchProjects>().find(projectId, ProjectFixture::kUserId);
    auto& copies = server.state<standin::StandinScriptCopies>();
    auto& copy = copies.addCopy(projectId);
    copies.markCurrent(project, copy.scriptCopyId);
    std::vector<std::int64_t> episodeIds;
    for (const auto& episode : copy.episodes) episodeIds.push_back(episode["episodeId"].get<std::int64_t>());
    return {copy.scriptCopyId, episodeIds};
}

void giveEpisodeClips(standin::StandinServer& server, std::int64_t projectId, std::int64_t copyId,
                      std::size_t episodeIndex, const std::vector<standin::StandinClip>& clips) {
    const auto lock = server.lockState();
    auto& copy = *server.state<standin::StandinScriptCopies>().findCopy(projectId, copyId);
    copy.storyboardGenerated = true;
    auto& shots = copy.episodes[episodeIndex]["shots"];
    auto& boards = server.state<standin::StandinStoryboards>();
    // Clip i goes to shot i. When clips outnumber shots, the last shot is cloned with a fresh id,
    // so one shot and three clips end as three shots; boards are found by shot id, and a shared id
    // would leave one video for both. The episode needs at least one shot to clone, and shots
    // beyond the clips stay as they were.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (i >= shots.size()) {
            nlohmann::json shot = shots.back();
            shot["shotId"] = server.state<standin::StandinScriptCopies>().nextShotId++;
            shot["shotNo"] = std::int64_t(i + 1);
            shots.push_back(shot);
        }
        auto& board = boards.of(shots[i]["shotId"].get<std::int64_t>());
        board.status = "done";
        board.videoPath = standin::standinClipPath(clips[i]);
    }
}

std::shared_ptr<WorkbenchV2ExportRepository> ExportRepositoryFixture::makeRepository() {
    // The clock belongs to the fixture, so the shared pointer gets a deleter that does nothing.
    // The repository must therefore not be used after the fixture is gone.
    return std::make_shared<WorkbenchV2ExportRepository>(WorkbenchV2ExportRepository::Dependencies{
        .api = m_api,
        .clock = std::shared_ptr<platform::Clock>(&m_clock, [](platform::Clock*) {}),
        .resolveContext = exportContextResolverOver(m_projects, m_api),
        .readTimeline = [api = m_api](std::int64_t projectId, std::int64_t copyId, std::int64_t episodeId) {
            return fetchEpisodeTimeline(api, projectId, copyId, episodeId);
        },
    });
}

bool ExportRepositoryFixture::driveUntil(const std::function<bool()>& done) {
    // Testing done() before the advance keeps the clock still once the export has ended. One step
    // is one poll interval, so the time passed equals polls times 30 s.
    return waitUntil([&] {
        // The clock moves only while no answer is awaited, or the request's own time-out fires.
        if (!done() && m_api->httpClient().activeReplyCount() == 0 && m_clock.pendingCount() > 0)
            m_clock.advance(WorkbenchV2ExportRepository::kPollInterval);
        return done();
    });
}

}  // namespace corvane::testing
