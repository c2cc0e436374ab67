/*
 * Draws the candidates of an @-mention and turns pointer and scroll events into calls on the
 * host's callbacks and on a MentionAutocompleteController. The controller holds the pages; the
 * picker holds the chosen source, kind and query and, with project assets, asks for candidates
 * when one of them changes. Answers come back through the controller's changed signal, which runs
 * refresh(), and that hands the current page to the list. Highlights and picks travel the other
 * way, from row to list to picker to the host, and the host sets the highlight through
 * setInputs().
 */
#include "app/workbench/kit/prompt_asset_picker.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_spinner.h"
#include "app/workbench/kit/mention_autocomplete_controller.h"
#include "app/workbench/kit/workbench_asset_image.h"
#include "app/workbench/kit/workbench_chips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

constexpr int kThumbnail = 32;
constexpr int kLoadingRowHeight = 42;

// The stable part of a kind chip's object name. A value outside the three cases gives an empty
// string.
QString kindKeyName(AssetLibraryAssetType kind) {
    switch (kind) {
    case AssetLibraryAssetType::character: return QStringLiteral("character");
    case AssetLibraryAssetType::scene: return QStringLiteral("scene");
    case AssetLibraryAssetType::prop: return QStringLiteral("prop");
    }
    return {};
}

// The picker asks and forgets: a failed search shows nothing, and its answer reaches the picker
// through the controller's change.
QCoro::Task<void> requestIgnoringAnswer(QPointer<MentionAutocompleteController> controller, QString query,
                                        PromptAssetFilter filter) {
    // The parameters are taken by value because the coroutine outlives the call that starts it.
    // The controller is touched only before the wait, so it need not survive the search.
    if (!controller) co_return;
    try {
        auto asking = controller->requestCandidates(std::move(query), filter);
        co_await std::move(asking);
    } catch (...) {
        // The editor tells nothing of a failed search; the pages stay as they were.
    }
}

// Started by a list's scroll handler; the QPointer turns a call after the controller's end into a
// no-op.
QCoro::Task<void> loadMoreOf(QPointer<MentionAutocompleteController> controller, PromptAssetCandidateSource source) {
    if (!controller) co_return;
    auto loading = controller->loadMore(source);
    co_await std::move(loading);
}

QFrame* separatorLine() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(appColor(AppPalette::kBorder).name(QColor::HexArgb)));
    return line;
}

}  // namespace

// The candidate is moved into the member first and everything below reads m_candidate, since the
// parameter is empty by then. The fixed height of 48 less the margins of 6 above and below leaves
// 36, enough for the thumbnail of 32.
PromptAssetCandidateRow::PromptAssetCandidateRow(PromptAssetCandidate candidate, int index, bool highlighted,
                                                 PromptAssetHighlightAction onHighlight, PromptAssetPickAction onPick,
                                                 QWidget* parent)
    : QWidget(parent), m_candidate(std::move(candidate)), m_index(index), m_highlighted(highlighted),
      m_onHighlight(std::move(onHighlight)), m_onPick(std::move(onPick)) {
    setObjectName(QStringLiteral("prompt-asset-candidate-") + candidateKey(m_candidate));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);
    auto* thumbnail = new WorkbenchAssetImage({.source = m_candidate.imageUrl, .use = AppImageUseCase::thumbnail});
    thumbnail->setFixedSize(kThumbnail, kThumbnail);
    row->addWidget(thumbnail);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // This stretch and the one after the labels centre the text vertically, so a row without a
    // description shows its name in the middle.
    texts->addStretch();
    texts->addWidget(new AppElidedLabel(m_candidate.name,
                                        {.size = 13, .weight = 600, .lineHeight = 1.3, .color = appColor(AppPalette::kMainText)},
                                        1));
    if (!m_candidate.description.isEmpty()) {
        texts->addWidget(new AppElidedLabel(
            m_candidate.description, {.size = 11, .lineHeight = 1.3, .color = appColor(AppPalette::kMutedText)}, 1));
    }
    texts->addStretch();
    // Adding the nested layout to the row's own layout makes the labels children of this widget;
    // until then they have no parent.
    row->addLayout(texts, 1);
}

