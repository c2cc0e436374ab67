#pragma once

#include "app/core/value_hash.h"
#include "app/workbench/core/workbench_project_generation_settings.h"
#include "app/workbench/core/workbench_records.h"
#include "app/workbench/core/workbench_step.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace corvane {

// Who gave the project its title; wire texts "system", "model", "inspiration", "user".
enum class WorkbenchProjectTitleSource { system, model, inspiration, user };

QString wireText(WorkbenchProjectTitleSource source);
std::optional<WorkbenchProjectTitleSource> workbenchProjectTitleSourceFromWire(const QString& text);

// Where a blank project is created from. The wire texts are "home_start", "home_upload" and
// "my_projects_empty"; a value outside the members has none and is refused before sending.
enum class WorkbenchProjectCreateSource { home, upload, myProjectsEmpty };

QString wireText(WorkbenchProjectCreateSource source);  // empty for a value outside the members

// The project's generation context on the service, with its own optimistic-concurrency version.
struct WorkbenchProjectContext final {
    std::int64_t textModelId = 0;
    std::int64_t imageModelId = 0;
    std::int64_t videoModelId = 0;
    std::optional<std::int64_t> styleId;
    QString videoRatio;
    QString videoResolution;
    std::int64_t videoDuration = 0;  // seconds
    std::int64_t contextVersion = 0;

    WorkbenchProjectGenerationSettings settings() const;

    bool operator==(const WorkbenchProjectContext&) const = default;
    std::size_t hash() const {
        return hashValues(textModelId, imageModelId, videoModelId, styleId, videoRatio, videoResolution, videoDuration,
                          contextVersion);
    }
};

// The project record of the workbench API.
struct WorkbenchProjectRecord final {
    std::int64_t projectId = 0;
    QString title;
    WorkbenchProjectTitleSource titleSource = WorkbenchProjectTitleSource::system;
    std::int64_t projectVersion = 0;
    std::optional<std::int64_t> currentScriptCopyId;
    WorkbenchProjectContext context;
    std::optional<int> progressStep;  // 1 to 4: the furthest step reached
    std::optional<int> resumeStep;    // 1 to 4: the step to reopen at

    bool operator==(const WorkbenchProjectRecord&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, title, titleSource, projectVersion, currentScriptCopyId, context, progressStep,
                          resumeStep);
    }
};

// What opening a project needs; built by WorkbenchV2ProjectRepository::fetchProjectSnapshot.
struct WorkbenchProjectSnapshot final {
    std::int64_t projectId = 0;
    QString title;
    WorkbenchStep currentStep = WorkbenchStep::script;
    WorkbenchStep progressStep = WorkbenchStep::script;
    std::int64_t version = 0;  // both versions are the record's projectVersion
    std::int64_t projectVersion = 0;
    std::int64_t contextVersion = 0;
    std::optional<std::int64_t> inputVersion;
    std::optional<WorkbenchInputFile> uploadedFile;
    bool canUploadNewFile = true;
    std::optional<std::int64_t> currentScriptCopyId;
    int progressStepNumber = 1;
    int resumeStepNumber = 1;
    WorkbenchProjectGenerationSettings generationSettings;

    bool operator==(const WorkbenchProjectSnapshot&) const = default;
    std::size_t hash() const {
        return hashValues(projectId, title, currentStep, progressStep, version, projectVersion, contextVersion,
                          inputVersion, uploadedFile, canUploadNewFile, currentScriptCopyId, progressStepNumber,
                          resumeStepNumber, generationSettings);
    }
};

// A project that createBlankProject made.
struct CreatedWorkbenchProject final {
    std::int64_t projectId = 0;
    std::int64_t projectVersion = 0;

    bool operator==(const CreatedWorkbenchProject&) const = default;
    std::size_t hash() const { return hashValues(projectId, projectVersion); }
};

// The context object, read under label ("workbench project context" unless told).
WorkbenchProjectContext parseWorkbenchProjectContext(const nlohmann::json& object,
                                                     const QString& label = QStringLiteral("workbench project context"));

// A project object (the data of GET project, POST create, PUT title and PUT context). Field
// failures name "workbench project" whatever request it came from.
WorkbenchProjectRecord parseWorkbenchProjectRecord(const nlohmann::json& data);

}  // namespace corvane
