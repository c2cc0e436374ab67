/*
 * Builds the assets step of the workbench and rebuilds it when its width crosses a limit: a
 * composer beside a result board when wide, one scrolling panel when narrow.
 * WorkbenchAssetsStepBody keeps the last view state and hands it, with values derived by the free
 * functions, to the form that is alive. Clicks come back through handlers, pass a confirmation
 * where one is due, and end in the page's action functions. Results are not written into the
 * widgets here; a new look comes with the next setState call.
 */
#include "app/workbench/assets/screens/assets_step_body.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/fullscreen_layer.h"
#include "app/workbench/assets/screens/asset_create_dialog.h"
#include "app/workbench/copy/workbench_asset_records.h"
#include "app/workbench/kit/asset_card.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_chips.h"
#include "app/workbench/kit/workbench_confirm_dialogs.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The pointer reaches into the board's own list, so it is valid only until that board is changed
// or replaced. Null means that no copy matches.
const ScriptCopySummary* currentCopy(const ScriptBoardState& board) {
    // An explicit id wins over the current flag. With currentCopyId 7 and copies 5 (flagged) and
    // 7, copy 7 is returned; if 7 is not in the list, the search goes on below and returns copy 5.
    if (board.currentCopyId)
        for (const auto& copy : board.copies)
            if (copy.scriptCopyId == *board.currentCopyId) return &copy;
    for (const auto& copy : board.copies)
        if (copy.current) return &copy;
    return nullptr;
}

// Top-to-bottom order of the sections in the narrow panel. boardState() walks it too, but there
// the order has no effect.
constexpr WorkbenchAssetKind kSectionOrder[] = {WorkbenchAssetKind::character, WorkbenchAssetKind::scene,
                                                WorkbenchAssetKind::prop};

// Also the tail of the add button's tooltip in the narrow sections, which is put together as "新增"
// plus this title.
QString narrowTitle(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("场景");
        case WorkbenchAssetKind::character: return QStringLiteral("人物");
        case WorkbenchAssetKind::prop: return QStringLiteral("道具");
    }
    return {};
}

// Not derived from narrowTitle: a character is "人物" in the heading but "角色" on this button.
QString addLabel(WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return QStringLiteral("新增场景");
        case WorkbenchAssetKind::character: return QStringLiteral("新增角色");
        case WorkbenchAssetKind::prop: return QStringLiteral("新增道具");
    }
    return {};
}

// Free coroutines with their own copies, so a body rebuilt or gone while they wait takes nothing
// with it.
QCoro::Task<void> runGenerateAll(QPointer<WorkbenchAssetsStepBody> body, WorkbenchAssetKind kind) {
    // The pointer is checked once, before the start. Nothing after the await touches the body, so
    // it may be deleted while the command runs.
    if (!body) co_return;
    QCoro::Task<WorkbenchCommandOutcome<>> running = body->generateAll(kind);
    co_await std::move(running);
}

// The asset is taken by value and moved on, so a state update that replaces the board's lists
// cannot pull it away during the confirmation.
QCoro::Task<void> runDelete(QPointer<WorkbenchAssetsStepBody> body, WorkbenchAsset asset) {
    if (!body) co_return;
    QCoro::Task<void> running = body->deleteAsset(std::move(asset));
    co_await std::move(running);
}

QCoro::Task<void> runProceed(QPointer<WorkbenchAssetsStepBody> body) {
    if (!body) co_return;
    QCoro::Task<void> running = body->proceed();
    co_await std::move(running);
}

// All four arguments live in this coroutine's frame, which lets the dialog that supplied the texts
// close before the create has finished. An empty function ends it without an effect.
QCoro::Task<void> runCreate(std::function<QCoro::Task<void>(WorkbenchAssetKind, QString, QString)> create,
                            WorkbenchAssetKind kind, QString name, QString description) {
    if (!create) co_return;
    QCoro::Task<void> running = create(kind, std::move(name), std::move(description));
    co_await std::move(running);
}

