/*
 * Builds the dialog that loads the downloadable episodes, lets the user tick some and downloads
 * them through the export port. The constructor shows a loading block and starts the load, which
 * later replaces that block with the list, an empty state or a failure. Rows do not change their
 * own tick: a click asks the dialog, which updates the selection and pushes it back to every row
 * in refresh(). The list, the selection and the busy flag are the shared state, so a change to one
 * of them is followed by refresh(). Both coroutines outlive a closed dialog and check a QPointer
 * before touching it again.
 */
#include "app/workbench/export/screens/export_episode_download_dialog.h"

#include "app/core/app_error.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_elided_label.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_tween.h"
#include "app/workbench/export/episode_download_runner.h"
#include "app/workbench/export/export_providers.h"
#include "app/workbench/kit/workbench_icons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace corvane {

namespace {

// Used by the row's layout, which leaves this width free, and by paintEvent, which draws the
// square into the gap.
constexpr int kCheckSize = 16;
constexpr int kCheckRadius = 2;
constexpr int kRowRadius = 3;
constexpr int kEndIconSize = 17;
// The label paints lines at the font's own height, which for CJK text at 13 px is more than 1.4
// times the size: a shorter spacing leaves no room for the second line.
constexpr qreal kTitleLineHeight = 1.5;

const QString kTitle = QStringLiteral("按集下载");
const QString kLoadingText = QStringLiteral("正在加载可下载分集");
const QString kFailureText = QStringLiteral("可下载分集加载失败");
const QString kEmptyText = QStringLiteral("暂无分集下载记录");
const QString kDownloadText = QStringLiteral("下载所选");
const QString kDownloadingText = QStringLiteral("下载中…");

// These are functions, so the palette is asked at each use and not while the program's static
// objects are being set up.
QColor accent() { return appColor(AppPalette::kAccent); }
QColor muted() { return appColor(AppPalette::kMutedText); }
QColor light() { return appColor(AppPalette::kMainText); }

// Asks the content width, but follows a narrower frame (the desktop dialog is 368 wide).
class DownloadBody : public QWidget {
public:
    using QWidget::QWidget;
    // The height still comes from the layout, so it changes with the block shown; the width stays
    // the same for every block.
    QSize sizeHint() const override { return {ExportEpisodeDownloadDialog::kContentWidth, QWidget::sizeHint().height()}; }
};

// As tall as its rows, up to the list's limit; past it, the rows scroll.
class RowsScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return true; }
    // Adds the frame to the rows' height and then caps the sum. With no frame, rows that need 120
    // px get 120 px as long as that is below the limit; taller rows get exactly the limit. Without
    // a content widget the answer is 0.
    int heightForWidth(int width) const override {
        const QWidget* rows = widget();
        if (!rows) return 0;
        const int inner = width - frameWidth() * 2;
        const int wanted = rows->hasHeightForWidth() ? rows->heightForWidth(inner)
                                                     : rows->layout()->totalHeightForWidth(inner);
        return std::min(wanted + frameWidth() * 2, ExportEpisodeDownloadDialog::kListMaxHeight);
    }
    // A size hint has no width to work from, so the height is worked out for the dialog's content
    // width. A narrower frame gets its own answer through heightForWidth, where titles may wrap to
    // more lines.
    QSize sizeHint() const override {
        return {QScrollArea::sizeHint().width(), heightForWidth(ExportEpisodeDownloadDialog::kContentWidth)};
    }
};

QWidget* sizedBlock(QWidget* block, const char* key, int height) {
    block->setObjectName(QString::fromLatin1(key));
    block->setFixedHeight(height);
    return block;
}

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    // A plain child widget does not paint its Window colour by itself; without this the line would
    // be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, appTheme().status.border());
    line->setPalette(palette);
    return line;
}

// The locked pointer lives in the coroutine frame, so the port cannot be destroyed while the list
// is loading. A port that is already gone makes the task fail, and the dialog's load() turns that
// into the failure block.
QCoro::Task<EpisodeDownloadList> loadThroughPort(std::weak_ptr<WorkbenchExportPort> port) {
    const auto alive = port.lock();
    if (!alive) throw WorkbenchOperationError(QString::fromUtf8(kEpisodeDownloadListFailed));
    auto loading = alive->loadEpisodeDownloads();
    EpisodeDownloadList list = co_await std::move(loading);
    co_return list;
}

