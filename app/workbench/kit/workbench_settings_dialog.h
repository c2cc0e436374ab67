#pragma once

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
struct WorkbenchSettingsChoice final {
    std::int64_t videoModelId = 0;
    std::int64_t videoDuration = 0;  // seconds: the "second integer" the callers pass through
    QString videoRatio;
    QString videoResolution;

    bool operator==(const WorkbenchSettingsChoice&) const = default;
};

struct WorkbenchSettingsDialogInput final {
    std::vector<WorkbenchModelOption> videoModels;
    std::int64_t imageModelId = 0;  // 0 when none is chosen
    WorkbenchSettingsChoice current;
};

// The dialog's body: the video model and, from what that model offers, the ratio, the
// resolution and the duration; "确定" pops the route with the choice.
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