// The picture whole over a near-black page, with its close button in the corner.
class AssetFullscreenView : public QWidget {
public:
    explicit AssetFullscreenView(const WorkbenchAsset& asset) {
        // Key and source are copied out of the asset here; the view keeps no reference to it.
        m_image = new WorkbenchAssetImage({.key = QStringLiteral("workbench-asset-fullscreen-image-") + asset.id,
                                           .source = asset.imageUrl.trimmed(),
                                           .fit = AppImageFit::contain,
                                           .use = AppImageUseCase::original},
                                          this);
        m_close = new AppIconButton(AppIcon(AppGlyph::close), QStringLiteral("关闭全屏预览"), this);
        m_close->setObjectName(QStringLiteral("workbench-asset-fullscreen-close-") + asset.id);
        // Closes the route that showAssetFullscreenImage pushed, found from this widget.
        connect(m_close, &QAbstractButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    }

protected:
    // The two children are placed by hand, without a layout. In a 1000 by 800 window the image
    // gets 952 by 720 at (24, 56); the 56 on top keeps a strip free for the button, whose right
    // edge stays 12 from the window's.
    void resizeEvent(QResizeEvent*) override {
        m_image->setGeometry(rect().adjusted(24, 56, -24, -24));
        const QSize button = m_close->sizeHint();
        m_close->setGeometry(width() - 12 - button.width(), 12, button.width(), button.height());
    }

private:
    WorkbenchAssetImage* m_image;
    AppIconButton* m_close;
};

}  // namespace

// The two texts match the two branches of proceedToStoryboardStep: unconfirmed assets start a
// generation, confirmed ones only switch.
QString assetsStepNextLabel(const AssetsStepViewState& state) {
    return state.assetsConfirmed ? QStringLiteral("查看分镜") : QStringLiteral("生成分镜");
}

bool assetsStepEditable(const AssetsStepViewState& state) { return !state.assetsConfirmed; }

// Returns a reference into the given state, so the caller must keep that state alive and must not
// pass a temporary whose list is used later.
const std::vector<WorkbenchAsset>& assetsOfKind(const ScriptBoardState& state, WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return state.scenes;
        case WorkbenchAssetKind::character: return state.characters;
        case WorkbenchAssetKind::prop: return state.props;
    }
    // Reached only for a value outside the enum; a reference has to be returned, so the scenes
    // stand in.
    return state.scenes;
}

// Reads the board's count fields, not the lengths of the lists, so it need not equal
// assetsOfKind(...).size().
std::int64_t assetTotalOfKind(const ScriptBoardState& state, WorkbenchAssetKind kind) {
    switch (kind) {
        case WorkbenchAssetKind::scene: return state.sceneCount;
        case WorkbenchAssetKind::character: return state.characterCount;
        case WorkbenchAssetKind::prop: return state.propCount;
    }
    return 0;
}

// Depends on the list alone. A button that assetsStepGenerateEnabled turns off for another reason,
// such as a busy board, still reads "一键生成".
QString assetsStepGenerateLabel(const AssetsStepViewState& state, WorkbenchAssetKind kind) {
    return assetsOfKind(state.board, kind).empty() ? QStringLiteral("当前无资产") : QStringLiteral("一键生成");
}

// All conditions must hold together. Three scenes, a project id and an unlocked copy give true
// while the step is unconfirmed and idle; locking the copy or emptying the list is enough to give
// false.
bool assetsStepGenerateEnabled(const AssetsStepViewState& state, WorkbenchAssetKind kind) {
    const ScriptCopySummary* copy = currentCopy(state.board);
    // The null check on copy has to stay ahead of copy->locked, since && stops at the first false
    // operand.
    return !assetsOfKind(state.board, kind).empty() && state.busyArea != WorkbenchBusy::assets && !state.board.busy &&
           state.projectId.has_value() && copy != nullptr && !state.assetsConfirmed && !copy->locked;
}

