/*
 * Turns a shot and the user's optional draft into the data for a video generation call.
 * buildStoryboardVideoRequest decides what counts as changed and which hash, model and version go
 * along; prepareStoryboardVideoSubmission adds the ids and the draft hash, and
 * storyboardVideoRequestBody writes the result as JSON. Hashing and sending share one draft
 * serializer, so the hash covers the same text that is sent. The code holds no state; its results
 * depend on the arguments alone.
 */
#include "app/workbench/media/video/storyboard_video_request.h"

#include "app/core/app_exceptions.h"

#include <QCryptographicHash>

#include <cmath>

namespace corvane {

namespace {

// The array keeps the order it is given, so the same references in another order produce another
// hash.
nlohmann::ordered_json referenceSetJson(const std::vector<PromptReference>& references) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& reference : references) {
        nlohmann::ordered_json entry;
        entry["canonicalRefKey"] = reference.key.toStdString();
        entry["useAsReferenceImage"] = reference.useAsReferenceImage;
        list.push_back(std::move(entry));
    }
    return list;
}

// dump() without an indent writes no whitespace, and ordered_json keeps keys in insertion order.
// Reordering the assignments in a serializer therefore changes its hash.
QString compactHash(const nlohmann::ordered_json& value) { return sha256Hex(QByteArray::fromStdString(value.dump())); }

// A new title alone does not make a draft worth sending: touching only title gives false, touching
// title and duration gives true.
bool changedBeyondTitle(const std::optional<ShotPromptDraft>& draft) {
    if (!draft) return false;
    for (const auto field : draft->touchedFields) {
        if (field != StoryboardDraftField::title) return true;
    }
    return false;
}

// Duration counts as configuration, so changing it alone also requires a model and a configuration
// version. A touched configuration is also a change beyond the title, so such a request carries a
// draft.
bool configTouched(const std::optional<ShotPromptDraft>& draft) {
    return draft && (draft->touchedFields.contains(StoryboardDraftField::duration) ||
                     draft->touchedFields.contains(StoryboardDraftField::videoConfig));
}

// Whole seconds, half away from zero, at least one.
std::optional<std::int64_t> draftDurationSeconds(const ShotPromptDraft& draft) {
    // Seconds set in the configuration win and pass through as they are; the milliseconds are only
    // a fallback.
    if (draft.videoConfig.durationSeconds) return draft.videoConfig.durationSeconds;
    // With no usable length the duration stays empty, and checkStoryboardVideoSubmission then
    // refuses the touched configuration.
    if (draft.durationMs <= 0) return std::nullopt;
    // 4499 ms gives 4, 4500 ms gives 5, and 400 ms rounds to 0 and is raised to 1.
    const auto seconds = static_cast<std::int64_t>(std::llround(static_cast<double>(draft.durationMs) / 1000.0));
    return std::max<std::int64_t>(seconds, 1);
}

}  // namespace

QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString resolvedReferenceImagesHashFor(const std::optional<ShotPromptDraft>& draft, const StoryboardItem& storyboard) {
    if (!draft) return storyboard.resolvedReferenceImagesHash;
    const auto references = distinctPromptReferences(draft->promptDocument);
    // Editing only the text around the mentions leaves the references equal and keeps the stored
    // hash. Removing the last reference of a saved prompt does not: the hash is then taken over
    // the text "[]".
    if (references == distinctPromptReferences(storyboard.promptDocument)) return storyboard.resolvedReferenceImagesHash;
    return compactHash(referenceSetJson(references));
}

QString storyboardVideoFinalPrompt(const PromptDocument& document) {
    QString text;
    for (const auto& segment : document.segments) {
        if (const auto* plain = std::get_if<PromptTextSegment>(&segment)) {
            text += plain->text;
        } else {
            // A segment that is not text must be a mention; std::get would throw for another kind.
            text += mentionText(std::get<PromptMention>(segment), {});
        }
    }
    return text;
}

nlohmann::ordered_json storyboardVideoDraftToJson(const StoryboardVideoDraft& draft) {
    nlohmann::ordered_json json;
    json["finalPrompt"] = draft.finalPrompt.toStdString();
    json["useAutoPrompt"] = draft.useAutoPrompt;
    // Model and duration are left out when unset rather than written as null, which would change
    // the hashed text.
    if (draft.videoModelId) json["videoModelId"] = *draft.videoModelId;
    if (draft.videoDuration) json["videoDuration"] = *draft.videoDuration;
    auto refs = nlohmann::ordered_json::array();
    for (const auto& ref : draft.promptAssetRefs) {
        nlohmann::ordered_json entry;
        entry["canonicalRefKey"] = ref.canonicalRefKey.toStdString();
        entry["useAsReferenceImage"] = ref.useAsReferenceImage;
        refs.push_back(std::move(entry));
    }
    json["promptAssetRefs"] = std::move(refs);
    return json;
}

QString storyboardVideoDraftHash(const StoryboardVideoDraft& draft) {
    return compactHash(storyboardVideoDraftToJson(draft));
}

// Leaves out scriptCopyId, which is a field of the request but not of this JSON. The draft hash is
// computed here from the draft, as the request stores none.
nlohmann::ordered_json StoryboardVideoRequest::toJson() const {
    nlohmann::ordered_json json;
    json["contentVersion"] = contentVersion;
    json["promptVersion"] = promptVersion;
    json["resolvedReferenceImagesHash"] = resolvedReferenceImagesHash.toStdString();
    if (draft) json["draftHash"] = storyboardVideoDraftHash(*draft).toStdString();
    // A draft with an untouched configuration sends the flag as false; with neither a draft nor a
    // touched configuration the key is absent.
    if (draft || videoConfigTouched) json["videoConfigTouched"] = videoConfigTouched;
    if (storyboardVideoConfigVersion) json["storyboardVideoConfigVersion"] = *storyboardVideoConfigVersion;
    if (draft) json["draft"] = storyboardVideoDraftToJson(*draft);
    return json;
}

