#pragma once

#include "app/ui/widgets/app_icon.h"

#include <QColor>
#include <QWidget>

namespace corvane {

// An icon drawn at a fixed square size in one colour.
class AppIconView : public QWidget {
    Q_OBJECT

public:
    AppIconView(AppIcon icon, int size, QColor color, QWidget* parent = nullptr);

    void setIcon(const AppIcon& icon);
    const AppIcon& icon() const { return m_icon; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setIconSize(int size);
    int iconSize() const { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon m_icon;
    int m_size;
    QColor m_color;
};

}  // namespace corvane
