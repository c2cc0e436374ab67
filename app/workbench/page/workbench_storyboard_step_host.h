#pragma once

#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "app/workbench/storyboard/storyboard_step_model.h"
#include "platform/provider_scope.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace corvane {

class StoryboardStepPage;
class WorkbenchController;
class WorkbenchModelOptionsStore;
class WorkbenchTaskListFollower;
class WorkbenchTaskSupervisorState;

// The storyboard step of the workbench page: follows every state the page's controller
// publishes as the step's view, keeps the page's generation settings in line with the model
// catalogue, and binds the step's panel actions to the page's storyboard, asset, style and
// settings commands. Its body is the storyboard step page.
class WorkbenchStoryboardStepHost final : public QWidget {
    Q_OBJECT

public:
    WorkbenchStoryboardStepHost(platform::ProviderRef ref, std::int64_t sessionKey, QWidget* parent = nullptr);
    ~WorkbenchStoryboardStepHost() override;

    const StoryboardStepView& view() const { return m_view; }
    const StoryboardPanelActions& actions() const { return m_actions; }
    StoryboardStepPage* page() const { return m_page; }

signals:
    void viewChanged();

private:
    void follow();

    StoryboardStepView viewNow() const;

    std::shared_ptr<WorkbenchController> m_controller;
    std::shared_ptr<WorkbenchModelOptionsStore> m_models;
    std::weak_ptr<WorkbenchTaskSupervisorState> m_supervisor;
    std::unique_ptr<WorkbenchTaskListFollower> m_tasks;
    StoryboardStepView m_view;
    StoryboardPanelActions m_actions;
    StoryboardStepPage* m_page = nullptr;
};

// The panel actions of the page of sessionKey.
StoryboardPanelActions storyboardPanelActions(platform::ProviderRef ref, std::int64_t sessionKey);

// The step page's actions over the page of sessionKey; toasts and dialogs show over their context.
StoryboardStepActions storyboardStepActions(platform::ProviderRef ref, std::int64_t sessionKey,
                                            const StoryboardPanelActions& panel, QPointer<QWidget> screen);

}  // namespace corvane