// Adds the lengths of the three lists without looking at images or at running generations: 2
// scenes, 3 characters and 1 prop give 6.
std::int64_t assetsStepReadyCount(const AssetsStepViewState& state) {
    return static_cast<std::int64_t>(state.board.scenes.size() + state.board.characters.size() +
                                     state.board.props.size());
}

// The upper bounds are exclusive and the tests must stay in rising order: 899 gives 280 and 900
// gives 320. arrange() asks only in the wide form, so there the first band covers 600 to 719.
int assetsComposerWidth(int width) {
    if (width < 720) return 220;
    if (width < 900) return 280;
    if (width < 1100) return 320;
    return 440;
}

// Its limit lies inside the 900 to 1099 band of the composer width, so the gap can change while
// the width does not: going from 1000 to 1050 keeps 320 but moves the gap from 18 to 24.
int assetsComposerGap(int width) { return width < 1024 ? 18 : 24; }

// The functions are taken by value and so live in the coroutine's frame across the wait, whatever
// happens to the widget that passed them.
QCoro::Task<void> proceedToStoryboardStep(bool assetsConfirmed,
                                          std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> start,
                                          std::function<void()> goToStoryboard) {
    if (!assetsConfirmed) {
        // Without a start function the step stays where it is; falling through would switch to the
        // storyboard with nothing started.
        if (!start) co_return;
        QCoro::Task<WorkbenchCommandOutcome<>> running = start();
        const WorkbenchCommandOutcome<> outcome = co_await std::move(running);
        if (outcome.status != WorkbenchCommandStatus::applied) co_return;
    }
    if (goToStoryboard) goToStoryboard();
}

// A URL made only of spaces counts as no image, because the test runs on the trimmed text, the
// same text the view loads.
void showAssetFullscreenImage(QWidget* context, const WorkbenchAsset& asset) {
    if (asset.imageUrl.trimmed().isEmpty() || !context) return;
    auto* layer = new FullscreenLayer(new AssetFullscreenView(asset), QColor(8, 8, 8, 240), true);
    AppDialogRoute::push(context, layer, {.barrierColor = QColor(0, 0, 0, 230), .transitionMs = 0});
}

void NavigationFramePendingClear::operator()() {
    if (m_done) return;
    // Set before the call, so a clear function that comes back into this operator returns at once,
    // and one that throws is not tried again.
    m_done = true;
    if (!m_clear) return;
    try {
        m_clear();
    } catch (...) {
        // The pending entry only steers the next navigation; failing to clear it changes nothing here.
    }
}

