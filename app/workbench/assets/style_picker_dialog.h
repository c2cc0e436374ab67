#pragma once

#include "app/workbench/assets/workbench_style_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QScrollArea;
class QStackedWidget;
class QHBoxLayout;

namespace corvane {

struct StylePickerCallbacks {
    std::function<void(const StylePickerEntry&)> choose;
    std::function<QCoro::Task<bool>(std::int64_t styleId)> remove;  // true when deleted
    std::function<void()> create;
};

// The visual style gallery: a tab per category (as the catalogue's tabs give them), each a grid
// of style tiles; the custom tab starts with the create card.
class StylePicker : public QWidget {
    Q_OBJECT

public:
    StylePicker(std::vector<StylePickerTab> tabs, std::optional<std::int64_t> selectedStyleId,
                StylePickerCallbacks callbacks, QWidget* parent = nullptr);

    const std::vector<StylePickerTab>& tabs() const { return m_tabs; }
    int currentTab() const { return m_current; }
    void showTab(int index);
    // The styles again (a style was added meanwhile); the shown tab stays when it still exists.
    void setTabs(std::vector<StylePickerTab> tabs);
    const std::set<std::int64_t>& deletingIds() const { return m_deleting; }
    QScrollArea* gallery() const { return m_gallery; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* buildGrid(const StylePickerTab& tab, int columns);
    QCoro::Task<void> runDelete(std::int64_t styleId);

    std::vector<StylePickerTab> m_tabs;
    std::optional<std::int64_t> m_selected;
    StylePickerCallbacks m_callbacks;
    bool m_scrolledBack = false;
    std::set<std::int64_t> m_deleting;
    int m_current = 0;
    int m_columns = 0;
    QHBoxLayout* m_tabBar;
    QScrollArea* m_gallery;
};

// Opens the gallery over context's window; choosing a style closes it.
StylePicker* showStylePickerDialog(QWidget* context, std::vector<StylePickerTab> tabs,
                                   std::optional<std::int64_t> selectedStyleId, StylePickerCallbacks callbacks);

}  // namespace corvane
