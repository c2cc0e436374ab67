/*
 * Turns the workbench API's project JSON into typed records and maps two enums to their wire
 * texts, one of them also back. parseWorkbenchProjectRecord reads the object field by field, hands
 * the nested context to parseWorkbenchProjectContext and gets both step numbers through
 * readProjectStep. A field that fails ends the reading with an exception, so a caller gets a
 * complete record or none.
 */
#include "app/workbench/core/workbench_project_record.h"

#include "app/core/app_error.h"
#include "app/core/json_validators.h"

namespace corvane {
namespace {

const QString kProjectLabel = QStringLiteral("workbench project");

// Absent or null: none; an integer from 1 to 4: kept; anything else fails.
std::optional<int> readProjectStep(const nlohmann::json& data, std::string_view key) {
    const auto& value = jsonFieldOrNull(data, key);
    if (value.is_null()) return std::nullopt;
    // Numbers such as 0 and 5 are refused, as is a value that jsonExactInt cannot give as an
    // integer. The range is tested before the narrowing to int, so the step returned is exactly
    // the number received.
    const auto number = jsonExactInt(value);
    if (!number || *number < 1 || *number > 4)
        throw WorkbenchDataException(kProjectLabel + QStringLiteral(" returned invalid project step"));
    return int(*number);
}

}  // namespace

QString wireText(WorkbenchProjectTitleSource source) {
    switch (source) {
    case WorkbenchProjectTitleSource::system: return QStringLiteral("system");
    case WorkbenchProjectTitleSource::model: return QStringLiteral("model");
    case WorkbenchProjectTitleSource::inspiration: return QStringLiteral("inspiration");
    case WorkbenchProjectTitleSource::user: return QStringLiteral("user");
    }
    // Reached only by a value outside the four members, such as a cast integer.
    return {};
}

// Searches by comparing with wireText, so both directions share one table. The match is exact:
// "user" is found, while "User" and an empty text give none. A new member must join this list as
// well as the switch, or its text will not be recognised.
std::optional<WorkbenchProjectTitleSource> workbenchProjectTitleSourceFromWire(const QString& text) {
    for (const auto source : {WorkbenchProjectTitleSource::system, WorkbenchProjectTitleSource::model,
                              WorkbenchProjectTitleSource::inspiration, WorkbenchProjectTitleSource::user}) {
        if (wireText(source) == text) return source;
    }
    return std::nullopt;
}

QString wireText(WorkbenchProjectCreateSource source) {
    switch (source) {
    case WorkbenchProjectCreateSource::home: return QStringLiteral("home_start");
    case WorkbenchProjectCreateSource::upload: return QStringLiteral("home_upload");
    case WorkbenchProjectCreateSource::myProjectsEmpty: return QStringLiteral("my_projects_empty");
    }
    return {};
}

// Leaves out contextVersion, so two contexts that differ only in version give the same settings.
WorkbenchProjectGenerationSettings WorkbenchProjectContext::settings() const {
    return {
        .textModelId = textModelId,
        .imageModelId = imageModelId,
        .videoModelId = videoModelId,
        .styleId = styleId,
        .videoRatio = videoRatio,
        .videoResolution = videoResolution,
        .videoDuration = videoDuration,
    };
}

WorkbenchProjectContext parseWorkbenchProjectContext(const nlohmann::json& object, const QString& label) {
    WorkbenchProjectContext context;
    context.textModelId = requirePositiveIntField(object, "textModelId", label);
    context.imageModelId = requirePositiveIntField(object, "imageModelId", label);
    context.videoModelId = requirePositiveIntField(object, "videoModelId", label);
    context.styleId = optionalPositiveIntField(object, "styleId", label);
    context.videoRatio = requireStringField(object, "videoRatio", label);
    context.videoResolution = requireStringField(object, "videoResolution", label);
    context.videoDuration = requirePositiveIntField(object, "videoDuration", label);
    context.contextVersion = requirePositiveIntField(object, "contextVersion", label);
    return context;
}

WorkbenchProjectRecord parseWorkbenchProjectRecord(const nlohmann::json& data) {
    WorkbenchProjectRecord record;
    record.projectId = requirePositiveIntField(data, "projectId", kProjectLabel);
    record.title = requireStringField(data, "title", kProjectLabel);
    const QString titleSource = requireStringField(data, "titleSource", kProjectLabel);
    const auto source = workbenchProjectTitleSourceFromWire(titleSource);
    // An unknown source fails the whole record instead of falling back to a default, and the
    // message quotes the text received.
    if (!source) throw WorkbenchDataException(kProjectLabel + QStringLiteral(" returned unknown titleSource ") + titleSource);
    record.titleSource = *source;
    record.projectVersion = requirePositiveIntField(data, "projectVersion", kProjectLabel);
    record.currentScriptCopyId = optionalPositiveIntField(data, "currentScriptCopyId", kProjectLabel);
    // No label is passed on, so a failure inside the context names "workbench project context",
    // while a failure to get the context object itself names "workbench project".
    record.context = parseWorkbenchProjectContext(requireObjectField(data, "context", kProjectLabel));
    // An absent step stays empty, which keeps "not sent" distinct from step 1.
    record.progressStep = readProjectStep(data, "progressStep");
    record.resumeStep = readProjectStep(data, "resumeStep");
    return record;
}

}  // namespace corvane