void PromptAssetCandidateRow::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    update();
}

// Paints only the highlight's translucent background; the thumbnail and labels are child widgets
// and are drawn over it.
void PromptAssetCandidateRow::paintEvent(QPaintEvent*) {
    if (!m_highlighted) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appColor(AppPalette::kAccent, 0.16));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

// Only reports the index. The row's look changes when the new highlight comes back through the
// list's show() and setHighlighted().
void PromptAssetCandidateRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (m_onHighlight) m_onHighlight(m_index);
}

void PromptAssetCandidateRow::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the row picks nothing, so a press can be cancelled by dragging away before
    // letting go.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return QWidget::mouseReleaseEvent(event);
    // Accepted before the callback runs, as the host may react to a pick by taking the picker
    // down.
    event->accept();
    if (m_onPick) m_onPick(m_candidate);
}

PromptAssetCandidateList::PromptAssetCandidateList(PromptAssetCandidateSource source,
                                                   PromptAssetHighlightAction onHighlight,
                                                   PromptAssetPickAction onPick, std::function<void()> onLoadMore,
                                                   QWidget* parent)
    : QScrollArea(parent), m_source(source), m_onHighlight(std::move(onHighlight)), m_onPick(std::move(onPick)),
      m_onLoadMore(std::move(onLoadMore)) {
    setObjectName(QStringLiteral("prompt-asset-candidate-list-") + sourceName(source));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(6, 0, 6, 6);
    m_column->setSpacing(0);
    // The stretch stays the last item: it keeps a short list at the top, and rows and the loading
    // row are inserted before it.
    m_column->addStretch();
    setWidget(content);
    // QScrollArea::setWidget() switches the widget's background filling on, so it has to be
    // switched off again after that call for the overlay behind to show through.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    applyAppScrollStyle(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PromptAssetCandidateList::onScrolled);
}

