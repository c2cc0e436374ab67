/*
 * Turns the service's storyboard JSON into shot, prompt and asset records. Small readers each
 * reduce one JSON value to a text, a count, an id or a status, and the exported parsers combine
 * them. An item is parsed first, with its prompt read before the asset ids that the prompt refers
 * to; withResolvedReferenceImagesHash then works on those ids and the parsed assets. An unusable
 * scalar mostly becomes the empty text or 0, while malformed structure throws and ends the read.
 * Nothing is kept between calls except one shared null value.
 */
#include "app/workbench/storyboard/records/storyboard_records.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

#include <QCryptographicHash>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace corvane {

namespace {

using nlohmann::json;

// One null for the whole process, so the readers can return a reference even when nothing was
// found; a reference to a local null would dangle.
const json& nullJson() {
    static const json kNull;
    return kNull;
}

// The first of the values that is present and not null; null when none is.
const json& firstPresent(std::initializer_list<const json*> values) {
    for (const json* value : values) {
        if (value && !value->is_null()) return *value;
    }
    return nullJson();
}

// The order of the keys is their priority. The result is a reference and not a copy, so the object
// has to outlive its use.
const json& firstPresent(const json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const json& value = jsonFieldOrNull(object, key);
        if (!value.is_null()) return value;
    }
    return nullJson();
}

