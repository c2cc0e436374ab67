#pragma once

#include "app/ui/widgets/app_icon.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;

namespace corvane {

class AppButton;

struct ResponsiveActionButtonConfig {
    QString label;
    AppIcon icon;
    std::function<void()> onPressed;  // none: the button is disabled
    QString buttonKey;
    bool busy = false;
    QWidget* leading = nullptr;  // further controls before the button; taken over
};

// The generation footer at the bottom of a step: a bar with a top border, the leading controls
// and the primary button. Below 600 px it is 68 px high and the leading controls scroll
// sideways; from 600 px it is 78 px high on the footer background with a gap before the button.
class ResponsiveActionButton : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-generation-footer";
    static constexpr int kWideFrom = 600;
    static constexpr int kCompactHeight = 68;
    static constexpr int kWideHeight = 78;

    explicit ResponsiveActionButton(ResponsiveActionButtonConfig config, QWidget* parent = nullptr);

    void setBusy(bool busy);
    void setOnPressed(std::function<void()> onPressed);
    AppButton* button() const { return m_button; }
    QWidget* leading() const { return m_leading; }
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout(bool wide);

    ResponsiveActionButtonConfig m_config;
    bool m_wide = false;
    bool m_laidOut = false;
    QHBoxLayout* m_row;
    QScrollArea* m_scroll;
    QPointer<QWidget> m_leading;
    AppButton* m_button;
};

}  // namespace corvane
