#pragma once

#include "app/discover/inspiration_records.h"
#include "app/discover/inspiration_repository.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QLabel;

namespace corvane {

// The corner badge of a card: the first video's length as mm:ss (minutes not capped), else
// the episode count with "集", else "详情".
QString inspirationBadgeText(const InspirationWork& work);

// 4 columns from 1100 wide, 3 from 820, else 2.
int inspirationGridColumns(int width);

// One work of the inspiration feed: cover with badge, title, description, author and counts.
// The border turns to the accent colour over 160 ms while the pointer is over it.
class InspirationFeedCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 236;
    static constexpr int kCoverHeight = 108;

    explicit InspirationFeedCard(InspirationWork work, std::function<void()> onOpen, QWidget* parent = nullptr);

    const InspirationWork& work() const { return m_work; }
    bool isHovered() const { return m_hovered; }
    QColor borderColor() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);

    InspirationWork m_work;
    std::function<void()> m_onOpen;
    bool m_hovered = false;
    bool m_pressed = false;
    qreal m_look = 0;
    QVariantAnimation m_animation;
    QLabel* m_badge = nullptr;
};

// The feed's works in rows of equal cards, 14 apart, in feed order.
class InspirationGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGap = 14;

    explicit InspirationGrid(QWidget* parent = nullptr);

    void setItems(QList<InspirationWork> items);
    const QList<InspirationWork>& items() const { return m_items; }
    int columns() const { return m_columns; }

signals:
    void openRequested(const InspirationWork& work);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    QList<InspirationWork> m_items;
    int m_columns = 0;
    QGridLayout* m_grid;
};

// Shows a loaded work; without it a plain dialog with the cover, title and description.
using InspirationDetailOpener = std::function<void(QWidget* context, const InspirationWork& work)>;

// The plain stand-in for the work detail overlay.
void showInspirationWorkDetailDialog(QWidget* context, const InspirationWork& work);

// Loads the work's detail and shows it through opener, or the failure's toast; nothing when
// context went while it loaded.
void openInspirationWorkDetail(QWidget* context, std::shared_ptr<InspirationWorkDetailLoader> loader,
                               InspirationDetailOpener opener, InspirationWork work);

}  // namespace corvane