StoryboardVideoRequest buildStoryboardVideoRequest(const std::optional<ShotPromptDraft>& draft,
                                                   const StoryboardItem& storyboard, std::int64_t scriptCopyId,
                                                   const std::optional<QString>& referenceHash) {
    const bool changed = changedBeyondTitle(draft);
    const bool touched = configTouched(draft);
    // The draft's model wins over the shot's own, so a user who changed only the duration still
    // sends the shot's current model.
    const std::int64_t model =
        draft && draft->videoConfig.modelId ? *draft->videoConfig.modelId : storyboard.videoModelId;
    // Only a touched configuration is held to this; an untouched one may lack both values because
    // neither is sent.
    if (touched && (model <= 0 || storyboard.storyboardVideoConfigVersion <= 0)) {
        throw StateError(QString::fromLatin1(kStoryboardVideoConfigIncomplete));
    }
    StoryboardVideoRequest request{
        .scriptCopyId = scriptCopyId,
        .contentVersion = storyboard.contentVersion,
        .promptVersion = storyboard.promptVersion,
        .resolvedReferenceImagesHash = referenceHash ? *referenceHash : resolvedReferenceImagesHashFor(draft, storyboard),
        .draft = std::nullopt,
        .videoConfigTouched = touched,
        .storyboardVideoConfigVersion =
            touched ? std::optional<std::int64_t>(storyboard.storyboardVideoConfigVersion) : std::nullopt,
    };
    // A draft with only a new title yields a request without a draft, just like no draft at all.
    // useAutoPrompt keeps its default of false, since the prompt text is supplied here.
    if (changed) {
        StoryboardVideoDraft built{.finalPrompt = storyboardVideoFinalPrompt(draft->promptDocument)};
        if (touched) {
            built.videoModelId = model;
            built.videoDuration = draftDurationSeconds(*draft);
        }
        // The same distinct references feed resolvedReferenceImagesHashFor, so the list sent and a
        // hash computed from the draft describe one set.
        for (const auto& reference : distinctPromptReferences(draft->promptDocument)) {
            built.promptAssetRefs.push_back({.canonicalRefKey = reference.key,
                                             .useAsReferenceImage = reference.useAsReferenceImage});
        }
        request.draft = std::move(built);
    }
    return request;
}

// "12" gives 12; an empty id, "12a", "0" and a number too large for 64 bits give nothing.
std::optional<std::int64_t> storyboardIdOf(const StoryboardItem& storyboard) {
    bool ok = false;
    const auto id = storyboard.id.toLongLong(&ok);
    if (!ok || id < 1) return std::nullopt;
    return id;
}

std::optional<StoryboardVideoSubmission> prepareStoryboardVideoSubmission(const std::optional<ShotPromptDraft>& draft,
                                                                          const StoryboardItem& storyboard,
                                                                          std::int64_t projectId,
                                                                          std::int64_t scriptCopyId) {
    const auto storyboardId = storyboardIdOf(storyboard);
    if (projectId < 1 || scriptCopyId < 1 || !storyboardId) return std::nullopt;
    std::optional<StoryboardVideoRequest> request;
    try {
        // No reference hash is passed, so it is worked out from the draft and the shot.
        request = buildStoryboardVideoRequest(draft, storyboard, scriptCopyId);
    } catch (const StateError&) {
        // An incomplete configuration snapshot is not sendable; the action stays unavailable.
        return std::nullopt;
    }
    // Content and prompt versions are copied without a test; a version of 0 is refused later by
    // checkStoryboardVideoSubmission. The draft hash is taken from the very draft stored below, so
    // the two match unless someone edits the draft afterwards.
    return StoryboardVideoSubmission{
        .projectId = projectId,
        .scriptCopyId = scriptCopyId,
        .storyboardId = *storyboardId,
        .contentVersion = storyboard.contentVersion,
        .promptVersion = storyboard.promptVersion,
        .resolvedReferenceImagesHash = request->resolvedReferenceImagesHash,
        .draftHash = request->draft ? std::optional<QString>(storyboardVideoDraftHash(*request->draft)) : std::nullopt,
        .videoConfigTouched = request->videoConfigTouched,
        .storyboardVideoConfigVersion = request->storyboardVideoConfigVersion,
        .draft = request->draft,
    };
}

// Key order matters here too: the mutation id goes after the configuration version and before the
// draft. The draft hash needs both optionals, so a hash without a draft is not written.
nlohmann::ordered_json storyboardVideoRequestBody(const StoryboardVideoSubmission& submission,
                                                  const QString& clientMutationId) {
    nlohmann::ordered_json json;
    json["contentVersion"] = submission.contentVersion;
    json["promptVersion"] = submission.promptVersion;
    json["resolvedReferenceImagesHash"] = submission.resolvedReferenceImagesHash.toStdString();
    if (submission.draft && submission.draftHash) json["draftHash"] = submission.draftHash->toStdString();
    if (submission.draft || submission.videoConfigTouched) json["videoConfigTouched"] = submission.videoConfigTouched;
    if (submission.storyboardVideoConfigVersion) {
        json["storyboardVideoConfigVersion"] = *submission.storyboardVideoConfigVersion;
    }
    json["clientMutationId"] = clientMutationId.toStdString();
    if (submission.draft) json["draft"] = storyboardVideoDraftToJson(*submission.draft);
    return json;
}

}  // namespace corvane
