#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/core/workbench_step.h"

#include <QAbstractButton>

#include <array>
#include <functional>

class QScrollArea;

namespace corvane {

// The two label sets of the step controls, in step order.
QString wideStepLabel(WorkbenchStep step);
QString compactStepLabel(WorkbenchStep step);
// "剧本编辑，已完成，不可返回": the compact label, then the completed and locked notes.
QString compactStepAccessibleLabel(WorkbenchStep step, bool completed, bool locked);
// "第1步 输入想法".
QString wideStepAccessibleLabel(WorkbenchStep step);

// How one step control looks and answers now.
struct WorkbenchStepControlState {
    WorkbenchStep step = WorkbenchStep::script;
    bool current = false;
    bool completed = false;
    bool locked = false;

    bool operator==(const WorkbenchStepControlState&) const = default;
};

WorkbenchStepControlState workbenchStepControlState(const WorkbenchPageHeader& header, WorkbenchStep step);

// One step control of either bar, painted: filled with the accent when current, an accent
// border (chip) or accent text (wide button) when completed, dimmed and disabled when locked.
class WorkbenchStepButton : public QAbstractButton, public AppAccessibleNode {
    Q_OBJECT

public:
    enum class Form { chip, wide };

    WorkbenchStepButton(Form form, WorkbenchStep step, QWidget* parent = nullptr);

    void setControlState(const WorkbenchStepControlState& state);
    const WorkbenchStepControlState& controlState() const { return m_state; }
    Form form() const { return m_form; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override;
    bool accessibleEnabled() const override { return isEnabled(); }
    void accessiblePress() override { click(); }
    bool accessibleSelected() const override { return m_state.current; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Form m_form;
    WorkbenchStepControlState m_state;
};

// The compact header's strip: four chips of equal width in a horizontally scrolling row. A tap
// on an enabled chip selects its step, the current one included.
class WorkbenchCompactStepStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-mobile-step-strip";

    WorkbenchCompactStepStrip(std::function<void(WorkbenchStep)> onSelected, QWidget* parent = nullptr);

    void setHeader(const WorkbenchPageHeader& header);
    WorkbenchStepButton* chip(WorkbenchStep step) const;

private:
    std::function<void(WorkbenchStep)> m_onSelected;
    QScrollArea* m_scroll;
    std::array<WorkbenchStepButton*, 4> m_chips{};
};

// The wide header's numbered list in a rounded, outlined box. Pressing the current step does
// nothing.
class WorkbenchWideStepList : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-desktop-target-stepper";

    WorkbenchWideStepList(std::function<void(WorkbenchStep)> onSelected, QWidget* parent = nullptr);

    void setHeader(const WorkbenchPageHeader& header);
    WorkbenchStepButton* button(WorkbenchStep step) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(WorkbenchStep)> m_onSelected;
    std::array<WorkbenchStepButton*, 4> m_buttons{};
};

}  // namespace corvane
