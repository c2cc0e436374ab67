/*
 * Pins down how the list of AI tasks and the stored page state combine. deriveTaskState lays the
 * fields implied by active tasks over a state, and normalizeForPublish takes such fields out again
 * before the state is stored. Both are run over tables whose cases start from one project and
 * copy, and their task fields are compared through a small struct. The last test chains the two,
 * deriving, normalizing and deriving again, to show that a finished task leaves no mark behind.
 */
#include "app/workbench/core/workbench_state_derivation.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Type = WorkbenchAiTaskType;
using Status = WorkbenchAiTaskStatus;
using Block = WorkbenchBlockingTask;
using Keys = std::set<QString>;

// The page under test has this project and copy. Cases add 1 to either to get a task that belongs
// elsewhere.
constexpr std::int64_t kProject = 12;
constexpr std::int64_t kCopy = 3;

// With its defaults this task belongs to the page's own project and copy and targets 41, so a case
// spells out just what sets it apart.
WorkbenchAiTaskSnapshot task(Type type, Status status, QString target = QStringLiteral("41"),
                             std::optional<std::int64_t> copy = kCopy, std::optional<int> grid = std::nullopt,
                             std::int64_t project = kProject) {
    // Braced initializers run in written order, so the target is read for the task id before it is
    // moved into targetId. In the other order the id would be built from a moved-from string.
    return {.taskId = QStringLiteral("ai-task-") + target,
            .projectId = project,
            .scriptCopyId = copy,
            .taskType = type,
            .targetId = std::move(target),
            .status = status,
            .gridIndex = grid};
}

// The case's changes are applied last and so win over the project and copy set here.
WorkbenchState pageState(const WorkbenchStateChanges& changes = {}) {
    return WorkbenchState{}.copyWith({.projectId = kProject, .scriptCopyId = kCopy}).copyWith(changes);
}

// The fields the task derivation owns.
struct Derived {
    // The defaults describe an idle page, so a case that expects {} says that no mark of any task
    // may remain.
    WorkbenchBusy busy = WorkbenchBusy::none;
    std::optional<Block> blockingTask;
    bool exporting = false;
    bool assetRegenerationActive = false;
    Keys imageKeys;
    Keys queuedImageKeys;
    Keys gridKeys;
    Keys queuedGridKeys;
    bool operator==(const Derived&) const = default;
};

// The values are matched to the members of Derived by position. The last four have the same type,
// so swapping two of them would still compile and compare the wrong sets; keep both orders in
// step.
Derived derivedOf(const WorkbenchState& s) {
    return {s.busy,
            s.blockingTask,
            s.exporting,
            s.assetRegenerationActive,
            s.imageGenerationKeys,
            s.queuedImageGenerationKeys,
            s.gridRegenerationKeys,
            s.queuedGridRegenerationKeys};
}

// Holds the key that a default image task produces, so it serves both as a leftover in the stored
// state and as the expected result of a running task.
const Keys kFilled{QStringLiteral("41")};

