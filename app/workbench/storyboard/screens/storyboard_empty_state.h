#pragma once

#include "app/workbench/core/workbench_command_outcome.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace corvane {

// Shown while the copy has no storyboard: "准备生成镜头" and the button that generates them.
class StoryboardEmptyState : public QWidget {
    Q_OBJECT

public:
    StoryboardEmptyState(std::function<QCoro::Task<WorkbenchCommandOutcome<>>()> generate, bool mobile,
                         QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
