/*
 * Turns JSON answers about personal assets into typed records and raises WorkbenchDataException
 * when a field has the wrong type or range. A response body goes through
 * parsePersonalAssetEnvelope first, which tells a business failure from a malformed answer and
 * returns the data object; the remaining parsers expect that object or an element of it. They are
 * built from small field readers that receive a label, so a message can tell which request and
 * which key failed. No changing state is kept between calls, and a parser either returns a
 * complete record or throws.
 */
#include "app/workbench/assets/library/personal_asset_records.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {

namespace {

using nlohmann::json;

// Labels open the exception messages. kResponseLabel also serves the parsers that take no label,
// so an unsupported taskStatus in an image task or a reload is reported under it and not under
// that call's own label.
const QString kResponseLabel = QStringLiteral("personal asset response");
const QString kSearchLabel = QStringLiteral("personal asset search");
const QString kImpactLabel = QStringLiteral("personal asset delete impact");
const QString kDeletionLabel = QStringLiteral("personal asset deletion");
const QString kGenerationLabel = QStringLiteral("personal asset image generation");
const QString kReloadLabel = QStringLiteral("personal asset image task reload");
const QString kOptionsLabel = QStringLiteral("personal asset image model options");

// Being noreturn lets callers dereference an optional right after the check, and lets parsers end
// on fail() without a return value.
[[noreturn]] void fail(const QString& text) { throw WorkbenchDataException(text); }

// The size is passed because a string_view need not end in a null character.
QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Zero counts as invalid, so a record's default of 0 can't be mistaken for an id that was
// received.
std::int64_t positiveId(const json& object, std::string_view key, const QString& label) {
    const auto value = jsonExactInt(jsonFieldOrNull(object, key));
    if (!value || *value <= 0) fail(label + QStringLiteral(" returned invalid id field ") + keyText(key));
    return *value;
}

// Null means "no id" and gives nullopt. Anything else must be a whole number above zero: 0 raises
// and is not read as absent.
std::optional<std::int64_t> optionalId(const json& object, std::string_view key, const QString& label) {
    const auto& raw = jsonFieldOrNull(object, key);
    if (raw.is_null()) return std::nullopt;
    const auto value = jsonExactInt(raw);
    if (!value || *value <= 0) fail(label + QStringLiteral(" returned invalid optional id field ") + keyText(key));
    return value;
}

// Used for counts, versions and cursors, where 0 is a real value. There is no fallback: a value
// that jsonExactInt can't read raises.
std::int64_t nonNegative(const json& object, std::string_view key, const QString& label) {
    const auto value = jsonExactInt(jsonFieldOrNull(object, key));
    if (!value || *value < 0) fail(label + QStringLiteral(" returned invalid field ") + keyText(key));
    return *value;
}

// Takes JSON booleans alone; 0, 1 or "true" raise and are not converted.
bool boolean(const json& object, std::string_view key, const QString& label) {
    const auto& raw = jsonFieldOrNull(object, key);
    if (!raw.is_boolean()) fail(label + QStringLiteral(" returned invalid field ") + keyText(key));
    return raw.get<bool>();
}

// An empty string passes and surrounding spaces are kept, since the type is all that is checked.
QString text(const json& object, std::string_view key, const QString& label) {
    const auto& raw = jsonFieldOrNull(object, key);
    if (!raw.is_string()) fail(label + QStringLiteral(" returned invalid string field ") + keyText(key));
    return QString::fromStdString(raw.get<std::string>());
}

// An optional string of the full state: its failure names no label.
std::optional<QString> stateText(const json& object, std::string_view key) {
    const auto& raw = jsonFieldOrNull(object, key);
    // Null stays distinct from an empty string here, whereas a list item turns both into an empty
    // imageUrl.
    if (raw.is_null()) return std::nullopt;
    if (!raw.is_string()) fail(kResponseLabel + QStringLiteral(" returned invalid field ") + keyText(key));
    return QString::fromStdString(raw.get<std::string>());
}

// Shows a rejected value in a message: a string appears without quotes, other values as their JSON
// text, so 7 gives 7 and null gives null.
QString rawText(const json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Matches the exact, case-sensitive wire word. A value that isn't a string skips the table and
// fails with the same message as an unknown word.
PersonalAssetGenerationStatus parseGenerationStatus(const json& value) {
    static const std::pair<const char*, PersonalAssetGenerationStatus> table[] = {
        {"empty", PersonalAssetGenerationStatus::empty},         {"queued", PersonalAssetGenerationStatus::queued},
        {"running", PersonalAssetGenerationStatus::running},     {"generated", PersonalAssetGenerationStatus::generated},
        {"failed", PersonalAssetGenerationStatus::failed}};
    if (value.is_string()) {
        for (const auto& [wire, status] : table)
            if (value.get<std::string>() == wire) return status;
    }
    fail(kResponseLabel + QStringLiteral(" returned unsupported generationStatus ") + rawText(value));
}

}  // namespace

// Tries the wireText of the three kinds listed here, so a new kind must be added to this list
// before it can be parsed. The message names a list item even when parsePersonalAssetState is the
// caller.
AssetLibraryAssetType parseAssetLibraryKind(const json& value) {
    for (auto kind : {AssetLibraryAssetType::character, AssetLibraryAssetType::scene, AssetLibraryAssetType::prop}) {
        if (value.is_string() && QString::fromStdString(value.get<std::string>()) == wireText(kind)) return kind;
    }
    fail(QStringLiteral("personal asset list item returned unsupported kind ") + rawText(value));
}

// Also the source of the words parsePersonalAssetTaskStatus accepts, so changing one here changes
// both directions.
QString wireText(PersonalAssetTaskStatus status) {
    switch (status) {
    case PersonalAssetTaskStatus::queued: return QStringLiteral("queued");
    case PersonalAssetTaskStatus::running: return QStringLiteral("running");
    case PersonalAssetTaskStatus::success: return QStringLiteral("success");
    case PersonalAssetTaskStatus::failed: return QStringLiteral("failed");
    case PersonalAssetTaskStatus::cancelled: return QStringLiteral("cancelled");
    case PersonalAssetTaskStatus::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return {};
}

// The status unknown counts as not open, like the three finished ones.
bool isOpenTaskStatus(PersonalAssetTaskStatus status) {
    return status == PersonalAssetTaskStatus::queued || status == PersonalAssetTaskStatus::running;
}

// Inverts wireText by comparing against the word of each status in this list. A new status needs
// an entry here as well as a case there. The word "unknown" is itself accepted, but an
// unrecognised word raises and doesn't become unknown.
PersonalAssetTaskStatus parsePersonalAssetTaskStatus(const json& value) {
    for (auto status : {PersonalAssetTaskStatus::queued, PersonalAssetTaskStatus::running,
                        PersonalAssetTaskStatus::success, PersonalAssetTaskStatus::failed,
                        PersonalAssetTaskStatus::cancelled, PersonalAssetTaskStatus::unknown}) {
        if (value.is_string() && QString::fromStdString(value.get<std::string>()) == wireText(status)) return status;
    }
    fail(kResponseLabel + QStringLiteral(" returned unsupported taskStatus ") + rawText(value));
}

// Reduces the full state to the list form. The reference image, generation status and current task
// are dropped, so an asset that has a referenceImageUrl but no imageUrl gets an empty image.
PersonalAssetListItem PersonalAssetState::listItem() const {
    const QString image = imageUrl.value_or(QString());
    return {.sourceAssetId = sourceAssetId,
            .sourceRevision = sourceRevision,
            .kind = kind,
            .name = name,
            .description = description,
            .imageUrl = image,
            .previewUrl = image};
}

// Checks the shape before looking at the outcome: code, message and a data object are required
// even for a failure. The result is a copy, so it stays valid after body is gone.
json parsePersonalAssetEnvelope(const json& body, const QString& label) {
    if (!body.is_object()) fail(label + QStringLiteral(" returned a non-object envelope"));
    const auto code = jsonExactInt(jsonFieldOrNull(body, "code"));
    const auto& message = jsonFieldOrNull(body, "message");
    if (!code || !message.is_string()) fail(label + QStringLiteral(" returned invalid envelope fields"));
    const auto& data = jsonFieldOrNull(body, "data");
    if (!data.is_object()) fail(label + QStringLiteral(" returned invalid data"));
    if (*code == 0) return data;
    // Code 1 is a refusal by the service's rules. With a non-empty businessCode it becomes
    // BusinessRuleError, which callers can tell from a malformed answer; without one it raises
    // WorkbenchDataException. Other non-zero codes, such as 2, take the last fail().
    if (*code == 1) {
        const auto& businessCode = jsonFieldOrNull(data, "businessCode");
        if (businessCode.is_string() && !businessCode.get<std::string>().empty())
            throw BusinessRuleError(QString::fromStdString(businessCode.get<std::string>()),
                                    QString::fromStdString(message.get<std::string>()));
        fail(label + QStringLiteral(" returned code=1 without a valid businessCode"));
    }
    fail(label + QStringLiteral(" returned invalid business failure"));
}

// Guards against an answer for another asset being applied to the one that was asked for.
void requireRequestedAsset(std::int64_t received, std::int64_t requested, const QString& label) {
    if (received != requested)
        fail(label + QStringLiteral(" returned sourceAssetId ") + QString::number(received) +
             QStringLiteral(" for requested asset ") + QString::number(requested));
}

// Must see an object before the field readers run. That message, like those for kind and imageUrl,
// is fixed text and ignores label.
PersonalAssetListItem parsePersonalAssetListItem(const json& value, const QString& label) {
    if (!value.is_object()) fail(QStringLiteral("personal asset list returned a non-object item"));
    PersonalAssetListItem item{.sourceAssetId = positiveId(value, "sourceAssetId", label),
                               .sourceRevision = positiveId(value, "sourceRevision", label),
                               .kind = parseAssetLibraryKind(jsonFieldOrNull(value, "kind")),
                               .name = text(value, "name", label),
                               .description = text(value, "description", label)};
    const auto& image = jsonFieldOrNull(value, "imageUrl");
    if (!image.is_null() && !image.is_string()) fail(QStringLiteral("personal asset list item returned invalid imageUrl"));
    item.imageUrl = image.is_string() ? QString::fromStdString(image.get<std::string>()) : QString();
    // No separate preview is read from the answer; both fields carry the same URL, as they do in
    // PersonalAssetState::listItem.
    item.previewUrl = item.imageUrl;
    return item;
}

// Designated initializers run in the order written, so with several bad fields the first one
// listed here is the one reported.
PersonalAssetState parsePersonalAssetState(const json& value, const QString& label) {
    if (!value.is_object()) fail(label + QStringLiteral(" returned invalid data"));
    return {.sourceAssetId = positiveId(value, "sourceAssetId", label),
            .sourceRevision = positiveId(value, "sourceRevision", label),
            .kind = parseAssetLibraryKind(jsonFieldOrNull(value, "kind")),
            .name = text(value, "name", label),
            .description = text(value, "description", label),
            .imageUrl = stateText(value, "imageUrl"),
            .referenceImageId = optionalId(value, "referenceImageId", label),
            .referenceImageUrl = stateText(value, "referenceImageUrl"),
            .referenceImageVersion = nonNegative(value, "referenceImageVersion", label),
            .generationStatus = parseGenerationStatus(jsonFieldOrNull(value, "generationStatus")),
            .currentTaskId = optionalId(value, "currentTaskId", label)};
}

// One bad element fails the whole list; no partial result is returned. An empty array is valid and
// gives an empty vector.
std::vector<PersonalAssetListItem> parsePersonalAssetList(const json& data, const QString& label) {
    const auto& list = jsonFieldOrNull(data, "list");
    if (!list.is_array()) fail(label + QStringLiteral(" returned invalid list field list"));
    std::vector<PersonalAssetListItem> items;
    items.reserve(list.size());
    for (const auto& element : list) items.push_back(parsePersonalAssetListItem(element, label));
    return items;
}

PersonalAssetWirePage parsePersonalAssetSearchPage(const json& data) {
    const auto& hasMore = jsonFieldOrNull(data, "hasMore");
    if (!hasMore.is_boolean()) fail(kSearchLabel + QStringLiteral(" returned invalid field hasMore"));
    PersonalAssetWirePage page{.hasMore = hasMore.get<bool>(),
                               .nextCursorId = nonNegative(data, "nextCursorId", kSearchLabel)};
    // A further page needs a cursor and a last page must not have one. hasMore true with cursor 0
    // compares true == true and raises; false with cursor 5 compares false == false and raises.
    // True with 5 and false with 0 pass.
    if (page.hasMore == (page.nextCursorId == 0))
        fail(kSearchLabel + QStringLiteral(" returned inconsistent cursor metadata"));
    page.items = parsePersonalAssetList(data, kSearchLabel);
    const auto& total = jsonFieldOrNull(data, "total");
    // A null total leaves the field unset, meaning not known, which differs from a total of 0.
    if (!total.is_null()) {
        const auto value = jsonExactInt(total);
        if (!value || *value < 0) fail(kSearchLabel + QStringLiteral(" returned invalid field total"));
        page.total = value;
    }
    return page;
}

// The id is checked against the request before the counts are read, so an answer about another
// asset fails on identity first.
PersonalAssetDeleteImpact parsePersonalAssetDeleteImpact(const json& data, std::int64_t requestedId) {
    const auto id = positiveId(data, "sourceAssetId", kImpactLabel);
    requireRequestedAsset(id, requestedId, kImpactLabel);
    return {.sourceAssetId = id,
            .projectCount = nonNegative(data, "projectCount", kImpactLabel),
            .scriptCopyCount = nonNegative(data, "scriptCopyCount", kImpactLabel)};
}

// Returns nothing; coming back without an exception is the confirmation.
void checkPersonalAssetDeletion(const json& data, std::int64_t requestedId) {
    const auto& deleted = jsonFieldOrNull(data, "deleted");
    // Compares an optional with a plain integer: an id that couldn't be read is empty and
    // therefore unequal, so it fails here without a separate check.
    if (jsonExactInt(jsonFieldOrNull(data, "sourceAssetId")) != requestedId || !deleted.is_boolean())
        fail(kDeletionLabel + QStringLiteral(" returned invalid identity or marker"));
    // A well-formed false is told apart from a malformed marker by its own message.
    if (!deleted.get<bool>()) fail(kDeletionLabel + QStringLiteral(" did not confirm deletion"));
}

PersonalAssetImageTask parsePersonalAssetImageTask(const json& data, std::int64_t requestedId) {
    PersonalAssetImageTask task{.taskId = positiveId(data, "taskId", kGenerationLabel),
                                .sourceAssetId = positiveId(data, "sourceAssetId", kGenerationLabel)};
    requireRequestedAsset(task.sourceAssetId, requestedId, kGenerationLabel);
    // The result is dropped on purpose: the call makes a taskStatus that isn't a string fail under
    // the generation label, before the status parser would report it under the general one.
    text(data, "taskStatus", kGenerationLabel);
    task.taskStatus = parsePersonalAssetTaskStatus(jsonFieldOrNull(data, "taskStatus"));
    return task;
}

// Takes no requested id, so matching taskId to the task that was asked about is left to the
// caller.
PersonalAssetTaskReload parsePersonalAssetTaskReload(const json& data) {
    PersonalAssetTaskReload reload{.taskId = positiveId(data, "taskId", kReloadLabel),
                                   .taskStatus = parsePersonalAssetTaskStatus(jsonFieldOrNull(data, "taskStatus")),
                                   .stage = text(data, "stage", kReloadLabel)};
    const auto& image = jsonFieldOrNull(data, "newImageUrl");
    // Null means no new image. Any other value goes through text(), so a number or object raises.
    if (!image.is_null()) reload.newImageUrl = text(data, "newImageUrl", kReloadLabel);
    reload.newSourceRevision = optionalId(data, "newSourceRevision", kReloadLabel);
    return reload;
}

// Options keep the order in which they arrive; priority and enabled are stored but neither sorts
// nor filters here.
std::vector<PersonalAssetImageModelOption> parsePersonalAssetModelOptions(const json& data) {
    const auto& options = jsonFieldOrNull(data, "options");
    // The array is taken from "options", or from "list" when options is null. An options value
    // that is neither null nor an array raises and doesn't fall back.
    const auto& list = options.is_null() ? jsonFieldOrNull(data, "list") : options;
    if (!list.is_array()) fail(kOptionsLabel + QStringLiteral(" returned invalid options"));
    std::vector<PersonalAssetImageModelOption> parsed;
    for (const auto& element : list) {
        if (!element.is_object()) fail(kOptionsLabel + QStringLiteral(" returned a non-object option"));
        const auto& capabilities = jsonFieldOrNull(element, "capabilities");
        if (!capabilities.is_object()) fail(kOptionsLabel + QStringLiteral(" returned invalid capabilities"));
        const auto priority = jsonExactInt(jsonFieldOrNull(element, "priority"));
        PersonalAssetImageModelOption option{.imageModelId = positiveId(element, "imageModelId", kOptionsLabel),
                                             .name = text(element, "name", kOptionsLabel),
                                             .providerId = optionalId(element, "providerId", kOptionsLabel),
                                             .modelVersion = text(element, "modelVersion", kOptionsLabel),
                                             .taskCode = text(element, "taskCode", kOptionsLabel),
                                             .textToImage = boolean(capabilities, "textToImage", kOptionsLabel),
                                             .referenceImage = boolean(capabilities, "referenceImage", kOptionsLabel),
                                             .enabled = boolean(element, "enabled", kOptionsLabel)};
        // Checked after the other fields, so their errors are reported first. Any integer is
        // accepted, including zero and negative ones.
        if (!priority) fail(kOptionsLabel + QStringLiteral(" returned invalid integer field priority"));
        option.priority = *priority;
        parsed.push_back(std::move(option));
    }
    return parsed;
}

}  // namespace corvane