// Stored marks fare differently when no active task backs them. An image busy mark with filled
// keys and an asset block are dropped, while a script or storyboard block stays. An active task of
// another copy changes that: it makes the script block, or a bare storyboard busy mark, go away.
// An export that ended clears the exporting flag but leaves the busy kind.
TEST(DeriveTaskStateTest, TaskFieldsFollowTheActiveTasksOfThePagesCopy) {
    struct Case {
        const char* name;
        // What the page already holds before the tasks are looked at, mostly leftovers that must
        // be either kept or dropped.
        WorkbenchStateChanges state;
        std::vector<WorkbenchAiTaskSnapshot> tasks;
        Derived expected;
    };
    // The image keys hold running and queued targets and the queued set holds just the latter, so
    // with 41 running and 42 queued the sets are {41, 42} and {42}. Grid keys join target and grid
    // index, as in 41:2, and the task for 43 has no index and adds no key. Asset work beats image
    // work for the busy kind, even queued against running, but the image keys are still filled.
    const std::vector<Case> cases = {
        {"no tasks leaves an idle page idle", {}, {}, {}},
        {"running and queued image tasks, running first",
         {},
         {task(Type::assetImageGeneration, Status::queued, QStringLiteral("42")),
          task(Type::assetImageGeneration, Status::running, QStringLiteral("41"))},
         {.busy = WorkbenchBusy::image,
          .imageKeys = {QStringLiteral("41"), QStringLiteral("42")},
          .queuedImageKeys = {QStringLiteral("42")}}},
        {"grid tasks give grid keys only with a grid index",
         {},
         {task(Type::assetGridRegeneration, Status::running, QStringLiteral("41"), kCopy, 2),
          task(Type::assetGridRegeneration, Status::queued, QStringLiteral("42"), kCopy, 3),
          task(Type::assetGridRegeneration, Status::queued, QStringLiteral("43"))},
         {.busy = WorkbenchBusy::image,
          .gridKeys = {QStringLiteral("41:2"), QStringLiteral("42:3")},
          .queuedGridKeys = {QStringLiteral("42:3")}}},
        {"last image task ended while the keys were still filled",
         {.busy = WorkbenchBusy::image, .imageGenerationKeys = kFilled, .queuedImageGenerationKeys = kFilled},
         {task(Type::assetImageGeneration, Status::completed)},
         {}},
        {"asset extraction blocks the page",
         {},
         {task(Type::assetExtraction, Status::running)},
         {.busy = WorkbenchBusy::assets, .blockingTask = Block::assetExtraction}},
        {"asset regeneration blocks and marks the regeneration",
         {},
         {task(Type::assetRegeneration, Status::queued)},
         {.busy = WorkbenchBusy::assets, .blockingTask = Block::assetRegeneration, .assetRegenerationActive = true}},
        {"asset work wins over image work",
         {},
         {task(Type::assetImageGeneration, Status::running), task(Type::assetExtraction, Status::queued)},
         {.busy = WorkbenchBusy::assets, .blockingTask = Block::assetExtraction, .imageKeys = kFilled}},
        {"storyboard generation blocks the page",
         {},
         {task(Type::storyboardGeneration, Status::running)},
         {.busy = WorkbenchBusy::storyboard, .blockingTask = Block::storyboardGeneration}},
        {"custom style generation keeps the page busy without blocking it",
         {},
         {task(Type::customStyleGeneration, Status::running)},
         {.busy = WorkbenchBusy::storyboard}},
        {"an export marks exporting only",
         {.busy = WorkbenchBusy::export_},
         {task(Type::videoExport, Status::running, QStringLiteral("export"), std::nullopt)},
         {.busy = WorkbenchBusy::export_, .exporting = true}},
        {"an ended export clears exporting",
         {.busy = WorkbenchBusy::export_, .exporting = true},
         {task(Type::videoExport, Status::failed)},
         {.busy = WorkbenchBusy::export_}},
        {"a task of another copy does not make the page busy; the script block it left is dropped",
         {.busy = WorkbenchBusy::script, .blockingTask = Block::scriptGeneration},
         {task(Type::storyboardGeneration, Status::running, QStringLiteral("41"), kCopy + 1)},
         {}},
        {"a script block stays while no foreign task runs",
         {.busy = WorkbenchBusy::script, .blockingTask = Block::scriptPolishing},
         {},
         {.busy = WorkbenchBusy::script, .blockingTask = Block::scriptPolishing}},
        {"an asset block without its task is dropped",
         {.busy = WorkbenchBusy::assets, .assetRegenerationActive = true, .blockingTask = Block::assetRegeneration},
         {},
         {}},
        {"a storyboard busy mark held up by another copy's storyboard is dropped",
         {.busy = WorkbenchBusy::storyboard},
         {task(Type::customStyleGeneration, Status::queued, QStringLiteral("41"), kCopy + 1)},
         {}},
        {"tasks of another project do not count",
         {.busy = WorkbenchBusy::image, .imageGenerationKeys = kFilled},
         {task(Type::assetImageGeneration, Status::running, QStringLiteral("41"), kCopy, std::nullopt, kProject + 1)},
         {}},
        {"a task without script copy counts as the page's own",
         {},
         {task(Type::assetExtraction, Status::running, QStringLiteral("41"), std::nullopt)},
         {.busy = WorkbenchBusy::assets, .blockingTask = Block::assetExtraction}},
        {"ended tasks do not count",
         {.busy = WorkbenchBusy::storyboard, .blockingTask = Block::storyboardGeneration},
         {task(Type::storyboardGeneration, Status::cancelled), task(Type::assetExtraction, Status::completed)},
         {.busy = WorkbenchBusy::storyboard, .blockingTask = Block::storyboardGeneration}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbenchState state = pageState(c.state);
        const WorkbenchState derived = deriveTaskState(state, c.tasks);
        EXPECT_EQ(derivedOf(derived), c.expected);
        // Everything the tasks do not own stays as it was.
        WorkbenchState rest = derived;
        // Puts the input's values back into the eight task fields, so the comparison of whole
        // states fails if any other field was touched. A field newly owned by the tasks has to be
        // added here as well as to Derived and derivedOf.
        rest.busy = state.busy;
        rest.blockingTask = state.blockingTask;
        rest.exporting = state.exporting;
        rest.assetRegenerationActive = state.assetRegenerationActive;
        rest.imageGenerationKeys = state.imageGenerationKeys;
        rest.queuedImageGenerationKeys = state.queuedImageGenerationKeys;
        rest.gridRegenerationKeys = state.gridRegenerationKeys;
        rest.queuedGridRegenerationKeys = state.queuedGridRegenerationKeys;
        EXPECT_EQ(rest, state);
    }
}

TEST(DeriveTaskStateTest, StateWithoutProjectIsNeverChanged) {
    // The marks are ones that the table above shows being dropped on a page with a project. Here
    // they must survive, since without a project id no task can be matched to the state.
    const WorkbenchState draft = WorkbenchState{}.copyWith(
        {.busy = WorkbenchBusy::image, .imageGenerationKeys = kFilled, .blockingTask = Block::assetExtraction});
    const std::vector<WorkbenchAiTaskSnapshot> tasks = {task(Type::storyboardGeneration, Status::running)};
    EXPECT_EQ(deriveTaskState(draft, tasks), draft);
    // An empty task list is no exception: the stale image mark and the asset block stay as they
    // are.
    EXPECT_EQ(deriveTaskState(draft, {}), draft);
    EXPECT_EQ(normalizeForPublish(draft, tasks), draft);
}

TEST(NormalizeForPublishTest, TaskBackedFieldsAreTakenOutBeforePublishing) {
    struct Case {
        const char* name;
        WorkbenchStateChanges state;
        std::vector<WorkbenchAiTaskSnapshot> tasks;
        // An empty result means something else than in the table above: the marks were taken out
        // because the tasks will supply them again, not because the page is idle.
        Derived expected;
    };
    // A mark is removed when the active tasks would set the same one again. Busy with assets goes
    // while an asset regeneration runs, but busy with storyboard stays beside an asset extraction,
    // because the kinds differ. Exporting goes just when an export is active. The key sets come
    // out empty in each case, even when the image task belongs to another copy or has ended.
    const std::vector<Case> cases = {
        {"no active task: the key sets are emptied",
         {.busy = WorkbenchBusy::image,
          .gridRegenerationKeys = Keys{QStringLiteral("41:2")},
          .queuedImageGenerationKeys = kFilled},
         {task(Type::assetImageGeneration, Status::completed, QStringLiteral("41"), std::nullopt)},
         {.busy = WorkbenchBusy::image}},
        {"busy and block the project's tasks give again are dropped",
         {.busy = WorkbenchBusy::assets,
          .assetRegenerationActive = true,
          .imageGenerationKeys = kFilled,
          .blockingTask = Block::assetRegeneration},
         {task(Type::assetRegeneration, Status::running, QStringLiteral("41"), std::nullopt)},
         {}},
        {"an export the tasks still run is not published as exporting",
         {.busy = WorkbenchBusy::export_, .exporting = true},
         {task(Type::videoExport, Status::queued, QStringLiteral("export"), std::nullopt)},
         {.busy = WorkbenchBusy::export_}},
        {"fields the tasks would not set again are kept",
         {.busy = WorkbenchBusy::image,
          .exporting = true,
          .imageGenerationKeys = kFilled,
          .blockingTask = Block::storyboardGeneration},
         {task(Type::assetImageGeneration, Status::running, QStringLiteral("41"), kCopy + 1)},  // another copy's
         {.busy = WorkbenchBusy::image, .blockingTask = Block::storyboardGeneration, .exporting = true}},
        {"the busy marker of the page's own copy's task is the task's, not stored",
         {.busy = WorkbenchBusy::image, .imageGenerationKeys = kFilled},
         {task(Type::assetImageGeneration, Status::running)},
         {}},
        {"a different busy kind is kept",
         {.busy = WorkbenchBusy::storyboard, .blockingTask = Block::storyboardGeneration},
         {task(Type::assetExtraction, Status::running, QStringLiteral("41"), std::nullopt)},
         {.busy = WorkbenchBusy::storyboard, .blockingTask = Block::storyboardGeneration}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkbenchState state = pageState(c.state);
        // Compares just the task fields; unlike the derivation table, this one does not check the
        // rest of the state.
        EXPECT_EQ(derivedOf(normalizeForPublish(state, c.tasks)), c.expected);
    }
}

// A page writes back the state it read while its copy's image task ran; once the task is over,
// nothing of that task may be left on the page.
TEST(NormalizeForPublishTest, AStateReadDuringACopysImageTaskIsIdleOnceTheTaskEnds) {
    const std::vector<WorkbenchAiTaskSnapshot> running = {task(Type::assetImageGeneration, Status::running)};
    // This is the state a page would read while the task runs, so it already carries the derived
    // busy mark and image key.
    const WorkbenchState read = deriveTaskState(pageState(), running);
    // Stops here if the mark was not derived, since the idle result at the end would then prove
    // nothing.
    ASSERT_EQ(read.busy, WorkbenchBusy::image);
    // The notice stands for an unrelated edit: writing it back brings the derived marks along, and
    // normalizing against the same running task has to strip them.
    const WorkbenchState stored = normalizeForPublish(read.copyWith({.notice = QString()}), running);
    // Removing the mark from the stored state loses nothing, because deriving from the running
    // task brings it back.
    EXPECT_EQ(deriveTaskState(stored, running).busy, WorkbenchBusy::image) << "while it runs";
    // The table case that drops a stale image mark still has its keys filled. Normalizing has
    // emptied them, so it must remove the busy mark as well for the page to come out idle here.
    EXPECT_EQ(deriveTaskState(stored, {}).busy, WorkbenchBusy::none) << "after it";
}

}  // namespace
}  // namespace corvane
