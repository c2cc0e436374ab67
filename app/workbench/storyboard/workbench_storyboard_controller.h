#pragma once

#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_step_loads.h"
#include "app/workbench/storyboard/records/storyboard_records.h"
#include "platform/notifier.h"
#include "platform/single_flight.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace corvane {

class AppDialogRoute;
class WorkbenchCommitTarget;
class WorkbenchV2StoryboardRepository;

inline constexpr auto kStoryboardDetailLoadFailedMessage = "分镜详情加载失败";
inline constexpr auto kStoryboardGeneratingMessage = "该分镜正在生成，暂不可编辑";

// How the detail of an open shot detail dialog stands.
struct StoryboardDetailLoadState final {
    enum class Status { loading, loaded, failed };

    Status status = Status::loading;
    std::optional<StoryboardDetail> detail;  // loaded

    bool operator==(const StoryboardDetailLoadState&) const = default;
};
using StoryboardDetailLoad = platform::Notifier<StoryboardDetailLoadState>;

// What the shot detail dialog's content is built from: the item with the loaded history covers
// once they are there, the page's state when it opened, and the load it follows.
struct StoryboardDetailDialogModel {
    StoryboardItem item;
    WorkbenchState state;
    std::shared_ptr<StoryboardDetailLoad> load;
};
// Builds the dialog's content (its loading, detail and failure forms); none opens nothing.
using StoryboardDetailDialogContent = std::function<QWidget*(StoryboardDetailDialogModel model)>;

// Whether a cached item still answers for a requested one: only the versions the request knows
// (content and prompt version from 1, a non-empty hash) are compared.
bool storyboardVersionsAgree(const StoryboardItem& requested, const StoryboardItem& cached);

// The storyboard side of a workbench page: the list of the current copy read into the state
// (latest load wins), a shot's detail read once and kept while its versions hold, the detail
// opening with its edit lock and toasts, and the shots' editing drafts. Everything is committed
// through the page's tickets, so a result for a page that moved on is dropped.
class WorkbenchStoryboardController {
public:
    struct Dependencies {
        std::weak_ptr<WorkbenchCommitTarget> target;
        std::shared_ptr<WorkbenchV2StoryboardRepository> repository;
        // Whether the shot of that id is being generated (locked); empty: its status says so.
        std::function<bool(const WorkbenchState& state, const QString& storyboardId)> isGenerating;
        StoryboardDetailDialogContent dialogContent;
    };

    explicit WorkbenchStoryboardController(Dependencies dependencies);
    ~WorkbenchStoryboardController();
    WorkbenchStoryboardController(const WorkbenchStoryboardController&) = delete;
    WorkbenchStoryboardController& operator=(const WorkbenchStoryboardController&) = delete;

    // Reads the copy's list (the given copy, else the state's) under the load key "storyboards:"
    // + copy id and applies it while the page still shows that project and copy. Without a copy
    // id of at least 1 nothing is read: skipped. A failed read applies nothing: failed.
    QCoro::Task<StepLoadOutcome> loadStoryboardsForCopy(std::int64_t projectId,
                                                        std::optional<WorkbenchCommandTicket> scope = std::nullopt,
                                                        std::optional<std::int64_t> scriptCopyId = std::nullopt);

    // The shot's detail: the cached one while the item's set versions (content and prompt
    // version, hash) agree with it, else one shared read per shot. None without a project, a
    // copy or a positive id, and when the read fails or no longer counts.
    QCoro::Task<std::optional<StoryboardItem>> fetchStoryboardItemDetail(StoryboardItem item);

    // The detail with the history covers of the shot of that id, the state's item standing in for
    // the detail read. None without a project or a copy; the reads' failures pass through.
    QCoro::Task<std::optional<StoryboardDetail>> loadStoryboardDetail(std::int64_t storyboardId);

    // From a card or a link: checks the id and the edit lock, loads the detail and opens its
    // dialog over context. Tells every failure by a toast and never throws.
    QCoro::Task<void> openStoryboardDetail(QPointer<QWidget> context, QString storyboardId);

    // The shot detail dialog over a black barrier at 0.85; without a detail it loads one and the
    // content follows the load. Null when there is no context or no content to show.
    AppDialogRoute* openStoryboardDetailDialog(QWidget* context, StoryboardItem item,
                                               std::optional<StoryboardDetail> detail = std::nullopt);

    // The draft under the item's trimmed id, made and committed when the state has none.
    ShotPromptDraft ensureStoryboardDraft(const StoryboardItem& item);

    bool isStoryboardGenerating(const QString& storyboardId) const;
    // What the detail cache holds for the key.
    std::optional<StoryboardItem> cachedDetail(const StoryboardDetailKey& key) const;
    // A deleted or regenerated shot's detail is read afresh next time.
    void forgetDetail(const StoryboardDetailKey& key);
    void rememberDetail(const StoryboardDetailKey& key, const StoryboardItem& item);

    // The page's state (the default state once the page is gone), its target and the repository.
    WorkbenchState currentState() const;
    std::shared_ptr<WorkbenchCommitTarget> commitTarget() const;
    std::shared_ptr<WorkbenchV2StoryboardRepository> repository() const;

    struct Shared;
    // Another handle on the same storyboard state (one operation starting another).
    explicit WorkbenchStoryboardController(std::shared_ptr<Shared> shared);

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace corvane
