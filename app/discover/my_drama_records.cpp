/*
 * Turns decoded JSON for drama project pages, delete preflights and deletions into typed records,
 * throwing WorkbenchDataException at the first rule broken. parseMyDramaProjectPage checks the
 * page's own fields, then passes each item with its list position to parseMyDramaProject, which
 * leaves the cover object to parseCoverUrl. The position travels through the helpers so that an
 * error can name the item at fault. A record is returned only once its checks have passed, so one
 * bad item fails the whole page.
 */
#include "app/discover/my_drama_records.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {

namespace {

// The index is zero-based: the third item of a page reads "My drama project[2]".
QString itemText(std::size_t index) { return QStringLiteral("My drama project[") + QString::number(index) + u']'; }

// Being [[noreturn]] lets callers dereference a pointer or optional right after a failed check has
// called this, with no else branch.
[[noreturn]] void invalid(std::size_t index, const QString& what) {
    throw WorkbenchDataException(itemText(index) + u' ' + what);
}

[[noreturn]] void invalidField(std::size_t index, const QString& label) { invalid(index, label + QStringLiteral(" is invalid")); }

// Null means the key is absent; a JSON null comes back as a non-null pointer, so callers test for
// it separately. The pointer refers into the object and is valid only while that object lives
// unchanged.
const nlohmann::json* fieldOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<qint64> intOf(const nlohmann::json* value) { return value ? jsonExactInt(*value) : std::nullopt; }

// Returns the trimmed text, so " active " from the server still matches "active" in the status
// check. The label serves only the error message.
QString nonBlankText(const nlohmann::json& object, const char* key, std::size_t index, const QString& label) {
    const auto* value = fieldOf(object, key);
    if (!value || !value->is_string()) invalidField(index, label);
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
    if (text.isEmpty()) invalidField(index, label);
    return text;
}

// Both bounds are inclusive. An absent key and a value jsonExactInt refuses fail in the same way
// as one out of range, with the key itself as the label.
qint64 intInRange(const nlohmann::json& object, const char* key, std::size_t index, qint64 low, qint64 high) {
    const auto number = intOf(fieldOf(object, key));
    if (!number || *number < low || *number > high) invalidField(index, QString::fromLatin1(key));
    return *number;
}

// Absent or null, else a positive integer.
void optionalAssetId(const nlohmann::json& object, const char* key, std::size_t index) {
    const auto* value = fieldOf(object, key);
    if (!value || value->is_null()) return;
    const auto number = jsonExactInt(*value);
    // The number is checked and then dropped; an id of 0 is rejected, not read as "none".
    if (!number || *number < 1) invalidField(index, QStringLiteral("asset id"));
}

// An empty result means there is no cover image to load, not that parsing failed. All the checks
// run before that is decided, so a malformed field throws even when the URL would be dropped.
std::optional<QString> parseCoverUrl(const nlohmann::json& cover, std::size_t index) {
    const QString source = nonBlankText(cover, "coverSource", index, QStringLiteral("cover.coverSource"));
    MyDramaCoverSource kind;
    if (source == u"export_first_frame") {
        kind = MyDramaCoverSource::exportFrame;
    } else if (source == u"storyboard_first_frame") {
        kind = MyDramaCoverSource::storyboardFrame;
    } else if (source == u"default") {
        kind = MyDramaCoverSource::defaultCover;
    } else {
        // This throws, so kind is set on each path that goes on.
        invalid(index, QStringLiteral("cover source is invalid"));
    }
    // For a default cover the frame id is not looked at, whatever it holds.
    if (kind != MyDramaCoverSource::defaultCover) optionalAssetId(cover, "coverFrameFileId", index);
    std::optional<QString> url;
    if (const auto* value = fieldOf(cover, "coverUrl"); value && !value->is_null()) {
        if (!value->is_string()) invalid(index, QStringLiteral("cover URL is invalid"));
        url = QString::fromStdString(value->get<std::string>());
    }
    // Called for its check alone; the version must be present and non-blank but is not kept.
    nonBlankText(cover, "coverVersion", index, QStringLiteral("cover.coverVersion"));
    const auto* fallback = fieldOf(cover, "fallback");
    if (!fallback || !fallback->is_boolean()) invalid(index, QStringLiteral("cover fallback is invalid"));
    // Trimming is used only for the blank test; a usable URL is returned exactly as received.
    if (kind == MyDramaCoverSource::defaultCover || !url || url->trimmed().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace

QString toString(DramaWorkflowStep step) {
    // Indexed by the enum's numeric value, so the order here must match the enumerators; a new
    // step without an entry would read past the end.
    static const char* names[] = {"script", "assets", "storyboard", "preview", "unknown"};
    return QStringLiteral("DramaWorkflowStep.") + QString::fromLatin1(names[static_cast<int>(step)]);
}

QString toString(DramaLifecycleStatus status) {
    return QStringLiteral("DramaLifecycleStatus.") +
           (status == DramaLifecycleStatus::draft ? QStringLiteral("draft") : QStringLiteral("completed"));
}

QString toString(MyDramaCoverSource source) {
    static const char* names[] = {"defaultCover", "exportFrame", "storyboardFrame"};
    return QStringLiteral("MyDramaCoverSource.") + QString::fromLatin1(names[static_cast<int>(source)]);
}

QString toString(DramaWorkCardVariant variant) {
    return QStringLiteral("DramaWorkCardVariant.") +
           (variant == DramaWorkCardVariant::myDramas ? QStringLiteral("myDramas") : QStringLiteral("profileWorks"));
}

// Inverse of the cast in parseMyDramaProject: script gives 1 and preview 4, while unknown has no
// number.
std::optional<int> stepNumber(DramaWorkflowStep step) {
    if (step == DramaWorkflowStep::unknown) return std::nullopt;
    return static_cast<int>(step) + 1;
}

MyDramaProject parseMyDramaProject(const nlohmann::json& item, std::size_t index) {
    if (!item.is_object()) invalid(index, QStringLiteral("must be an object"));
    MyDramaProject project;
    project.projectId = intInRange(item, "projectId", index, 1, std::numeric_limits<qint64>::max());
    project.name = nonBlankText(item, "name", index, QStringLiteral("name"));
    const QString status = nonBlankText(item, "status", index, QStringLiteral("status"));
    if (status != u"active" && status != u"completed") invalid(index, QStringLiteral("status is invalid"));
    project.updatedAt = intInRange(item, "updatedAt", index, 0, std::numeric_limits<qint64>::max());
    // The range 1 to 4 keeps the later cast off unknown, which sits at value 4 in the name table.
    const auto progressStep = intInRange(item, "progressStep", index, 1, 4);
    project.resumeStep = static_cast<int>(intInRange(item, "resumeStep", index, 1, 4));
    optionalAssetId(item, "currentScriptCopyId", index);
    const auto* cover = fieldOf(item, "cover");
    if (!cover || !cover->is_object()) invalidField(index, QStringLiteral("cover"));
    project.coverUrl = parseCoverUrl(*cover, index);
    const auto* publication = fieldOf(item, "publication");
    // Only the shape is checked; nothing inside publication is read.
    if (!publication || !publication->is_object()) invalidField(index, QStringLiteral("publication"));
    const auto* tasks = fieldOf(item, "unfinishedTasks");
    if (!tasks || !tasks->is_array()) invalidField(index, QStringLiteral("unfinishedTasks"));
    // An empty list passes. Entries must be objects, but none of them is stored.
    for (const auto& task : *tasks) {
        if (!task.is_object()) invalidField(index, QStringLiteral("unfinishedTasks"));
    }
    // Steps count from 1 in the JSON and from 0 in the enum: progressStep 3 becomes value 2,
    // storyboard. The status "active" maps to draft.
    project.workflow = {.step = static_cast<DramaWorkflowStep>(progressStep - 1),
                        .status = status == u"completed" ? DramaLifecycleStatus::completed : DramaLifecycleStatus::draft};
    return project;
}

MyDramaProjectPage parseMyDramaProjectPage(const nlohmann::json& data) {
    // Data that is not an object ends in the same error as a missing list.
    const auto* items = data.is_object() ? fieldOf(data, "items") : nullptr;
    if (!items || !items->is_array()) throw WorkbenchDataException(QStringLiteral("My drama projects items must be a list"));
    const auto* snapshot = fieldOf(data, "querySnapshotId");
    const auto* hasMore = fieldOf(data, "hasMore");
    if (!snapshot || !snapshot->is_string() || QString::fromStdString(snapshot->get<std::string>()).trimmed().isEmpty() ||
        !hasMore || !hasMore->is_boolean()) {
        throw WorkbenchDataException(QStringLiteral("My drama projects pagination is invalid"));
    }
    MyDramaProjectPage page;
    // Stored untrimmed, although the check above trims to reject a blank id.
    page.querySnapshotId = QString::fromStdString(snapshot->get<std::string>());
    page.hasMore = hasMore->get<bool>();
    // An absent or null cursor leaves nextCursor at its default; any string is taken as it is,
    // even an empty one.
    if (const auto* cursor = fieldOf(data, "nextCursor"); cursor && !cursor->is_null()) {
        if (!cursor->is_string()) throw WorkbenchDataException(QStringLiteral("My drama projects cursor is invalid"));
        page.nextCursor = QString::fromStdString(cursor->get<std::string>());
    }
    for (std::size_t i = 0; i < items->size(); ++i) page.items.push_back(parseMyDramaProject((*items)[i], i));
    return page;
}

ProjectDeletePreflight parseProjectDeletePreflight(const nlohmann::json& data) {
    const auto* deletable = data.is_object() ? fieldOf(data, "deletable") : nullptr;
    const auto* type = data.is_object() ? fieldOf(data, "confirmationType") : nullptr;
    const auto version = data.is_object() ? intOf(fieldOf(data, "projectVersion")) : std::nullopt;
    // is_string must come first, since get<std::string>() throws the JSON library's own exception
    // on another type. Unlike the project status, the text is compared untrimmed.
    const bool typeOk = type && type->is_string() &&
                        (type->get<std::string>() == "normal" || type->get<std::string>() == "pending_publication");
    if (!deletable || !deletable->is_boolean() || !typeOk || !version || *version < 1) {
        throw WorkbenchDataException(QStringLiteral("Project delete preflight is invalid"));
    }
    // A deletable of false is a valid answer for the caller to act on, not an error.
    return {.deletable = deletable->get<bool>(),
            .confirmationType = QString::fromStdString(type->get<std::string>()),
            .projectVersion = *version};
}

ProjectDeletion parseProjectDeletion(const nlohmann::json& data, qint64 requestedId) {
    const auto id = data.is_object() ? intOf(fieldOf(data, "projectId")) : std::nullopt;
    const auto* deleted = data.is_object() ? fieldOf(data, "deleted") : nullptr;
    // The response must echo the requested id: asking for 7 and getting 8 throws. A deleted of
    // false passes and is handed to the caller.
    if (!id || *id != requestedId || !deleted || !deleted->is_boolean()) {
        throw WorkbenchDataException(QStringLiteral("Project deletion response is invalid"));
    }
    return {.projectId = *id, .deleted = deleted->get<bool>()};
}

}  // namespace corvane
