#pragma once

#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/core/workbench_model_options.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace corvane {

class WorkbenchVideoSettingsPanel;

inline constexpr int kWorkbenchVideoSettingsPanelWidth = 650;
inline constexpr int kWorkbenchVideoSettingsTriggerWidth = 280;
// A crowded bar may narrow the trigger to this; below 240 it drops its caption.
inline constexpr int kWorkbenchVideoSettingsTriggerMinWidth = 180;
// The flyout keeps this far from its window's edges and from its trigger.
inline constexpr int kWorkbenchVideoSettingsFlyoutMargin = 8;
inline constexpr int kWorkbenchVideoSettingsFlyoutGap = 6;

// A model's line under its name, by its lower-cased name: "mini", "pro", "seedance", or none of them.
QString workbenchVideoModelDescription(const QString& modelName);

// The project's video model, ratio and resolution: a 250 px column of the current model's name
// and the ratio and resolution chips it offers, beside the list of usable models. It opens on
// the given value fitted to them; a choice reports the whole selection, and a new model keeps
// the ratio, resolution and duration it offers. Nothing is reported while it is disabled or
// without models. Given less than its 650 px, it stacks the column above the list at the width
// it has.
class WorkbenchVideoSettingsPanel : public QWidget {
    Q_OBJECT

public:
    WorkbenchVideoSettingsPanel(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection value, bool enabled,
                                std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                QWidget* parent = nullptr);

    const WorkbenchVideoSelection& selection() const { return m_selection; }
    bool isStacked() const { return m_width < kWorkbenchVideoSettingsPanelWidth; }
    // At most this wide (650 when there is room), the model list at most this high (292 when
    // there is room, never below one row).
    void fitWithin(int width, int listHeight);
    int modelListHeight() const;

signals:
    void modelChosen();

private:
    void rebuild();
    void report(const WorkbenchVideoSelection& next, bool model);

    std::vector<WorkbenchModelOption> m_models;
    WorkbenchVideoSelection m_selection;
    bool m_enabled;
    std::function<void(const WorkbenchVideoSelection&)> m_onChanged;
    QWidget* m_content = nullptr;
    int m_width = kWorkbenchVideoSettingsPanelWidth;
    int m_listLimit;
};

// Where the flyout goes in its window (all in the window's coordinates): below the trigger when
// it fits, else above when that fits, else on the roomier side with the model list shortened
// to fit; its left edge at the trigger's, moved so that it keeps clear of the window's edges.
// The panel is fitted to the width and list height it gets.
QRect placeVideoSettingsFlyout(WorkbenchVideoSettingsPanel& panel, const QRect& trigger, const QSize& window);

// The panel's form inside a popup host: a 280 px trigger "选择视频生成设置" with the current
// model's name that opens the panel in a flyout over its window, below it where there is room; a
// model choice, Escape or a press outside closes the flyout. Without usable models it reads
// "暂无可用视频模型" and is disabled; while the models load it reads "视频模型加载中".
class WorkbenchVideoSettingsTrigger : public QAbstractButton {
    Q_OBJECT

public:
    WorkbenchVideoSettingsTrigger(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection value, bool enabled,
                                  std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                  QWidget* parent = nullptr);
    ~WorkbenchVideoSettingsTrigger() override;

    QString valueText() const;
    const WorkbenchVideoSelection& selection() const { return m_selection; }
    // The open flyout's panel, else null.
    WorkbenchVideoSettingsPanel* flyoutPanel() const;
    void openFlyout();
    void closeFlyout();
    // New choices from the trigger's owner; an open flyout stays while the models stay.
    void setChoices(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection value, bool enabled);
    void setLoading(bool loading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<WorkbenchModelOption> m_models;
    WorkbenchVideoSelection m_selection;
    bool m_enabled;
    bool m_loading = false;
    std::function<void(const WorkbenchVideoSelection&)> m_onChanged;
    QPointer<QWidget> m_flyout;
};

}  // namespace corvane
