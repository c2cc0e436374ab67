#pragma once

#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/assets/workbench_style_records.h"
#include "platform/notifier.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

// Where the style catalogue stands.
struct WorkbenchStyleCatalogueLoad final {
    enum class Status { loading, loaded, failed };

    Status status = Status::loading;
    std::optional<WorkbenchStyleCatalogue> catalogue;
    QString errorMessage;  // for logs, never shown

    bool operator==(const WorkbenchStyleCatalogueLoad&) const = default;
};

// The style list as the picker and the custom style dialog watch it.
using WorkbenchStyleListNotifier = platform::Notifier<WorkbenchStyleCatalogueLoad>;

// A style as the picker hands it to its caller.
struct WorkbenchStyleOption final {
    QString id;  // the style id as decimal text
    QString name;
    QString categoryName;
    QString previewImageUrl;

    bool operator==(const WorkbenchStyleOption&) const = default;
};

struct StylePickerCallbacks {
    // A style other than the project's current one was applied.
    std::function<void(const WorkbenchStyleOption&)> apply;
    // StyleController::deleteStyle: reports its own failures; true when deleted.
    std::function<QCoro::Task<bool>(std::int64_t styleId)> remove;
    std::function<void()> create;  // opens the custom style dialog
    std::function<void()> retry;   // the catalogue loads again
};

// The visual style picker: categories of styles from the watched style list, a tap chooses a
// style, "确定", Enter or "使用「…」" apply it once; wide from 600 px, narrow below.
class StylePicker : public QWidget {
    Q_OBJECT

public:
    StylePicker(std::shared_ptr<WorkbenchStyleListNotifier> styles, std::optional<std::int64_t> currentStyleId,
                StylePickerCallbacks callbacks, QWidget* parent = nullptr);

    void setWide(bool wide);
    bool isWide() const { return m_wide; }

    const std::vector<StylePickerTab>& categories() const { return m_categories; }
    const std::optional<WorkbenchStyleOption>& chosenStyle() const { return m_chosen; }
    std::optional<QString> selectedStyleId() const;
    // The shown category; none while there is none.
    const StylePickerTab* currentCategory() const;
    // The chosen style's name, the current category's selected style's, else "当前风格".
    QString buttonName() const;
    bool isClosing() const { return m_closing; }
    const std::set<std::int64_t>& deletingIds() const { return m_deleting; }

    void chooseCategory(const QString& name);
    void chooseStyle(const StylePickerEntry& entry);
    void apply();
    void close();
    QCoro::Task<void> confirmDeleteCustomStyle(std::int64_t styleId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onStyles();
    void scheduleRebuild();
    void rebuild();
    QWidget* buildWide();
    QWidget* buildNarrow();
    QWidget* buildStatus();
    QWidget* buildChips(bool wide);
    QWidget* buildGrid(bool wide, int width);
    std::optional<WorkbenchStyleOption> projectOption() const;

    std::shared_ptr<WorkbenchStyleListNotifier> m_styles;
    std::optional<std::int64_t> m_currentStyleId;
    StylePickerCallbacks m_callbacks;
    std::vector<StylePickerTab> m_categories;
    std::optional<WorkbenchStyleOption> m_chosen;
    std::optional<QString> m_chosenCategory;
    std::set<std::int64_t> m_deleting;
    bool m_empty = false;
    bool m_closing = false;
    bool m_wide = true;
    bool m_rebuildQueued = false;
    int m_builtWidth = -1;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};

// The picker's frame: 1180 × 680 with the title "画面风格" from 600 px, the whole window below.
class StylePickerDialog : public AppDialogContent {
    Q_OBJECT

public:
    explicit StylePickerDialog(StylePicker* picker, QWidget* parent = nullptr);
    StylePicker* picker() const { return m_picker; }
    QRect layoutIn(const QRect& area) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StylePicker* m_picker;
};

// Opens the picker over context's window, behind a black barrier at 68 %.
StylePicker* showStylePickerDialog(QWidget* context, std::shared_ptr<WorkbenchStyleListNotifier> styles,
                                   std::optional<std::int64_t> currentStyleId, StylePickerCallbacks callbacks);

}  // namespace corvane
