#pragma once

#include <QColor>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace corvane {

class AppPressable;

// The chosen model of a footer ("图片 <name>", "视频 <name>"): a translucent pill that opens the
// model's menu. Without a tap action it does not react and looks disabled.
class AssetModelMenuChip : public QWidget {
    Q_OBJECT

public:
    AssetModelMenuChip(QString valueLabel, std::optional<QString> caption, std::function<void()> onTap,
                       QWidget* parent = nullptr);

    // The caption, a blank and the value label; the value label alone without a caption.
    QString faceText() const;
    bool isTappable() const { return static_cast<bool>(m_onTap); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_value;
    std::optional<QString> m_caption;
    std::function<void()> m_onTap;
};

inline constexpr QColor kChoiceChipSelectedFill{74, 68, 87};
inline constexpr QColor kChoiceChipSelectedText{244, 240, 230};
inline constexpr QColor kChoiceChipText{185, 177, 163};

// One filter choice; the change between its two looks runs over 160 ms.
class WorkbenchChoiceChip : public QWidget {
    Q_OBJECT

public:
    WorkbenchChoiceChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The look as painted now: 0 unselected, 1 selected.
    qreal selection() const { return m_look; }
    AppPressable* pressable() const { return m_pressable; }

private:
    QString m_label;
    bool m_selected;
    qreal m_look;
    QVariantAnimation m_animation;
    AppPressable* m_pressable;
    QWidget* m_face;
};

// Choice chips in one row, 6 apart, with 8 left and right and 6 above and below.
class WorkbenchChipRow : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchChipRow(QList<WorkbenchChoiceChip*> chips, QWidget* parent = nullptr);
};

// A row of actions: below 600 wide it scrolls sideways from the left; from 600 on it is scaled
// down to fit when needed and sits at the right. 52 or 56 high, with a thin line underneath.
class WorkbenchToolbarStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCompactBelow = 600;

    explicit WorkbenchToolbarStrip(QList<QWidget*> actions, QWidget* parent = nullptr);

    bool isScrolling() const { return m_scrolling; }
    // The factor the row is drawn at (1 while it fits or scrolls).
    qreal rowScale() const { return m_scale; }
    QWidget* row() const { return m_row; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QWidget* m_row;
    QScrollArea* m_scroll;
    QWidget* m_scaled;
    bool m_scrolling = false;
    qreal m_scale = 1.0;
};

}  // namespace corvane