// The actions pointer is borrowed and must stay valid as long as the panel;
// WorkbenchAssetsStepBody passes the address of its own member. The panel stays empty until the
// first setState.
AssetGridPanel::AssetGridPanel(const WorkbenchAssetsStepActions* actions, std::function<void(WorkbenchAssetKind)> add,
                               std::function<void()> proceed, std::function<void(const WorkbenchAsset&)> fullscreen,
                               QWidget* parent)
    : QWidget(parent),
      m_actions(actions),
      m_add(std::move(add)),
      m_proceed(std::move(proceed)),
      m_fullscreen(std::move(fullscreen)) {
    setObjectName(QStringLiteral("workbench-assets-grid-panel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scroll = appVerticalScrollArea();
    m_scroll->setObjectName(QStringLiteral("workbench-assets-mobile-scroll"));
    // The stretch of 1 gives the scroll area all spare height, which holds the footer that
    // setState appends at the bottom edge.
    m_column->addWidget(m_scroll, 1);
}

// Rebuilds the whole content and the footer on each call instead of updating widgets in place.
// Pointers to rows, buttons or labels taken from an earlier build are therefore dead afterwards.
void AssetGridPanel::setState(const AssetsStepViewState& state) {
    // Read before the content is swapped, because the bar's value belongs to the old content; it
    // is put back once the new one is set.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    const bool editable = assetsStepEditable(state);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 20);
    column->setSpacing(16);
    const AppTextStyle muted{.size = 12, .color = appColor(AppPalette::kMutedText)};
    auto* step = appLabel(QStringLiteral("第 2 / 4 步"), muted.withColor(appColor(AppPalette::kLightAccent)));
    step->setObjectName(QStringLiteral("workbench-assets-mobile-step"));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(step);
    titles->addWidget(appLabel(QStringLiteral("确认故事素材"),
                               AppTextStyle{.size = 22, .weight = 800, .color = appColor(AppPalette::kMainText)}));
    titles->addWidget(appLabel(QStringLiteral("先检查关键场景与角色，再进入分镜。"), muted.withSize(13)));
    column->addLayout(titles);

    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("workbench-assets-mobile-summary"));
    // The id selector limits the border and background to this widget; without it the child labels
    // would inherit them. The name here and in setObjectName must change together.
    summary->setStyleSheet(QStringLiteral("#workbench-assets-mobile-summary { background: #211F1B; border: 1px solid"
                                          " #3C372E; border-radius: 12px; }"));
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(14, 12, 14, 12);
    summaryRow->setSpacing(8);
    summaryRow->addWidget(new AppIconView(AppIcon(AppGlyph::checkCircleOutline), 18, appColor(AppPalette::kAccent)));
    auto* ready = appLabel(QString::number(assetsStepReadyCount(state)) + QStringLiteral(" 个素材已就绪"),
                           AppTextStyle{.size = 14, .weight = 700, .color = appColor(AppPalette::kMainText)});
    ready->setObjectName(QStringLiteral("workbench-assets-mobile-ready"));
    summaryRow->addWidget(ready, 1);
    column->addWidget(summary);

    for (const WorkbenchAssetKind kind : kSectionOrder) {
        // A reference into the state passed in, good for this call only. That is why the row
        // callbacks below capture copies of the asset.
        const auto& assets = assetsOfKind(state.board, kind);
        auto* section = new QWidget;
        section->setObjectName(QStringLiteral("workbench-assets-mobile-section-") + assetKindMemberName(kind));
        auto* sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(8);
        auto* heading = new QHBoxLayout;
        auto* title = appLabel(narrowTitle(kind) + QStringLiteral(" ") + QString::number(assets.size()),
                               AppTextStyle{.size = 16, .weight = 800, .color = appColor(AppPalette::kMainText)});
        // The title and the add button take the section's name plus a suffix, so these names
        // follow the kind without a second lookup.
        title->setObjectName(section->objectName() + QStringLiteral("-title"));
        heading->addWidget(title);
        heading->addStretch();
        // Once the assets are confirmed, both ways to add go away: this icon and the large button
        // under the rows.
        if (editable) {
            auto* add = new AppIconButton(AppIcon(AppGlyph::add), QStringLiteral("新增") + narrowTitle(kind));
            add->setObjectName(section->objectName() + QStringLiteral("-add"));
            connect(add, &QAbstractButton::clicked, this, [this, kind] { if (m_add) m_add(kind); });
            heading->addWidget(add);
        }
        sectionColumn->addLayout(heading);
        // Row numbers start at 1 in each section, since the counter is raised before it is passed.
        int position = 0;
        for (const auto& asset : assets) {
            // Generating and queued are not read from the asset; they come from the board's id
            // sets, so an asset's id must match the entries there.
            const bool generating = state.board.generatingAssetIds.contains(asset.id);
            AssetCardCallbacks callbacks{
                .open = [this, asset] { if (m_fullscreen) m_fullscreen(asset); },
                .cancel = [actions = m_actions, asset] { if (actions->cancel) actions->cancel(asset); },
            };
            auto* row = new AssetListRow(++position, asset, generating, state.board.queuedAssetIds.contains(asset.id),
                                         std::move(callbacks));
            row->setObjectName(QStringLiteral("workbench-asset-card-") + asset.id);
            sectionColumn->addWidget(row);
        }
        if (editable) {
            auto* addRow = new QWidget;
            addRow->setObjectName(QStringLiteral("workbench-assets-mobile-add-row"));
            addRow->setFixedHeight(82);
            auto* addLayout = new QHBoxLayout(addRow);
            addLayout->setContentsMargins(0, 0, 0, 0);
            auto* button = new AppButton(addLabel(kind), AppButtonVariant::outline, AppButtonSize::large);
            button->setObjectName(QStringLiteral("workbench-assets-mobile-add-") + assetKindMemberName(kind));
            button->setIcon(AppIcon(AppGlyph::add));
            // Expanding in both directions lets the button fill the fixed height of 82 set on its
            // row.
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            connect(button, &QAbstractButton::clicked, this, [this, kind] { if (m_add) m_add(kind); });
            addLayout->addWidget(button);
            sectionColumn->addWidget(addRow);
        }
        column->addWidget(section);
    }
    auto* hint = new QHBoxLayout;
    hint->setSpacing(6);
    hint->addWidget(new AppIconView(AppIcon(AppGlyph::infoOutline), 14, appColor(AppPalette::kMutedText)));
    auto* hintText = appLabel(kHint, muted);
    hintText->setObjectName(QStringLiteral("workbench-assets-mobile-hint"));
    hint->addWidget(hintText, 1);
    column->addLayout(hint);
    column->addStretch();
    // takeWidget hands ownership back to the caller, so the old content has to be deleted here. On
    // the first call it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    applyAppScrollStyle(m_scroll);
    // QScrollBar clamps the value to its range, so a list that became shorter cannot leave the
    // view past its end.
    if (m_scroll->verticalScrollBar()) m_scroll->verticalScrollBar()->setValue(scrolled);

    // Deleting the old footer also takes it out of the column layout; the new one is then added
    // after the scroll area again.
    delete m_footer;
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("workbench-assets-mobile-footer"));
    m_footer->setStyleSheet(QStringLiteral("#workbench-assets-mobile-footer { background: #171613; border-top: 1px"
                                           " solid #3C372E; }"));
    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(16, 10, 16, 12);
    footerRow->setSpacing(10);
    std::function<void()> pick;
    // Stays empty once the assets are confirmed, or when the page bound no picker, so the chip
    // gets no function to call and the model cannot be changed from here.
    if (!state.assetsConfirmed && m_actions->pickModel) pick = m_actions->pickModel;
    auto* menu = new AssetModelMenuChip(state.imageModelLabel, QStringLiteral("图片"), std::move(pick));
    menu->setObjectName(QStringLiteral("workbench-assets-mobile-footer-model-menu"));
    footerRow->addWidget(menu);
    footerRow->addStretch();
    auto* next = new AppButton(assetsStepNextLabel(state), AppButtonVariant::primary, AppButtonSize::medium);
    next->setObjectName(QStringLiteral("workbench-assets-next"));
    next->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::chevronRight)));
    next->setFixedHeight(44);
    connect(next, &QAbstractButton::clicked, this, [this] { if (m_proceed) m_proceed(); });
    footerRow->addWidget(next);
    m_column->addWidget(m_footer);
}

