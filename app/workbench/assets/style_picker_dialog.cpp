/*
 * Shows a catalogue of visual styles under category chips and hands the style the user settles on
 * to a callback. A change in the watched list goes through onStyles, which derives the tabs, and
 * then a queued rebuild throws the content away and builds it anew from the members. Taps follow
 * the same path: they change a member and schedule a rebuild instead of touching the widgets on
 * screen. The dialog around the picker decides between the wide and the narrow layout when it is
 * placed, and it paints the frame. The code leans on Qt's event loop, because rebuilds are queued
 * and deletion is a coroutine that the picker may not outlive.
 */
#include "app/workbench/assets/style_picker_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_layout_items.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_wrap_layout.h"
#include "app/workbench/assets/style_tiles.h"
#include "app/workbench/kit/workbench_icons.h"
#include "app/workbench/kit/workbench_picker_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {
namespace {

// The wide layout starts at kWideFrom of window width; kWideWidth and kWideHeight are upper bounds
// that layoutIn shrinks to the space there is.
constexpr int kWideFrom = 600;
constexpr int kWideWidth = 1180;
constexpr int kWideHeight = 680;
constexpr int kInset = 24;
constexpr int kNarrowInset = 16;
constexpr int kSpacing = 12;
// Taken off the grid's width so that the tiles leave space for the vertical scroll bar.
constexpr int kScrollBarRoom = 12;

// buildGrid recognises the custom tab by comparing names with this text, so it has to match the
// name the tab is given.
const QString kCustomCategory = QString::fromUtf8(kCustomStyleTabName);

// Queued and running both count as generating; any other status text does not. buildGrid withholds
// the delete button while this holds.
bool isGenerating(const StylePickerEntry& entry) {
    return entry.taskStatus == toString(WorkbenchStyleTaskStatus::queued) ||
           entry.taskStatus == toString(WorkbenchStyleTaskStatus::running);
}

// The chosen style and the project's style are both turned into options here, so apply() can
// compare them field by field. The number becomes decimal text, 42 giving "42".
WorkbenchStyleOption optionOf(const StylePickerEntry& entry, const QString& categoryName) {
    return {.id = QString::number(entry.styleId),
            .name = entry.name,
            .categoryName = categoryName,
            .previewImageUrl = entry.imageUrl};
}

QLabel* textLabel(const QString& text, const AppTextStyle& style) { return appLabel(text, style); }

QScrollArea* galleryArea(const QString& key, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical) {
    auto* area = new QScrollArea;
    area->setObjectName(key);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(horizontal);
    area->setVerticalScrollBarPolicy(vertical);
    applyAppScrollStyle(area);
    // The viewport paints its own background, so the surface colour has to go into the viewport's
    // palette and auto fill has to be on.
    QPalette surface = area->viewport()->palette();
    surface.setColor(QPalette::Window, appColor(AppPalette::kSurface));
    area->viewport()->setPalette(surface);
    area->viewport()->setAutoFillBackground(true);
    return area;
}

// A category chip: gold on a faint gold fill when current, muted on the hairline otherwise.
AppPressable* categoryChip(const QString& name, bool current, int fillAlpha) {
    auto* label = textLabel(name, {.size = 13, .weight = 700, .lineHeight = 1.2,
                                   .color = appColor(current ? AppPalette::kAccent : AppPalette::kMutedText)});
    label->setContentsMargins(14, 6, 14, 6);
    auto* chip = new AppPressable(label);
    chip->setObjectName(QStringLiteral("style-category-chip-") + name);
    chip->setSemanticLabel(QStringLiteral("选择风格分类 ") + name);
    chip->setBorderRadius(16);
    chip->setAttribute(Qt::WA_StyledBackground);
    // The callers pass an alpha of 31 or 36 out of 255, about 12 % and 14 %. A chip that is not
    // current gets alpha 0 and so shows only its border.
    QColor fill = appColor(AppPalette::kAccent);
    fill.setAlpha(current ? fillAlpha : 0);
    // The two texts fill %1 and %2 in one call, then each number takes the lowest marker left, so
    // the order of the arg calls matters. The selector names the chip itself, which keeps the
    // border off its label.
    chip->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 16px; background: rgba(%3, %4, %5, %6); }")
                            .arg(chip->objectName(), appColor(current ? AppPalette::kAccent : AppPalette::kBorder).name())
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alpha()));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

}  // namespace

