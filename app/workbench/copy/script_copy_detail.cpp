/*
 * Parses the copy detail strictly, from the outside in: parseScriptCopyDetail reads the copy block
 * and the script texts, then hands each asset, episode and shot object to its own parser. A field
 * that breaks its rule raises an exception, so a detail is returned whole or not at all. Fields
 * are read one by one, so their order decides which of several bad ones is reported. The locked
 * flag is worked out early and passed down to the shots.
 */
#include "app/workbench/copy/script_copy_detail.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {
namespace {

using nlohmann::json;

const QString kDetailLabel = QStringLiteral("script copy detail");
const QString kAssetLabel = QStringLiteral("script asset");
const QString kMainImageLabel = QStringLiteral("script asset mainImage");
const QString kEpisodeLabel = QStringLiteral("script episode");
const QString kShotLabel = QStringLiteral("script shot");

// A string_view need not end in a null character, so the length is passed along.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Builds texts such as "script shot returned invalid number field durationSeconds". The kind is
// decoded as Latin-1 and the key as UTF-8.
[[noreturn]] void failField(const QString& label, const char* kind, std::string_view key) {
    throw WorkbenchDataException(label + QStringLiteral(" returned invalid ") + QLatin1String(kind) +
                                 QStringLiteral(" field ") + keyText(key));
}

// Null or absent gives none.
std::optional<QString> nullableStringField(const json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) failField(label, "nullable string", key);
    // An empty string is kept as a value, distinct from none; narratorVoiceDescription passes that
    // difference on, while camera folds both into an empty text.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Any JSON number of at least 0, whole or not.
double nonNegativeNumberField(const json& object, std::string_view key, const QString& label) {
    const auto& value = jsonFieldOrNull(object, key);
    // The type test comes first because get<double>() on a non-number would throw the JSON
    // library's own exception instead. The negated comparison also refuses NaN.
    if (!value.is_number() || !(value.get<double>() >= 0)) failField(label, "number", key);
    return value.get<double>();
}

// Keeps the order and any duplicates; an empty list gives an empty vector. One bad element rejects
// the whole list and is named by its zero-based index: a shot whose peopleIds are [4, 7, 0] fails
// with "script shot.peopleIds[2] returned invalid positive integer".
std::vector<std::int64_t> positiveIdList(const json& object, std::string_view key, const QString& label) {
    const json list = requireListField(object, key, label);
    std::vector<std::int64_t> ids;
    ids.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto id = jsonExactInt(list[i]);
        if (!id || *id <= 0) {
            throw WorkbenchDataException(label + u'.' + keyText(key) + u'[' + QString::number(i) +
                                         QStringLiteral("] returned invalid positive integer"));
        }
        ids.push_back(*id);
    }
    return ids;
}

// Each element must be an object; its failure names the list's label and the index.
json listElement(const json& list, std::size_t index, const QString& listLabel) {
    return requireJsonObject(list[index], listLabel + u'[' + QString::number(index) +
                                              QStringLiteral("] returned invalid object field value"));
}

// Every element must state the kind that belongs to its list, so a prop filed under people fails
// the whole detail. An element that is no object is named by list and index, such as
// scriptData.people[3].
std::vector<ScriptAsset> assetList(const json& script, const char* key, WorkbenchAssetKind kind) {
    const QString label = QStringLiteral("scriptData.") + QLatin1String(key);
    const json list = requireListField(script, key, label);
    std::vector<ScriptAsset> assets;
    assets.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) assets.push_back(parseScriptAsset(listElement(list, i, label), kind));
    return assets;
}

}  // namespace

ScriptAsset parseScriptAsset(const json& object, WorkbenchAssetKind kind) {
    // Checked before the other fields, so an asset in the wrong list is reported as such and not
    // by some other bad field.
    const QString receivedKind = requireStringField(object, "kind", kAssetLabel);
    if (receivedKind != wireValue(kind))
        throw WorkbenchDataException(kAssetLabel + QStringLiteral(" returned unexpected kind ") + receivedKind);

    ScriptAsset asset;
    asset.kind = kind;
    asset.assetId = requirePositiveIntField(object, "assetId", kAssetLabel);
    asset.name = requireStringField(object, "name", kAssetLabel);
    asset.description = requireStringField(object, "description", kAssetLabel);
    asset.sourceType = requireStringField(object, "sourceType", kAssetLabel);
    asset.mainImageId = optionalPositiveIntField(object, "mainImageId", kAssetLabel);
    // The image block may be null or absent, and both URLs then stay empty. mainImageId is read on
    // its own, so an id can come without a block and the reverse.
    if (!jsonFieldOrNull(object, "mainImage").is_null()) {
        const json image = requireObjectField(object, "mainImage", kAssetLabel);
        asset.mainImageUrl = requireStringField(image, "url", kMainImageLabel);
        asset.thumbnailUrl = optionalStringField(image, "thumbnailUrl", kMainImageLabel);
        // Either spelling of the key is accepted; the camel-case one wins when it is not empty.
        if (asset.thumbnailUrl.isEmpty()) asset.thumbnailUrl = optionalStringField(image, "thumbnail_url", kMainImageLabel);
    }
    asset.selectedVideoReferenceImageId = optionalPositiveIntField(object, "selectedVideoReferenceImageId", kAssetLabel);
    asset.generationStatus = requireStringField(object, "generationStatus", kAssetLabel);
    asset.assetVersion = requirePositiveIntField(object, "assetVersion", kAssetLabel);
    asset.voiceId = optionalPositiveIntField(object, "voiceId", kAssetLabel);
    return asset;
}

