/*
 * Lays out the wide workspace, a side panel next to a scrolling board with a bar above and below,
 * and keeps it in step with the view and the chosen shot. setView() and selectShot() change the
 * state and then call rebuild(), which reuses the episode grids by position, passes the script on
 * to its sections and refreshes the panel. Clicks come back through the callbacks gridPage() hands
 * to each grid. A selection rebuilds twice, first without the shot's detail and again once it is
 * read, so m_detail counts only while its id matches m_selectedId.
 */
#include "app/workbench/storyboard/screens/storyboard_wide_layout.h"

#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/storyboard/screens/storyboard_empty_state.h"
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"
#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"
#include "app/workbench/storyboard/screens/storyboard_script_sections.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace corvane {

namespace {

QWidget* boardBar(const QString& key, int minHeight, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(key);
    bar->setMinimumHeight(minHeight);
    return bar;
}

AppButton* boardButton(const QString& label, AppButtonVariant variant, const AppIcon& icon, QWidget* parent) {
    auto* button = new AppButton(label, variant, AppButtonSize::small, parent);
    button->setIcon(icon);
    return button;
}

// Follows the order of the item's ids and takes each id once; an id no list holds adds nothing.
// With ids a, b, a, where a is only a scene and b is unknown, the result is the single entry for
// a.
std::vector<StoryboardReferenceEntry> referencesOf(const StoryboardItem& item, const StoryboardStepView& view) {
    std::vector<StoryboardReferenceEntry> entries;
    std::set<QString> seen;
    for (const QString& id : item.referencedAssetIds) {
        if (!seen.insert(id).second) continue;
        for (const auto* list : {&view.scenes, &view.characters, &view.props})
            for (const auto& asset : *list)
                if (asset.id == id)
                    entries.push_back({.id = asset.id,
                                       .name = asset.name,
                                       .imageUrl = asset.imageUrl,
                                       .fallbackImageUrl = asset.thumbnailUrl,
                                       .secondLine = asset.description});
    }
    return entries;
}

}  // namespace

StoryboardWideLayout::StoryboardWideLayout(StoryboardStepView view, StoryboardStepActions actions,
                                           StoryboardCardMedia media, QWidget* parent)
    : QWidget(parent), m_view(std::move(view)), m_actions(std::move(actions)), m_media(std::move(media)) {
    setObjectName(QStringLiteral("workbench-storyboard-target-layout"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("workbench-storyboard-reference-panel"));
    auto* panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(12, 16, 12, 16);
    panelColumn->addWidget(storyboardLabel(QStringLiteral("参考素材"), 14, 800, kStoryboardMainText, m_panel));
    m_panelTiles = new QVBoxLayout;
    m_panelTiles->setSpacing(10);
    panelColumn->addLayout(m_panelTiles);
    panelColumn->addStretch(1);
    row->addWidget(m_panel);

    m_board = new QWidget(this);
    m_board->setObjectName(QStringLiteral("workbench-storyboard-production-board"));
    auto* boardColumn = new QVBoxLayout(m_board);
    boardColumn->setContentsMargins(0, 0, 0, 0);
    boardColumn->setSpacing(0);
    auto* header = boardBar(QStringLiteral("workbench-storyboard-board-header"), 68, m_board);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 0, 18, 0);
    auto* title = storyboardLabel(QStringLiteral("分镜生产画布"), 17, 800, kStoryboardMainText, header);
    headerRow->addWidget(title, 1);
    auto* back = boardButton(QStringLiteral("上一步"), AppButtonVariant::secondary, workbenchIcon(WorkbenchGlyph::arrowBack),
                             header);
    back->setObjectName(QStringLiteral("workbench-storyboard-back"));
    back->setEnabled(static_cast<bool>(m_actions.goBack));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_actions.goBack) m_actions.goBack();
    });
    auto* next = boardButton(QStringLiteral("下一步：视频预览"), AppButtonVariant::primary, AppIcon(), header);
    next->setObjectName(QStringLiteral("workbench-storyboard-next"));
    next->setEnabled(static_cast<bool>(m_actions.goToPreview));
    connect(next, &QAbstractButton::clicked, this, [this] {
        if (m_actions.goToPreview) m_actions.goToPreview();
    });
    headerRow->addWidget(back);
    headerRow->addWidget(next);
    boardColumn->addWidget(header);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(18, 18, 18, 18);
    m_content->setSpacing(18);
    m_empty = new StoryboardEmptyState(m_actions.generate, false, content);
    // Stays at index 0 of the column: rebuild() inserts the grids right after it and ahead of the
    // script sections.
    m_content->addWidget(m_empty);
    m_sections = new StoryboardScriptSections(m_actions, content);
    m_content->addWidget(m_sections);
    m_content->addStretch(1);
    auto* scroll = appVerticalScrollArea(content);
    scroll->setParent(m_board);
    scroll->setObjectName(QStringLiteral("workbench-storyboard-board-scroll"));
    boardColumn->addWidget(scroll, 1);

    auto* footer = boardBar(QStringLiteral("workbench-storyboard-board-footer"), 72, m_board);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 0, 18, 0);
    if (m_actions.projectVideoSettings) {
        if (QWidget* settings = m_actions.projectVideoSettings(footer)) footerRow->addWidget(settings, 0, Qt::AlignVCenter);
    }
    footerRow->addStretch(1);
    auto* preview = boardButton(QStringLiteral("视频预览"), AppButtonVariant::secondary, AppGlyph::play, footer);
    preview->setObjectName(QStringLiteral("workbench-storyboard-preview"));
    // A crowded footer narrows the video settings beside it, not this button.
    preview->setMinimumWidth(preview->sizeHint().width());
    preview->setEnabled(static_cast<bool>(m_actions.goToPreview));
    connect(preview, &QAbstractButton::clicked, this, [this] {
        if (m_actions.goToPreview) m_actions.goToPreview();
    });
    footerRow->addWidget(preview);
    boardColumn->addWidget(footer);
    row->addWidget(m_board, 1);

    // Last, because it fills the grids, the empty state, the sections and the panel column made
    // above.
    rebuild();
}

