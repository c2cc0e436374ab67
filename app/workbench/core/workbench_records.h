#pragma once

// Element records of the workbench state that the step screens load. Each holds the fields the
// workbench core needs today; the step that owns a record adds its remaining fields and parsing.

#include "app/core/value_hash.h"
#include "app/workbench/core/prompt_document.h"
#include "app/workbench/core/workbench_project_generation_settings.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

// The episode count the user asked for: a positive count, or automatic (no count).
struct EpisodeLimit final {
    std::optional<std::int64_t> count;

    bool isAuto() const { return !count.has_value(); }
    static EpisodeLimit automatic() { return {}; }
    static EpisodeLimit of(std::int64_t episodes) { return {.count = episodes}; }

    bool operator==(const EpisodeLimit&) const = default;

    std::size_t hash() const { return hashValues(count); }
};

// A visual style the user can choose for the project.
struct WorkbenchVisualStyle final {
    std::int64_t styleId = 0;
    QString name;
    QString prompt;
    QString imageUrl;
    bool isCustom = false;

    bool operator==(const WorkbenchVisualStyle&) const = default;

    std::size_t hash() const { return hashValues(styleId, name, prompt, imageUrl, isCustom); }
};

// The generation state of a storyboard shot. done: a video exists and can be previewed;
// generating: a task runs and the shot's fields are locked against edits; pending: nothing
// generated yet or a task is queued; failed and paused: the last task failed, or was stopped.
enum class StoryboardStatus { pending, generating, done, failed, paused };
QString toString(StoryboardStatus status);  // "StoryboardStatus.done"

struct StoryboardItemChanges;

// One storyboard shot of the current copy. Texts are trimmed; counts and versions are 0 when the
// service sent none.
struct StoryboardItem final {
    QString id;  // the storyboard id as decimal text
    std::int64_t episodeNo = 0;
    std::int64_t shotNo = 0;
    QString title;
    QString visualDescription;
    QString finalPrompt;
    PromptDocument promptDocument;
    QString coverUrl;
    QString coverThumbnailUrl;
    StoryboardStatus status = StoryboardStatus::pending;
    QString camera;
    QString dialogue;
    std::optional<QString> dialogueRaw;  // the line exactly as sent, when the service sent text
    QString voiceName;
    QString emotion;
    QString videoUrl;
    std::int64_t durationMs = 0;
    std::int64_t videoModelId = 0;
    std::int64_t storyboardVideoConfigVersion = 0;
    std::int64_t contentVersion = 0;
    std::int64_t promptVersion = 0;
    QString resolvedReferenceImagesHash;
    std::vector<QString> referencedAssetIds;  // script copy asset ids, first mention first
    std::vector<QString> historyCoverUrls;    // filled only when the detail with histories is shown

    // Replaces the versions, the hash, the history covers and the status; keeps the rest.
    StoryboardItem copyWith(const StoryboardItemChanges& changes) const;

    bool operator==(const StoryboardItem&) const = default;

    std::size_t hash() const {
        return hashValues(id, episodeNo, shotNo, title, visualDescription, finalPrompt, promptDocument, coverUrl,
                          coverThumbnailUrl, status, camera, dialogue, dialogueRaw, voiceName, emotion, videoUrl,
                          durationMs, videoModelId, storyboardVideoConfigVersion, contentVersion, promptVersion,
                          resolvedReferenceImagesHash, referencedAssetIds, historyCoverUrls);
    }
};

struct StoryboardItemChanges final {
    std::optional<std::int64_t> contentVersion;
    std::optional<std::int64_t> promptVersion;
    std::optional<QString> resolvedReferenceImagesHash;
    std::optional<std::vector<QString>> historyCoverUrls;
    std::optional<StoryboardStatus> status;
};

