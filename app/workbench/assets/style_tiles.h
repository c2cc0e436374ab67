#pragma once

#include "app/workbench/assets/workbench_style_records.h"

#include <QWidget>

#include <functional>

namespace corvane {

class AppIconButton;
class AppPressable;
class WorkbenchAssetImage;

struct StyleTileConfig {
    StylePickerEntry entry;
    bool selected = false;
    bool generating = false;  // its preview is still being made: a veil, and it cannot be deleted
    bool deletable = false;   // a custom style that is not generating
    bool deleting = false;    // its delete runs
    std::function<void()> onChoose;
    std::function<void()> onDelete;
};

// What both galleries' style tiles share: the preview over the name, the generating veil and,
// for a deletable style, the delete button "delete-custom-style-" + id.
class StyleTileFrame : public QWidget {
    Q_OBJECT

public:
    AppPressable* pressable() const { return m_pressable; }
    AppIconButton* deleteButton() const { return m_delete; }
    WorkbenchAssetImage* thumbnail() const { return m_thumbnail; }

protected:
    struct Look {
        QString keyPrefix;  // "storyboard-desktop-style-" or "storyboard-mobile-style-"
        int nameSize;
        int nameWeight;
        int bottomInset;
        int deleteBox;
        int deleteGlyph;
        qreal selectedBorder;
    };
    StyleTileFrame(StyleTileConfig config, Look look, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The delete button's right edge; left of what a subclass puts at the top right.
    virtual int deleteRight() const { return width() - 8; }
    void raiseOverlays();

    StyleTileConfig m_config;
    Look m_look;
    AppPressable* m_pressable = nullptr;
    WorkbenchAssetImage* m_thumbnail = nullptr;
    QWidget* m_veil = nullptr;
    AppIconButton* m_delete = nullptr;
};

// A style card of the wide gallery ("storyboard-desktop-style-card-" + id), framed in the accent
// and marked along its bottom when selected.
class StyleOptionTile : public StyleTileFrame {
    Q_OBJECT

public:
    explicit StyleOptionTile(StyleTileConfig config, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_marker = nullptr;
};

// A style tile of the narrow gallery ("storyboard-mobile-style-card-" + id): 2 px accent border
// and a check badge when selected; its delete button shows an hourglass while the delete runs.
class StylePickerItem : public StyleTileFrame {
    Q_OBJECT

public:
    explicit StylePickerItem(StyleTileConfig config, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    int deleteRight() const override;

private:
    QWidget* m_check = nullptr;
};

// "点击创建画面风格" ("create-custom-style-card"): opens the custom style dialog.
class StylePickerCreateButton : public QWidget {
    Q_OBJECT

public:
    StylePickerCreateButton(std::function<void()> onCreate, int textSize, QWidget* parent = nullptr);
    AppPressable* pressable() const { return m_pressable; }

private:
    AppPressable* m_pressable;
};

}  // namespace corvane