// The picked entries through the page's port; the port is kept until the run ends.
QCoro::Task<void> downloadThroughPort(std::weak_ptr<WorkbenchExportPort> port, QPointer<QWidget> context,
                                      std::vector<EpisodeDownloadEntry> entries) {
    const auto alive = port.lock();
    if (!alive) throw WorkbenchOperationError(QString::fromUtf8(kBatchDownloadFailed));
    std::vector<EpisodeDownloadRequestItem> rows;
    rows.reserve(entries.size());
    // An entry without an export id is sent with 0: episode 7 with no export becomes {7, 0}. The
    // order of the picked entries is kept.
    for (const auto& entry : entries) rows.push_back({.episodeId = entry.episodeId, .exportId = entry.exportId.value_or(0)});
    auto running = downloadSelectedEpisodes(context, alive->episodeDownloadOperations(context), std::move(rows));
    co_await std::move(running);
}

}  // namespace

// ---- EpisodeDownloadRow ----

EpisodeDownloadRow::EpisodeDownloadRow(EpisodeDownloadEntry entry, QWidget* parent)
    : QWidget(parent),
      m_entry(std::move(entry)),
      m_background(new AppTween(QColor(Qt::transparent), kAnimationMs, this)),
      m_checkFill(new AppTween(QColor(Qt::transparent), kAnimationMs, this)),
      m_title(new AppElidedLabel(titleText(), {.size = 13, .weight = 600, .lineHeight = kTitleLineHeight, .color = light()}, 2)),
      m_status(appLabel(statusText(), {.size = 11, .weight = 400, .lineHeight = 1.4, .color = muted()})),
      m_endIcon(new AppIconView(AppIcon(workbenchIcon(WorkbenchGlyph::downloadDone)), kEndIconSize, accent())) {
    setObjectName(QString::fromLatin1(kKeyPrefix) + QString::number(m_entry.episodeId));
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(kMinHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(0);
    // The texts start at 10 + 16 + 10 = 36 px. The left margin of 10 appears again in paintEvent
    // as the square's 10.5, so both must change together.
    row->addSpacing(kCheckSize + 10);  // the check square is painted there
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    texts->addWidget(m_title);
    m_status->setWordWrap(true);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(m_endIcon, 0, Qt::AlignVCenter);
    // The tweens only hold values. Each step asks for a repaint, and paintEvent reads the colour
    // reached by then.
    connect(m_background, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_checkFill, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    // Jumping to the targets first means that the animateTo calls in restyle() start where they
    // end, so a new row does not fade in.
    m_background->jumpTo(backgroundTarget());
    m_checkFill->jumpTo(checkFillTarget());
    restyle();
}

// Episode 3 named "A" gives "第 3 集 · A". The name is filled in last, so a "%1" inside it stays as
// plain text.
QString EpisodeDownloadRow::titleText() const {
    return QStringLiteral("第 %1 集 · %2").arg(m_entry.episodeNo).arg(m_entry.displayName);
}

QString EpisodeDownloadRow::statusText() const { return episodeDownloadStatusText(m_entry); }

// Hover and tick share one tint, so unticking a row under the pointer leaves its background as it
// is until the pointer leaves.
QColor EpisodeDownloadRow::backgroundTarget() const {
    return (m_hovered || m_ticked) ? appColor(AppPalette::kAccent, 0.10) : QColor(Qt::transparent);
}

QColor EpisodeDownloadRow::checkFillTarget() const { return m_ticked ? accent() : QColor(Qt::transparent); }

// Sets the look without emitting toggled, so the dialog can call it from refresh() without
// starting another toggle. An unchanged value returns early and leaves running animations alone.
void EpisodeDownloadRow::setTicked(bool ticked) {
    if (m_ticked == ticked) return;
    m_ticked = ticked;
    restyle();
}

// This is the row's own flag and not QWidget's enabled state: a disabled row still tints on hover
// and accepts presses, but emits nothing.
void EpisodeDownloadRow::setRowEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    restyle();
}

// Derives the whole look from m_ticked, m_enabled and m_hovered, so callers set the flag first and
// then call this. Text, icon and cursor change at once, while the two colours fade.
void EpisodeDownloadRow::restyle() {
    m_title->setStyle(
        {.size = 13, .weight = m_ticked ? 800 : 600, .lineHeight = kTitleLineHeight, .color = m_enabled ? light() : muted()});
    m_endIcon->setIcon(AppIcon(workbenchIcon(m_enabled ? WorkbenchGlyph::downloadDone : WorkbenchGlyph::hourglass)));
    m_endIcon->setColor(m_enabled ? accent() : muted());
    setCursor(m_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_background->animateTo(backgroundTarget());
    m_checkFill->animateTo(checkFillTarget());
    update();
}

void EpisodeDownloadRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = m_background->as<QColor>();
    if (background.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    }
    // The half pixel puts the 1 px outline on whole pixels: the path runs from 10.5 to 25.5 and
    // the pen adds 0.5 on each side, which covers 10 to 26, the full 16 px.
    const QRectF square(10.5, (height() - kCheckSize) / 2.0 + 0.5, kCheckSize - 1, kCheckSize - 1);
    const QColor fill = m_checkFill->as<QColor>();
    p.setBrush(fill.alpha() > 0 ? QBrush(fill) : Qt::NoBrush);
    p.setPen(m_ticked ? QPen(accent(), 1) : QPen(muted(), 1));
    p.drawRoundedRect(square, kCheckRadius, kCheckRadius);
    // The mark follows m_ticked and not the fill, so it appears or vanishes at once while the fill
    // is still fading.
    if (m_ticked) {
        const QRectF mark(square.center().x() - 6, square.center().y() - 6, 12, 12);
        paintGlyph(p, AppGlyph::check, mark, Qt::black);
    }
}

void EpisodeDownloadRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    m_background->animateTo(backgroundTarget());
}

void EpisodeDownloadRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    // Forgetting the press here means that a release arriving after the pointer has left does not
    // count as a click.
    m_pressed = false;
    m_background->animateTo(backgroundTarget());
}

// A press with another button clears the flag, so pressing left and then right cancels the click.
// Accepting the event keeps it from travelling on to the parent widget.
void EpisodeDownloadRow::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A click needs a left press and a left release inside the row. The signal carries the wanted
// value, the opposite of the current one; m_ticked changes only when the owner calls setTicked().
void EpisodeDownloadRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click && m_enabled) emit toggled(!m_ticked);
}

// ---- ExportEpisodeDownloadDialog ----

ExportEpisodeDownloadDialog::ExportEpisodeDownloadDialog(EpisodeDownloadListLoad load, EpisodeDownloadHandler download,
                                                         QWidget* parent)
    : AppDialog({.title = kTitle,
                 .body = new DownloadBody,
                 .actions = {new AppButton(QStringLiteral("关闭"), AppButtonVariant::text, AppButtonSize::medium),
                             new AppButton(kDownloadText, AppButtonVariant::primary, AppButtonSize::medium)}},
                parent),
      m_download(std::move(download)),
      m_column(new QVBoxLayout(body())) {
    setObjectName(QString::fromLatin1(kKey));
    // The positions follow the order of .actions above: 0 closes, 1 downloads. Reordering that
    // list means changing these indexes.
    const auto buttons = actions();
    m_closeButton = qobject_cast<AppButton*>(buttons.at(0));
    m_downloadButton = qobject_cast<AppButton*>(buttons.at(1));
    m_closeButton->setObjectName(QString::fromLatin1(kCloseKey));
    m_downloadButton->setObjectName(QString::fromLatin1(kDownloadKey));
    m_downloadButton->setIcon(AppIcon(workbenchIcon(WorkbenchGlyph::download)));
    connect(m_closeButton, &AppButton::clicked, this, [this] {
        if (!m_downloading) AppDialogRoute::popFrom(this);
    });
    connect(m_downloadButton, &AppButton::clicked, this, [this] {
        // The lambda captures nothing and takes the dialog as a parameter, because a coroutine
        // copies its parameters into its frame but not its captures. The task is dropped while the
        // coroutine runs on, so exceptions have to end inside it.
        [[maybe_unused]] auto running = [](QPointer<ExportEpisodeDownloadDialog> dialog) -> QCoro::Task<void> {
            try {
                auto downloading = dialog->downloadPicked();
                co_await std::move(downloading);
            } catch (...) {
                // The runner tells the user by its own toast; the dialog only leaves its busy state.
            }
        }(this);
    });
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The loading block and the button states come before load(), since a QCoro task runs at once
    // up to its first suspension and may already replace the block within this constructor.
    showLoading();
    refresh();
    // The parameter hides the method of the same name, so "this->" is required to reach the
    // method.
    [[maybe_unused]] auto loading = this->load(std::move(load));
}

