#pragma once

#include "app/ui/widgets/app_accessibility.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace corvane {

class AppButton;

struct AppStatusViewConfig {
    QWidget* icon = nullptr;  // taken over
    QString title;
    QString description;
    QString actionLabel;
    std::function<void()> onAction;  // none: no button
    bool announceTitle = false;      // the title is its own live node for assistive technology
    bool shrinkWrap = false;         // only as tall as the content
};

// The common layout of the loading, empty and error states: an icon, a title, a description
// and an action, centred.
class AppStatusView : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    static constexpr char kTitleKey[] = "app-status-title";
    static constexpr char kDescriptionKey[] = "app-status-description";
    static constexpr char kActionKey[] = "app-status-action";

    explicit AppStatusView(AppStatusViewConfig config, QWidget* parent = nullptr);

    QWidget* icon() const { return m_icon; }
    // The trimmed texts that are shown; empty when hidden.
    QString shownTitle() const;
    QString shownDescription() const;
    AppButton* actionButton() const { return m_action; }
    bool isShrinkWrapped() const { return m_shrinkWrap; }

    // What assistive technology reads for the whole view; by default the view is a group whose
    // children speak for themselves.
    void setAccessibleSummary(const QString& label) { m_summary = label; }
    QString accessibleSummary() const { return m_summary; }

    QAccessible::Role accessibleRole() const override;
    QString accessibleLabel() const override { return m_summary; }
    bool accessibleEnabled() const override { return true; }
    bool accessibleHidesChildren() const override { return !m_summary.isEmpty(); }

private:
    QPointer<QWidget> m_icon;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    AppButton* m_action = nullptr;
    bool m_shrinkWrap;
    QString m_summary;
};

}  // namespace corvane
