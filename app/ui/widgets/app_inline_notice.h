#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/ui/widgets/app_icon.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QSpacerItem;

namespace corvane {

class AppButton;

enum class AppInlineNoticeTone { info, success, warning, danger };
enum class AppInlineNoticeSize { regular, compact };

QString toString(AppInlineNoticeTone tone);
QString toString(AppInlineNoticeSize size);

struct AppInlineNoticeMetrics {
    int iconSize = 20;
    int gap = 10;
    int textSize = 13;
    int paddingHorizontal = 12;
    int paddingVertical = 10;

    bool operator==(const AppInlineNoticeMetrics&) const = default;
};

AppInlineNoticeMetrics appInlineNoticeMetrics(AppInlineNoticeSize size);
QColor appInlineNoticeColor(AppInlineNoticeTone tone);
AppGlyph appInlineNoticeGlyph(AppInlineNoticeTone tone);

// A full-width strip with a tone icon, a message and an optional small text button; the button
// is shown only with an action and a label that is not blank.
class AppInlineNotice : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    explicit AppInlineNotice(const QString& message = {}, AppInlineNoticeTone tone = AppInlineNoticeTone::info,
                             AppInlineNoticeSize size = AppInlineNoticeSize::regular, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    void setTone(AppInlineNoticeTone tone);
    AppInlineNoticeTone tone() const { return m_tone; }
    void setNoticeSize(AppInlineNoticeSize size);
    AppInlineNoticeSize noticeSize() const { return m_size; }
    void setActionLabel(const QString& label);
    QString actionLabel() const { return m_actionLabel; }
    // Whether anyone listens to actionTriggered(); without it no button is shown.
    void setActionEnabled(bool enabled);
    bool isActionEnabled() const { return m_actionEnabled; }

    // The action button while it is shown, else null.
    AppButton* actionButton() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleLabel() const override { return message(); }
    bool accessibleEnabled() const override { return true; }
    bool accessibleHidesChildren() const override { return false; }

signals:
    void actionTriggered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppInlineNoticeTone m_tone;
    AppInlineNoticeSize m_size;
    QString m_actionLabel;
    bool m_actionEnabled = false;
    QHBoxLayout* m_layout;
    QSpacerItem* m_iconGap;
    QSpacerItem* m_actionGap;
    QWidget* m_icon;
    QLabel* m_message;
    QPointer<AppButton> m_action;
};

}  // namespace corvane