// The draft controller is borrowed and passed to each composer that gets built, so the text typed
// so far is not tied to one composer and carries over a switch between the two forms.
WorkbenchAssetsStepBody::WorkbenchAssetsStepBody(AssetsStepViewState state, WorkbenchAssetsStepActions actions,
                                                 AppTextController* revisionDraft, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)), m_actions(std::move(actions)), m_revisionDraft(revisionDraft) {
    setObjectName(QStringLiteral("workbench-assets"));
    // Must come before arrange(), because the wide form hands the address of this member to the
    // composer and the board.
    m_boardHandlers = boardHandlers();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    arrange();
}

// A copy of the stored board with the three derived values written over whatever the page had put
// there. Composer and board both get this version, so they agree on what is allowed.
ScriptBoardState WorkbenchAssetsStepBody::boardState() const {
    ScriptBoardState board = m_state.board;
    board.nextText = assetsStepNextLabel(m_state);
    board.editable = assetsStepEditable(m_state);
    // The index is the enum's own value, not the position in kSectionOrder. at() throws if the
    // container has no slot for it.
    for (const WorkbenchAssetKind kind : kSectionOrder)
        board.generateEnabled.at(static_cast<std::size_t>(kind)) = assetsStepGenerateEnabled(m_state, kind);
    return board;
}