StylePicker::StylePicker(std::shared_ptr<WorkbenchStyleListNotifier> styles, std::optional<std::int64_t> currentStyleId,
                         StylePickerCallbacks callbacks, QWidget* parent)
    : QWidget(parent),
      m_styles(std::move(styles)),
      m_currentStyleId(currentStyleId),
      m_callbacks(std::move(callbacks)),
      m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("style-picker"));
    setFocusPolicy(Qt::StrongFocus);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // With the picker as context object the connection ends when the picker is destroyed, so the
    // lambda cannot run on a dead one.
    if (m_styles) connect(m_styles.get(), &platform::NotifierBase::changed, this, [this] { onStyles(); });
    // The signal reports later changes only; this call takes in the state the list already has.
    onStyles();
}

void StylePicker::onStyles() {
    // The conditional yields a temporary, and the reference keeps it alive to the end of the
    // method. Without a notifier the picker behaves as if the list were loading.
    const auto& load = m_styles ? m_styles->state() : WorkbenchStyleCatalogueLoad{};
    // Only the presence of a catalogue counts here, not the status: a failed reload that still
    // carries a catalogue keeps its tabs. Replacing the vector invalidates pointers that
    // currentCategory() returned earlier.
    m_categories = load.catalogue ? buildStylePickerTabs(*load.catalogue) : std::vector<StylePickerTab>{};
    // The tabs always add "自定义"; a catalogue without any style is the empty list all the same.
    m_empty = load.catalogue && load.catalogue->categories.empty() && load.catalogue->presets.empty() &&
              load.catalogue->customStyles.empty();
    scheduleRebuild();
}

void StylePicker::setWide(bool wide) {
    // m_wide starts out true, so the check for content is what lets a first setWide(true) build
    // anything. Later calls with the same mode cost nothing.
    if (wide == m_wide && m_content) return;
    m_wide = wide;
    rebuild();
}

// A style tapped in this picker wins over the project's own; the result is empty when there is
// neither.
std::optional<QString> StylePicker::selectedStyleId() const {
    if (m_chosen) return m_chosen->id;
    if (m_currentStyleId) return QString::number(*m_currentStyleId);
    return std::nullopt;
}

// Tries four sources in turn: the tab the user picked, the first tab holding the selected style,
// the default tab, the first tab. A picked tab that a newer catalogue no longer has simply falls
// through to the next source. The pointer leads into m_categories and must not be kept past the
// next onStyles().
const StylePickerTab* StylePicker::currentCategory() const {
    if (m_categories.empty()) return nullptr;
    if (m_chosenCategory)
        for (const auto& category : m_categories)
            if (category.name == *m_chosenCategory) return &category;
    // Before any chip is tapped, this opens the picker on the tab that holds the project's style.
    if (const auto selected = selectedStyleId())
        for (const auto& category : m_categories)
            for (const auto& entry : category.entries)
                if (QString::number(entry.styleId) == *selected) return &category;
    for (const auto& category : m_categories)
        if (category.isDefault) return &category;
    return &m_categories.front();
}

// Searches the current tab alone for the project's style. If the project uses a style from one tab
// and the user browses another that lacks it, the fallback text appears until a style is tapped.
QString StylePicker::buttonName() const {
    if (m_chosen) return m_chosen->name;
    const auto selected = selectedStyleId();
    if (const auto* category = currentCategory(); category && selected)
        for (const auto& entry : category->entries)
            if (QString::number(entry.styleId) == *selected) return entry.name;
    return QStringLiteral("当前风格");
}

// Searches all tabs, whichever is shown. It is empty when the project has no style or the
// catalogue does not list it, and then any chosen style counts as a change in apply().
std::optional<WorkbenchStyleOption> StylePicker::projectOption() const {
    if (!m_currentStyleId) return std::nullopt;
    for (const auto& category : m_categories)
        for (const auto& entry : category.entries)
            if (entry.styleId == *m_currentStyleId) return optionOf(entry, category.name);
    return std::nullopt;
}

void StylePicker::chooseCategory(const QString& name) {
    // Only the shown tab changes; a style chosen earlier stays chosen, even if the new tab does
    // not contain it.
    m_chosenCategory = name;
    scheduleRebuild();
}

