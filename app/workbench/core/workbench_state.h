#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_step.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

// Which area of the page is busy. `export_` is the member "export" (a C++ keyword).
enum class WorkbenchBusy { none, script, assets, image, storyboard, export_ };

// The AI task that blocks the page. `export_` is the member "export".
enum class WorkbenchBlockingTask {
    scriptGeneration,
    scriptPolishing,
    scriptImportParsing,
    assetExtraction,
    assetRegeneration,
    storyboardGeneration,
    export_,
};

enum class WorkbenchScriptTaskStatus { pending, running };

QString toString(WorkbenchBusy busy);                  // "WorkbenchBusy.export"
QString toString(WorkbenchBlockingTask blockingTask);  // "WorkbenchBlockingTask.scriptGeneration"

struct WorkbenchStateChanges;

// The one immutable record of an open workbench page. Steps change it only through copyWith.
struct WorkbenchState final {
    std::optional<std::int64_t> projectId;  // absent while the page holds an unsaved draft
    QString projectTitle;
    WorkbenchStep currentStep = WorkbenchStep::script;
    WorkbenchStep furthestStep = WorkbenchStep::script;
    std::set<WorkbenchStep> completedSteps;
    WorkbenchBusy busy = WorkbenchBusy::none;
    QString ideaText;
    std::vector<nlohmann::json> referencedAssets;  // objects, kept as the service sent them
    QString pastedScriptText;
    QString scriptContent;
    EpisodeLimit episodeLimit;
    std::vector<WorkbenchAsset> personAssets;
    std::vector<WorkbenchAsset> sceneAssets;
    std::vector<WorkbenchAsset> propAssets;
    std::int64_t personTotal = 0;  // the service's totals may exceed the list lengths
    std::int64_t sceneTotal = 0;
    std::int64_t propTotal = 0;
    QString aspectRatio = QStringLiteral("9:16");
    std::optional<WorkbenchVisualStyle> selectedStyle;
    std::optional<WorkbenchProjectGenerationSettings> generationSettings;
    bool savingGenerationSettings = false;
    std::vector<WorkbenchVisualStyle> styles;
    std::vector<StoryboardItem> storyboardShots;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
    std::optional<std::int64_t> contextVersion;
    bool scriptLocked = false;
    bool storyboardGenerated = false;
    std::vector<ScriptCopySummary> scriptCopies;
    std::vector<ScriptConversationEntry> scriptConversation;
    QString scriptBrief;
    QString scriptOutline;
    std::optional<QString> narratorVoiceDescription;
    std::vector<ScriptEpisode> scriptEpisodes;
    std::map<QString, StoryboardItem> storyboardsByKey;
    std::optional<std::int64_t> pendingStoryboardRequest;
    std::map<QString, ShotPromptDraft> storyboardDrafts;  // by storyboard id
    std::optional<WorkbenchPreviewChoice> selectedPreviewItem;
    std::vector<ExportEpisodeCandidate> exportEpisodes;
    QString notice;
    bool exporting = false;
    bool exportCompleted = false;
    bool assetRegenerationActive = false;
    std::set<QString> gridRegenerationKeys;  // target id, ":", grid index
    std::set<QString> queuedGridRegenerationKeys;
    std::set<QString> imageGenerationKeys;  // target ids
    std::set<QString> queuedImageGenerationKeys;
    std::optional<std::int64_t> scriptTaskId;
    std::optional<WorkbenchScriptTaskStatus> scriptTaskStatus;
    std::optional<WorkbenchBlockingTask> blockingTask;
    bool taskRecoveryUncertain = false;
    std::optional<std::int64_t> inputVersion;
    std::optional<WorkbenchInputFile> inputFile;
    bool canUploadNewFile = true;
    bool scriptFileBusy = false;
    QString scriptFileMessage;   // what the last failed script-file operation tells the user
    bool inputConflict = false;  // that failure was a stale input version

    // A field left out keeps its value. The nullable fields without a clearing flag (projectId,
    // generationSettings, scriptCopyId, scriptVersion, contextVersion, selectedPreviewItem) are
    // only reset by building a new default state.
    WorkbenchState copyWith(const WorkbenchStateChanges& changes) const;