// Brings the list in line with the page, the highlight and the loading state, and may be called
// repeatedly with the same values. It hides QWidget::show() by name, so callers change the list's
// visibility with setVisible().
void PromptAssetCandidateList::show(const PromptAssetCandidatePage& page, int highlighted, bool loading) {
    // Compared before m_page is overwritten. Rows are rebuilt only when the items differ, so
    // moving the highlight or starting to load keeps the existing widgets and their thumbnails.
    const bool sameItems = page.items == m_page.items;
    m_page = page;
    m_loading = loading;
    if (!sameItems || m_rows.size() != page.items.size()) {
        for (auto* row : m_rows) {
            m_column->removeWidget(row);
            // The row is hidden at once because deleteLater() leaves it alive until control
            // returns to the event loop. The delay matters as this can run inside a row's own
            // event handler, by way of its highlight callback.
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        for (int i = 0; i < page.items.size(); ++i) {
            auto* row = new PromptAssetCandidateRow(page.items[i], i, i == highlighted, [this](int index) {
                // Noted before the callback, which may lead straight back into show(); the
                // scrolling test there must already know that this highlight came from the
                // pointer.
                m_hoveredIndex = index;
                if (m_onHighlight) m_onHighlight(index);
            }, m_onPick);
            m_column->insertWidget(i, row);
            m_rows.append(row);
        }
    }
    // Updates rows that were kept; freshly built ones already have the right state and return
    // early.
    for (int i = 0; i < m_rows.size(); ++i) m_rows[i]->setHighlighted(i == highlighted);
    if (loading && !m_loadingRow) {
        m_loadingRow = new QWidget;
        m_loadingRow->setObjectName(QStringLiteral("prompt-asset-candidate-loading"));
        m_loadingRow->setFixedHeight(kLoadingRowHeight);
        auto* centre = new QHBoxLayout(m_loadingRow);
        auto* spinner = new AppSpinner;
        spinner->setDiameter(18);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
        // The index after the last row, so with 20 rows it is 20, which is just before the
        // stretch. Rows built later go in at lower indexes and push the loading row down.
        m_column->insertWidget(static_cast<int>(m_rows.size()), m_loadingRow);
    } else if (!loading && m_loadingRow) {
        m_column->removeWidget(m_loadingRow);
        m_loadingRow->hide();
        m_loadingRow->deleteLater();
        m_loadingRow = nullptr;
    }
    // A row the keys moved to comes into view; one under the pointer is in view already.
    if (highlighted != m_shownHighlight && highlighted != m_hoveredIndex && highlighted >= 0 && highlighted < m_rows.size())
        ensureWidgetVisible(m_rows[highlighted], 0, 0);
    // Remembered so that a refresh with an unchanged highlight, such as one for a newly loaded
    // page, does not pull the view back to the highlighted row.
    m_shownHighlight = highlighted;
}

void PromptAssetCandidateList::onScrolled() {
    // The loading check keeps further scroll steps near the end from asking again once show() has
    // been told that a page is loading.
    if (!m_page.hasMore || m_loading || !m_onLoadMore) return;
    const auto* bar = verticalScrollBar();
    // With a maximum of 600, a value of 552 leaves 48 and asks for the next page, while 551 leaves
    // 49 and does not.
    const int distance = std::max(0, bar->maximum() - bar->value());
    if (distance <= kLoadMoreDistance) m_onLoadMore();
}

// The controller must not be null here. Later the QPointer may become null, and refresh() then
// leaves the last state standing.
PromptAssetPicker::PromptAssetPicker(MentionAutocompleteController* controller, PromptAssetPickerConfig config,
                                     QWidget* parent)
    : QWidget(parent), m_controller(controller), m_config(std::move(config)) {
    setObjectName(QStringLiteral("prompt-asset-picker"));
    setFixedHeight(kHeight);
    // A filter already on the controller decides the chips' first state, so a picker built anew
    // over the same controller opens on the source and kind in use there.
    if (const auto& filter = m_controller->filter()) {
        m_source = filter->source.value_or(PromptAssetCandidateSource::scriptCopy);
        m_kind = filter->kind.value_or(AssetLibraryAssetType::character);
    }
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 4, 0, 0);
    m_column->setSpacing(0);
    if (m_config.projectAssets) {
        // The order of this list must follow the enum's values, because chooseSource() finds the
        // selected chip by position. The kind chips below depend on their order in the same way.
        for (auto source : {PromptAssetCandidateSource::scriptCopy, PromptAssetCandidateSource::personalLibrary}) {
            auto* chip = new WorkbenchChoiceChip(source == PromptAssetCandidateSource::scriptCopy ? QStringLiteral("副本资产")
                                                                                               : QStringLiteral("个人资产"),
                                                 source == m_source, [this, source] { chooseSource(source); });
            chip->setObjectName(QStringLiteral("prompt-asset-source-") + sourceName(source));
            m_sourceChips.append(chip);
        }
        m_column->addWidget(new WorkbenchChipRow(m_sourceChips));
        m_column->addWidget(separatorLine());
        for (auto kind : {AssetLibraryAssetType::character, AssetLibraryAssetType::scene, AssetLibraryAssetType::prop}) {
            auto* chip = new WorkbenchChoiceChip(kindLabel(kind), kind == m_kind, [this, kind] { chooseKind(kind); });
            chip->setObjectName(QStringLiteral("prompt-asset-kind-") + kindKeyName(kind));
            m_kindChips.append(chip);
        }
        m_column->addWidget(new WorkbenchChipRow(m_kindChips));
        m_column->addWidget(separatorLine());
    }
    // The placeholder takes the list's space when there is nothing to list. It is the last item of
    // the column, and refresh() inserts the list just before it.
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("prompt-asset-picker-empty"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    m_emptySpinner = new AppSpinner;
    m_emptySpinner->setDiameter(20);
    emptyColumn->addWidget(m_emptySpinner, 0, Qt::AlignCenter);
    m_emptyText = appLabel(QStringLiteral("暂无可用资产"), {.size = 13, .color = appColor(AppPalette::kFaintText)});
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyText, 0, Qt::AlignCenter);
    m_column->addWidget(m_empty, 1);
    connect(m_controller, &MentionAutocompleteController::changed, this, &PromptAssetPicker::refresh);
    // Asks only when the controller has no filter yet; otherwise its present pages are shown as
    // they are. Connecting to changed comes first so that no answer is missed.
    if (m_config.projectAssets && !m_controller->filter()) requestCandidates();
    refresh();
}

