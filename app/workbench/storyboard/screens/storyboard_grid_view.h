#pragma once

#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/storyboard_regeneration_locks.h"

#include <QWidget>

#include <map>
#include <optional>

class QLabel;

namespace corvane {

// What every grid of the page hands its cards besides the section itself.
struct StoryboardGridPage {
    bool wideScreen = true;
    std::optional<QString> selectedId;
    std::optional<StoryboardItem> selectedDetail;  // the selected card's video draft
    std::function<void(const StoryboardItem&)> select;
    std::function<void(const StoryboardItem&)> editPrompt;
    std::function<void(const StoryboardItem&)> editDetail;
    std::function<StoryboardShotVideoAction(const StoryboardItem& detail)> videoAction;
    std::function<QCoro::Task<WorkbenchCommandOutcome<>>(StoryboardItem)> deleteItem;
    std::function<void(QString taskId)> cancelQueued;
};

// One section of the storyboard grid: "第<N>集 (<M>分镜)" over the cards, as many columns as the
// grid's own width holds, each card kept while its shot stays (its preview with it).
class StoryboardGridView : public QWidget {
    Q_OBJECT

public:
    StoryboardGridView(StoryboardCardMedia media, QWidget* parent = nullptr);

    void setGrid(StoryboardEpisodeGrid grid, StoryboardGridPage page);
    const StoryboardEpisodeGrid& grid() const { return m_grid; }
    int columnCount() const;
    StoryboardCard* card(const QString& storyboardId) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {800, heightForWidth(800)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    StoryboardCardInputs inputsFor(const StoryboardItem& item) const;
    void place();
    int padding() const { return m_page.wideScreen ? 0 : 16; }

    StoryboardCardMedia m_media;
    StoryboardEpisodeGrid m_grid;
    StoryboardGridPage m_page;
    QLabel* m_header = nullptr;
    std::vector<StoryboardCard*> m_cards;
};

}  // namespace corvane
