// Cost of one apply of the workbench projection store for a large project (500 storyboard shots,
// 60 assets) when one field changes, and which of the header and the four step slices hear it.
// Goal: at most 1 ms per apply, and only the slice of the changed field notified.

#include "app/workbench/core/workbench_projection_store.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

using namespace corvane;

// Must stay above 250, because the storyboardShot change writes to the shot at that index.
constexpr int kShots = 500;
constexpr int kAssetsPerKind = 20;  // 60 in all

// Ids restart at 1000 for each call, so the three kinds share the ids 1000 to 1019 and only the
// kind and the name prefix tell their assets apart.
std::vector<WorkbenchAsset> assetsOf(WorkbenchAssetKind kind, const QString& prefix) {
    std::vector<WorkbenchAsset> assets;
    for (int i = 0; i < kAssetsPerKind; ++i) {
        assets.push_back({.id = QString::number(1000 + i),
                          .kind = kind,
                          .name = prefix + QString::number(i),
                          .description = QStringLiteral("一段足够长的素材描述，用来接近真实的数据量。"),
                          .imageUrl = QStringLiteral("https://cdn.example.test/assets/%1.png").arg(i),
                          .thumbnailUrl = QStringLiteral("https://cdn.example.test/assets/%1_s.png").arg(i),
                          .slotImageUrls = {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")},
                          .scriptCopyId = 3,
                          .scriptVersion = 2,
                          .generationStatus = QStringLiteral("generated")});
    }
    return assets;
}

WorkbenchState largeProject() {
    std::vector<StoryboardItem> shots;
    // Fifty shots make an episode, with both numbers counted from 1: shot 0 is episode 1 shot 1,
    // shot 50 is episode 2 shot 1, and shot 499 is episode 10 shot 50.
    for (int i = 0; i < kShots; ++i) {
        shots.push_back({.id = QString::number(50'000 + i),
                         .episodeNo = 1 + i / 50,
                         .shotNo = 1 + i % 50,
                         .title = QStringLiteral("第%1镜：雨夜街头，主角回头望向远处的灯光").arg(i),
                         .videoUrl = QStringLiteral("https://cdn.example.test/shots/%1.mp4").arg(i),
                         .durationMs = 5000,
                         .referencedAssetIds = {QStringLiteral("1001"), QStringLiteral("1002")}});
    }
    WorkbenchState state = WorkbenchState{}.copyWith({
        .projectId = 12,
        .projectTitle = QStringLiteral("雨夜"),
        .currentStep = WorkbenchStep::storyboard,
        .furthestStep = WorkbenchStep::storyboard,
        .ideaText = QStringLiteral("一个雨夜的故事"),
        .personAssets = assetsOf(WorkbenchAssetKind::character, QStringLiteral("角色")),
        .sceneAssets = assetsOf(WorkbenchAssetKind::scene, QStringLiteral("场景")),
        .propAssets = assetsOf(WorkbenchAssetKind::prop, QStringLiteral("道具")),
        .personTotal = kAssetsPerKind,
        .sceneTotal = kAssetsPerKind,
        .propTotal = kAssetsPerKind,
        .storyboardShots = shots,
        .scriptCopyId = 3,
        .scriptVersion = 2,
        .storyboardGenerated = true,
    });
    return state;
}

// One benchmark case: the name ends the benchmark's name, and the function edits a copy of the
// base state in place.
struct FieldChange {
    const char* name;
    std::function<void(WorkbenchState&)> change;
};

// The position in this list is the case's identity: registration passes the index and the
// benchmark looks it up again. The list is a function-local static, so it is built on first use,
// which is during the static initialisation that registers the cases. The "nothing" case leaves
// the copy as it was and gives the cost of an apply without a change.
const std::vector<FieldChange>& fieldChanges() {
    static const std::vector<FieldChange> changes = {
        {"nothing", [](WorkbenchState&) {}},
        {"ideaText", [](WorkbenchState& s) { s.ideaText += QStringLiteral("，改"); }},
        {"personAssets", [](WorkbenchState& s) { s.personAssets[7].name = QStringLiteral("新名字"); }},
        {"storyboardShot", [](WorkbenchState& s) { s.storyboardShots[250].title = QStringLiteral("改过的镜头"); }},
        {"aspectRatio", [](WorkbenchState& s) { s.aspectRatio = QStringLiteral("16:9"); }},
        {"selectedPreviewItem",
         [](WorkbenchState& s) { s.selectedPreviewItem = WorkbenchPreviewChoice{QStringLiteral("1"), QStringLiteral("第一集")}; }},
        {"notice", [](WorkbenchState& s) { s.notice = QStringLiteral("分镜生成完成"); }},
    };
    return changes;
}

// Applies the base state and the changed one in turn, so every apply differs from the one before
// in exactly that field.
void BM_ApplyOneChangedField(benchmark::State& state, std::size_t field) {
    // Both states are built before the timed loop, so neither their construction nor the edit
    // counts towards an apply.
    const WorkbenchState base = largeProject();
    WorkbenchState changed = base;
    fieldChanges()[field].change(changed);

    WorkbenchProjectionStore store(base);
    std::int64_t headers = 0;
    std::int64_t slices = 0;
    // The subscriptions are declared after the store and the counters, so they are destroyed
    // before the objects they refer to.
    auto headerListener = store.headerStream().listen([&](const WorkbenchPageHeader&) { ++headers; });
    std::vector<WorkbenchSyncStream<WorkbenchStepSlice>::Subscription> sliceListeners;
    // All steps add to one counter, so the result tells how many slices were notified, not which
    // ones.
    for (const WorkbenchStep step : kWorkbenchSteps)
        sliceListeners.push_back(store.sliceNotifier(step).listen([&](const WorkbenchStepSlice&) { ++slices; }));

    // The store starts from the base state, so the first apply has to bring the changed one.
    bool useChanged = true;
    for (auto _ : state) {
        store.apply(useChanged ? changed : base);
        useChanged = !useChanged;
    }
    // Divided by the iterations: 1000 notifications over 1000 applies show as 1.
    state.counters["slices_per_apply"] = benchmark::Counter(double(slices), benchmark::Counter::kAvgIterations);
    state.counters["headers_per_apply"] = benchmark::Counter(double(headers), benchmark::Counter::kAvgIterations);
}

// The variable exists for its initialiser, which registers one benchmark per field change before
// main runs, with names such as ProjectionStoreApply/ideaText.
const bool registered = [] {
    for (std::size_t i = 0; i < fieldChanges().size(); ++i) {
        benchmark::RegisterBenchmark((std::string("ProjectionStoreApply/") + fieldChanges()[i].name).c_str(),
                                     BM_ApplyOneChangedField, i)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