// With project assets the chosen chip decides. Without them the answer depends on the personal
// library's page at this moment, so it can change from one refresh to the next.
PromptAssetCandidateSource PromptAssetPicker::shownSource() const {
    if (m_config.projectAssets || !m_controller) return m_source;
    return m_controller->page(PromptAssetCandidateSource::personalLibrary).items.isEmpty()
               ? PromptAssetCandidateSource::scriptCopy
               : PromptAssetCandidateSource::personalLibrary;
}

void PromptAssetPicker::setInputs(const QString& query, int highlighted) {
    // Compared before the stored query is replaced. Without project assets a new query is only
    // stored, and the picker itself requests nothing.
    const bool newQuery = query != m_config.query;
    m_config.query = query;
    m_config.highlighted = highlighted;
    if (newQuery && m_config.projectAssets) requestCandidates();
    refresh();
}

void PromptAssetPicker::chooseSource(PromptAssetCandidateSource source) {
    if (source == m_source) return;
    m_source = source;
    // Chip position is matched with the enum value: personalLibrary is 1, so the second chip is
    // selected and the first cleared.
    for (int i = 0; i < m_sourceChips.size(); ++i) m_sourceChips[i]->setSelected(i == int(source));
    // The old index pointed into the previous source's list, so the highlight returns to the first
    // row. m_source is already set, since the host may call back into the picker from here.
    if (m_config.onHighlight) m_config.onHighlight(0);
    requestCandidates();
    refresh();
}

void PromptAssetPicker::chooseKind(AssetLibraryAssetType kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    // Works only while character, scene and prop have the values 0, 1 and 2, the order in which
    // the chips were added.
    for (int i = 0; i < m_kindChips.size(); ++i) m_kindChips[i]->setSelected(i == int(kind));
    if (m_config.onHighlight) m_config.onHighlight(0);
    requestCandidates();
    refresh();
}

// Reads the members, so callers store the new source, kind or query first. The returned task is
// dropped: a QCoro task starts at once and runs on without its handle.
void PromptAssetPicker::requestCandidates() {
    requestIgnoringAnswer(m_controller, m_config.query, PromptAssetFilter{.source = m_source, .kind = m_kind});
}

void PromptAssetPicker::refresh() {
    if (!m_controller) return;
    const PromptAssetCandidateSource source = shownSource();
    const PromptAssetCandidatePage& page = m_controller->page(source);
    // A list keeps one source for life, in its object name and its load-more callback, so another
    // source needs a new list.
    if (m_list && m_list->source() != source) {
        m_column->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    if (!m_list) {
        // The load-more callback captures the controller and the source by value, so it keeps
        // asking for this list's own source whatever chip is chosen later.
        QPointer<MentionAutocompleteController> controller = m_controller;
        m_list = new PromptAssetCandidateList(
            source, [this](int index) { if (m_config.onHighlight) m_config.onHighlight(index); },
            [this](const PromptAssetCandidate& candidate) { if (m_config.onPick) m_config.onPick(candidate); },
            [controller, source] { loadMoreOf(controller, source); });
        m_column->insertWidget(m_column->indexOf(m_empty), m_list, 1);
    }
    m_list->show(page, m_config.highlighted, m_controller->isLoadingMore(source));
    const bool empty = page.items.isEmpty();
    m_list->setVisible(!empty);
    m_empty->setVisible(empty);
    // An empty page shows the spinner while a search runs and the text once none does; a page with
    // items hides both along with their parent.
    m_emptySpinner->setVisible(empty && m_controller->isSearching());
    m_emptyText->setVisible(empty && !m_controller->isSearching());
}

}  // namespace corvane