// One script copy of the project as the copy list shows it.
struct ScriptCopySummary final {
    std::int64_t scriptCopyId = 0;
    QString scriptCopyName;
    std::int64_t copyNo = 0;
    std::int64_t scriptVersion = 0;
    bool locked = false;
    bool storyboardGenerated = false;
    bool current = false;
    std::int64_t createdAt = 0;

    bool operator==(const ScriptCopySummary&) const = default;

    std::size_t hash() const {
        return hashValues(scriptCopyId, scriptCopyName, copyNo, scriptVersion, locked, storyboardGenerated, current,
                          createdAt);
    }
};

enum class WorkbenchScriptConversationStatus { pending, success, failed, cancelled };

// One script regeneration request of the copy with its task.
struct ScriptConversationEntry final {
    std::int64_t taskId = 0;
    std::int64_t sourceScriptCopyId = 0;
    std::optional<std::int64_t> pendingCopyId;
    std::optional<std::int64_t> resultScriptCopyId;
    QString text;
    WorkbenchScriptConversationStatus status = WorkbenchScriptConversationStatus::pending;
    std::int64_t createdAtMs = 0;
    std::optional<QString> message;

    bool operator==(const ScriptConversationEntry&) const = default;

    std::size_t hash() const {
        return hashValues(taskId, sourceScriptCopyId, pendingCopyId, resultScriptCopyId, text, status, createdAtMs,
                          message);
    }
};

// One storyboard shot of a script copy's episode, as the copy detail carries it.
struct ScriptShot final {
    std::int64_t shotId = 0;
    std::int64_t shotNo = 0;
    std::optional<std::int64_t> sceneId;
    std::vector<std::int64_t> peopleIds;
    std::vector<std::int64_t> propIds;
    QString composition;
    QString camera;  // empty when the service sends none
    std::optional<std::int64_t> cameraId;
    QString visual;
    QString voiceLanguage;
    QString voiceRole;
    std::optional<std::int64_t> voicePersonId;
    QString dialogue;
    QString soundEffect;
    double durationSeconds = 0;
    std::optional<std::int64_t> contentVersion;
    bool copyLocked = false;  // the `locked` flag of the copy that holds the shot

    bool operator==(const ScriptShot&) const = default;

    std::size_t hash() const {
        return hashValues(shotId, shotNo, sceneId, peopleIds, propIds, composition, camera, cameraId, visual,
                          voiceLanguage, voiceRole, voicePersonId, dialogue, soundEffect, durationSeconds,
                          contentVersion, copyLocked);
    }
};

// One structured episode of the current copy, with its shots.
struct ScriptEpisode final {
    std::int64_t episodeId = 0;
    std::int64_t episodeNo = 0;
    QString title;
    QString summary;
    std::vector<ScriptShot> shots;

    bool operator==(const ScriptEpisode&) const = default;

    std::size_t hash() const { return hashValues(episodeId, episodeNo, title, summary, shots); }
};

// One exportable episode row of the preview step.
struct ExportEpisodeCandidate final {
    std::int64_t episodeId = 0;
    std::int64_t episodeNo = 0;
    QString title;
    std::int64_t durationSeconds = 0;
    bool inProgress = false;
    bool selected = false;

    bool operator==(const ExportEpisodeCandidate&) const = default;

    std::size_t hash() const { return hashValues(episodeId, episodeNo, title, durationSeconds, inProgress, selected); }
};

// The item the user picked in the preview step.
struct WorkbenchPreviewChoice final {
    QString id;
    QString name;

    bool operator==(const WorkbenchPreviewChoice&) const = default;

    std::size_t hash() const { return hashValues(id, name); }
};

// The script file attached to the project input.
struct WorkbenchInputFile final {
    std::int64_t id = 0;
    QString name;
    std::int64_t size = 0;
    std::optional<QDateTime> expiresAt;  // UTC

    bool operator==(const WorkbenchInputFile&) const = default;

    std::size_t hash() const { return hashValues(id, name, size, expiresAt); }
};

}  // namespace corvane
