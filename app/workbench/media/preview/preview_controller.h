#pragma once

#include "app/workbench/core/workbench_cancellation_token.h"
#include "app/workbench/core/workbench_preview_loading.h"
#include "app/workbench/core/workbench_preview_state.h"
#include "app/workbench/core/workbench_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// The dialogue data of one storyboard; none when there is none to show.
using PreviewDialogueLoader = std::function<QCoro::Task<std::optional<PreviewDialogueLoad>>(
    std::int64_t projectId, std::int64_t storyboardId, WorkbenchCancellationToken cancel)>;
// By default no storyboard has dialogue data.
extern const platform::Provider<const PreviewDialogueLoader> previewDialogueLoaderProvider;

// At most this many storyboards' dialogue loads run at once.
inline constexpr std::size_t kPreviewDialogueLoadsAtOnce = 4;

// The user-facing text of a preview failure: an app error's (a failed request's) table text,
// else "预览加载失败，请稍后重试".
QString previewFailureMessage(const std::exception_ptr& error);

// Loads what the preview step shows of one project's copy and keeps the newest result: every
// load cancels the one before it, and only a load that is still the newest, for the project and
// copy the state still shows, publishes. A superseded load returns the stale snapshot.
class PreviewController final : public std::enable_shared_from_this<PreviewController> {
public:
    struct Sources {
        // The timeline half of an episode load (of the copy's default episode without an id).
        PreviewTimelineLoader timeline;
        // The context half (the copy's episodes and the chosen episode's clips); may be absent.
        std::optional<PreviewTimelineLoader> status;
        PreviewDialogueLoader dialogue;
    };

    explicit PreviewController(Sources sources);

    const WorkbenchPreviewState& state() const { return m_state; }
    std::int64_t generation() const { return m_generation; }

    // One episode of the copy the state shows (its project stays the state's). `cancel` (the
    // workbench's) also ends this load.
    QCoro::Task<WorkbenchPreviewState> loadPreviewTimeline(std::int64_t episodeId, std::int64_t projectId,
                                                           std::int64_t scriptCopyId,
                                                           WorkbenchCancellationToken cancel = {});
    // The copy's default episode with its dialogue texts and the copy's storyboards; the state
    // moves to this project and copy.
    QCoro::Task<WorkbenchPreviewState> loadPreviewDialogueTracks(std::optional<std::int64_t> contentVersion,
                                                                 std::int64_t projectId, std::int64_t scriptCopyId,
                                                                 std::vector<StoryboardItem> storyboards,
                                                                 WorkbenchCancellationToken cancel = {});

    // Everything below runs inside the loads; public for their free helpers.
    struct Load {
        std::int64_t generation = 0;
        WorkbenchCancellationToken token;
        std::int64_t projectId = 0;
        std::int64_t scriptCopyId = 0;
    };
    Load begin(std::int64_t projectId, std::int64_t scriptCopyId, const WorkbenchCancellationToken& outer);
    bool isCurrent(const Load& load) const;
    void publish(WorkbenchPreviewState state) { m_state = std::move(state); }
    const Sources& sources() const { return m_sources; }

private:
    Sources m_sources;
    std::int64_t m_generation = 0;
    WorkbenchCancellationToken m_current;
    WorkbenchPreviewState m_state;
};

// One controller per project page, over the shared timeline load and the dialogue provider.
extern const platform::FamilyProvider<PreviewController, std::int64_t> previewControllerProvider;

// workbenchPreviewLoaderProvider bound to the project's controller's episode load.
platform::ProviderOverride workbenchPreviewLoaderFromController();

}  // namespace corvane