ExportEpisodeDownloadDialog::~ExportEpisodeDownloadDialog() = default;

// An unset list means failure, while a list without entries counts as success and shows the empty
// state. After the await, no member is used until self has been checked, because the dialog may
// have been closed meanwhile.
QCoro::Task<void> ExportEpisodeDownloadDialog::load(EpisodeDownloadListLoad load) {
    QPointer<ExportEpisodeDownloadDialog> self(this);
    std::optional<EpisodeDownloadList> list;
    try {
        auto loading = load();
        list = co_await std::move(loading);
    } catch (...) {
        // Any failure shows the same block; the list is asked again when the dialog reopens.
    }
    if (!self) co_return;
    if (list) {
        showList(*list);
    } else {
        showFailure();
    }
    refresh();
}

// Swaps the dialog's content. The row and count pointers lead into the old block, so they are
// dropped before its widgets are scheduled for deletion. The layout items are deleted by hand
// because takeAt() hands over their ownership.
void ExportEpisodeDownloadDialog::setBlock(QWidget* block) {
    m_rows.clear();
    m_count = nullptr;
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    m_block = block;
    m_column->addWidget(block);
    // A widget added to a shown layout is shown only on the next turn; the frame measures now.
    if (isVisible()) block->show();
    if (auto* route = AppDialogRoute::of(this)) route->updatePlacement();
}

void ExportEpisodeDownloadDialog::showLoading() {
    setBlock(sizedBlock(new AppLoadingIndicator(kLoadingText, 32), kLoadingKey, 180));
}

void ExportEpisodeDownloadDialog::showFailure() {
    // Without a list nothing counts as picked, so the refresh() that follows in load() keeps the
    // download button disabled.
    m_list.reset();
    setBlock(sizedBlock(new AppErrorState(kFailureText), kFailureKey, 160));
}

// Builds the block with an empty count and unticked rows; the caller must run refresh() afterwards
// to fill them in. The list is copied, because later selections are worked out from m_list.
void ExportEpisodeDownloadDialog::showList(const EpisodeDownloadList& list) {
    m_list = list;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    std::vector<EpisodeDownloadRow*> rows;
    if (list.entries.empty()) {
        column->addWidget(sizedBlock(new AppEmptyState(kEmptyText, AppIcon(workbenchIcon(WorkbenchGlyph::inbox))),
                                     kEmptyKey, 120));
    } else {
        auto* rowsBox = new QWidget;
        auto* rowsColumn = new QVBoxLayout(rowsBox);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            if (i > 0) rowsColumn->addWidget(divider());
            auto* row = new EpisodeDownloadRow(list.entries[i]);
            // The id is captured by value, so the connection does not depend on the list passed
            // in, which is gone once load() ends.
            const std::int64_t id = list.entries[i].episodeId;
            connect(row, &EpisodeDownloadRow::toggled, this, [this, id](bool ticked) { toggle(id, ticked); });
            rowsColumn->addWidget(row);
            rows.push_back(row);
        }
        auto* scroll = new RowsScroll;
        scroll->setObjectName(QString::fromLatin1(kListKey));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(rowsBox);
        // setWidget turns the content's fill on; the rows lie on the dialog's own surface.
        rowsBox->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll);
    }
    column->addSpacing(8);
    auto* count = appLabel(QString(), appTheme().text.smallBody.withColor(muted()));
    count->setObjectName(QString::fromLatin1(kCountKey));
    column->addWidget(count);
    setBlock(content);
    // Set after setBlock(), which clears both members; set earlier, they would be lost and
    // refresh() would find no rows or count label.
    m_rows = std::move(rows);
    m_count = count;
}

// Until the first toggle m_selected is unset and every selectable entry counts as selected. An
// empty set is different: the user has unticked everything, and it stays that way.
std::set<std::int64_t> ExportEpisodeDownloadDialog::effectiveSelection() const {
    if (m_selected) return *m_selected;
    std::set<std::int64_t> all;
    if (m_list)
        for (const auto& entry : m_list->entries)
            if (isEpisodeDownloadSelectable(entry)) all.insert(entry.episodeId);
    return all;
}