    bool operator==(const WorkbenchState&) const = default;
    std::size_t hash() const;
};

// The arguments of WorkbenchState::copyWith; fields in the state's order, clearing flags last.
// A clearing flag wins over a value given for its field.
struct WorkbenchStateChanges final {
    std::optional<std::int64_t> projectId;
    std::optional<QString> projectTitle;
    std::optional<WorkbenchStep> currentStep;
    std::optional<WorkbenchStep> furthestStep;
    std::optional<std::set<WorkbenchStep>> completedSteps;
    std::optional<WorkbenchBusy> busy;
    std::optional<QString> ideaText;
    std::optional<std::vector<nlohmann::json>> referencedAssets;
    std::optional<QString> pastedScriptText;
    std::optional<QString> scriptContent;
    std::optional<EpisodeLimit> episodeLimit;
    std::optional<std::vector<WorkbenchAsset>> personAssets;
    std::optional<std::vector<WorkbenchAsset>> sceneAssets;
    std::optional<std::vector<WorkbenchAsset>> propAssets;
    std::optional<std::int64_t> personTotal;
    std::optional<std::int64_t> sceneTotal;
    std::optional<std::int64_t> propTotal;
    std::optional<QString> aspectRatio;
    std::optional<WorkbenchVisualStyle> selectedStyle;
    std::optional<WorkbenchProjectGenerationSettings> generationSettings;
    std::optional<bool> savingGenerationSettings;
    std::optional<std::vector<WorkbenchVisualStyle>> styles;
    std::optional<std::vector<StoryboardItem>> storyboardShots;
    std::optional<std::int64_t> scriptCopyId;
    std::optional<std::int64_t> scriptVersion;
    std::optional<std::int64_t> contextVersion;
    std::optional<bool> scriptLocked;
    std::optional<bool> storyboardGenerated;
    std::optional<std::vector<ScriptCopySummary>> scriptCopies;
    std::optional<std::vector<ScriptConversationEntry>> scriptConversation;
    std::optional<QString> scriptBrief;
    std::optional<QString> scriptOutline;
    std::optional<QString> narratorVoiceDescription;
    std::optional<std::vector<ScriptEpisode>> scriptEpisodes;
    std::optional<std::map<QString, StoryboardItem>> storyboardsByKey;
    std::optional<std::int64_t> pendingStoryboardRequest;
    std::optional<std::map<QString, ShotPromptDraft>> storyboardDrafts;
    std::optional<WorkbenchPreviewChoice> selectedPreviewItem;
    std::optional<std::vector<ExportEpisodeCandidate>> exportEpisodes;
    std::optional<QString> notice;
    std::optional<bool> exporting;
    std::optional<bool> exportCompleted;
    std::optional<bool> assetRegenerationActive;
    std::optional<std::set<QString>> gridRegenerationKeys;
    std::optional<std::set<QString>> queuedGridRegenerationKeys;
    std::optional<std::set<QString>> imageGenerationKeys;
    std::optional<std::set<QString>> queuedImageGenerationKeys;
    std::optional<std::int64_t> scriptTaskId;
    std::optional<WorkbenchScriptTaskStatus> scriptTaskStatus;
    std::optional<WorkbenchBlockingTask> blockingTask;
    std::optional<bool> taskRecoveryUncertain;
    std::optional<std::int64_t> inputVersion;
    std::optional<WorkbenchInputFile> inputFile;
    std::optional<bool> canUploadNewFile;
    std::optional<bool> scriptFileBusy;
    std::optional<QString> scriptFileMessage;
    std::optional<bool> inputConflict;

    bool clearBlockingTask = false;
    bool clearScriptTask = false;  // scriptTaskId and scriptTaskStatus
    bool clearInputVersion = false;
    bool clearInputFile = false;
    bool clearNarratorVoice = false;
    bool clearPendingStoryboardRequest = false;
    bool clearSelectedStyle = false;
};

}  // namespace corvane