ScriptShot parseScriptShot(const json& object, bool copyLocked) {
    ScriptShot shot;
    shot.shotId = requirePositiveIntField(object, "shotId", kShotLabel);
    shot.shotNo = requirePositiveIntField(object, "shotNo", kShotLabel);
    shot.sceneId = optionalPositiveIntField(object, "sceneId", kShotLabel);
    shot.peopleIds = positiveIdList(object, "peopleIds", kShotLabel);
    shot.propIds = positiveIdList(object, "propIds", kShotLabel);
    shot.composition = requireStringField(object, "composition", kShotLabel);
    shot.camera = nullableStringField(object, "camera", kShotLabel).value_or(QString());
    shot.cameraId = optionalPositiveIntField(object, "cameraId", kShotLabel);
    shot.visual = requireStringField(object, "visual", kShotLabel);
    shot.voiceLanguage = requireStringField(object, "voiceLanguage", kShotLabel);
    shot.voiceRole = requireStringField(object, "voiceRole", kShotLabel);
    shot.voicePersonId = optionalPositiveIntField(object, "voicePersonId", kShotLabel);
    shot.dialogue = requireStringField(object, "dialogue", kShotLabel);
    shot.soundEffect = requireStringField(object, "soundEffect", kShotLabel);
    // Fractions of a second are allowed, as is 0; rounding to milliseconds happens later, in
    // storyboardItemsFromScriptCopy.
    shot.durationSeconds = nonNegativeNumberField(object, "durationSeconds", kShotLabel);
    shot.contentVersion = optionalPositiveIntField(object, "contentVersion", kShotLabel);
    // The flag is handed down from the copy block; nothing in the shot object is consulted for it.
    shot.copyLocked = copyLocked;
    return shot;
}

ScriptEpisode parseScriptEpisode(const json& object, bool copyLocked) {
    // Shots are parsed ahead of the episode's own fields, so a bad shot is reported before a bad
    // episodeId.
    const json shots = requireListField(object, "shots", kEpisodeLabel);
    const QString shotsLabel = kEpisodeLabel + QStringLiteral(".shots");
    ScriptEpisode episode;
    episode.shots.reserve(shots.size());
    for (std::size_t i = 0; i < shots.size(); ++i)
        episode.shots.push_back(parseScriptShot(listElement(shots, i, shotsLabel), copyLocked));
    episode.episodeId = requirePositiveIntField(object, "episodeId", kEpisodeLabel);
    episode.episodeNo = requirePositiveIntField(object, "episodeNo", kEpisodeLabel);
    episode.title = requireStringField(object, "title", kEpisodeLabel);
    episode.summary = requireStringField(object, "summary", kEpisodeLabel);
    return episode;
}

ScriptCopyDetail parseScriptCopyDetail(const json& data) {
    const json copy = requireObjectField(data, "scriptCopy", kDetailLabel);
    const json script = requireObjectField(data, "scriptData", kDetailLabel);

    ScriptCopyDetail detail;
    detail.copy.storyboardGenerated = requireBoolField(copy, "isStoryboardGenerated", kDetailLabel);
    // A generated storyboard locks the script even when isScriptLocked is false. The field stands
    // on the left of || so that it is still validated when the storyboard flag is true, and the
    // line above must run first to supply that flag.
    detail.copy.locked = requireBoolField(copy, "isScriptLocked", kDetailLabel) || detail.copy.storyboardGenerated;
    detail.projectId = requirePositiveIntField(data, "projectId", kDetailLabel);
    detail.title = requireStringField(data, "title", kDetailLabel);
    detail.projectVersion = requirePositiveIntField(data, "projectVersion", kDetailLabel);
    detail.copy.scriptCopyId = requirePositiveIntField(copy, "scriptCopyId", kDetailLabel);
    detail.copy.scriptCopyName = requireStringField(copy, "scriptCopyName", kDetailLabel);
    detail.copy.scriptVersion = requirePositiveIntField(copy, "scriptVersion", kDetailLabel);
    detail.copy.current = requireBoolField(copy, "isCurrent", kDetailLabel);

    ScriptData& body = detail.script;
    body.brief = requireStringField(script, "brief", kDetailLabel);
    body.outline = requireStringField(script, "outline", kDetailLabel);
    // Taken as sent and not compared with the number of scenes read below.
    body.sceneCount = readNonNegativeIntField(script, "sceneCount", kDetailLabel);
    body.narratorVoiceDescription = nullableStringField(script, "narratorVoiceDescription", kDetailLabel);
    body.people = assetList(script, "people", WorkbenchAssetKind::character);
    body.scenes = assetList(script, "scenes", WorkbenchAssetKind::scene);
    body.props = assetList(script, "props", WorkbenchAssetKind::prop);
    const json episodes = requireListField(script, "episodes", kDetailLabel);
    const QString episodesLabel = kDetailLabel + QStringLiteral(".episodes");
    body.episodes.reserve(episodes.size());
    // detail.copy.locked has to be final before this loop, since every shot receives its own copy
    // of the flag.
    for (std::size_t i = 0; i < episodes.size(); ++i)
        body.episodes.push_back(parseScriptEpisode(listElement(episodes, i, episodesLabel), detail.copy.locked));
    return detail;
}

}  // namespace corvane
