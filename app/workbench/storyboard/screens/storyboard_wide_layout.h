#pragma once

#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_grid_view.h"
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"
#include "app/workbench/storyboard/screens/storyboard_step_actions.h"
#include "app/workbench/storyboard/storyboard_step_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

class StoryboardGridView;
class StoryboardReferenceTile;
class StoryboardScriptSections;

// The storyboard step from 600 px: the reference panel of the selected shot on the left, the
// production board with the storyboard grid and the shot script on the right. It owns which shot
// is selected, which shot's prompt the panel edits and the selected shot's loaded detail.
class StoryboardWideLayout : public QWidget {
    Q_OBJECT

public:
    StoryboardWideLayout(StoryboardStepView view, StoryboardStepActions actions, StoryboardCardMedia media,
                         QWidget* parent = nullptr);

    void setView(StoryboardStepView view);

    // Selects the item, drops the previous detail at once and loads the item's; with prompt on it
    // becomes the prompt shot too. A detail that arrives after another selection is dropped.
    QCoro::Task<void> selectShot(StoryboardItem item, bool prompt);

    std::optional<QString> selectedShotId() const { return m_selectedId; }
    std::optional<QString> promptShotId() const { return m_promptId; }
    const std::optional<StoryboardItem>& selectedDetail() const { return m_detail; }
    // The selected id, else the first stored item's.
    std::optional<QString> effectiveSelectedId() const;
    StoryboardWideColumns columns() const;

    QWidget* referencePanel() const { return m_panel; }
    // The prompt editor the panel shows (with its shot's references), when the page gives one.
    QWidget* promptEditor() const { return m_promptEditor; }
    const std::vector<StoryboardGridView*>& grids() const { return m_grids; }
    StoryboardScriptSections* scriptSections() const { return m_sections; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void rebuildPanel();
    StoryboardGridPage gridPage();

    StoryboardStepView m_view;
    StoryboardStepActions m_actions;
    StoryboardCardMedia m_media;
    std::optional<QString> m_selectedId;
    std::optional<QString> m_promptId;
    std::optional<StoryboardItem> m_detail;

    QWidget* m_panel = nullptr;
    QVBoxLayout* m_panelTiles = nullptr;
    QWidget* m_board = nullptr;
    QVBoxLayout* m_content = nullptr;
    QWidget* m_empty = nullptr;
    std::vector<StoryboardGridView*> m_grids;
    std::vector<StoryboardReferenceTile*> m_tiles;
    std::vector<StoryboardReferenceEntry> m_shownReferences;
    StoryboardScriptSections* m_sections = nullptr;
    QPointer<QWidget> m_promptEditor;
    std::optional<QString> m_editorShotId;
};

}  // namespace corvane