void StylePicker::chooseStyle(const StylePickerEntry& entry) {
    // Read before m_chosen is set, because currentCategory() itself depends on the selection. The
    // option thus carries the name of the tab in which the tap happened.
    const auto* category = currentCategory();
    m_chosen = optionOf(entry, category ? category->name : QString());
    scheduleRebuild();
}

void StylePicker::apply() {
    if (m_closing) return;
    // Set before the callback runs, so a second Enter or a call back into the picker returns at
    // once and the style is handed on no more than once.
    m_closing = true;
    // Only a change is handed on: the project keeps its style otherwise.
    if (m_chosen && m_chosen != projectOption() && m_callbacks.apply) m_callbacks.apply(*m_chosen);
    AppDialogRoute::popFrom(this);
}

void StylePicker::close() {
    if (m_closing) return;
    m_closing = true;
    AppDialogRoute::popFrom(this);
}

// Asks for confirmation, then runs the remove callback while the style's id sits in m_deleting.
// The picker can be destroyed during either wait, so self is tested before a member is touched
// again.
QCoro::Task<void> StylePicker::confirmDeleteCustomStyle(std::int64_t styleId) {
    QPointer self(this);
    if (m_deleting.contains(styleId) || !m_callbacks.remove) co_return;
    auto asking = showAppConfirmDialog(this, {.title = QStringLiteral("删除风格"),
                                              .message = QStringLiteral("删除后将从风格列表中移除，已使用该风格的项目不受影响。"),
                                              .confirmLabel = QStringLiteral("删除"),
                                              .destructive = true});
    const std::optional<bool> answer = co_await std::move(asking);
    // An unanswered dialog gives an empty optional, which also differs from true and so counts as
    // a refusal. self comes first because m_closing may be read only while the picker exists.
    if (!self || answer != true || m_closing) co_return;
    // Marked only after the user agrees, so a refusal leaves nothing to undo; the rebuild shows
    // the tile as being deleted.
    m_deleting.insert(styleId);
    scheduleRebuild();
    // A copy in the coroutine's own frame: the callable and what it captured stay alive through
    // the wait even if the picker and its m_callbacks go.
    const auto remove = m_callbacks.remove;
    auto removing = remove(styleId);
    co_await std::move(removing);  // the controller tells a failure; the watched list drops a deleted style
    if (!self) co_return;
    // Runs whether the callback returned true or false, so a style that could not be deleted can
    // be tried again.
    m_deleting.erase(styleId);
    scheduleRebuild();
}

void StylePicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        apply();
        event->accept();
        return;
    default:
        // The base class ignores keys it does not handle, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
    }
}

void StylePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Tile sizes depend on the width alone, so a change of height needs no rebuild. Comparing with
    // the width last built for also avoids a second build for the same size.
    if (width() != m_builtWidth) scheduleRebuild();
}

