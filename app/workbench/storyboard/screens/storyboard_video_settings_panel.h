#pragma once

#include "app/workbench/core/shot_prompt_draft.h"
#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/core/workbench_model_options.h"
#include "app/workbench/core/workbench_project_generation_settings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class WorkbenchController;
class WorkbenchModelOptionsStore;

enum class StoryboardVideoSettingsBodyKind { ready, loading, failed, unavailable };

// What the panel of one shot reads.
struct StoryboardVideoSettingsSources final {
    bool enabled = true;
    bool stateLoading = false;
    bool stateFailed = false;
    std::optional<WorkbenchProjectGenerationSettings> projectSettings;
    std::optional<ShotPromptDraft> draft;  // the shot's, by its trimmed id
    bool optionsLoading = false;
    bool optionsFailed = false;
    std::optional<std::vector<WorkbenchModelOption>> videoModels;  // set once loaded
    bool storyboardBusy = false;  // a storyboard operation of the page runs
};

// The body the panel shows; models and settings only for the ready one.
struct StoryboardVideoSettingsBody final {
    StoryboardVideoSettingsBodyKind kind = StoryboardVideoSettingsBodyKind::loading;
    std::vector<WorkbenchModelOption> models;  // the usable ones
    WorkbenchVideoSelection settings;          // the shot's effective settings
    bool editable = false;

    bool operator==(const StoryboardVideoSettingsBody&) const = default;
};

// Unavailable when not enabled; failed when the state failed; loading without the project's
// settings or the shot's draft; failed or loading by the catalogue; unavailable without a usable
// model; else ready with the project's settings and the draft's video values, fitted to the
// usable models, editable unless something loads or a storyboard operation runs.
StoryboardVideoSettingsBody chooseStoryboardVideoSettingsBody(const StoryboardVideoSettingsSources& sources);

// Builds a body's widget: the ready controls (which report a new selection through onChange)
// or a status line; the page binds the shot video step's widgets.
using StoryboardVideoSettingsBodyFactory =
    std::function<QWidget*(const StoryboardVideoSettingsBody& body, StoryboardVideoSettingsControlsLayout layout,
                           std::function<void(const WorkbenchVideoSelection&)> onChange, QWidget* parent)>;

// The video settings of one shot: follows the page's state and the model catalogue, shows the
// body they give, and writes a change into the shot's draft (the toast "分镜配置尚未加载完成"
// while the draft is not there).
class StoryboardVideoSettingsPanel : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::shared_ptr<WorkbenchController> page;
        std::shared_ptr<WorkbenchModelOptionsStore> models;
        QString storyboardId;
        StoryboardVideoSettingsControlsLayout layout = StoryboardVideoSettingsControlsLayout::footer;
        bool enabled = true;
        StoryboardVideoSettingsBodyFactory bodies;
    };

    explicit StoryboardVideoSettingsPanel(Inputs inputs, QWidget* parent = nullptr);

    const StoryboardVideoSettingsBody& body() const { return m_body; }
    QWidget* bodyWidget() const { return m_shown; }
    // Writes the selection into the shot's draft, as the ready body's change does.
    void change(const WorkbenchVideoSelection& selection);

private:
    StoryboardVideoSettingsSources sourcesNow() const;
    void refresh();

    Inputs m_inputs;
    StoryboardVideoSettingsBody m_body;
    bool m_built = false;
    QWidget* m_shown = nullptr;
};

}  // namespace corvane
