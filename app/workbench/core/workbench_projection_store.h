#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/core/workbench_sync_stream.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace corvane {

// What the page header shows of the state.
struct WorkbenchPageHeader final {
    QString title;
    WorkbenchStep currentStep = WorkbenchStep::script;
    std::set<WorkbenchStep> completedSteps;
    bool scriptStepClosed = false;  // the step guard refuses a return to the script step
    bool exporting = false;
    bool exportCompleted = false;
    std::optional<WorkbenchBlockingTask> blockingTask;
    QString notice;

    bool operator==(const WorkbenchPageHeader&) const = default;
    std::size_t hash() const {
        return hashValues(title, currentStep, completedSteps, scriptStepClosed, exporting, exportCompleted,
                          blockingTask, notice);
    }
};

// What each step screen reads of the state; a screen rebuilds only when its own slice changes.
struct WorkbenchScriptSlice final {
    std::optional<std::int64_t> projectId;
    QString ideaText;
    std::vector<nlohmann::json> referencedAssets;
    QString scriptContent;
    QString pastedScriptText;
    EpisodeLimit episodeLimit;
    std::optional<WorkbenchProjectGenerationSettings> generationSettings;
    bool savingGenerationSettings = false;
    std::optional<WorkbenchVisualStyle> selectedStyle;
    std::optional<WorkbenchInputFile> inputFile;
    bool canUploadNewFile = true;
    bool scriptFileBusy = false;
    std::optional<std::int64_t> inputVersion;
    std::optional<std::int64_t> contextVersion;
    std::optional<WorkbenchBlockingTask> blockingTask;

    bool operator==(const WorkbenchScriptSlice&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, ideaText, referencedAssets, scriptContent, pastedScriptText, episodeLimit,
                          generationSettings, savingGenerationSettings, selectedStyle, inputFile, canUploadNewFile,
                          scriptFileBusy, inputVersion, contextVersion, blockingTask);
    }
};

struct WorkbenchAssetsSlice final {
    std::vector<WorkbenchAsset> personAssets;
    std::vector<WorkbenchAsset> sceneAssets;
    std::vector<WorkbenchAsset> propAssets;
    std::vector<ScriptCopySummary> scriptCopies;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
    std::optional<WorkbenchProjectGenerationSettings> generationSettings;
    std::set<QString> imageGenerationKeys;
    std::set<QString> queuedImageGenerationKeys;
    std::optional<WorkbenchBlockingTask> blockingTask;

    bool operator==(const WorkbenchAssetsSlice&) const = default;
    std::size_t hash() const {
        return hashValues(personAssets, sceneAssets, propAssets, scriptCopies, scriptCopyId, scriptVersion,
                          generationSettings, imageGenerationKeys, queuedImageGenerationKeys, blockingTask);
    }
};

struct WorkbenchStoryboardSlice final {
    std::vector<StoryboardItem> storyboardShots;
    std::optional<WorkbenchVisualStyle> selectedStyle;
    QString aspectRatio;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
    std::optional<WorkbenchBlockingTask> blockingTask;

    bool operator==(const WorkbenchStoryboardSlice&) const = default;
    std::size_t hash() const {
        return hashValues(storyboardShots, selectedStyle, aspectRatio, scriptCopyId, scriptVersion, blockingTask);
    }
};

struct WorkbenchPreviewSlice final {
    std::vector<StoryboardItem> storyboardShots;
    std::vector<ExportEpisodeCandidate> exportEpisodes;
    std::optional<WorkbenchPreviewChoice> selectedPreviewItem;
    bool exporting = false;
    bool exportCompleted = false;

    bool operator==(const WorkbenchPreviewSlice&) const = default;
    std::size_t hash() const {
        return hashValues(storyboardShots, exportEpisodes, selectedPreviewItem, exporting, exportCompleted);
    }
};

// The slice of one step: the alternative of the step's position.
using WorkbenchStepSlice =
    std::variant<WorkbenchScriptSlice, WorkbenchAssetsSlice, WorkbenchStoryboardSlice, WorkbenchPreviewSlice>;

// The script stage is done once a copy exists or the project has moved past the script step.
bool isScriptStepClosed(const WorkbenchState& state);

// The header of the state, with the title replaced when one is given.
WorkbenchPageHeader buildWorkbenchPageHeader(const WorkbenchState& state,
                                             const std::optional<QString>& titleOverride = std::nullopt);
WorkbenchStepSlice buildWorkbenchStepSlice(WorkbenchStep step, const WorkbenchState& state);

// The state of one open workbench page cut into a header and four step slices. Every apply
// hands each listener only what changed, synchronously; a header that shows a pending step
// (a step switch under way) keeps showing it until the state reaches that step.
class WorkbenchProjectionStore {
public:
    explicit WorkbenchProjectionStore(WorkbenchState initial);
    ~WorkbenchProjectionStore();
    WorkbenchProjectionStore(const WorkbenchProjectionStore&) = delete;
    WorkbenchProjectionStore& operator=(const WorkbenchProjectionStore&) = delete;

    // Both throw StateError "WorkbenchProjectionStore is disposed" after dispose().
    void apply(const WorkbenchState& state);
    void setPendingStep(WorkbenchStep step);

    // Once: ends the header stream and every slice stream.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const WorkbenchState& currentState() const { return m_state; }
    std::optional<WorkbenchStep> pendingStep() const { return m_pendingStep; }
    const WorkbenchPageHeader& header() const { return m_header; }
    const WorkbenchStepSlice& slice(WorkbenchStep step) const;

    WorkbenchSyncStream<WorkbenchPageHeader>& headerStream() { return m_headerStream; }
    // Hears the step's slice each time it changes.
    WorkbenchSyncStream<WorkbenchStepSlice>& sliceNotifier(WorkbenchStep step);

private:
    void requireLive() const;
    void publishHeader(WorkbenchPageHeader header);

    WorkbenchState m_state;
    std::optional<WorkbenchStep> m_pendingStep;
    WorkbenchPageHeader m_header;
    WorkbenchSyncStream<WorkbenchPageHeader> m_headerStream;
    std::array<WorkbenchStepSlice, 4> m_slices;
    std::array<WorkbenchSyncStream<WorkbenchStepSlice>, 4> m_sliceNotifiers;
    bool m_disposed = false;
};

}  // namespace corvane
