#pragma once

#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/core/workbench_model_options.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace corvane {

class WorkbenchVideoSettingsPanel;

inline constexpr int kWorkbenchVideoSettingsPanelWidth = 650;
inline constexpr int kWorkbenchVideoSettingsTriggerWidth = 280;

// A model's line under its name, by its lower-cased name: "mini", "pro", "seedance", or none of them.
QString workbenchVideoModelDescription(const QString& modelName);

// The project's video model, ratio and resolution: a 250 px column of the current model's name
// and the ratio and resolution chips it offers, beside the list of usable models. It opens on
// the given value fitted to them; a choice reports the whole selection, and a new model keeps
// the ratio, resolution and duration it offers. Nothing is reported while it is disabled or
// without models.
class WorkbenchVideoSettingsPanel : public QWidget {
    Q_OBJECT

public:
    WorkbenchVideoSettingsPanel(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection value, bool enabled,
                                std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                QWidget* parent = nullptr);

    const WorkbenchVideoSelection& selection() const { return m_selection; }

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
};

// The panel's form inside a popup: a 280 px trigger "选择视频生成设置" with the current model's
// name that opens the panel in a flyout below it; a model choice closes the flyout. Without usable
// models it reads "暂无可用视频模型" and is disabled.
class WorkbenchVideoSettingsTrigger : public QAbstractButton {
    Q_OBJECT

public:
    WorkbenchVideoSettingsTrigger(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection value, bool enabled,
                                  std::function<void(const WorkbenchVideoSelection&)> onChanged,
                                  QWidget* parent = nullptr);

    QString valueText() const;
    // The open flyout's panel, else null.
    WorkbenchVideoSettingsPanel* flyoutPanel() const;
    void openFlyout();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<WorkbenchModelOption> m_models;
    WorkbenchVideoSelection m_selection;
    bool m_enabled;
    std::function<void(const WorkbenchVideoSelection&)> m_onChanged;
    QPointer<QWidget> m_flyout;
};

}  // namespace corvane