// Numbers are not turned into text: the JSON value 12 reads as the empty text, just as null does.
QString textOf(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

// A JSON integer of at least 1; anything else (a real, a numeric text, 0, negative) is 0.
std::int64_t countOf(const json& value) {
    const auto number = jsonExactInt(value);
    // Absent and unusable values share the result 0, which lets parseStoryboardItem test the
    // duration against 0 before it tries the seconds.
    return number && *number >= 1 ? *number : 0;
}

// Unlike textOf this keeps the blanks around the text, so a reference key stays exactly as sent.
QString textOfRaw(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Makes a comparison ignore case and outer blanks: " Running " becomes "running".
QString lowered(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toLower() : QString();
}

// Being marked noreturn, it can end a function with a result, such as mentionKindOf, without a
// return statement after it.
[[noreturn]] void formatFailure(const QString& message) { throw WorkbenchDataException(message); }

// For failure messages: a text appears without its JSON quotes, anything else as compact JSON, so
// a missing type shows as null.
QString shownValue(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Texts are compared untrimmed and with their case, so "Done" gives no answer here and
// parseStoryboardStatus goes on to the task status.
std::optional<StoryboardStatus> statusOfValue(const json& status) {
    if (status.is_string()) {
        const std::string text = status.get<std::string>();
        if (text == "done" || text == "completed") return StoryboardStatus::done;
        if (text == "generating" || text == "running") return StoryboardStatus::generating;
        if (text == "failed") return StoryboardStatus::failed;
        if (text == "paused") return StoryboardStatus::paused;
        if (text == "pending" || text == "queued") return StoryboardStatus::pending;
        return std::nullopt;
    }
    // The -1 matches no case, so a value that is no exact integer ends in the default like an
    // unknown number.
    switch (jsonExactInt(status).value_or(-1)) {
        case 0: return StoryboardStatus::pending;
        case 1: return StoryboardStatus::generating;
        case 2: return StoryboardStatus::done;
        case 3: return StoryboardStatus::paused;
        case 4: return StoryboardStatus::failed;
        default: return std::nullopt;
    }
}

// No task text means done: "completed" gives no answer here, and the previewable flag or the video
// availability then decides between done and pending.
std::optional<StoryboardStatus> statusOfTask(const json& taskStatus) {
    const QString task = lowered(taskStatus);
    if (task == u"running" || task == u"generating" || task == u"processing") return StoryboardStatus::generating;
    if (task == u"failed") return StoryboardStatus::failed;
    if (task == u"paused" || task == u"cancelled") return StoryboardStatus::paused;
    if (task == u"queued" || task == u"pending") return StoryboardStatus::pending;
    return std::nullopt;
}

// An integer, or a text holding one (blanks around it allowed); below 1 counts as absent.
std::optional<std::int64_t> libraryIdOf(const json& value) {
    std::optional<std::int64_t> number = jsonExactInt(value);
    if (!number && value.is_string()) {
        bool ok = false;
        // The conversion accepts the whole text or nothing: " 12 " gives 12, while "12a" and "1.5"
        // leave ok false and so count as absent.
        const qlonglong parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok) number = parsed;
    }
    if (!number || *number < 1) return std::nullopt;
    return number;
}

// An integer of at least 1 as decimal text, or non-blank text trimmed.
std::optional<QString> scriptIdOf(const json& value) {
    if (const auto number = jsonExactInt(value)) {
        if (*number >= 1) return QString::number(*number);
        return std::nullopt;
    }
    // Text is not required to be numeric, which is why script asset ids are held as QString and
    // the hash below handles both forms.
    const QString text = textOf(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The text is returned untrimmed, so blanks at the seams between segments survive. An empty string
// is accepted; a missing text is a failure.
QString segmentText(const json& segment) {
    const json& text = jsonFieldOrNull(segment, "text");
    if (!text.is_string()) formatFailure(QStringLiteral("Prompt segment text must be a string"));
    return QString::fromStdString(text.get<std::string>());
}

WorkbenchAssetKind mentionKindOf(const json& kind) {
    // A kind that is not a text becomes the empty string, matches nothing and ends in the failure
    // below.
    const std::string text = kind.is_string() ? kind.get<std::string>() : std::string();
    if (text == "person" || text == "character") return WorkbenchAssetKind::character;
    if (text == "scene") return WorkbenchAssetKind::scene;
    if (text == "prop") return WorkbenchAssetKind::prop;
    formatFailure(QStringLiteral("Unknown backend asset kind: ") + shownValue(kind));
}

// Reads a mention and decides which of its two ids is filled. A segment with assetId 7 and no
// inserted origin gets scriptAssetId "7"; one with only sourceAssetId 7 gets the number 7 as
// sourceAssetId. The other id stays unset.
PromptMention mentionOf(const json& segment, std::int64_t storyboardId, std::size_t index) {
    PromptMention mention;
    // The index counts text segments too, so two mentions of the same asset in one prompt still
    // get different ids.
    mention.mentionId = QStringLiteral("remote:%1:%2").arg(storyboardId).arg(qulonglong(index));
    const json& origin = jsonFieldOrNull(segment, "origin");
    const std::string originText = origin.is_string() ? origin.get<std::string>() : std::string();
    const bool inserted = originText == "asset_library" || originText == "user_inserted" || originText == "userInserted";
    mention.origin = inserted ? MentionOrigin::userInserted : MentionOrigin::systemGenerated;
    mention.kind = mentionKindOf(jsonFieldOrNull(segment, "kind"));

    const json& assetId = jsonFieldOrNull(segment, "assetId");
    const json& sourceAssetId = jsonFieldOrNull(segment, "sourceAssetId");
    // A segment that carries only sourceAssetId is read as a library asset whatever its origin
    // says; its origin then stays systemGenerated.
    if (inserted || (assetId.is_null() && !sourceAssetId.is_null())) {
        mention.sourceAssetId = libraryIdOf(sourceAssetId);
        // An inserted segment may carry its library id in assetId instead, so that field is the
        // second choice.
        if (!mention.sourceAssetId) mention.sourceAssetId = libraryIdOf(assetId);
    } else {
        mention.scriptAssetId = scriptIdOf(assetId);
    }
    if (!mention.sourceAssetId && !mention.scriptAssetId)
        formatFailure(QStringLiteral("Backend asset segment must contain an asset id"));

    QString name = segmentText(segment);
    // One leading sign is dropped: "@@a" keeps "@a" as its name.
    if (name.startsWith(u'@')) name.remove(0, 1);
    mention.nameSnapshot = name;
    mention.canonicalRefKey = textOfRaw(jsonFieldOrNull(segment, "canonicalRefKey"));
    const json& useAsReference = jsonFieldOrNull(segment, "useAsReferenceImage");
    // Only an explicit false turns the reference image off; a missing or non-boolean value counts
    // as true.
    mention.useAsReferenceImage = useAsReference.is_boolean() ? useAsReference.get<bool>() : true;
    mention.textState = MentionTextState::visible;
    return mention;
}

}  // namespace

StoryboardStatus parseStoryboardStatus(const json& status, const json& isCurrentVideoPreviewable,
                                       const json& taskStatus, const json& videoAvailability) {
    if (const auto byValue = statusOfValue(status)) return *byValue;
    if (const auto byTask = statusOfTask(taskStatus)) return *byTask;
    if (isCurrentVideoPreviewable.is_boolean() && isCurrentVideoPreviewable.get<bool>()) return StoryboardStatus::done;
    // The availability is consulted only when the flag is null. An explicit false therefore ends
    // in pending even if the availability says "previewable".
    if (isCurrentVideoPreviewable.is_null() && lowered(videoAvailability) == u"previewable") return StoryboardStatus::done;
    return StoryboardStatus::pending;
}

PromptDocument parseStoryboardPromptSegments(const json& value, std::int64_t storyboardId) {
    if (!value.is_array() || value.empty()) return {};
    std::vector<PromptSegment> segments;
    segments.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& segment = value[i];
        if (!segment.is_object()) formatFailure(QStringLiteral("V2 storyboard prompt segment must be an object"));
        // A mention has to carry "type", because mentionOf reads its "kind" again as the kind of
        // asset.
        const json& type = firstPresent(segment, {"type", "kind"});
        const std::string typeText = type.is_string() ? type.get<std::string>() : std::string();
        if (typeText == "text") {
            segments.emplace_back(PromptTextSegment{segmentText(segment)});
        } else if (typeText == "asset" || typeText == "mention") {
            segments.emplace_back(mentionOf(segment, storyboardId, i));
        } else {
            formatFailure(QStringLiteral("Unknown backend prompt segment type: ") + shownValue(type));
        }
    }
    return promptDocumentOf(std::move(segments));
}

// An unusable scalar costs only its own field, while a malformed prompt segment throws and fails
// the whole item.
StoryboardItem parseStoryboardItem(const json& object) {
    StoryboardItem item;
    const std::int64_t storyboardId = countOf(firstPresent(object, {"storyboardId", "id"}));
    // A missing or unusable id gives the item id "0", which storyboardIdOf later refuses as below
    // 1.
    item.id = QString::number(storyboardId);
    item.episodeNo = countOf(firstPresent(object, {"episodeId", "episode", "episodeNo"}));
    item.shotNo = countOf(firstPresent(object, {"storyboardNo", "index", "shotNo"}));
    item.status = parseStoryboardStatus(jsonFieldOrNull(object, "status"),
                                        firstPresent(object, {"isCurrentVideoPreviewable", "is_current_video_previewable"}),
                                        firstPresent(object, {"taskStatus", "task_status"}),
                                        firstPresent(object, {"videoAvailability", "video_availability"}));
    item.promptDocument =
        parseStoryboardPromptSegments(firstPresent(object, {"promptSegments", "prompt_segments"}), storyboardId);

    const json& config = jsonFieldOrNull(object, "videoConfig");
    // Anything but an object is replaced by null, so the lookups in it below find nothing.
    const json& videoConfig = config.is_object() ? config : nullJson();
    item.durationMs = countOf(firstPresent(object, {"durationMs", "duration_ms"}));
    // Milliseconds win; seconds are tried when they are absent or unusable. A videoDuration of 5
    // gives 5000.
    if (item.durationMs == 0) {
        // The candidates lie in two objects, hence the form of firstPresent that takes values. The
        // shot's own fields come before those of its videoConfig.
        const std::int64_t seconds =
            countOf(firstPresent({&jsonFieldOrNull(object, "videoDuration"), &jsonFieldOrNull(object, "totalDurationSeconds"),
                                  &jsonFieldOrNull(videoConfig, "videoDuration")}));
        item.durationMs = seconds * 1000;
    }
    item.videoModelId = countOf(firstPresent({&jsonFieldOrNull(object, "videoModelId"),
                                              &jsonFieldOrNull(videoConfig, "videoModelId")}));
    item.storyboardVideoConfigVersion = countOf(firstPresent(
        {&jsonFieldOrNull(object, "storyboardVideoConfigVersion"),
         &jsonFieldOrNull(object, "storyboard_video_config_version"), &jsonFieldOrNull(videoConfig, "version")}));
    item.contentVersion = countOf(firstPresent(object, {"contentVersion", "content_version"}));
    item.promptVersion = countOf(firstPresent(object, {"promptVersion", "prompt_version"}));

    item.title = textOf(jsonFieldOrNull(object, "title"));
    item.visualDescription = textOf(firstPresent(object, {"visualDescription", "visual_description"}));
    item.finalPrompt = textOf(firstPresent(object, {"finalPrompt", "final_prompt"}));
    item.coverUrl = textOf(firstPresent(object, {"coverUrl", "cover_url"}));
    item.coverThumbnailUrl = textOf(firstPresent(object, {"coverThumbnailUrl", "thumbnailUrl", "thumbnail_url"}));
    item.camera = textOf(firstPresent(object, {"camera", "cameraMovement"}));
    const json& dialogue = jsonFieldOrNull(object, "dialogue");
    item.dialogue = textOf(dialogue);
    // The untrimmed dialogue is kept beside the trimmed one; when the field is not a text,
    // dialogueRaw stays at its default.
    if (dialogue.is_string()) item.dialogueRaw = QString::fromStdString(dialogue.get<std::string>());
    item.voiceName = textOf(firstPresent(object, {"voiceName", "voiceRole"}));
    item.emotion = textOf(jsonFieldOrNull(object, "emotion"));
    item.videoUrl = textOf(firstPresent(object, {"videoUrl", "resultUrl", "result_url"}));
    item.resolvedReferenceImagesHash =
        textOf(firstPresent(object, {"resolvedReferenceImagesHash", "resolved_reference_images_hash"}));
    // Has to follow the assignment of promptDocument, from which the ids are collected.
    item.referencedAssetIds = referencedScriptAssetIds(item.promptDocument);
    return item;
}

std::vector<WorkbenchAsset> parseStoryboardAssets(const json& value, std::int64_t scriptCopyId) {
    if (value.is_null()) return {};
    if (!value.is_object()) formatFailure(QStringLiteral("V2 storyboard assets must be an object"));
    std::vector<WorkbenchAsset> assets;
    // The keys serve only to order the result: nlohmann::json walks an object in key order, so
    // "10" comes before "2". Each asset's id comes from its entry.
    for (const auto& [key, entry] : value.items()) {
        if (!entry.is_object()) formatFailure(QStringLiteral("V2 storyboard item must be an object"));
        const json& image = jsonFieldOrNull(entry, "image");
        // An entry may lack its image; the URL is then empty and the main image id unset.
        if (!image.is_null() && !image.is_object()) formatFailure(QStringLiteral("V2 storyboard item must be an object"));
        const json& kindValue = jsonFieldOrNull(entry, "kind");
        const std::string kind = kindValue.is_string() ? kindValue.get<std::string>() : std::string();
        WorkbenchAsset asset;
        if (kind == "scene") {
            asset.kind = WorkbenchAssetKind::scene;
        } else if (kind == "person" || kind == "character") {
            asset.kind = WorkbenchAssetKind::character;
        } else if (kind == "prop") {
            asset.kind = WorkbenchAssetKind::prop;
        } else {
            formatFailure(QStringLiteral("V2 storyboard asset kind is invalid"));
        }
        // The same decimal form that scriptIdOf gives a numeric id, so a mention of asset 7 and
        // this asset meet as "7".
        asset.id = QString::number(countOf(jsonFieldOrNull(entry, "assetId")));
        asset.name = textOf(jsonFieldOrNull(entry, "name"));
        asset.imageUrl = textOf(jsonFieldOrNull(image, "imageUrl"));
        // An image id that reads as 0 leaves mainImageId unset, which the hash below writes as
        // null.
        if (const std::int64_t imageId = countOf(jsonFieldOrNull(image, "imageId"))) asset.mainImageId = imageId;
        asset.scriptCopyId = scriptCopyId;
        assets.push_back(std::move(asset));
    }
    return assets;
}

StoryboardItem withResolvedReferenceImagesHash(const StoryboardItem& item, const std::vector<WorkbenchAsset>& assets) {
    if (item.resolvedReferenceImagesHash.size() == 64) return item;
    std::map<QString, std::optional<std::int64_t>> mainImages;
    // With duplicate ids the first asset wins, as try_emplace leaves an existing entry alone.
    for (const auto& asset : assets) mainImages.try_emplace(asset.id, asset.mainImageId);
    // A sorted copy: the item keeps its own order, and the hash does not depend on the order in
    // which the prompt mentions the assets. Sorting is by text, so "10" comes before "2".
    std::vector<QString> ids = item.referencedAssetIds;
    std::sort(ids.begin(), ids.end());
    // Started as an explicit array so that no references hash as "[]" and not as "null". Keys are
    // written in the order they are assigned below, which fixes the bytes that are hashed.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& id : ids) {
        nlohmann::ordered_json entry;
        bool numeric = false;
        const qlonglong number = id.toLongLong(&numeric);
        // A numeric id is written as a JSON number. Id "7" with image 31 and an unknown id "abc"
        // give [{"assetId":7,"mainImageId":31},{"assetId":"abc","mainImageId":null}].
        entry["assetId"] = numeric ? nlohmann::ordered_json(number) : nlohmann::ordered_json(id.toStdString());
        const auto found = mainImages.find(id);
        entry["mainImageId"] = found != mainImages.end() && found->second ? nlohmann::ordered_json(*found->second)
                                                                          : nlohmann::ordered_json(nullptr);
        list.push_back(std::move(entry));
    }
    // The digest covers the compact dump, so any change of spacing, key order or number form
    // changes every computed hash.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(list.dump()), QCryptographicHash::Sha256).toHex();
    StoryboardItem next = item;
    next.resolvedReferenceImagesHash = QString::fromLatin1(digest);
    return next;
}

std::optional<std::int64_t> storyboardIdOf(const QString& itemId) {
    bool ok = false;
    const qlonglong number = itemId.trimmed().toLongLong(&ok);
    if (!ok || number < 1) return std::nullopt;
    return number;
}

}  // namespace corvane
