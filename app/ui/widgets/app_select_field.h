#pragma once

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_select_option.h"
#include "app/ui/widgets/app_surface_effect.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppPressable;
class AppTween;

inline const QString kAppSelectPlaceholder = QStringLiteral("暂无可选项");
inline constexpr int kAppSelectFieldWidth = 280;

struct AppSelectTriggerLook {
    QColor fill;
    AppBorderSide border;
    AppShadow shadow;

    bool operator==(const AppSelectTriggerLook&) const = default;
};

// A pill-shaped trigger (34 px tall, at most width() wide) that shows the chosen option's
// label, or the placeholder, and opens a menu of the options. It emits changed(value) only when
// the choice differs from the current value, and then shows the new value. It is disabled
// without options or while the widget is disabled. Under DesktopStyleScope, or the
// desktop-style theme alone, it opens the desktop flyout instead of the standard menu.
class AppSelectField : public QWidget {
    Q_OBJECT

public:
    explicit AppSelectField(QWidget* parent = nullptr);
    ~AppSelectField() override;

    void setOptions(const AppSelectOptions& options);
    const AppSelectOptions& options() const { return m_options; }
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    // Accessible label of the field ("选择图片模型").
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setLeadingIcon(const AppIcon& icon);
    void setFieldWidth(int width);
    int fieldWidth() const { return m_width; }
    void setPlaceholder(const QString& placeholder);
    QString placeholder() const { return m_placeholder; }
    // Put before the chosen option's label on the trigger ("时长：" + "5秒"); the menu lists the
    // labels alone.
    void setValuePrefix(const QString& prefix);

    int selectedIndex() const;
    QString shownText() const;
    bool isInteractive() const;
    bool isOpen() const { return m_open; }
    bool isDesktopStyle() const;
    AppSelectTriggerLook triggerLook() const;
    // The chevron's turn, 0 closed and 1 open (half a turn), as painted now.
    qreal chevronTurn() const;

    AppPressable* trigger() const { return m_trigger; }
    // The open menu or flyout, else null.
    AppOptionMenu* menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(const QVariant& value);
    void openChanged(bool open);

protected:
    bool event(QEvent* event) override;

private:
    friend class AppSelectTriggerContent;

    void onTriggerTapped();
    void openMenu();
    void setOpen(bool open);
    void refresh();
    int naturalWidth() const;

    AppSelectOptions m_options;
    QVariant m_value;
    QString m_label;
    AppIcon m_leadingIcon;
    int m_width = kAppSelectFieldWidth;
    QString m_placeholder = kAppSelectPlaceholder;
    QString m_valuePrefix;
    bool m_open = false;
    bool m_focused = false;
    AppPressable* m_trigger;
    QWidget* m_content;
    QPointer<AppOptionMenu> m_menu;
    AppTween* m_chevron;
};

}  // namespace corvane