// Checks selectability again, so an id in the selection is not enough by itself. The result
// follows the list's order, not the order of ticking.
std::vector<EpisodeDownloadEntry> ExportEpisodeDownloadDialog::pickedEntries() const {
    std::vector<EpisodeDownloadEntry> picked;
    if (!m_list) return picked;
    const auto selection = effectiveSelection();
    for (const auto& entry : m_list->entries)
        if (isEpisodeDownloadSelectable(entry) && selection.contains(entry.episodeId)) picked.push_back(entry);
    return picked;
}

// Null while no rows are shown: during loading, after a failure or with an empty list.
EpisodeDownloadRow* ExportEpisodeDownloadDialog::rowOf(std::int64_t episodeId) const {
    for (auto* row : m_rows)
        if (row->entry().episodeId == episodeId) return row;
    return nullptr;
}

// Starts from the effective selection, so the first toggle turns the implied "all" into a real
// set. With 1, 2 and 3 selectable, unticking 2 stores {1, 3}. Toggles during a download are
// ignored.
void ExportEpisodeDownloadDialog::toggle(std::int64_t episodeId, bool ticked) {
    if (m_downloading) return;
    auto next = effectiveSelection();
    if (ticked) {
        next.insert(episodeId);
    } else {
        next.erase(episodeId);
    }
    m_selected = std::move(next);
    refresh();
}

// The entries are fixed before the busy state begins, and the handler is copied into the frame so
// that it survives the dialog. A failure is held back until the busy state has been cleared, then
// thrown again for whoever awaits this.
QCoro::Task<void> ExportEpisodeDownloadDialog::downloadPicked() {
    const auto picked = pickedEntries();
    if (picked.empty() || m_downloading || !m_download) co_return;
    QPointer<ExportEpisodeDownloadDialog> self(this);
    const EpisodeDownloadHandler handler = m_download;
    setDownloading(true);
    std::exception_ptr failure;
    try {
        auto downloading = handler(QPointer<QWidget>(this), picked);
        co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) self->setDownloading(false);
    if (failure) std::rethrow_exception(failure);
}

// The flag is set before refresh(), which reads it for the rows and both buttons.
void ExportEpisodeDownloadDialog::setDownloading(bool downloading) {
    m_downloading = downloading;
    // A tap beside the dialog or Escape would close it as "关闭" would.
    if (auto* route = AppDialogRoute::of(this)) route->setDismissible(!downloading);
    refresh();
}

// Brings rows, count and buttons in line with the current state and may be called at any time,
// also without a list. A disabled row is shown unticked, but the selection itself is not changed,
// so ticks hidden during a download return after it.
void ExportEpisodeDownloadDialog::refresh() {
    const auto selection = effectiveSelection();
    for (auto* row : m_rows) {
        const bool enabled = isEpisodeDownloadSelectable(row->entry()) && !m_downloading;
        row->setRowEnabled(enabled);
        row->setTicked(enabled && selection.contains(row->entry().episodeId));
    }
    const std::size_t picked = pickedEntries().size();
    if (m_count) m_count->setText(QStringLiteral("已选择 %1 集").arg(picked));
    m_closeButton->setEnabled(!m_downloading);
    m_downloadButton->setLabel(m_downloading ? kDownloadingText : kDownloadText);
    m_downloadButton->setLoading(m_downloading);
    m_downloadButton->setEnabled(picked > 0 && !m_downloading);
}

// Both handlers hold a weak pointer, so an open dialog does not keep the port alive and each call
// locks it anew. They pass their captures on as arguments to the coroutines, which keep their own
// copies.
void showExportEpisodeDownloadDialog(QWidget* parent, platform::ProviderRef ref, std::int64_t sessionKey) {
    const std::weak_ptr<WorkbenchExportPort> port = ref.read(workbenchExportPortProvider, sessionKey);
    EpisodeDownloadListLoad load = [port] { return loadThroughPort(port); };
    EpisodeDownloadHandler download = [port](QPointer<QWidget> context, std::vector<EpisodeDownloadEntry> entries) {
        return downloadThroughPort(port, std::move(context), std::move(entries));
    };
    AppDialogRoute::push(parent, new ExportEpisodeDownloadDialog(std::move(load), std::move(download)));
}

}  // namespace corvane
