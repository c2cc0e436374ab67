/*
 * Shows the square's works under a banner with a search field. A change of the list notifier's
 * state and a change of the typed query both lead to rebuild, which filters the works and replaces
 * the block under the section title with a grid, a loading indicator, an error or an empty note. A
 * resize sets the header's sizes, then calls rebuild when the grid's shape changes and layoutCards
 * otherwise. The cards stand in no Qt layout, so their places and the height of their box come
 * from layoutCards.
 */
#include "app/discover/inspiration_square_page.h"

#include "app/core/crash_report_zone.h"
#include "app/discover/inspiration_card.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_search_field.h"
#include "app/ui/widgets/app_text_controller.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

constexpr char kHeaderImage[] = ":/assets/images/home/RNU9LFV.png";

// The banner behind the header: the picture covering the block from its top, under a veil.
class HeaderBackdrop : public QWidget {
public:
    HeaderBackdrop() : m_picture(QString::fromLatin1(kHeaderImage)) {}

protected:
    // The first fill is what shows when the picture could not be loaded. The picture is scaled to
    // cover the block, centred across and held at the top, so the surplus is cut at the sides or
    // below: 800x400 on a block of 1600x334 is drawn at 1600x800 and loses its lower 466 rows. The
    // veil at 0.72 lets 28% of it through.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), appColor(AppPalette::kBackground));
        if (!m_picture.isNull()) {
            const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(QRect(QPoint((width() - scaled.width()) / 2, 0), scaled), m_picture);
        }
        QColor veil = appColor(AppPalette::kBackground);
        veil.setAlphaF(0.72);
        painter.fillRect(rect(), veil);
    }

private:
    QImage m_picture;
};

// The grid's own box: the cards are placed at its width whenever it changes.
class GridBox : public QWidget {
public:
    explicit GridBox(std::function<void()> onResize) : m_onResize(std::move(onResize)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The callback sets this box's height, which can bring another resize event. At an
        // unchanged width the second pass works out the same height, so the exchange ends there.
        if (m_onResize) m_onResize();
    }

private:
    std::function<void()> m_onResize;
};

// The child becomes the box's own; the box itself has no parent until the caller puts it into a
// layout.
QWidget* padded(QWidget* child, int side, int top, int bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(side, top, side, bottom);
    layout->addWidget(child);
    return box;
}

}  // namespace

// A bound belongs to the wider class: 599 gives the narrow grid, 600 the two columns with 20
// between them, 1180 four columns. Cells are upright below 600 (82:95) and wider than tall from
// there on (10:9).
InspirationSquareGridLayout inspirationSquareGridLayout(int width) {
    if (width < 600) return {.columns = 2, .spacing = 10, .cellAspect = 82.0 / 95.0};
    const double aspect = 10.0 / 9.0;
    if (width < 840) return {.columns = 2, .spacing = 20, .cellAspect = aspect};
    if (width < 1180) return {.columns = 3, .spacing = 20, .cellAspect = aspect};
    if (width < 1500) return {.columns = 4, .spacing = 20, .cellAspect = aspect};
    return {.columns = 5, .spacing = 20, .cellAspect = aspect};
}

// The bounds 600 and 1180 are bounds of the grid as well. A resize across one of them therefore
// changes the grid and reaches rebuild, which is where the result block gets its side margins; a
// bound added here alone would leave that block with the old ones.
int inspirationSquareSidePadding(int width) {
    if (width < 600) return 12;
    return width >= 1180 ? 128 : 32;
}

// A query of blanks counts as none and returns the whole list in its order. Otherwise " Sea " is
// searched as "sea" and finds a title "Deep SEA" or an author "Seaton".
QList<InspirationWork> filterInspirationWorks(const QList<InspirationWork>& works, const QString& query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return works;
    QList<InspirationWork> shown;
    for (const auto& work : works) {
        if (work.title.toLower().contains(q) || work.creatorName.toLower().contains(q)) shown.append(work);
    }
    return shown;
}

