#pragma once

#include "app/workbench/export/workbench_v2_export_repository.h"
#include "platform/file_dialogs.h"
#include "standin/media_endpoints.h"
#include "tests/script/script_test_support.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

inline const std::string kExportsPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/exports";
inline const std::string kExportBatchPattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/exports/{batchId}";
inline const std::string kActiveExportPattern =
    "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/exports/active";

// The rows of the export dialog: each id selected unless listed in unselected.
std::vector<ExportEpisodeCandidate> exportRows(const std::vector<std::int64_t>& ids,
                                               const std::vector<std::int64_t>& unselected = {});

// The save panel of a user who picks a name in a folder, or cancels.
class FolderSavePanel final : public platform::FilePanels {
public:
    explicit FolderSavePanel(QString folder) : m_folder(std::move(folder)) {}
    QCoro::Task<std::optional<QString>> savePath(platform::SavePanelRequest request, QWidget*) override {
        offered.push_back(request);
        if (cancel || cancelCall == int(offered.size())) co_return std::nullopt;
        co_return m_folder + QLatin1Char('/') + request.suggestedName;
    }
    QCoro::Task<std::optional<QString>> openPath(platform::OpenPanelRequest, QWidget*) override { co_return std::nullopt; }

    std::vector<platform::SavePanelRequest> offered;
    bool cancel = false;
    int cancelCall = 0;  // 1: the first panel is cancelled, ...

private:
    QString m_folder;
};

QByteArray readFile(const QString& path);
// The media's length as ffprobe reads it; -1 when it cannot.
double probedSeconds(const QString& path);

// The error's own message (an app error's, else what()); empty when there is none.
QString errorText(const std::exception_ptr& error);

// A new copy of the project made its current one; the copy's id and its episodes' ids.
std::pair<std::int64_t, std::vector<std::int64_t>> seedCurrentCopy(standin::StandinServer& server, std::int64_t projectId);

// The copy's storyboards generated, the episode's shots (in order) done with these clips; a list
// longer than the episode's shots adds shots.
void giveEpisodeClips(standin::StandinServer& server, std::int64_t projectId, std::int64_t copyId,
                      std::size_t episodeIndex, const std::vector<standin::StandinClip>& clips);

// A project of kUserId with one current copy of two episodes of three shots on the stand-in, and
// the export repository over the fixture's client and manual clock.
class ExportRepositoryFixture : public ScriptCopyFixture {
public:
    ExportRepositoryFixture();

    void giveClips(std::size_t episodeIndex, const std::vector<standin::StandinClip>& clips) {
        giveEpisodeClips(standin(), m_projectId, m_copyId, episodeIndex, clips);
    }

    // Runs the task to its end, moving the manual clock on to each wait it arms while no
    // answer is awaited; the value, or the failure.
    template <typename T>
    std::pair<std::optional<T>, std::exception_ptr> drive(QCoro::Task<T> task);

    // Over the fixture's client and clock, reading the episode timelines with fetchEpisodeTimeline.
    std::shared_ptr<WorkbenchV2ExportRepository> makeRepository();

    std::int64_t m_projectId = 0;
    std::int64_t m_copyId = 0;
    std::vector<std::int64_t> m_episodeIds;
    std::shared_ptr<WorkbenchV2ExportRepository> m_repository;

private:
    bool driveUntil(const std::function<bool()>& done);
};

template <typename T>
std::pair<std::optional<T>, std::exception_ptr> ExportRepositoryFixture::drive(QCoro::Task<T> task) {
    auto value = std::make_shared<std::optional<T>>();
    auto failure = std::make_shared<std::exception_ptr>();
    auto finished = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> into, std::shared_ptr<std::exception_ptr> error,
                     std::shared_ptr<bool> done) -> QCoro::Task<void> {
        try {
            T result = co_await std::move(inner);
            into->emplace(std::move(result));
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    };
    auto running = runner(std::move(task), value, failure, finished);
    EXPECT_TRUE(driveUntil([finished] { return *finished; }));
    awaitTask(std::move(running));
    return {*value, *failure};
}

}  // namespace corvane::testing