StoryboardWideColumns StoryboardWideLayout::columns() const { return storyboardWideColumns(width()); }

// Falls back to the first shot without storing it, so until a shot is chosen the fallback follows
// the list, and it has no loaded detail.
std::optional<QString> StoryboardWideLayout::effectiveSelectedId() const {
    if (m_selectedId) return m_selectedId;
    if (!m_view.storyboards.empty()) return m_view.storyboards.front().id;
    return std::nullopt;
}

void StoryboardWideLayout::setView(StoryboardStepView view) {
    m_view = std::move(view);
    std::set<QString> ids;
    for (const auto& item : m_view.storyboards) ids.insert(item.id);
    // Selection and detail go together when the shot has left the list; effectiveSelectedId() then
    // falls back to the first shot.
    if (m_selectedId && !ids.contains(*m_selectedId)) {
        m_selectedId.reset();
        m_detail.reset();
    }
    if (m_promptId && !ids.contains(*m_promptId)) m_promptId.reset();
    rebuild();
}

void StoryboardWideLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const StoryboardWideColumns shape = columns();
    m_panel->setFixedWidth(shape.panelWidth);
    static_cast<QHBoxLayout*>(layout())->setSpacing(shape.gap);
}

// Made afresh on each rebuild, since it carries the selection, the detail and the project and copy
// ids as values. The callbacks that reach back into the layout hold a QPointer, so a late call
// does not touch a deleted one.
StoryboardGridPage StoryboardWideLayout::gridPage() {
    QPointer self(this);
    StoryboardGridPage page{.wideScreen = true,
                            .selectedId = effectiveSelectedId(),
                            .selectedDetail = m_detail && m_detail->id == m_selectedId ? m_detail : std::nullopt};
    page.select = [self](const StoryboardItem& item) {
        // The coroutine starts at once and runs on after the dropped task handle, so nothing waits
        // for it here.
        if (self) [[maybe_unused]] auto selecting = self->selectShot(item, false);
    };
    page.editPrompt = [self](const StoryboardItem& item) {
        if (self) [[maybe_unused]] auto selecting = self->selectShot(item, true);
    };
    page.editDetail = [self](const StoryboardItem& item) {
        if (self && self->m_actions.openDetail) self->m_actions.openDetail(self, item);
    };
    if (m_actions.shotVideoAction) {
        const auto action = m_actions.shotVideoAction;
        const auto projectId = m_view.projectId;
        const auto copyId = m_view.scriptCopyId;
        page.videoAction = [action, projectId, copyId](const StoryboardItem& detail) {
            return action(projectId, copyId, detail);
        };
    }
    if (m_actions.deleteStoryboard) {
        const auto remove = m_actions.deleteStoryboard;
        page.deleteItem = [self, remove](StoryboardItem item) { return remove(self, std::move(item)); };
    }
    page.cancelQueued = m_actions.cancelQueuedRegeneration;
    return page;
}