InspirationSquarePage::InspirationSquarePage(platform::ProviderRef ref, InspirationCardOpener open, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_open(std::move(open)),
      m_searchController(std::make_unique<AppTextController>()) {
    setObjectName(QString::fromLatin1(kKey));
    m_list = m_ref.read(inspirationListNotifierProvider);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("inspiration-square-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // The content and the viewport stay unpainted so that the background filled by the page's own
    // paintEvent shows through.
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_header = buildHeader();
    m_column->addWidget(m_header);
    m_sectionTitle = appLabel(QStringLiteral("灵感广场"), AppTextStyle{.size = 28, .weight = 800,
                                                                     .color = appColor(AppPalette::kMainText)});
    m_sectionTitle->setObjectName(QStringLiteral("inspiration-square-title"));
    m_column->addWidget(m_sectionTitle);
    // The stretch keeps the blocks at the top. With the header at 0 and the section title at 1,
    // the result goes in at index 2, before this stretch; rebuild relies on that order.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);
    applyAppScrollStyle(m_scroll);
    outer->addWidget(m_scroll);
    connect(m_list.get(), &platform::NotifierBase::changed, this, &InspirationSquarePage::rebuild);
    // The notifier may already hold a state when the page is made, and no change would announce
    // it, so the first block is built directly.
    rebuild();
}

// Defined here because the header only declares AppTextController, and the unique_ptr needs the
// full type to delete it.
InspirationSquarePage::~InspirationSquarePage() = default;

QWidget* InspirationSquarePage::buildHeader() {
    auto* header = new HeaderBackdrop;
    header->setObjectName(QStringLiteral("inspiration-square-header"));
    auto* column = new QVBoxLayout(header);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_headerColumn = header;
    auto* title = appLabel(QStringLiteral("澜鸢灵感广场"), AppTextStyle{.size = 40, .weight = 900, .lineHeight = 1.1,
                                                                    .color = appColor(AppPalette::kMainText)});
    title->setObjectName(QStringLiteral("inspiration-square-header-title"));
    title->setAlignment(Qt::AlignHCenter);
    auto* subtitle = appLabel(QStringLiteral("来澜鸢，捕捉每一份灵感"),
                              AppTextStyle{.size = 16, .weight = 700, .color = appColor(AppPalette::kMutedText)});
    subtitle->setObjectName(QStringLiteral("inspiration-square-header-subtitle"));
    subtitle->setAlignment(Qt::AlignHCenter);
    m_search = new AppSearchField({.controller = m_searchController.get(),
                                   .hint = QStringLiteral("输入关键词"),
                                   .size = AppInputSize::medium,
                                   .appearance = AppSearchFieldAppearance::hero});
    m_search->setObjectName(QString::fromLatin1(kSearchKey));
    // The search field stands in the header, outside the block that rebuild deletes, so typing
    // does not destroy the field being typed in.
    connect(m_search, &AppSearchField::changed, this, [this](const QString& text) {
        m_query = text;
        rebuild();
    });
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(26);
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addSpacing(46);
    column->addWidget(m_search, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return header;
}

void InspirationSquarePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), appColor(AppPalette::kBackground));
}

void InspirationSquarePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const bool compact = w < 600;
    // The header's own sizes follow its width.
    m_header->setFixedHeight(compact ? 236 : 334);
    // The column's items are reached by position: title 0, space 1, subtitle 2, space 3, search
    // field 4. An item added to buildHeader before the search field shifts these, and spacerItem()
    // gives null for an entry that is a widget.
    auto* column = static_cast<QVBoxLayout*>(m_header->layout());
    column->setContentsMargins(0, compact ? 12 : 24, 0, 0);
    column->itemAt(1)->spacerItem()->changeSize(0, compact ? 16 : 26);
    column->itemAt(3)->spacerItem()->changeSize(0, compact ? 28 : 46);
    if (auto* title = m_header->findChild<QLabel*>(QStringLiteral("inspiration-square-header-title"))) {
        applyLabelStyle(title, AppTextStyle{.size = compact ? 26 : 40, .weight = 900, .lineHeight = 1.1,
                                            .color = appColor(AppPalette::kMainText)});
    }
    m_search->setFixedSize(compact ? qMax(0, w - 32) : 640, compact ? 48 : 60);
    // Changing a spacer already in a layout has no effect until the layout is invalidated.
    column->invalidate();
    const int p = inspirationSquareSidePadding(w);
    m_sectionTitle->setContentsMargins(p, 46, p, 24);
    const auto grid = inspirationSquareGridLayout(w);
    // m_grid must be set before rebuild, because layoutCards reads the columns, spacing and aspect
    // from it. With the same shape the cards are kept and only moved.
    if (grid != m_grid) {
        m_grid = grid;
        rebuild();
    } else {
        layoutCards();
    }
    m_compactHeader = compact;
}