// Queued: a tap rebuilds the content that holds the tapped control.
void StylePicker::scheduleRebuild() {
    // Several requests before the event loop turns lead to one rebuild, for example a tap and a
    // list change together.
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void StylePicker::rebuild() {
    // Cleared first, so that a request made during the build queues another pass instead of being
    // lost.
    m_rebuildQueued = false;
    m_builtWidth = width();
    // Has to be read before the old content goes, since a focused chip or button goes with it.
    // Focus then returns to the picker itself, which keeps Escape and Enter working.
    const bool hadFocus = hasFocus() || (m_content && m_content->isAncestorOf(focusWidget()));
    clearLayoutItems(m_layout);  // only the content
    m_content = m_wide ? buildWide() : buildNarrow();
    m_layout->addWidget(m_content);
    m_content->show();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
}

// Gives a view that takes the place of chips and grid, or null when there are styles to show.
// Loading and failure count only while there are no tabs, so a reload that keeps its catalogue
// leaves the list on screen.
QWidget* StylePicker::buildStatus() {
    const auto status = m_styles ? m_styles->state().status : WorkbenchStyleCatalogueLoad::Status::loading;
    QWidget* view = nullptr;
    if (status == WorkbenchStyleCatalogueLoad::Status::loading && m_categories.empty()) {
        view = new AppLoadingIndicator(QStringLiteral("正在加载画面风格"));
    } else if (status == WorkbenchStyleCatalogueLoad::Status::failed && m_categories.empty()) {
        view = new AppErrorState(QStringLiteral("画面风格加载失败"), QStringLiteral("重试"), [this] {
            if (m_callbacks.retry) m_callbacks.retry();
        });
    } else if (m_categories.empty() || m_empty) {
        // Testing m_categories alone would not do: the custom tab is present even for a catalogue
        // without a style, and m_empty covers that case.
        view = new AppEmptyState(QStringLiteral("暂无可用画面风格"), workbenchIcon(WorkbenchGlyph::inventory));
    }
    if (view) view->setObjectName(QStringLiteral("style-picker-status"));
    return view;
}

QWidget* StylePicker::buildChips(bool wide) {
    const auto* current = currentCategory();
    auto* holder = new QWidget;
    QLayout* layout = nullptr;
    if (wide) {
        auto* wrap = new AppWrapLayout(holder, 10, 10);
        wrap->setRunAlignment(Qt::AlignHCenter);
        layout = wrap;
    } else {
        auto* row = new QHBoxLayout(holder);
        row->setSpacing(8);
        layout = row;
    }
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& category : m_categories) {
        auto* chip = categoryChip(category.name, current && current->name == category.name, wide ? 31 : 36);
        // The name is captured by value because m_categories may be replaced while this chip is
        // still on screen.
        connect(chip, &AppPressable::tapped, this, [this, name = category.name] { chooseCategory(name); });
        layout->addWidget(chip);
    }
    // The stretch takes the spare width, so the chips keep to the left instead of spreading over
    // the row.
    if (!wide) static_cast<QHBoxLayout*>(layout)->addStretch(1);
    return holder;
}

