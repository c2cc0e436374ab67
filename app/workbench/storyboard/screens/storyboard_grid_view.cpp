/*
 * Shows one episode's shots as a grid of cards under a header. Setting a grid stores the new
 * section and page data first, then matches existing cards to shots by id, creates or removes the
 * rest and positions them all. Each card's inputs are derived from that stored data, so the order
 * matters. The height calculation and the placement use the same column, cell and spacing rules
 * and must be changed together, or cards would spill out of the reported height.
 */
#include "app/workbench/storyboard/screens/storyboard_grid_view.h"

#include "app/workbench/storyboard/screens/storyboard_screen_parts.h"

#include <QLabel>
#include <QPainter>

namespace corvane {

namespace {

constexpr int kHeaderGap = 10;

}  // namespace

StoryboardGridView::StoryboardGridView(StoryboardCardMedia media, QWidget* parent)
    : QWidget(parent), m_media(std::move(media)) {
    m_header = storyboardLabel({}, 15, 800, kStoryboardMainText, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Reads m_grid and m_page, so both must already hold the new data.
StoryboardCardInputs StoryboardGridView::inputsFor(const StoryboardItem& item) const {
    const bool selected = m_page.selectedId && *m_page.selectedId == item.id;
    StoryboardCardInputs inputs{.projectId = m_grid.projectId,
                                .scriptCopyId = m_grid.scriptCopyId,
                                .item = item,
                                .mentionAssets = m_grid.assets,
                                .selected = selected,
                                .wide = m_page.wideScreen,
                                .busy = m_grid.isLocked(item),
                                .onSelect = m_page.select,
                                .onEditDetail = m_page.editDetail,
                                .onEditPrompt = m_page.editPrompt,
                                .videoAction = m_page.videoAction,
                                .onDelete = m_page.deleteItem};
    // The loaded detail is handed over only when its id is this shot's; a detail that belongs to
    // another shot is left out.
    if (selected && m_page.selectedDetail && m_page.selectedDetail->id == item.id) inputs.videoDraft = m_page.selectedDetail;
    if (const auto queued = m_grid.queuedRegenerations.find(item.id);
        queued != m_grid.queuedRegenerations.end() && m_page.cancelQueued) {
        const auto cancel = m_page.cancelQueued;
        // The closure owns copies of the callback and the task id, so it stays valid after the
        // next setGrid replaces the map and the page it came from.
        inputs.onCancel = [cancel, taskId = queued->second] { cancel(taskId); };
    }
    return inputs;
}

void StoryboardGridView::setGrid(StoryboardEpisodeGrid grid, StoryboardGridPage page) {
    m_grid = std::move(grid);
    m_page = std::move(page);
    m_header->setText(QStringLiteral("第") + QString::number(m_grid.episodeOrdinal) + QStringLiteral("集 (") +
                      QString::number(m_grid.items.size()) + QStringLiteral("分镜)"));
    // With cards A, B, C and new shots B, D, card B gets new inputs, D gets a new card, and A and
    // C are left in the map for removal.
    std::map<QString, StoryboardCard*> kept;
    for (StoryboardCard* card : m_cards) kept.emplace(card->inputs().item.id, card);
    std::vector<StoryboardCard*> next;
    for (const auto& item : m_grid.items) {
        if (const auto found = kept.find(item.id); found != kept.end()) {
            found->second->setInputs(inputsFor(item));
            next.push_back(found->second);
            // Erasing a matched card keeps it out of the removal loop below.
            kept.erase(found);
        } else {
            auto* card = new StoryboardCard(inputsFor(item), m_media, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            card->show();
            next.push_back(card);
        }
    }
    for (auto& [id, card] : kept) {
        card->hide();
        // Deletion waits for the event loop, so a card whose own callback leads here is not
        // destroyed while its code still runs. Hiding it first takes it off the screen at once.
        card->deleteLater();
    }
    m_cards = std::move(next);
    updateGeometry();
    // Called directly because new cards need positions even when the grid's own size does not
    // change.
    place();
    update();
}

int StoryboardGridView::columnCount() const {
    return storyboardGridColumns(m_page.wideScreen, std::max(0, width() - 2 * padding()));
}

// Returns null for an unknown id. The grid owns the card and may delete it after a later setGrid,
// so callers should not hold on to the pointer.
StoryboardCard* StoryboardGridView::card(const QString& storyboardId) const {
    for (StoryboardCard* card : m_cards)
        if (card->inputs().item.id == storyboardId) return card;
    return nullptr;
}

int StoryboardGridView::heightForWidth(int width) const {
    const int inner = std::max(0, width - 2 * padding());
    const int columns = storyboardGridColumns(m_page.wideScreen, inner);
    const int count = static_cast<int>(m_grid.items.size());
    // Rounds up to whole rows. On a wide screen at 1000 px, 9 shots take 4 columns and 3 rows: 3 *
    // 296 + 2 * 14 = 916 px, plus the header and its gap.
    const int rows = (count + columns - 1) / columns;
    const int cell = m_page.wideScreen ? kStoryboardWideCellHeight : kStoryboardNarrowCellHeight;
    const int spacing = m_page.wideScreen ? kStoryboardWideGridSpacing : kStoryboardNarrowGridSpacing;
    // Without shots the row count is 0, and the spacing term would turn negative.
    const int grid = rows > 0 ? rows * cell + (rows - 1) * spacing : 0;
    // A narrow screen adds 16 px of padding above and below, plus 22 px left free under the frame,
    // which paintEvent leaves out as well.
    const int framed = m_page.wideScreen ? 0 : 2 * padding() + 22;
    return m_header->sizeHint().height() + kHeaderGap + grid + framed;
}

void StoryboardGridView::resizeEvent(QResizeEvent*) { place(); }

void StoryboardGridView::place() {
    const int pad = padding();
    const int inner = std::max(0, width() - 2 * pad);
    const int columns = storyboardGridColumns(m_page.wideScreen, inner);
    const int cell = m_page.wideScreen ? kStoryboardWideCellHeight : kStoryboardNarrowCellHeight;
    const int spacing = m_page.wideScreen ? kStoryboardWideGridSpacing : kStoryboardNarrowGridSpacing;
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(pad, pad, inner, headerHeight);
    const int top = pad + headerHeight + kHeaderGap;
    // Whole pixels only: 1000 px in 4 columns gives (1000 - 42) / 4 = 239, and the 2 px left over
    // stay empty at the right.
    const int cellWidth = columns > 0 ? (inner - (columns - 1) * spacing) / columns : inner;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        m_cards[i]->setGeometry(pad + column * (cellWidth + spacing), top + row * (cell + spacing), cellWidth, cell);
    }
}

void StoryboardGridView::paintEvent(QPaintEvent*) {
    if (m_page.wideScreen) return;
    // Narrow screens frame each episode's section.
    QPainter painter(this);
    paintStoryboardBox(painter, QRectF(rect()).adjusted(0, 0, 0, -22), 8, kStoryboardBox, kStoryboardBorder);
}

}  // namespace corvane
