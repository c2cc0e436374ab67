#pragma once

#include "app/ui/widgets/app_icon.h"
#include "app/workbench/script/script_step_view.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace corvane {

// A pill of the composer's control row: an icon, a small caption and the value. Disabled ones
// are greyed and take no taps.
class ScriptPickerChip : public QAbstractButton {
    Q_OBJECT

public:
    ScriptPickerChip(const AppIcon& icon, QString caption, QString value, int maxWidth = 280,
                     QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    QString value() const { return m_value; }
    void setValue(const QString& value);
    QSize sizeHint() const override;
    // The caption whole and a little of the value: a crowded row cuts the value before it
    // pushes the row's last control out of sight.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppIcon m_icon;
    QString m_caption;
    QString m_value;
    int m_maxWidth;
    bool m_hovered = false;
};

enum class ScriptModelControlsForm { compact, wide };

// The text model, image model and video settings pickers; a retry chip when the options failed,
// three placeholders while they load.
class ScriptModelControls : public QWidget {
    Q_OBJECT

public:
    static inline const QString kNoVideoModelText = QStringLiteral("暂无可选视频模型");

    ScriptModelControls(ScriptModelControlsForm form, const ScriptStepViewState& state,
                        const ScriptStepHandlers* handlers, QWidget* parent = nullptr);

private:
    void openVideoSettings();

    ScriptModelControlsForm m_form;
    ScriptStepViewState m_state;
    const ScriptStepHandlers* m_handlers;
};

// The compact video chip's value: the model's name (the selected one, else the first, else the
// stock text) with the two setting texts, " · " between.
QString scriptVideoChipText(const std::vector<WorkbenchModelOption>& videoModels, const ScriptModelSelection& selection);

// The option whose id is the picked one, else none.
const WorkbenchModelOption* findPickerOptionById(const std::vector<WorkbenchModelOption>& options, std::int64_t id);

}  // namespace corvane
