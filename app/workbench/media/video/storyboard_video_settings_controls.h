#pragma once

#include "app/workbench/core/video_settings_selection.h"
#include "app/workbench/core/workbench_model_options.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace corvane {

class WorkbenchPickerSelect;

inline constexpr auto kVideoSettingsLoadingText = "视频设置加载中…";
inline constexpr auto kVideoSettingsFailedText = "视频设置加载失败";
inline constexpr auto kVideoSettingsUnavailableText = "暂无可用视频设置";

// A shot's own video model and duration, each a 280 px menu-style select. A model choice keeps
// the ratio when the new model offers it and takes its first resolution and default duration; a
// duration choice keeps the other three. Both report the whole selection.
class StoryboardVideoSettingsControls : public QWidget {
    Q_OBJECT

public:
    StoryboardVideoSettingsControls(std::vector<WorkbenchModelOption> models, WorkbenchVideoSelection selection,
                                    bool editable, StoryboardVideoSettingsControlsLayout layout,
                                    std::function<void(const WorkbenchVideoSelection&)> onChange,
                                    QWidget* parent = nullptr);

    const WorkbenchVideoSelection& selection() const { return m_selection; }
    WorkbenchPickerSelect* modelSelect() const { return m_model; }
    WorkbenchPickerSelect* durationSelect() const { return m_duration; }

private:
    void chooseModel(std::int64_t modelId);
    void chooseDuration(std::int64_t seconds);

    std::vector<WorkbenchModelOption> m_models;
    WorkbenchVideoSelection m_selection;
    std::function<void(const WorkbenchVideoSelection&)> m_onChange;
    WorkbenchPickerSelect* m_model = nullptr;
    WorkbenchPickerSelect* m_duration = nullptr;
};

// A status line in place of the controls: its icon and text in the footer, the icon alone with
// the text as tooltip in the compact layout.
class StoryboardVideoSettingsStatus : public QWidget {
    Q_OBJECT

public:
    StoryboardVideoSettingsStatus(const QString& text, bool failure, StoryboardVideoSettingsControlsLayout layout,
                                  QWidget* parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace corvane