void StoryboardWideLayout::rebuild() {
    const StoryboardGridInputs inputs{.items = m_view.storyboards,
                                      .busy = m_view.busy,
                                      .projectId = m_view.projectId,
                                      .scriptCopyId = m_view.scriptCopyId,
                                      .scenes = m_view.scenes,
                                      .characters = m_view.characters,
                                      .props = m_view.props};
    // Gets the lower bound of the wide layout, not the current width, so resizeEvent() need not
    // build the sections again.
    std::vector<StoryboardEpisodeGrid> sections = buildStoryboardGridSections(inputs, m_view.tasks, kStoryboardWideLayoutMinWidth);
    // Episodes without shots are dropped, so an empty m_grids below means there is nothing to show
    // and the empty state appears.
    std::erase_if(sections, [](const StoryboardEpisodeGrid& grid) { return grid.items.empty(); });
    const StoryboardGridPage page = gridPage();
    while (m_grids.size() > sections.size()) {
        StoryboardGridView* gone = m_grids.back();
        m_grids.pop_back();
        gone->hide();
        // Deleted later because a grid's own select callback can lead here: selectShot() rebuilds
        // before it first waits.
        gone->deleteLater();
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i == m_grids.size()) {
            auto* grid = new StoryboardGridView(m_media, m_content->parentWidget());
            // The empty state holds index 0, so grid 0 goes in at 1 and grid 1 at 2, each pushing
            // the script sections and the stretch down.
            m_content->insertWidget(static_cast<int>(i) + 1, grid);
            m_grids.push_back(grid);
        }
        m_grids[i]->setObjectName(QStringLiteral("workbench-storyboard-grid-") + QString::number(i));
        m_grids[i]->setGrid(std::move(sections[i]), page);
    }
    m_empty->setVisible(m_grids.empty());
    m_sections->setEpisodes(m_view.scriptEpisodes, m_view.scenes, m_view.characters, m_view.props);
    rebuildPanel();
}

// Has two modes, fixed by whether shotPromptEditor is bound: one prompt editor, or reference tiles
// for the loaded detail. The tiles are never reached in the first mode.
void StoryboardWideLayout::rebuildPanel() {
    if (m_actions.shotPromptEditor) {
        // The prompt shot's editor, else the selected shot's; one editor per shot, kept while it stays.
        const std::optional<QString> id = m_promptId ? m_promptId : effectiveSelectedId();
        // The same shot with its editor in place, or still no shot, leaves the panel alone.
        // setView() comes here too, so without this test each new view would replace the editor in
        // use.
        if (id == m_editorShotId && (m_promptEditor || !id)) return;
        if (m_promptEditor) {
            m_promptEditor->hide();
            m_promptEditor->deleteLater();
            m_promptEditor = nullptr;
        }
        m_editorShotId = id;
        if (id) {
            m_promptEditor = m_actions.shotPromptEditor(*id, m_panel);
            m_panelTiles->addWidget(m_promptEditor);
        }
        return;
    }
    // Compared with the stored selection, so the first shot chosen by fallback shows no tiles, and
    // neither does a shot whose detail is still being read.
    const bool shown = m_detail && m_detail->id == m_selectedId;
    std::vector<StoryboardReferenceEntry> entries;
    // Each tile dereferences the clock, so without one the list stays empty.
    if (shown && m_media.clock) entries = referencesOf(*m_detail, m_view);
    // Kept while the references stay, so a pinned preview outlives unrelated changes.
    if (entries == m_shownReferences && m_tiles.size() == entries.size()) return;
    m_shownReferences = entries;
    for (StoryboardReferenceTile* tile : m_tiles) {
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    for (const auto& entry : entries) {
        auto* tile = new StoryboardReferenceTile(entry, QSize(96, 118), *m_media.clock, {}, {}, m_panel);
        m_panelTiles->addWidget(tile);
        m_tiles.push_back(tile);
    }
}

// Takes the item by value because rebuild() may replace the grid data the caller's reference
// points into, and because the coroutine can go on after the caller has returned.
QCoro::Task<void> StoryboardWideLayout::selectShot(StoryboardItem item, bool prompt) {
    QPointer self(this);
    m_selectedId = item.id;
    m_detail.reset();
    // Not cleared by a plain selection: after the prompt of shot A is opened, selecting B leaves
    // A's editor in the panel.
    if (prompt) m_promptId = item.id;
    if (m_actions.selectShot) m_actions.selectShot(item);
    rebuild();
    std::optional<StoryboardItem> loaded;
    if (m_actions.loadItemDetail) {
        auto loading = m_actions.loadItemDetail(item);
        std::optional<StoryboardItem> detail = co_await std::move(loading);
        loaded = std::move(detail);
    }
    // The layout may be gone by now, so only self is used from here. If A is selected, then B, and
    // A's detail arrives last, m_selectedId is B and A's answer is dropped; the same holds when
    // setView() has removed the shot.
    if (!self || self->m_selectedId != item.id) co_return;
    // With no loader bound or nothing read, the item itself serves as the detail.
    self->m_detail = loaded.value_or(item);
    self->rebuild();
    // Read once so the action is ready when the selected card shows its button.
    if (self->m_actions.shotVideoAction)
        (void)self->m_actions.shotVideoAction(self->m_view.projectId, self->m_view.scriptCopyId, *self->m_detail);
}

}  // namespace corvane