void InspirationSquarePage::rebuild() {
    // After a failure the works of the last good list, if there are any, stay in use. A loading
    // state gives no works, so the loading indicator takes the place of whatever was shown before.
    const auto& state = m_list->state();
    QList<InspirationWork> items;
    if (state.kind == InspirationListState::Kind::ready) items = state.works;
    else if (state.kind == InspirationListState::Kind::failed && state.previous) items = *state.previous;
    m_shown = filterInspirationWorks(items, m_query);

    // The grid box and its cards are children of m_result and go with it, so the pointers to them
    // are dropped right after, before layoutCards can read them.
    if (m_result) {
        m_column->removeWidget(m_result);
        delete m_result;
    }
    m_cards.clear();
    m_gridBox = nullptr;
    const int w = width();
    const int p = inspirationSquareSidePadding(w);
    QWidget* block = nullptr;
    if (m_shown.isEmpty() && state.kind == InspirationListState::Kind::loading) {
        m_kind = QStringLiteral("loading");
        auto* loading = new AppLoadingIndicator(QString(), 40, true);
        loading->setObjectName(QStringLiteral("inspiration-square-loading"));
        block = padded(loading, 0, 64, 64);
    } else if (m_shown.isEmpty() && state.kind == InspirationListState::Kind::failed) {
        // This also covers a failed reload whose kept works do not match the query: the error is
        // shown then, not the empty note.
        m_kind = QStringLiteral("error");
        // The retry callback holds the notifier itself and does not reach it through the page.
        auto list = m_list;
        auto* error = new AppErrorState(state.message, kRetryText, [list] { runInZone(list->reload()); });
        error->setObjectName(QStringLiteral("inspiration-square-error"));
        block = padded(error, 0, 64, 64);
    } else if (m_shown.isEmpty()) {
        m_kind = QStringLiteral("empty");
        auto* note = new QWidget;
        note->setObjectName(QStringLiteral("inspiration-square-empty"));
        auto* column = new QVBoxLayout(note);
        column->setContentsMargins(0, 64, 0, 64);
        column->setSpacing(8);
        auto* empty = appLabel(kEmptyText, AppTextStyle{.size = 15, .weight = 800,
                                                         .color = appColor(AppPalette::kMainText)});
        empty->setAlignment(Qt::AlignHCenter);
        column->addWidget(empty);
        // The advice to try another keyword is given only when a keyword was typed; an empty list
        // without one gets the plain note.
        if (!m_query.trimmed().isEmpty()) {
            auto* hint = appLabel(kEmptyHint, AppTextStyle{.size = 13, .weight = 700,
                                                            .color = appColor(AppPalette::kMutedText)});
            hint->setObjectName(QStringLiteral("inspiration-square-empty-hint"));
            hint->setAlignment(Qt::AlignHCenter);
            column->addWidget(hint);
        }
        block = note;
    } else {
        m_kind = QStringLiteral("grid");
        m_gridBox = new GridBox([this] { layoutCards(); });
        m_gridBox->setObjectName(QStringLiteral("inspiration-square-grid"));
        for (int i = 0; i < m_shown.size(); ++i) {
            // The callback has its own copy of the work, since m_shown is replaced on the next
            // rebuild, and it checks that the page still exists before opening.
            const InspirationWork work = m_shown.at(i);
            QPointer<InspirationSquarePage> self(this);
            auto* card = new InspirationCard(work, [self, work] {
                if (self && self->m_open) runInZone(self->m_open(self, work));
            }, m_gridBox);
            card->setObjectName(QStringLiteral("inspiration-card-") + QString::number(i));
            m_cards.append(card);
        }
        block = m_gridBox;
    }
    m_result = new QWidget;
    m_result->setObjectName(QStringLiteral("inspiration-square-result"));
    auto* resultLayout = new QVBoxLayout(m_result);
    resultLayout->setContentsMargins(p, 0, p, 90);
    resultLayout->addWidget(block);
    m_column->insertWidget(2, m_result);
    // The new box is not laid out yet, so this pass gives it a height from the page's width; the
    // box's resize event repeats it with the real one.
    layoutCards();
}

void InspirationSquarePage::layoutCards() {
    if (!m_gridBox || m_cards.isEmpty()) return;
    const int w = width();
    const int p = inspirationSquareSidePadding(w);
    // The box knows its width once laid out (the scroll bar takes its share); before, the page's.
    const int inner = m_gridBox->width() > 0 && m_gridBox->isVisible() ? m_gridBox->width() : qMax(0, w - 2 * p);
    const int columns = m_grid.columns;
    // At a page width of 1000 the side space is 32 and the inner width 936: three columns 20 apart
    // are 298.67 wide and 268 high.
    const double cellWidth = (inner - m_grid.spacing * (columns - 1)) / double(columns);
    const int cellHeight = int(std::floor(cellWidth / m_grid.cellAspect));
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        // Rounding the product, not adding up rounded widths, keeps the error from growing along a
        // row: with cells of 298.67 the columns start at 0, 319 and 637.
        const int x = int(std::round(col * (cellWidth + m_grid.spacing)));
        const int y = row * (cellHeight + m_grid.spacing);
        m_cards.at(i)->setGeometry(x, y, int(std::round(cellWidth)), cellHeight);
    }
    // Rounds up, so a part-filled last row counts: 7 cards in 3 columns make 3 rows, and at 268
    // high and 20 apart a box of 844. Without a layout in the box, this height is what makes the
    // page scroll far enough.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    m_gridBox->setFixedHeight(rows * cellHeight + qMax(0, rows - 1) * m_grid.spacing);
}

}  // namespace corvane
