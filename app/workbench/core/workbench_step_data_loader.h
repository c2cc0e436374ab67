#pragma once

#include "app/workbench/core/workbench_command_ticket.h"
#include "app/workbench/core/workbench_preview_state.h"
#include "app/workbench/core/workbench_state.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// What a step needs loaded before the page shows it.
struct StepLoadRequest final {
    std::int64_t projectId = 0;
    std::optional<std::int64_t> scriptCopyId;
    WorkbenchStep step = WorkbenchStep::script;
    std::vector<StoryboardItem> storyboardShots;
    bool withStoryboard = true;
    // Asked again (a refresh): what the loader keeps of the step's data is read anew.
    bool reload = false;
    // What the page shows of its copy, which the preview plays from before it loads its own.
    QString projectTitle;
    QString aspectRatio = QStringLiteral("9:16");
    std::vector<ScriptEpisode> scriptEpisodes;
};

// The request for a step of the state's page: its ids, storyboards, title, aspect ratio (else
// the generation settings' video ratio, else "9:16") and episodes.
StepLoadRequest stepLoadRequestOf(const WorkbenchState& state, std::optional<std::int64_t> scriptCopyId,
                                  WorkbenchStep step);

// The data loaded for a step. The script step yields its text; the other steps yield how their
// data folds into the state (and the preview step its preview state).
struct StepLoadResult final {
    WorkbenchStep step = WorkbenchStep::script;
    QString scriptText;
    WorkbenchStateUpdate fold;
    std::optional<WorkbenchPreviewState> previewState;
    // The assets step's copy has no character, scene or prop and none is being generated, so
    // entering it starts the extraction.
    bool generateAssets = false;
};

// What a step switch's pre-load read before the step's own load.
struct StepEntryPreload final {
    bool preview = false;  // the preview data
    // The copy's data, anew in this switch: the step's own load may take what it kept.
    bool copyData = false;

    bool operator==(const StepEntryPreload&) const = default;
};

// Loads the assets, storyboard and preview steps' data; each step supplies its own loading.
using WorkbenchStepResourceLoader = std::function<QCoro::Task<StepLoadResult>(StepLoadRequest request)>;

// Until the steps supply theirs, asking for one of those steps fails with StateError.
extern const platform::Provider<const WorkbenchStepResourceLoader> workbenchStepResourceLoaderProvider;

// What entering a step loads first of the data the state lacks, for the page of the session key;
// true when it loaded the preview data. The steps supply it; by default nothing is loaded.
using WorkbenchStepEntryLoader = std::function<QCoro::Task<bool>(std::int64_t sessionKey, WorkbenchState state,
                                                                 WorkbenchStep step, WorkbenchCommandTicket operation)>;
extern const platform::Provider<const WorkbenchStepEntryLoader> workbenchStepEntryLoaderProvider;

// Reads the storyboards of a script copy and answers how they fold into the state. The storyboard
// step binds it; the step loaders fold it in when the storyboard step is entered or opened. Empty
// until bound: the storyboard step then shows the items derived from the copy's shots.
using WorkbenchStoryboardListReader =
    std::function<QCoro::Task<WorkbenchStateUpdate>(std::int64_t projectId, std::int64_t scriptCopyId)>;
extern const platform::Provider<const WorkbenchStoryboardListReader> workbenchStoryboardListReaderProvider;

// The preview step's own data for a step load: the preview state of the request's copy with its
// dialogue texts. The preview step binds it; unbound, the step loads no preview state.
using WorkbenchPreviewStepLoader =
    std::function<QCoro::Task<std::optional<WorkbenchPreviewState>>(StepLoadRequest request)>;
extern const platform::Provider<const WorkbenchPreviewStepLoader> workbenchPreviewStepLoaderProvider;

// The script step needs no request: its text arrives with the script copy later. A project id
// below 1 fails with ValidationError "Project id is required". Other steps go to the loader.
QCoro::Task<StepLoadResult> loadStepData(WorkbenchStepResourceLoader loader, StepLoadRequest request);

// The state with the loaded data folded in: the script text (the script step counts as done
// exactly while the text is not blank), or the step's own fold.
WorkbenchState applyStepLoadResult(const WorkbenchState& state, const StepLoadResult& result);

}  // namespace corvane
