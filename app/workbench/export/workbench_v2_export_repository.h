#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/export/export_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class ApiClient;
class WorkbenchV2ProjectRepository;

namespace platform {
class Clock;
}

inline constexpr char kExportNothingSelected[] = "请至少选择一个可导出的分集";
inline constexpr char kExportCancelled[] = "操作已取消";
inline constexpr char kExportStillProcessing[] = "导出仍在处理中，请稍后返回查看";
inline constexpr char kExportReused[] = "已复用现有成片";
inline constexpr char kExportDone[] = "导出完成";
inline constexpr char kExportPartlyDone[] = "部分分集导出完成，失败分集可重试";
inline constexpr char kExportNoCopy[] = "当前项目没有可导出的剧本副本";
inline constexpr char kExportContextMismatch[] = "导出上下文与当前项目不一致";
inline constexpr char kExportNoBatchId[] = "导出请求未返回批次标识";
inline constexpr char kActiveExportInvalidData[] = "V2 active export returned invalid data";

// The project's current copy and its episodes; a project without a current copy raises StateError.
using ExportContextResolver = std::function<QCoro::Task<ExportContext>(std::int64_t projectId)>;
// Resolves through the project record and the copy's detail.
ExportContextResolver exportContextResolverOver(std::shared_ptr<WorkbenchV2ProjectRepository> projects,
                                                std::shared_ptr<ApiClient> api);

// The episode timeline GET: project id, copy id, episode id -> the timeline object.
using EpisodeTimelineReader =
    std::function<QCoro::Task<nlohmann::json>(std::int64_t projectId, std::int64_t scriptCopyId, std::int64_t episodeId)>;

// The service side of the export step: export batches created and followed to their end, and the
// export records of a project. Every method fails with app errors only: the workbench errors and
// the mapped HTTP errors as they are, anything else as the generic error.
class WorkbenchV2ExportRepository {
public:
    static constexpr int kMaxPolls = 120;
    static constexpr std::chrono::seconds kPollInterval{30};

    struct Dependencies {
        std::shared_ptr<ApiClient> api;
        std::shared_ptr<platform::Clock> clock;
        ExportContextResolver resolveContext;
        // The episode timeline GET (fetchEpisodeTimeline); none reads no timelines.
        EpisodeTimelineReader readTimeline;
    };

    explicit WorkbenchV2ExportRepository(Dependencies dependencies);

    // Exports the selected episodes of the project's current copy and follows the batch every 30 s,
    // at most 120 times, and never past `deadline`: a poll that could not end before it is not
    // started, and the export ends with "导出仍在处理中，请稍后返回查看" while the batch goes on.
    QCoro::Task<ExportBatchResult> exportVideo(WorkbenchCancellationToken cancellation,
                                               std::vector<ExportEpisodeCandidate> episodes, QString clientMutationId,
                                               std::int64_t projectId, std::optional<QDateTime> deadline = std::nullopt);

    // The cached records of this run's exports, the active export and each episode's last exports,
    // later sources replacing earlier ones by export id.
    QCoro::Task<std::vector<ExportRecord>> fetchExportRecords(std::int64_t projectId);

    // The records cached for the project by successful exports, in the order they were stored.
    std::vector<ExportRecord> cachedRecords(std::int64_t projectId) const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace corvane
