#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_select_option.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppPressable;

// A compact 30 px drop-down showing the label of the item whose value equals value(); its menu
// emits changed(value) for the item pressed. Disabled widgets show the label greyed and open
// nothing. Under DesktopStyleScope it renders as the desktop set's combo box.
class AppDropdown : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppDropdown(QWidget* parent = nullptr);
    ~AppDropdown() override;

    void setItems(const AppSelectOptions& items);
    const AppSelectOptions& items() const { return m_items; }
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    void setSemanticLabel(const QString& label);
    QString semanticLabel() const { return m_semanticLabel; }

    // The label of the current item; empty when no item, or more than one, has the value.
    QString shownText() const;
    bool isDesktopStyle() const { return m_desktop; }
    AppOptionMenu* menu() const { return m_menu; }
    AppPressable* pressable() const { return m_pressable; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
    QString accessibleLabel() const override { return m_semanticLabel; }
    bool accessibleEnabled() const override { return isEnabled(); }
    void accessiblePress() override { toggleMenu(); }

signals:
    void changed(const QVariant& value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class AppDropdownRow;

    void toggleMenu();
    void refresh();

    AppSelectOptions m_items;
    QVariant m_value;
    QString m_semanticLabel;
    bool m_desktop = false;
    AppPressable* m_pressable;
    QPointer<AppOptionMenu> m_menu;
};

}  // namespace corvane
