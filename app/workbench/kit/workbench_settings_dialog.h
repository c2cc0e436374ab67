#pragma once

#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/core/workbench_model_options.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class AppSelectField;

// The video generation settings the dialog opens with and answers.
using WorkbenchSettingsChoice = WorkbenchVideoSelection;

inline constexpr int kWorkbenchSettingsDialogMaxWidth = 360;

struct WorkbenchSettingsDialogInput final {
    std::vector<WorkbenchModelOption> videoModels;
    std::int64_t imageModelId = 0;  // 0 when none is chosen
    WorkbenchSettingsChoice current;
};

// The dialog's body "视频生成设置": the video model and, from what that model offers, the ratio,
// the resolution and the duration. It opens on the given values fitted to the usable models; a
// new model brings its first ratio and resolution and its default duration. "确定" pops the
// route with the choice.
class WorkbenchSettingsBody : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchSettingsBody(WorkbenchSettingsDialogInput input, QWidget* parent = nullptr);

    WorkbenchSettingsChoice choice() const { return m_choice; }
    AppSelectField* modelField() const { return m_model; }

private:
    void refreshOffers();

    WorkbenchSettingsDialogInput m_input;
    WorkbenchSettingsChoice m_choice;
    AppSelectField* m_model;
    AppSelectField* m_ratio;
    AppSelectField* m_resolution;
    AppSelectField* m_duration;
};

// Opens the modal settings dialog over context's window; none when dismissed.
QCoro::Task<std::optional<WorkbenchSettingsChoice>> showWorkbenchSettingsDialog(QWidget* context,
                                                                                WorkbenchSettingsDialogInput input);

}  // namespace corvane
