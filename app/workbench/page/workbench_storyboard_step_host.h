#pragma once

#include "app/workbench/storyboard/storyboard_step_model.h"
#include "platform/provider_scope.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace corvane {

class WorkbenchController;
class WorkbenchModelOptionsStore;

// The storyboard step of the workbench page: follows every state the page's controller
// publishes as the step's view, keeps the page's generation settings in line with the model
// catalogue, and binds the step's panel actions to the page's storyboard, asset, style and
// settings commands.
class WorkbenchStoryboardStepHost final : public QWidget {
    Q_OBJECT

public:
    WorkbenchStoryboardStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent = nullptr);

    const StoryboardStepView& view() const { return m_view; }
    const StoryboardPanelActions& actions() const { return m_actions; }

signals:
    void viewChanged();

private:
    void follow();

    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    StoryboardStepView m_view;
    StoryboardPanelActions m_actions;
};

// The panel actions of the page of sessionKey.
StoryboardPanelActions storyboardPanelActions(platform::ProviderRef ref, std::int64_t sessionKey);

}  // namespace corvane