// Starts from the page's own handlers and replaces those the step answers itself, so a page
// function set for one of these is not used. The functions are copied once, in the constructor.
ScriptBoardHandlers WorkbenchAssetsStepBody::boardHandlers() {
    ScriptBoardHandlers handlers = m_actions.board;
    QPointer<WorkbenchAssetsStepBody> self(this);
    handlers.openAsset = [self](const WorkbenchAsset& asset) { if (self) showAssetFullscreenImage(self, asset); };
    handlers.cancelQueuedAsset = m_actions.cancel;
    handlers.editAsset = m_actions.openDetail;
    handlers.addAsset = [self](WorkbenchAssetKind kind) { if (self) self->addAsset(kind); };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The same holds for delete and next.
    handlers.generateAll = [self](WorkbenchAssetKind kind) { runGenerateAll(self, kind); };
    handlers.deleteAsset = [self](const WorkbenchAsset& asset) { runDelete(self, asset); };
    handlers.next = [self] { runProceed(self); };
    return handlers;
}

// At most one form exists, and the QPointers of the other are null, so only live widgets are
// updated. The layout is left alone; only the width decides that.
void WorkbenchAssetsStepBody::setState(const AssetsStepViewState& state) {
    m_state = state;
    if (m_board) m_board->setState(boardState());
    if (m_composer) m_composer->setState(boardState());
    if (m_grid) m_grid->setState(m_state);
}

QCoro::Task<WorkbenchCommandOutcome<>> WorkbenchAssetsStepBody::generateAll(WorkbenchAssetKind kind) {
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> action;
    // Binds the kind so that the confirmation helper can call a function without arguments. A
    // missing command leaves action empty instead of wrapping an empty function, whose call would
    // throw.
    if (auto command = m_actions.generateAll) action = [command, kind] { return command(kind); };
    QCoro::Task<WorkbenchCommandOutcome<>> running =
        runConfirmedCommand(this, generateAllImagesConfirmation(kind), std::move(action));
    const WorkbenchCommandOutcome<> outcome = co_await std::move(running);
    co_return outcome;
}

// The asset's name goes into the question before the asset itself is moved into the command;
// swapping the two would ask about an empty name.
QCoro::Task<void> WorkbenchAssetsStepBody::deleteAsset(WorkbenchAsset asset) {
    auto command = m_actions.deleteAsset;
    QCoro::Task<bool> asked = askWorkbenchConfirmation(this, deleteAssetConfirmation(asset.name));
    const bool yes = co_await std::move(asked);
    // A body gone while asking answered no; the command runs on its own copies.
    if (!yes || !command) co_return;
    QCoro::Task<WorkbenchCommandOutcome<>> running = command(std::move(asset));
    co_await std::move(running);
}

