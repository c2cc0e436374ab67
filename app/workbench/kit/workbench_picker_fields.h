#pragma once

#include "app/ui/widgets/app_select_option.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QLabel;

namespace corvane {

class AppDropdown;
class AppSelectField;
class AppTween;

struct WorkbenchPickerSelectConfig {
    QVariant value;
    AppSelectOptions options;
    QString hint;
    bool menuStyle = false;  // the menu-style select; else a plain dropdown
    QString valuePrefix;     // menu style: shown before the chosen option's label
    std::function<void(const QVariant&)> onChanged;
};

// A chooser inside a picker dialog: the menu-style select (its menu at most 280 px wide,
// "暂无可选项" without options) or a plain dropdown of the options.
class WorkbenchPickerSelect : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMenuMaxWidth = 280;

    explicit WorkbenchPickerSelect(WorkbenchPickerSelectConfig config, QWidget* parent = nullptr);

    void setValue(const QVariant& value);
    QVariant value() const;
    // The select's text as the user sees it.
    QString shownText() const;
    // One of the two is set, by the menu-style flag.
    AppSelectField* menuSelect() const { return m_menu; }
    AppDropdown* dropdown() const { return m_dropdown; }

private:
    WorkbenchPickerSelectConfig m_config;
    AppSelectField* m_menu = nullptr;
    AppDropdown* m_dropdown = nullptr;
};

// A labelled row of a picker: the label in an 88 px column, the select filling the rest.
class WorkbenchPickerField : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLabelWidth = 88;

    WorkbenchPickerField(const QString& label, WorkbenchPickerSelect* select, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    WorkbenchPickerSelect* select() const { return m_select; }

private:
    QLabel* m_label;
    WorkbenchPickerSelect* m_select;
};

// A section caption of a picker: small bold grey text.
QLabel* workbenchPickerCaption(const QString& text, QWidget* parent = nullptr);

// One line cut with an ellipsis at its maximum width, the full text as tooltip; bold and light
// when selected, medium and grey otherwise.
class WorkbenchOneLineLabel : public QWidget {
    Q_OBJECT

public:
    WorkbenchOneLineLabel(const QString& text, bool selected, int maxWidth, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString fullText() const { return m_text; }
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont currentFont() const;

    QString m_text;
    bool m_selected;
    int m_maxWidth;
};

// A downward chevron that turns half a turn when expanded.
class WorkbenchExpandChevron : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTurnMs = 160;

    explicit WorkbenchExpandChevron(bool expanded = false, QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    // 0 collapsed, 1 expanded (half a turn), as painted now.
    qreal turn() const;

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_expanded;
    AppTween* m_turn;
};

}  // namespace corvane