QWidget* StylePicker::buildGrid(bool wide, int width) {
    const auto* category = currentCategory();
    const bool custom = category && category->name == kCustomCategory;
    // An empty custom tab still gets a grid, because its create tile has to be reachable; other
    // tabs without styles show the text.
    if (!category || (!custom && category->entries.empty())) {
        auto* empty = textLabel(QStringLiteral("该分类暂无画面风格"),
                                {.size = 14, .weight = 500, .color = appColor(AppPalette::kMutedText)});
        empty->setObjectName(QStringLiteral("style-picker-category-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        return empty;
    }
    const int columns = wide ? 4 : 2;
    const double aspect = wide ? 1.28 : 0.82;
    // The gaps come off first, then the rest is split. A wide picker of 1180 passes 1120: (1120 -
    // 3 × 12) / 4 = 271, and 271 / 1.28 gives a height of 211. A narrow one of 390 passes 346:
    // (346 - 12) / 2 = 167 wide and 203 high. The floor of 60 keeps the size positive when the
    // picker has hardly any width yet.
    const int cellWidth = std::max(60, (width - (columns - 1) * kSpacing) / columns);
    const QSize cell(cellWidth, static_cast<int>(cellWidth / aspect));
    auto* grid = new QWidget;
    grid->setObjectName(wide ? QStringLiteral("storyboard-desktop-style-grid") : QStringLiteral("storyboard-mobile-style-grid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    int index = 0;
    // Fills row by row from the running index: with four columns, index 5 lands in row 1, column
    // 1. The create tile, when present, takes index 0 and shifts the styles by one.
    auto place = [&](QWidget* tile) {
        tile->setFixedSize(cell);
        layout->addWidget(tile, index / columns, index % columns, Qt::AlignTop | Qt::AlignLeft);
        ++index;
    };
    if (custom) place(new StylePickerCreateButton(m_callbacks.create, wide ? 13 : 15));
    const auto selected = selectedStyleId();
    for (const auto& entry : category->entries) {
        const bool generating = isGenerating(entry);
        // With nothing selected the empty optional equals no id, so no tile is marked. Deleting
        // needs the custom tab, a custom entry and no generation under way.
        StyleTileConfig config{.entry = entry,
                               .selected = selected == QString::number(entry.styleId),
                               .generating = generating,
                               .deletable = custom && !generating && entry.isCustom,
                               .deleting = m_deleting.contains(entry.styleId)};
        // The entry is copied into the handler, since the tile outlives this loop and the tabs may
        // be replaced before it is tapped.
        config.onChoose = [this, entry] { chooseStyle(entry); };
        if (config.deletable) {
            const QString idText = QString::number(entry.styleId);
            config.onDelete = [this, idText] {
                bool ok = false;
                const std::int64_t id = idText.toLongLong(&ok);
                // Checked again at the click, because a deletion may have begun after this tile
                // was built.
                if (!ok || m_deleting.contains(id)) return;
                // The returned task is dropped on purpose: a QCoro coroutine starts at once and
                // runs on without its task object.
                confirmDeleteCustomStyle(id);
            };
        }
        if (wide) {
            place(new StyleOptionTile(std::move(config)));
        } else {
            place(new StylePickerItem(std::move(config)));
        }
    }
    // An unused row below the tiles and an unused column to their right absorb the spare space;
    // otherwise it would be shared among the tiles' cells and pull them apart.
    layout->setRowStretch(index / columns + 1, 1);
    layout->setColumnStretch(columns, 1);
    return grid;
}

QWidget* StylePicker::buildWide() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(64);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kInset, 0, kInset, 0);
    auto* title = textLabel(QStringLiteral("画面风格"), {.size = 20, .weight = 800, .color = appColor(AppPalette::kMainText)});
    title->setObjectName(QStringLiteral("style-picker-title"));
    headerRow->addWidget(title);
    column->addWidget(header);

    if (QWidget* status = buildStatus()) {
        column->addWidget(status, 1);
    } else {
        auto* body = new QWidget;
        auto* bodyColumn = new QVBoxLayout(body);
        // The right margin is 6 smaller, which moves the scroll bar towards the edge. At 1180 the
        // gallery gets 1180 - 24 - 18 = 1138 for a grid of 1120, leaving 18 beside the tiles.
        bodyColumn->setContentsMargins(kInset, 4, kInset - kScrollBarRoom / 2, 12);
        bodyColumn->setSpacing(16);
        bodyColumn->addWidget(buildChips(true));
        auto* gallery = galleryArea(QStringLiteral("storyboard-desktop-style-gallery"), Qt::ScrollBarAlwaysOff,
                                    Qt::ScrollBarAsNeeded);
        // Worked out from the picker's width because the new gallery has not been laid out and has
        // no useful width of its own. The max guards against a negative result in a tiny picker.
        const int width = std::max(0, this->width() - 2 * kInset - kScrollBarRoom);
        gallery->setWidget(buildGrid(true, width));
        bodyColumn->addWidget(gallery, 1);
        column->addWidget(body, 1);
    }
    // Added outside the status branch, so the user can cancel while the list is loading or has
    // failed.
    auto* actions = new WorkbenchPickerDialogActions({.onCancel = [this] { close(); }, .onConfirm = [this] { apply(); }});
    column->addWidget(actions);
    return content;
}

QWidget* StylePicker::buildNarrow() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("storyboard-mobile-style-gallery"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kNarrowInset, 0, kNarrowInset, kNarrowInset);
    column->setSpacing(0);
    auto* header = new QWidget;
    header->setFixedHeight(76);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addStretch(1);
    titles->addWidget(textLabel(QStringLiteral("画面风格"), {.size = 20, .weight = 800, .lineHeight = 1.2,
                                                         .color = appColor(AppPalette::kMainText)}));
    titles->addWidget(textLabel(QStringLiteral("选择后应用到后续分镜"),
                                {.size = 12, .lineHeight = 1.2, .color = appColor(AppPalette::kMutedText)}));
    titles->addStretch(1);
    headerRow->addLayout(titles, 1);
    auto* closeButton = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"));
    closeButton->setObjectName(QStringLiteral("storyboard-mobile-style-close"));
    closeButton->setColor(appColor(AppPalette::kMainText));
    connect(closeButton, &AppIconButton::clicked, this, [this] { close(); });
    headerRow->addWidget(closeButton);
    column->addWidget(header);

    if (QWidget* status = buildStatus()) {
        column->addWidget(status, 1);
    } else {
        auto* chips = galleryArea(QStringLiteral("storyboard-mobile-style-category-chips"), Qt::ScrollBarAlwaysOff,
                                  Qt::ScrollBarAlwaysOff);
        chips->setFixedHeight(58);
        chips->setWidget(buildChips(false));
        column->addWidget(chips);
        auto* gallery = galleryArea(QStringLiteral("storyboard-mobile-style-grid-scroll"), Qt::ScrollBarAlwaysOff,
                                    Qt::ScrollBarAsNeeded);
        // Both side insets and the scroll bar's room come off: a picker 390 wide leaves 390 - 32 -
        // 12 = 346 for the grid.
        const int width = std::max(0, this->width() - 2 * kNarrowInset - kScrollBarRoom);
        gallery->setWidget(buildGrid(false, width));
        column->addWidget(gallery, 1);
    }

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 12, 0, 0);
    footerRow->setSpacing(12);
    auto* create = new AppButton(QStringLiteral("新建风格"), AppButtonVariant::text, AppButtonSize::medium);
    create->setObjectName(QStringLiteral("storyboard-mobile-style-create"));
    create->setIcon(AppGlyph::add);
    create->setEnabled(static_cast<bool>(m_callbacks.create));
    connect(create, &AppButton::clicked, this, [this] {
        if (m_callbacks.create) m_callbacks.create();
    });
    footerRow->addWidget(create);
    // The text is fixed when the button is built; it follows the selection because chooseStyle()
    // and chooseCategory() both schedule a rebuild.
    auto* use = new AppButton(QStringLiteral("使用「") + buttonName() + QStringLiteral("」"), AppButtonVariant::primary,
                              AppButtonSize::medium);
    use->setObjectName(QStringLiteral("storyboard-mobile-style-apply"));
    use->setFixedHeight(48);
    use->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(use, &AppButton::clicked, this, [this] { apply(); });
    footerRow->addWidget(use, 1);
    column->addWidget(footer);
    return content;
}

