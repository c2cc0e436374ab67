#pragma once

#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"
#include "app/workbench/storyboard/storyboard_step_model.h"

#include <QWidget>

namespace corvane {

class StoryboardMobileLayout;
class StoryboardWideLayout;

// The third step of the workbench: the wide workspace from 600 px, the mobile one below, both
// given the same actions and kept while the page lives.
class StoryboardStepPage : public QWidget {
    Q_OBJECT

public:
    StoryboardStepPage(StoryboardStepView view, StoryboardStepActions actions, StoryboardCardMedia media,
                       QWidget* parent = nullptr);

    void setView(StoryboardStepView view);
    const StoryboardStepView& view() const { return m_view; }

    bool isWide() const { return width() >= kStoryboardWideLayoutMinWidth; }
    StoryboardWideLayout* wideLayout() const { return m_wide; }
    StoryboardMobileLayout* mobileLayout() const { return m_mobile; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void choose();

    StoryboardStepView m_view;
    StoryboardStepActions m_actions;
    StoryboardCardMedia m_media;
    StoryboardWideLayout* m_wide = nullptr;
    StoryboardMobileLayout* m_mobile = nullptr;
};

}  // namespace corvane
