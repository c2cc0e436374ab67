#pragma once

#include "app/ui/widgets/app_accessibility.h"
#include "app/workbench/core/workbench_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace corvane {

class BrandWordmark;

namespace platform {
class Clock;
}

QString workbenchBlockingTaskTitle(WorkbenchBlockingTask task);
QString workbenchBlockingTaskSubtitle(WorkbenchBlockingTask task);

inline const QString kWorkbenchComposingTitle = QStringLiteral("正在合成视频");
inline const QString kWorkbenchComposingSubtitle = QStringLiteral("视频合成中，请勿关闭页面");

// A layer over its parent (the whole page, the body, or one card) that swallows every input
// under it while an AI task runs: a dark barrier, the brand indicator labelled with the title in
// the centre and, unless it is a card overlay, the subtitle near the bottom. It follows its
// parent's size and turns the covered widgets off so that the keyboard cannot reach them either.
class WorkbenchTaskOverlay : public QWidget, public AppAccessibleNode {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-brand-task-overlay";
    static constexpr char kSubtitleKey[] = "workbench-brand-task-overlay-subtitle";
    static constexpr qreal kPageBarrierOpacity = 0.86;
    static constexpr qreal kCardBarrierOpacity = 0.78;

    // The page overlay for a task. Covered widgets are those of parent other than the overlay.
    static WorkbenchTaskOverlay* forTask(WorkbenchBlockingTask task, QWidget* parent, platform::Clock* clock = nullptr);
    // The card overlay: lighter, compact indicator, no subtitle.
    static WorkbenchTaskOverlay* forCard(const QString& title, const QString& key, QWidget* card,
                                         platform::Clock* clock = nullptr);

    WorkbenchTaskOverlay(const QString& title, const QString& subtitle, bool card, QWidget* parent,
                         platform::Clock* clock = nullptr);
    ~WorkbenchTaskOverlay() override;

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    void setTexts(const QString& title, const QString& subtitle);
    bool isCard() const { return m_card; }
    qreal barrierOpacity() const { return m_card ? kCardBarrierOpacity : kPageBarrierOpacity; }
    BrandWordmark* indicator() const { return m_indicator; }

    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
    QString accessibleLabel() const override { return m_title + QStringLiteral("，处理中"); }
    bool accessibleEnabled() const override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void coverSiblings(bool cover);
    void place();

    QString m_title;
    QString m_subtitle;
    bool m_card;
    BrandWordmark* m_indicator;
    QLabel* m_subtitleLabel = nullptr;
    QList<QPointer<QWidget>> m_disabled;
};

}  // namespace corvane
