#include "app/workbench/assets/style_picker_dialog.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/workbench/assets/style_tiles.h"
#include "app/workbench/kit/workbench_picker_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {
namespace {

constexpr int kWideLayout = 600;
constexpr int kSideInset = 24;

int defaultTabIndex(const std::vector<StylePickerTab>& tabs) {
    const auto found = std::find_if(tabs.begin(), tabs.end(), [](const auto& tab) { return tab.isDefault; });
    return found == tabs.end() ? 0 : static_cast<int>(found - tabs.begin());
}

}  // namespace

StylePicker::StylePicker(std::vector<StylePickerTab> tabs, std::optional<std::int64_t> selectedStyleId,
                         StylePickerCallbacks callbacks, QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_selected(selectedStyleId), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("style-picker"));
    m_current = defaultTabIndex(m_tabs);
    auto* column = new QVBoxLayout(this);
    // The dialog leaves its body unpadded; the tabs and tiles line up with its title.
    column->setContentsMargins(kSideInset, 12, kSideInset, kSideInset);
    column->setSpacing(12);
    auto* bar = new QWidget;
    m_tabBar = new QHBoxLayout(bar);
    m_tabBar->setContentsMargins(0, 0, 0, 0);
    m_tabBar->setSpacing(8);
    column->addWidget(bar);
    m_gallery = new QScrollArea;
    m_gallery->setObjectName(QStringLiteral("style-gallery-dialog"));
    m_gallery->setWidgetResizable(true);
    m_gallery->setFrameShape(QFrame::NoFrame);
    // The gallery on the dialog's surface, not the toolkit's light default.
    QPalette surface = m_gallery->viewport()->palette();
    surface.setColor(QPalette::Window, appColor(AppPalette::kSurface));
    m_gallery->viewport()->setPalette(surface);
    m_gallery->viewport()->setAutoFillBackground(true);
    column->addWidget(m_gallery, 1);
    setMinimumHeight(420);
    rebuild();
}

void StylePicker::showTab(int index) {
    if (index < 0 || index >= static_cast<int>(m_tabs.size())) return;
    m_current = index;
    rebuild();
}

void StylePicker::setTabs(std::vector<StylePickerTab> tabs) {
    const std::optional<std::int64_t> shownId =
        m_current >= 0 && m_current < static_cast<int>(m_tabs.size())
            ? std::optional(m_tabs[static_cast<std::size_t>(m_current)].id)
            : std::nullopt;
    m_tabs = std::move(tabs);
    m_current = defaultTabIndex(m_tabs);
    for (int i = 0; shownId && i < static_cast<int>(m_tabs.size()); ++i)
        if (m_tabs[static_cast<std::size_t>(i)].id == *shownId) m_current = i;
    rebuild();
}

void StylePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = std::max(2, (event->size().width() - 2 * kSideInset + 12) / (StyleTile::kWidth + 12));
    if (columns != m_columns) rebuild();
    // On a wide layout the gallery opens at its top.
    if (event->size().width() >= kWideLayout && !m_scrolledBack) {
        m_scrolledBack = true;
        m_gallery->verticalScrollBar()->setValue(0);
    }
}

void StylePicker::rebuild() {
    while (auto* item = m_tabBar->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i) {
        const bool current = i == m_current;
        auto* label = new QLabel(m_tabs[i].name);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; padding: 6px 14px; font-weight: %2;")
                                 .arg(appColor(current ? AppPalette::kAccent : AppPalette::kMutedText).name())
                                 .arg(current ? 600 : 400));
        auto* tab = new AppPressable(label);
        tab->setObjectName(QStringLiteral("style-picker-tab-") + QString::number(m_tabs[i].id));
        tab->setSemanticLabel(m_tabs[i].name);
        tab->setBorderRadius(16);
        if (current)
        {
            tab->setAttribute(Qt::WA_StyledBackground);
            tab->setStyleSheet(QStringLiteral("#%2 { background: %1; border-radius: 16px; }")
                                   .arg(appColor(AppPalette::kSurfaceHigh).name(), tab->objectName()));
        }
        // Queued: the rebuild deletes the tab that is still emitting.
        connect(tab, &AppPressable::tapped, this, [this, i] { showTab(i); }, Qt::QueuedConnection);
        tab->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_tabBar->addWidget(tab);
        tab->show();
    }
    m_tabBar->addStretch(1);
    m_columns = std::max(2, (width() - 2 * kSideInset + 12) / (StyleTile::kWidth + 12));
    if (m_tabs.empty()) {
        m_gallery->setWidget(new QWidget);
        return;
    }
    m_gallery->setWidget(buildGrid(m_tabs[static_cast<std::size_t>(m_current)], m_columns));
}

QWidget* StylePicker::buildGrid(const StylePickerTab& tab, int columns) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("style-picker-grid-") + QString::number(tab.id));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    int index = 0;
    const bool customTab = tab.id == 0 || tab.name == QString::fromUtf8(kCustomStyleTabName);
    if (customTab) {
        layout->addWidget(new StyleCreateCard(m_callbacks.create), 0, 0, Qt::AlignTop);
        ++index;
    }
    for (const auto& entry : tab.entries) {
        StyleTileConfig config{.entry = entry,
                               .selected = m_selected == entry.styleId,
                               .busy = entry.taskStatus == toString(WorkbenchStyleTaskStatus::queued) ||
                                       entry.taskStatus == toString(WorkbenchStyleTaskStatus::running),
                               .deleting = m_deleting.contains(entry.styleId)};
        if (m_callbacks.choose) {
            config.onChoose = [this, entry] {
                m_selected = entry.styleId;
                m_callbacks.choose(entry);
                AppDialogRoute::popFrom(this, QVariant::fromValue(static_cast<qlonglong>(entry.styleId)));
            };
        }
        if (entry.isCustom && m_callbacks.remove) {
            config.onDelete = [this, id = entry.styleId] {
                QMetaObject::invokeMethod(this, [this, id] { runDelete(id); }, Qt::QueuedConnection);
            };
        }
        layout->addWidget(new StyleTile(std::move(config)), index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
    layout->setRowStretch(index / columns + 1, 1);
    layout->setColumnStretch(columns, 1);
    return grid;
}

QCoro::Task<void> StylePicker::runDelete(std::int64_t styleId) {
    QPointer self(this);
    if (m_deleting.contains(styleId)) co_return;
    m_deleting.insert(styleId);
    rebuild();
    const auto remove = m_callbacks.remove;
    const bool deleted = co_await remove(styleId);
    if (!self) co_return;
    m_deleting.erase(styleId);
    if (deleted) {
        for (auto& tab : m_tabs) {
            std::erase_if(tab.entries, [styleId](const auto& entry) { return entry.isCustom && entry.styleId == styleId; });
            for (int i = 0; i < static_cast<int>(tab.entries.size()); ++i) tab.entries[static_cast<std::size_t>(i)].position = i;
        }
    }
    rebuild();
}

StylePicker* showStylePickerDialog(QWidget* context, std::vector<StylePickerTab> tabs,
                                   std::optional<std::int64_t> selectedStyleId, StylePickerCallbacks callbacks) {
    auto* picker = new StylePicker(std::move(tabs), selectedStyleId, std::move(callbacks));
    auto* dialog = new WorkbenchPickerDialog({.title = QStringLiteral("选择画面风格"), .body = picker, .maxWidth = 760,
                                              .maxHeight = 640});
    if (!AppDialogRoute::push(context, dialog)) return nullptr;
    return picker;
}

}  // namespace corvane
