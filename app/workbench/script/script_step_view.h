#pragma once

#include "app/workbench/core/workbench_input_conversions.h"
#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_step.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/workbench_settings_dialog.h"

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace corvane {

namespace platform {
class FilePicker;
}

// The models chosen now; the two texts follow the video model's name in the video chip.
struct ScriptModelSelection final {
    std::int64_t textModelId = 0;
    std::int64_t imageModelId = 0;
    std::int64_t videoModelId = 0;
    QString videoSetting1;  // the ratio
    QString videoSetting2;  // the resolution
    std::int64_t videoDuration = 0;

    bool operator==(const ScriptModelSelection&) const = default;
};

// What the script step shows; the session screen builds it from the page view state.
struct ScriptStepViewState final {
    std::optional<QString> uploadedFileName;
    bool uploadProcessing = false;
    QString styleName;
    bool busy = false;  // a step operation runs: no style or model changes
    std::vector<WorkbenchModelOption> textModels;
    std::vector<WorkbenchModelOption> imageModels;
    std::vector<WorkbenchModelOption> videoModels;
    bool modelOptionsLoading = false;
    bool modelOptionsFailed = false;
    std::optional<ScriptModelSelection> selection;
    bool pendingGeneration = false;  // the generate button spins before generating is raised
    bool generating = false;
    bool canGenerate = true;  // exactly when no script generation runs

    bool operator==(const ScriptStepViewState&) const = default;
};

// What the script step reports; the session screen binds each to its command.
struct ScriptStepHandlers {
    std::function<void(const QString&)> ideaTextChanged;
    std::function<void(const std::vector<nlohmann::json>&)> ideaMentionsChanged;
    // The idea's candidates (the personal library) and the references its text starts with.
    MentionCandidateLoader personalAssetCandidates;
    std::vector<nlohmann::json> ideaReferences;
    std::function<void(const QString&)> scriptTextChanged;  // the page's PendingEditAutosave::scriptTextChanged
    std::function<QCoro::Task<void>()> generate;
    std::function<void()> polish;
    std::function<void()> removeUploadedFile;
    std::function<void(std::int64_t)> textModelChosen;
    std::function<void(std::int64_t)> imageModelChosen;
    std::function<void(const WorkbenchSettingsChoice&)> videoSettingsChosen;
    std::function<void()> retryModelOptions;
    std::function<void(WorkbenchStep)> goToStep;
    // The style picker of the current project (showStylePickerDialog over the session's state).
    std::function<void(QWidget* context)> openStylePicker;
    // createProjectFromScriptUpload: into the open project, or a new one made from the file.
    std::function<QCoro::Task<void>(PickedScriptFile file)> importScriptFile;
    std::shared_ptr<platform::FilePicker> filePicker;
};

}  // namespace corvane
