#pragma once

#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "app/workbench/storyboard/storyboard_step_model.h"

#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace corvane {

// What the narrow layout derives from the step on every build.
struct StoryboardMobileShots {
    std::vector<StoryboardItem> displayed;  // regeneration statuses applied, placeholders first
    std::optional<StoryboardItem> selected;
    bool busy = false;
    std::optional<QString> queuedTaskId;  // the selected shot's queued regeneration
    std::vector<StoryboardItem> rail;     // the shots of the selected shot's episode
    int episodeOrdinal = 1;
};
StoryboardMobileShots storyboardMobileShots(const StoryboardStepView& view, const std::optional<QString>& selectedId);

// The storyboard step below 600 px: one shot at a time in a panel, the rail of its episode's
// shots, quick settings and the footer to the preview step.
class StoryboardMobileLayout : public QWidget {
    Q_OBJECT

public:
    StoryboardMobileLayout(StoryboardStepView view, StoryboardStepActions actions, StoryboardCardMedia media,
                           QWidget* parent = nullptr);

    void setView(StoryboardStepView view);
    void selectShot(const QString& storyboardId);
    std::optional<QString> selectedId() const { return m_selectedId; }

private:
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildQuickSettings(QWidget* parent);
    QWidget* buildSelectedPanel(const StoryboardMobileShots& shots, QWidget* parent);
    QWidget* buildRail(const StoryboardMobileShots& shots, QWidget* parent);
    void openSettings();

    StoryboardStepView m_view;
    StoryboardStepActions m_actions;
    StoryboardCardMedia m_media;
    std::optional<QString> m_selectedId;
    QVBoxLayout* m_scrollColumn = nullptr;
    QWidget* m_top = nullptr;
    // Kept across builds, so that its open flyout outlives the changes its choices bring.
    QWidget* m_videoSettings = nullptr;
    QWidget* m_body = nullptr;
};

}  // namespace corvane