StylePickerDialog::StylePickerDialog(StylePicker* picker, QWidget* parent) : AppDialogContent(parent), m_picker(picker) {
    setObjectName(QStringLiteral("style-picker-dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the picker to the layout makes it a child of the dialog, so m_picker stays valid as
    // long as the dialog keeps it.
    layout->addWidget(m_picker);
    // Focus given to the dialog goes on to the picker, where the Escape and Enter handling lives.
    setFocusProxy(m_picker);
}

// Below 600 the picker fills the area. From there on it is centred inside a margin of 24 and
// capped: an area of 1440 × 900 at the origin leaves 1392 × 852, so the dialog is 1180 × 680 at
// (130, 110). An area of 800 × 600 leaves 752 × 552, and the dialog takes all of that.
QRect StylePickerDialog::layoutIn(const QRect& area) {
    const bool wide = area.width() >= kWideFrom;
    // May rebuild at once, still with the picker's old width; once the new geometry arrives,
    // resizeEvent() schedules the build with the right tile sizes.
    m_picker->setWide(wide);
    if (!wide) return area;
    const QRect available = area.marginsRemoved(QMargins(24, 24, 24, 24));
    const QSize size(std::min(kWideWidth, available.width()), std::min(kWideHeight, available.height()));
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available);
}

void StylePickerDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int radius = m_picker->isWide() ? 8 : 0;
    QPainterPath path;
    // The half pixel inset puts the centre of the 1 pixel pen on pixel centres, so the border
    // stays sharp and is not cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, appColor(AppPalette::kSurface));
    painter.setPen(QPen(appColor(AppPalette::kBorder), 1.0));
    painter.drawPath(path);
}

StylePicker* showStylePickerDialog(QWidget* context, std::shared_ptr<WorkbenchStyleListNotifier> styles,
                                   std::optional<std::int64_t> currentStyleId, StylePickerCallbacks callbacks) {
    auto* picker = new StylePicker(std::move(styles), currentStyleId, std::move(callbacks));
    auto* dialog = new StylePickerDialog(picker);
    AppDialogRouteOptions options;
    options.barrierColor = QColor(0, 0, 0, qRound(0.68 * 255));
    // Callers must allow for null: it means the route did not take the dialog.
    if (!AppDialogRoute::push(context, dialog, options)) return nullptr;
    // Done after the push, when the dialog is in its window, so that keys reach the picker without
    // a click first.
    picker->setFocus(Qt::OtherFocusReason);
    return picker;
}

}  // namespace corvane