void WorkbenchAssetsStepBody::addAsset(WorkbenchAssetKind kind) {
    // Points into m_state, so id and version are copied into the input right away and do not
    // depend on the state after the dialog opens. Without a copy both stay empty.
    const ScriptCopySummary* copy = currentCopy(m_state.board);
    AssetCreateDialogInput input{
        .kind = kind,
        .count = static_cast<int>(assetsOfKind(m_state.board, kind).size()),
        .projectTitle = m_state.projectTitle,
        .projectId = m_state.projectId,
        .scriptCopyId = copy ? std::optional<std::int64_t>(copy->scriptCopyId) : std::nullopt,
        .scriptVersion = copy ? std::optional<std::int64_t>(copy->scriptVersion) : std::nullopt,
    };
    auto create = m_actions.createAsset;
    showAssetCreateDialog(this, std::move(input),
                          [create, kind](QWidget* dialog, QString name, QString description,
                                         std::optional<QString>) -> QCoro::Task<void> {
                              // The dialog goes first; the pending card then shows the progress.
                              AppDialogRoute::popFrom(dialog);
                              return runCreate(create, kind, std::move(name), std::move(description));
                          });
}

QCoro::Task<void> WorkbenchAssetsStepBody::proceed() {
    // The flag and both functions are copied into the coroutine here, so a setState during the
    // generation does not change the path already taken.
    QCoro::Task<void> running = proceedToStoryboardStep(m_state.assetsConfirmed, m_actions.startStoryboardGeneration,
                                                        m_actions.goToStoryboard);
    co_await std::move(running);
}

void WorkbenchAssetsStepBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Picks the form from the current width. m_narrow is empty before the first call and equals
// neither true nor false, so that call always builds; later ones rebuild only when the width
// crosses 600, where 599 is narrow and 600 is wide.
void WorkbenchAssetsStepBody::arrange() {
    const bool narrow = width() < kNarrowBelow;
    // The narrow panel stretches with its layout and needs nothing on a resize; the wide form is
    // skipped only at an unchanged width.
    if (m_narrow == narrow && (narrow || m_builtWidth == width())) return;
    if (m_narrow == narrow && !narrow) {
        // Same form, another width: only the composer's width and the gap follow it.
        m_builtWidth = width();
        if (m_composer && m_composer->parentWidget()) m_composer->parentWidget()->setFixedWidth(assetsComposerWidth(width()));
        if (auto* row = qobject_cast<QHBoxLayout*>(m_content->layout())) row->setSpacing(assetsComposerGap(width()));
        return;
    }
    m_narrow = narrow;
    m_builtWidth = width();
    // Takes the old form's widgets with it, which resets the QPointers to them. That is how
    // setState and the accessors see that a form is gone.
    delete m_content;
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    QPointer<WorkbenchAssetsStepBody> self(this);
    if (narrow) {
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        m_grid = new AssetGridPanel(
            &m_actions, [self](WorkbenchAssetKind kind) { if (self) self->addAsset(kind); },
            [self] { runProceed(self); },
            [self](const WorkbenchAsset& asset) { if (self) showAssetFullscreenImage(self, asset); }, m_content);
        column->addWidget(m_grid);
        // A fresh panel is empty, so the stored state is pushed at once rather than with the next
        // setState.
        m_grid->setState(m_state);
        return;
    }
    m_content->setObjectName(QStringLiteral("workbench-assets-target-layout"));
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(assetsComposerGap(width()));
    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("workbench-assets-left-composer"));
    left->setFixedWidth(assetsComposerWidth(width()));
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    // The parent must be the fixed-width column: the resize branch above reaches that column
    // through the composer's parentWidget().
    m_composer = new ScriptRevisionComposer(&m_boardHandlers, m_revisionDraft, left);
    leftColumn->addWidget(m_composer);
    row->addWidget(left);
    m_board = new ScriptResultBoard(&m_boardHandlers);
    auto* scroll = appVerticalScrollArea(m_board);
    scroll->setObjectName(QStringLiteral("workbench-assets-scroll"));
    row->addWidget(scroll, 1);
    m_composer->setState(boardState());
    m_board->setState(boardState());
}

}  // namespace corvane
