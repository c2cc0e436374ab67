#pragma once

#include "app/workbench/core/workbench_asset.h"
#include "app/workbench/core/workbench_command_outcome.h"
#include "app/workbench/core/workbench_state.h"
#include "app/workbench/kit/script_board.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppButton;
class AppTextController;

// What the assets step reads of the page's view state. The board part feeds the composer and the
// result board of the wide layout; the lists, totals and busy ids live there too.
struct AssetsStepViewState final {
    ScriptBoardState board;
    WorkbenchBusy busyArea = WorkbenchBusy::none;
    bool assetsConfirmed = false;
    std::optional<std::int64_t> projectId;
    QString projectTitle;
    QString imageModelLabel;

    bool operator==(const AssetsStepViewState&) const = default;
};

// The step's controls call these; the page binds them to the asset commands. The step asks its own
// confirmations first, so generateAll and deleteAsset run only after a yes.
struct WorkbenchAssetsStepActions {
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(WorkbenchAssetKind)> generateAll;  // generateAssetsFromScript
    std::function<void(const WorkbenchAsset&)> openDetail;  // openAssetDetailWithVoice
    // createScriptCopyAsset with the create dialog's title and description, under runGuarded.
    std::function<QCoro::Task<void>(WorkbenchAssetKind, QString name, QString description)> createAsset;
    std::function<void(const WorkbenchAsset&)> cancel;  // cancelQueuedMainImageGeneration
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(WorkbenchAsset)> deleteAsset;  // deleteScriptCopyAsset
    // The storyboard generation of the current copy; until the storyboard commands exist the page
    // leaves it empty, and "生成分镜" then stays on the step.
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> startStoryboardGeneration;
    std::function<void()> goToStoryboard;  // the step switch
    std::function<void()> pickModel;       // pickImageModel
    ScriptBoardHandlers board;             // the composer's and the board's own controls
};

// Derived values of one build.
QString assetsStepNextLabel(const AssetsStepViewState& state);
bool assetsStepEditable(const AssetsStepViewState& state);
QString assetsStepGenerateLabel(const AssetsStepViewState& state, WorkbenchAssetKind kind);
bool assetsStepGenerateEnabled(const AssetsStepViewState& state, WorkbenchAssetKind kind);
std::int64_t assetsStepReadyCount(const AssetsStepViewState& state);
const std::vector<WorkbenchAsset>& assetsOfKind(const ScriptBoardState& state, WorkbenchAssetKind kind);
std::int64_t assetTotalOfKind(const ScriptBoardState& state, WorkbenchAssetKind kind);
// 220 below 720, 280 below 900, 320 below 1100, else 440; the gap 18 below 1024, else 24.
int assetsComposerWidth(int width);
int assetsComposerGap(int width);

// Starts the storyboard generation while the assets are not confirmed and switches only when it
// was applied; with confirmed assets it only switches.
QCoro::Task<void> proceedToStoryboardStep(bool assetsConfirmed,
                                          std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> start,
                                          std::function<void()> goToStoryboard);

// The asset's image over the whole window; nothing without an image.
void showAssetFullscreenImage(QWidget* context, const WorkbenchAsset& asset);

// Clears the navigation frame's pending entry once, however often it is asked; errors are ignored.
class NavigationFramePendingClear {
public:
    explicit NavigationFramePendingClear(std::function<void()> clear) : m_clear(std::move(clear)) {}
    void operator()();
    bool done() const { return m_done; }

private:
    std::function<void()> m_clear;
    bool m_done = false;
};

// The narrow layout: the title block, the summary, the compact sections and the fixed footer.
class AssetGridPanel : public QWidget {
    Q_OBJECT

public:
    static inline const QString kHint = QStringLiteral("点击素材可全屏查看图片。");

    AssetGridPanel(const WorkbenchAssetsStepActions* actions, std::function<void(WorkbenchAssetKind)> add,
                   std::function<void()> proceed, std::function<void(const WorkbenchAsset&)> fullscreen,
                   QWidget* parent = nullptr);
    void setState(const AssetsStepViewState& state);

private:
    const WorkbenchAssetsStepActions* m_actions;
    std::function<void(WorkbenchAssetKind)> m_add;
    std::function<void()> m_proceed;
    std::function<void(const WorkbenchAsset&)> m_fullscreen;
    QScrollArea* m_scroll;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_column;
};

// The assets step ("workbench-assets"): the composer beside the result board from 600 wide, the
// grid panel below. It holds no state but the view state it was given and asks the actions.
class WorkbenchAssetsStepBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNarrowBelow = 600;

    WorkbenchAssetsStepBody(AssetsStepViewState state, WorkbenchAssetsStepActions actions,
                            AppTextController* revisionDraft, QWidget* parent = nullptr);

    void setState(const AssetsStepViewState& state);
    const AssetsStepViewState& state() const { return m_state; }
    bool isNarrow() const { return m_narrow.value_or(false); }
    ScriptRevisionComposer* composer() const { return m_composer; }
    ScriptResultBoard* board() const { return m_board; }
    AssetGridPanel* gridPanel() const { return m_grid; }

    // The step's actions with their confirmations, as its controls run them.
    QCoro::Task<WorkbenchCommandOutcome<>> generateAll(WorkbenchAssetKind kind);
    QCoro::Task<void> deleteAsset(WorkbenchAsset asset);
    void addAsset(WorkbenchAssetKind kind);
    QCoro::Task<void> proceed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    ScriptBoardState boardState() const;
    ScriptBoardHandlers boardHandlers();

    AssetsStepViewState m_state;
    WorkbenchAssetsStepActions m_actions;
    ScriptBoardHandlers m_boardHandlers;
    AppTextController* m_revisionDraft;
    QPointer<ScriptRevisionComposer> m_composer;
    QPointer<ScriptResultBoard> m_board;
    QPointer<AssetGridPanel> m_grid;
    QWidget* m_content = nullptr;
    std::optional<bool> m_narrow;
    int m_builtWidth = -1;
};

}  // namespace corvane
