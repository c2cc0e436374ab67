/*
 * Shows personal assets by category in a grid with name search and paging, and opens the editor
 * that creates, changes and deletes them. load fetches the first page for the current tab and
 * keyword, loadMore adds the next one; rebuildGrid makes the cells from m_items, and refresh picks
 * the visible view from the state flags. Replies can arrive late, so m_loadCounter marks outdated
 * ones and the shared m_mounted flag tells a resumed coroutine whether the page still exists. The
 * editor works through callbacks set up in openEditorFor, which call the repository, report by
 * toast and reload the list.
 */
#include "app/workbench/assets/library/asset_library_page.h"

#include "app/core/app_error.h"
#include "app/core/workbench_business_error.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/workbench/assets/library/asset_library_providers.h"
#include "app/workbench/assets/library/personal_asset_editor.h"
#include "app/workbench/core/workbench_providers.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Compared with two different widths: placeSearch uses the page's, the grid its own, which is at
// least 64 smaller because of the side margins. A page 640 wide keeps the search beside the tabs
// but has a grid of at most 576, and so two columns.
constexpr int kNarrowBelow = 600;  // the grid's two columns and the search's own row

// Qt style sheets write the :: of a namespace as two dashes, which is why the page's selector
// looks like this. The role selectors match the dynamic property that the widgets below set on
// themselves.
const QString kPageStyle = QStringLiteral(R"(
corvane--AssetLibraryPage { background: #171512; }
QLabel { color: #F4F0E6; background: transparent; }
QLabel[role="title"] { font-size: 24px; font-weight: 700; }
QLabel[role="muted"] { color: #B9B1A3; }
QLabel[role="kind"] { color: #C9A56A; font-size: 12px; }
QPushButton[role="tab"] { background: transparent; color: #B9B1A3; border: none; border-bottom: 2px solid transparent;
    padding: 6px 4px; font-size: 15px; }
QPushButton[role="tab"]:checked { color: #F4F0E6; border-bottom: 2px solid #C9A56A; font-weight: 700; }
QPushButton[role="cell"] { background: #211F1B; border: 1px solid #3C372E; border-radius: 10px; text-align: left; }
QPushButton[role="cell"]:hover { border-color: #C9A56A; }
QPushButton[role="add"] { background: #1C1A17; border: 1px dashed #565045; border-radius: 10px; }
QPushButton[role="add"]:hover { border-color: #C9A56A; }
QPushButton[role="retry"] { background: #302C25; color: #F4F0E6; border: 1px solid #3C372E; border-radius: 6px; padding: 6px 18px; }
QLineEdit { background: #28251F; color: #F4F0E6; border: 1px solid #3C372E; border-radius: 6px; padding: 7px 10px; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: #565045; border-radius: 4px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");

// Only an AppError carries a text meant for the user; any other exception, and a null pointer,
// gives the general sentence.
QString failureText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppError& appError) {
        return appError.userMessage();
    } catch (...) {
    }
    return QStringLiteral("操作未完成，请稍后重试");
}

QLabel* textLabel(const QString& text, QWidget* parent, const char* role = nullptr) {
    auto* view = new QLabel(text, parent);
    // The role has to be set before the label is first styled: Qt does not evaluate property
    // selectors again by itself when a property changes later.
    if (role) view->setProperty("role", QString::fromLatin1(role));
    // Mouse events pass through to the widget beneath, so a press on the text of a cell or of the
    // add card works as a press on that button.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

// A text cut after two lines with an ellipsis.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    // Breaks by measured width, not at words. If ten pixels go to each letter and the width is 50,
    // "abcdefgh" becomes "abcde" and "fgh"; a rest wider than 50 is cut with an ellipsis. A text
    // that fits stays on one line, and without a usable width it is returned whole.
    if (width <= 0) return text;
    QString first;
    int cut = 0;
    while (cut < text.size() && metrics.horizontalAdvance(text.left(cut + 1)) <= width) ++cut;
    if (cut >= text.size()) return text;
    first = text.left(cut);
    return first + u'\n' + metrics.elidedText(text.mid(cut), Qt::ElideRight, width);
}

// A button with picture, name, description and kind. It keeps its own copy of the item, because
// the labels hold shortened texts from which the full ones could not be restored.
class AssetLibraryCell : public QPushButton {
public:
    AssetLibraryCell(const PersonalAssetListItem& item, QWidget* parent) : QPushButton(parent), m_item(item) {
        setObjectName(QStringLiteral("asset-library-item-") + QString::number(item.sourceAssetId));
        setProperty("role", QStringLiteral("cell"));
        setAccessibleName(QStringLiteral("编辑") + item.name);
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 10);
        column->setSpacing(4);
        auto* fallback = textLabel(QStringLiteral("主视图"), nullptr, "muted");
        fallback->setAlignment(Qt::AlignCenter);
        m_image = new AppImage({.source = item.previewUrl, .fallback = fallback, .fit = AppImageFit::cover}, this);
        m_image->setAccessibleName(QStringLiteral("主视图"));
        m_image->setClipRadius(6);
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_image, 1);
        m_name = textLabel(item.name, this);
        QFont bold = m_name->font();
        bold.setBold(true);
        m_name->setFont(bold);
        column->addWidget(m_name);
        m_description = textLabel(item.description, this, "muted");
        column->addWidget(m_description);
        column->addWidget(textLabel(kindLabel(item.kind), this, "kind"));
    }
    const PersonalAssetListItem& item() const { return m_item; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        // 16 is the left and right margin of the layout, 8 each. The cut starts from the item's
        // full text each time, so a cell that grows wider gets its words back.
        const int width = event->size().width() - 16;
        m_name->setText(twoLines(m_item.name, m_name->fontMetrics(), width));
        m_description->setText(twoLines(m_item.description, m_description->fontMetrics(), width));
    }

private:
    PersonalAssetListItem m_item;
    AppImage* m_image;
    QLabel* m_name;
    QLabel* m_description;
};

}  // namespace

// The cells and the add card, placed by the width it is given.
class AssetLibraryGrid : public QWidget {
public:
    explicit AssetLibraryGrid(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("asset-library-grid")); }

    // Takes over the given cells and deletes the previous ones at once, so pointers taken from
    // cells() earlier are invalid after this call.
    void setCells(QList<QWidget*> cells) {
        qDeleteAll(m_cells);
        m_cells = std::move(cells);
        for (auto* cell : m_cells) {
            cell->setParent(this);
            // Changing the parent hides a widget; without show the new cells would stay invisible.
            cell->show();
        }
        relayout();
    }
    const QList<QWidget*>& cells() const { return m_cells; }

    // Places the cells by hand and sets the grid's height for the scroll area. A width of 1000
    // gives four columns with gaps of 20: cells are (1000 - 60) / 4 = 235 wide and 235 / 0.92, cut
    // to 255, high. Nine cells fill three rows, 3 * 255 + 2 * 20 = 805 in all.
    void relayout() {
        const bool compact = width() < kNarrowBelow;
        const int columns = compact ? 2 : 4;
        const int spacing = compact ? 10 : 20;
        const double aspect = compact ? 0.78 : 0.92;
        // At least 1, so that a grid not yet given a real width does not produce zero or negative
        // cell sizes.
        const int cellWidth = std::max(1, (width() - spacing * (columns - 1)) / columns);
        const int cellHeight = int(cellWidth / aspect);
        for (int i = 0; i < m_cells.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            m_cells[i]->setGeometry(column * (cellWidth + spacing), row * (cellHeight + spacing), cellWidth, cellHeight);
        }
        // Rounds up, so a partly filled last row counts as a whole one: with four columns, 8 cells
        // give 2 rows and 9 give 3.
        const int rows = (int(m_cells.size()) + columns - 1) / columns;
        const int height = rows == 0 ? 0 : rows * cellHeight + (rows - 1) * spacing;
        if (minimumHeight() != height) setFixedHeight(height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // relayout itself changes the height, which brings another resize event; reacting to the
        // width alone keeps that from going round again.
        if (event->oldSize().width() != event->size().width()) relayout();
    }

private:
    QList<QWidget*> m_cells;
};

AssetLibraryAssetType kindOf(AssetLibraryCategory category) {
    switch (category) {
    case AssetLibraryCategory::characters: return AssetLibraryAssetType::character;
    case AssetLibraryCategory::scenes: return AssetLibraryAssetType::scene;
    case AssetLibraryCategory::props: return AssetLibraryAssetType::prop;
    }
    // Reached only by a value outside the enumeration, which is then treated as characters.
    return AssetLibraryAssetType::character;
}

AssetLibraryPage::AssetLibraryPage(platform::ProviderRef ref, QWidget* parent)
    : QWidget(parent),
      m_ref(ref),
      m_repository(ref.read(assetLibraryRepositoryProvider)),
      m_clock(ref.read(workbenchClockProvider)) {
    setObjectName(QString::fromLatin1(kKey));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(kPageStyle);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 20);
    column->setSpacing(10);
    column->addWidget(textLabel(QStringLiteral("个人资产库"), this, "title"));
    column->addWidget(textLabel(QStringLiteral("统一管理已生成和用户上传的人物、场景、道具资产。"), this, "muted"));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(24);
    bar->setContentsMargins(0, 0, 0, 0);
    // The order must match the enumeration's values, because refresh turns a position in m_tabs
    // back into a category by a cast.
    for (auto category : {AssetLibraryCategory::characters, AssetLibraryCategory::scenes, AssetLibraryCategory::props}) {
        auto* tab = new QPushButton(this);
        tab->setObjectName(QStringLiteral("asset-library-tab-") + kindName(kindOf(category)));
        tab->setProperty("role", QStringLiteral("tab"));
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        connect(tab, &QPushButton::clicked, this, [this, category] { selectTab(category); });
        bar->addWidget(tab);
        m_tabs.append(tab);
    }
    bar->addStretch(1);
    m_toolbar = new QGridLayout;
    m_toolbar->setContentsMargins(0, 0, 0, 0);
    m_toolbar->setHorizontalSpacing(24);
    m_toolbar->setVerticalSpacing(10);
    m_toolbar->addLayout(bar, 0, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("asset-library-search"));
    m_search->setPlaceholderText(QStringLiteral("搜索资产名称"));
    m_search->setMaxLength(32);
    connect(m_search, &QLineEdit::textChanged, this, &AssetLibraryPage::onSearchText);
    placeSearch();
    column->addLayout(m_toolbar);

    m_content = new QStackedWidget(this);
    m_loadingView = textLabel(QStringLiteral("加载中…"), m_content, "muted");
    m_loadingView->setObjectName(QStringLiteral("asset-library-loading"));
    static_cast<QLabel*>(m_loadingView)->setAlignment(Qt::AlignCenter);
    m_content->addWidget(m_loadingView);

    m_errorView = new QWidget(m_content);
    m_errorView->setObjectName(QStringLiteral("asset-library-error"));
    auto* error = new QVBoxLayout(m_errorView);
    error->addStretch(1);
    auto* errorText = textLabel(QStringLiteral("资产加载失败"), m_errorView);
    errorText->setAlignment(Qt::AlignCenter);
    error->addWidget(errorText);
    auto* retry = new QPushButton(QStringLiteral("重试"), m_errorView);
    retry->setObjectName(QStringLiteral("asset-library-retry"));
    retry->setProperty("role", QStringLiteral("retry"));
    connect(retry, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = load(); });
    error->addWidget(retry, 0, Qt::AlignCenter);
    error->addStretch(2);
    m_content->addWidget(m_errorView);

    m_emptyView = new QWidget(m_content);
    m_emptyView->setObjectName(QStringLiteral("asset-library-empty"));
    auto* empty = new QVBoxLayout(m_emptyView);
    empty->addStretch(1);
    auto* emptyTitle = textLabel(QStringLiteral("暂无匹配资产"), m_emptyView);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    auto* emptyHint = textLabel(QStringLiteral("换个关键词试试"), m_emptyView, "muted");
    emptyHint->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyHint);
    empty->addStretch(2);
    m_content->addWidget(m_emptyView);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("asset-library-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    followPointerWhileScrolling(m_scroll);
    auto* holder = new QWidget(m_scroll);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 8, 0, 8);
    m_grid = new AssetLibraryGrid(holder);
    holderColumn->addWidget(m_grid);
    m_moreIndicator = textLabel(QStringLiteral("加载更多…"), holder, "muted");
    m_moreIndicator->setObjectName(QStringLiteral("asset-library-load-more"));
    m_moreIndicator->setAlignment(Qt::AlignCenter);
    m_moreIndicator->hide();
    holderColumn->addWidget(m_moreIndicator);
    holderColumn->addStretch(1);
    m_scroll->setWidget(holder);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    m_content->addWidget(m_scroll);
    column->addWidget(m_content, 1);

    connect(m_repository.get(), &AssetLibraryRepository::assetDeleted, this, [this](std::int64_t id) {
        // A deletion can concern an asset that is not in this list; the grid is then left alone
        // instead of being built anew.
        const auto before = m_items.size();
        m_items.removeIf([id](const auto& item) { return item.sourceAssetId == id; });
        if (m_items.size() != before) rebuildGrid();
    });

    refresh();
    // The task object may be dropped: a QCoro task starts running at the call and goes on without
    // its handle. The same holds for the other calls whose result is marked maybe_unused.
    [[maybe_unused]] auto first = load();
}

PersonalAssetEditor* AssetLibraryPage::openEditor() const { return m_editor; }

// Coroutines of the page may still be suspended, each holding its copy of m_mounted. The flag is
// cleared before the requests are cancelled, so one that resumes because of the cancel already
// finds it false.
AssetLibraryPage::~AssetLibraryPage() {
    *m_mounted = false;
    m_requests.cancel();
    m_searchTimer.cancel();
}

void AssetLibraryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSearch();
    m_grid->relayout();
}

void AssetLibraryPage::placeSearch() {
    // Beside the tabs the field would run past a narrow window: there it takes a row of its own.
    const bool narrow = width() < kNarrowBelow;
    // m_searchPlaced is empty until the first call, so the field is placed then in either case;
    // later calls do something only when the width crosses the limit.
    if (m_searchPlaced && *m_searchPlaced == narrow) return;
    m_searchPlaced = narrow;
    m_toolbar->removeWidget(m_search);
    m_search->setMinimumWidth(narrow ? 0 : 160);
    m_search->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : 280);
    if (narrow) {
        m_toolbar->addWidget(m_search, 1, 0);
    } else {
        m_toolbar->addWidget(m_search, 0, 1);
    }
}

void AssetLibraryPage::selectTab(AssetLibraryCategory category) {
    if (category == m_tab) return;
    m_tab = category;
    refresh();
    [[maybe_unused]] auto run = load();
}

void AssetLibraryPage::onSearchText(const QString& text) {
    m_searchTimer.cancel();
    // Every change of the text cancels the waiting shot and starts another, so a search begins
    // only after a pause in typing, with the last text.
    m_searchTimer = m_clock->singleShot(std::chrono::milliseconds(kSearchDebounceMs), this, [this, text] {
        // Typing something and taking it back within the pause ends at the keyword already loaded,
        // and nothing is fetched.
        if (m_keyword == text) return;
        m_keyword = text;
        // The counts belong to the old keyword. They are dropped for all tabs, and load puts in a
        // new one for the current tab only.
        m_counts.clear();
        [[maybe_unused]] auto run = load();
    });
}

QCoro::Task<void> AssetLibraryPage::load() {
    // Each load takes the next number. If another load starts while this one waits, the numbers
    // differ on return and the reply is dropped, so an old search cannot overwrite a newer one.
    const int counter = ++m_loadCounter;
    // Keyword and tab are copied before the await, as both members can change during it; the count
    // further down must go to the tab that was asked for.
    const QString keyword = m_keyword;
    const AssetLibraryCategory tab = m_tab;
    auto mounted = m_mounted;
    auto repository = m_repository;
    m_loading = true;
    m_failed = false;
    m_nextCursor.reset();
    refresh();
    std::optional<PersonalAssetSearchPage> page;
    QSet<AssetLibraryAssetType> kinds;
    kinds.insert(kindOf(tab));
    const platform::CancelToken cancel = m_requests.token();
    try {
        page = co_await repository->searchPersonalAssets(kinds, keyword, AssetLibraryScope::personal, std::nullopt, cancel);
    } catch (...) {
    }
    // The flag comes first: once the page is destroyed, even reading m_loadCounter would touch
    // freed memory.
    if (!*mounted || counter != m_loadCounter) co_return;
    if (page) {
        m_items = page->items;
        m_nextCursor = page->nextCursor;
        // When the service gives no total, the size of this first page is shown in its place.
        m_counts[int(tab)] = int(page->total.value_or(page->items.size()));
    } else {
        m_failed = true;
    }
    m_loading = false;
    rebuildGrid();
    refresh();
}

void AssetLibraryPage::maybeLoadMore() {
    if (m_loading || m_loadingMore || !m_nextCursor) return;
    const auto* bar = m_scroll->verticalScrollBar();
    // Asks for more only after some scrolling and near the end. With a maximum of 2000 and a value
    // of 1700, 300 pixels remain, which is close enough if kLoadMoreExtent is 300 or more.
    if (bar->value() <= 0 || bar->maximum() - bar->value() > kLoadMoreExtent) return;
    [[maybe_unused]] auto run = loadMore();
}

QCoro::Task<void> AssetLibraryPage::loadMore() {
    // Read but not raised: a further page belongs to the load it continues, and a new load started
    // meanwhile makes it outdated.
    const int counter = m_loadCounter;
    auto mounted = m_mounted;
    auto repository = m_repository;
    m_loadingMore = true;
    refresh();
    std::optional<PersonalAssetSearchPage> page;
    std::exception_ptr error;
    QSet<AssetLibraryAssetType> kinds;
    kinds.insert(kindOf(m_tab));
    const QString keyword = m_keyword;
    const std::optional<QString> cursor = m_nextCursor;
    const platform::CancelToken cancel = m_requests.token();
    try {
        page = co_await repository->searchPersonalAssets(kinds, keyword, AssetLibraryScope::personal, cursor, cancel);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*mounted) co_return;
    if (counter == m_loadCounter) {
        if (page) {
            for (const auto& item : page->items) {
                // Pages can overlap when the list changes between requests. An asset already shown
                // is replaced in its place: 1, 2, 3 followed by a page of 3, 4 gives 1, 2, 3, 4
                // with the newer data for 3.
                const auto found = std::find_if(m_items.begin(), m_items.end(),
                                                [&](const auto& shown) { return shown.sourceAssetId == item.sourceAssetId; });
                if (found != m_items.end()) *found = item;
                else m_items.append(item);
            }
            m_nextCursor = page->nextCursor;
            rebuildGrid();
        } else {
            // The cursor is left as it was, so scrolling again asks for the same page once more.
            // The assets already shown stay.
            showErrorToast(this, failureText(error));
        }
        m_loadingMore = false;
        refresh();
    }
}

void AssetLibraryPage::rebuildGrid() {
    QList<QWidget*> cells;
    const auto kind = kindOf(m_tab);
    for (const auto& item : m_items) {
        // After a tab change m_items can still hold the former kind, for example when the new load
        // failed; such items get no cell.
        if (item.kind != kind) continue;
        auto* cell = new AssetLibraryCell(item, nullptr);
        // The cell remembers the id, not a position or reference, because m_items can be replaced
        // or shortened before the click. The item is looked up at that moment, and an id no longer
        // listed does nothing.
        connect(cell, &QPushButton::clicked, this, [this, id = item.sourceAssetId] {
            for (const auto& shown : m_items) {
                if (shown.sourceAssetId == id) {
                    [[maybe_unused]] auto run = openEditorFor(shown);
                    return;
                }
            }
        });
        cells.append(cell);
    }
    auto* add = new QPushButton(nullptr);
    add->setObjectName(QStringLiteral("asset-library-add-") + kindName(kind));
    add->setProperty("role", QStringLiteral("add"));
    add->setCursor(Qt::PointingHandCursor);
    auto* addColumn = new QVBoxLayout(add);
    addColumn->addStretch(1);
    auto* plus = textLabel(QStringLiteral("＋"), add, "title");
    plus->setAlignment(Qt::AlignCenter);
    addColumn->addWidget(plus);
    auto* addTitle = textLabel(QStringLiteral("新建") + kindLabel(kind), add);
    addTitle->setAlignment(Qt::AlignCenter);
    addColumn->addWidget(addTitle);
    auto* addHint = textLabel(QStringLiteral("上传参考图或输入提示词生成"), add, "muted");
    addHint->setAlignment(Qt::AlignCenter);
    addHint->setWordWrap(true);
    addColumn->addWidget(addHint);
    addColumn->addStretch(1);
    connect(add, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto run = openEditorFor(std::nullopt); });
    // The add card comes last and is there even without items, so the grid always has at least one
    // cell.
    cells.append(add);
    m_grid->setCells(std::move(cells));
}

void AssetLibraryPage::refresh() {
    for (int i = 0; i < m_tabs.size(); ++i) {
        const auto category = AssetLibraryCategory(i);
        m_tabs[i]->setText(kindLabel(kindOf(category)) + u' ' + QString::number(tabCount(category)));
        m_tabs[i]->setChecked(category == m_tab);
    }
    const auto kind = kindOf(m_tab);
    const bool anyShown = std::any_of(m_items.begin(), m_items.end(), [kind](const auto& item) { return item.kind == kind; });
    // The order decides: loading hides an earlier failure, and a failure hides the list. The empty
    // view is for a search without matches; a tab without assets and without a keyword shows the
    // grid with just the add card.
    if (m_loading) m_content->setCurrentWidget(m_loadingView);
    else if (m_failed) m_content->setCurrentWidget(m_errorView);
    else if (!anyShown && !m_keyword.isEmpty()) m_content->setCurrentWidget(m_emptyView);
    else m_content->setCurrentWidget(m_scroll);
    m_moreIndicator->setVisible(m_loadingMore);
}

QCoro::Task<void> AssetLibraryPage::openEditorFor(std::optional<PersonalAssetListItem> item) {
    // One editor at a time. The test is repeated after the fetch, since a second click can open an
    // editor while the first one is still waiting.
    if (m_editor) co_return;
    auto mounted = m_mounted;
    auto repository = m_repository;
    std::optional<PersonalAssetState> state;
    if (item) {
        try {
            // A failed fetch does not stop the editor; it opens with the list item and no state.
            state = co_await repository->fetchState(item->sourceAssetId);
        } catch (...) {
        }
        if (!*mounted || m_editor) co_return;
    }

    PersonalAssetEditorInput input{.item = item, .state = state, .kind = item ? item->kind : kindOf(m_tab)};
    // The image controller is bound to an asset id, so a new asset, which has none yet, starts
    // without one.
    if (item) {
        const auto observers = m_ref.read(personalAssetTaskObserverProvider);
        input.controller = std::make_unique<PersonalAssetImageController>(
            repository, item->sourceAssetId, personalAssetKeyMaker(m_clock), (*observers)(repository, item->sourceAssetId));
    }
    QPointer<AssetLibraryPage> page(this);
    auto picker = m_ref.read(assetLibraryImagePickerProvider);
    input.actions.pickImage = [picker](QWidget* parent) -> QCoro::Task<std::optional<PickedReferenceImage>> {
        platform::FilePickRequest request;
        request.title = QStringLiteral("选择参考图");
        request.extensions << QStringLiteral("png") << QStringLiteral("jpg") << QStringLiteral("jpeg") << QStringLiteral("webp");
        request.filterName = QStringLiteral("图片");
        const auto files = co_await picker->pickFiles(request, parent);
        // A dismissed picker, an empty choice and a file that cannot be opened all come back as no
        // picture, without a message.
        if (!files || files->isEmpty()) co_return std::nullopt;
        QFile file(files->first());
        if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
        PickedReferenceImage picked;
        picked.fileName = QFileInfo(file.fileName()).fileName();
        picked.bytes = file.readAll();
        co_return picked;
    };
    input.actions.save = [page, repository](PersonalAssetDraft draft, std::optional<PersonalAssetListItem> asset,
                                            std::optional<std::int64_t> expected, QByteArray bytes,
                                            QString fileName) -> QCoro::Task<PersonalAssetSaveResult> {
        PersonalAssetSaveResult result;
        std::exception_ptr error;
        try {
            if (asset) {
                // The revision the editor expects goes first; without one, the revision of the
                // list item is sent.
                result.saved = co_await repository->updateAsset(draft, expected.value_or(asset->sourceRevision), asset->sourceAssetId);
            } else {
                result.saved = co_await repository->createAsset(draft);
            }
            // The upload needs the id the service has just returned, so it can only follow the
            // save; it is left out when no new picture was chosen.
            if (!bytes.isEmpty() && !fileName.isEmpty())
                co_await repository->uploadReferenceImage(bytes, fileName, result.saved->sourceAssetId);
            // Reached only when the save and the upload both went through. If the upload fails,
            // saved is set but done is not: the user sees the error, yet the list is reloaded
            // because the asset itself has changed.
            result.done = true;
        } catch (...) {
            error = std::current_exception();
        }
        if (!page) co_return result;
        if (result.done) showSuccessToast(page, QStringLiteral("资产已保存"));
        else showErrorToast(page, failureText(error));
        if (result.saved) [[maybe_unused]] auto reload = page->load();
        co_return result;
    };
    if (item) {
        // Returns the asset's state after the deletion so that the editor can go on with it; a
        // failure is shown as a toast and gives an empty result.
        input.actions.deleteReferenceImage = [page, repository](std::int64_t id) -> QCoro::Task<std::optional<PersonalAssetState>> {
            std::exception_ptr error;
            try {
                PersonalAssetState state = co_await repository->deleteReferenceImage(id);
                if (page) showSuccessToast(page, QStringLiteral("参考图已删除"));
                co_return state;
            } catch (...) {
                error = std::current_exception();
            }
            if (page) showErrorToast(page, failureText(error));
            co_return std::nullopt;
        };
        input.actions.deleteImpact = [page, repository](std::int64_t id) -> QCoro::Task<std::optional<PersonalAssetDeleteImpact>> {
            std::exception_ptr error;
            try {
                PersonalAssetDeleteImpact impact = co_await repository->fetchDeleteImpact(id);
                co_return impact;
            } catch (...) {
                error = std::current_exception();
            }
            if (page) showErrorToast(page, failureText(error));
            co_return std::nullopt;
        };
        // The result says whether the asset is gone, not whether this call removed it.
        input.actions.remove = [page, repository](PersonalAssetListItem asset) -> QCoro::Task<bool> {
            std::exception_ptr error;
            try {
                co_await repository->deleteAsset(asset.sourceRevision, asset.sourceAssetId);
            } catch (...) {
                error = std::current_exception();
            }
            if (!page) co_return !error;
            if (!error) {
                showSuccessToast(page, QStringLiteral("资产已删除"));
                [[maybe_unused]] auto reload = page->load();
                co_return true;
            }
            const QString code = businessCodeOf(error);
            // The asset was changed after the list was read, so the revision sent no longer fits.
            // The list is reloaded and the user has to confirm the deletion again on the new data.
            if (code == QLatin1String("source_changed")) {
                [[maybe_unused]] auto reload = page->load();
                showErrorToast(page, QStringLiteral("资产已更新，请刷新后重新确认删除"));
                co_return false;
            }
            if (code == QLatin1String("personal_asset_not_found")) {
                [[maybe_unused]] auto reload = page->load();
                showErrorToast(page, QStringLiteral("资产已不存在，列表已刷新"));
                // True although the call failed: the asset no longer exists, which is what the
                // deletion was meant to reach.
                co_return true;
            }
            showErrorToast(page, failureText(error));
            co_return false;
        };
    }

    auto* editor = new PersonalAssetEditor(std::move(input));
    // Recorded before the push, so that from here on a click on another cell is turned away by the
    // guard at the top.
    m_editor = editor;
    // A tap beside the editor does not close it, which protects unsaved input. The backdrop is
    // black at 184 of 255, about 72 percent.
    AppDialogRoute::push(this, editor, {.barrierDismissible = false, .barrierColor = QColor(0, 0, 0, 184)});
    editor->start();
}

}  // namespace corvane
