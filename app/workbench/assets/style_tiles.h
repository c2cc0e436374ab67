#pragma once

#include "app/workbench/assets/workbench_style_records.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace corvane {

class AppPressable;
class WorkbenchAssetImage;

struct StyleTileConfig {
    StylePickerEntry entry;
    bool selected = false;
    bool busy = false;      // a progress overlay covers the thumbnail
    bool deleting = false;  // the delete button shows an hourglass and is disabled
    std::function<void()> onChoose;
    std::function<void()> onDelete;  // custom styles only
};

// One style of the picker grid: its thumbnail and name; the selected one checked and framed in
// the accent; a custom one with its delete button "delete-custom-style-" + id.
class StyleTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 148;
    static constexpr int kThumbnailHeight = 112;

    explicit StyleTile(StyleTileConfig config, QWidget* parent = nullptr);

    AppPressable* pressable() const { return m_pressable; }
    QToolButton* deleteButton() const { return m_delete; }
    WorkbenchAssetImage* thumbnail() const { return m_thumbnail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyleTileConfig m_config;
    AppPressable* m_pressable = nullptr;
    WorkbenchAssetImage* m_thumbnail = nullptr;
    QToolButton* m_delete = nullptr;
};

// "点击创建画面风格": opens the custom style dialog.
class StyleCreateCard : public QWidget {
    Q_OBJECT

public:
    explicit StyleCreateCard(std::function<void()> onCreate, QWidget* parent = nullptr);
    AppPressable* pressable() const { return m_pressable; }

private:
    AppPressable* m_pressable;
};

}  // namespace corvane
