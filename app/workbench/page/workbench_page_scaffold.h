#pragma once

#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/page/workbench_frame_handlers.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <set>

class QStackedLayout;
class QVBoxLayout;

namespace corvane {

class AppDialogRoute;
class WorkbenchCompactHeader;
class WorkbenchTaskOverlay;
class WorkbenchWideHeader;

namespace platform {
class Clock;
}

// The bodies of the visited steps, kept mounted in one stack; only the current one is shown.
// A step never shown is never built.
class WorkbenchStepFrame : public QWidget {
    Q_OBJECT

public:
    explicit WorkbenchStepFrame(std::function<QWidget*(WorkbenchStep)> buildBody, QWidget* parent = nullptr);

    void showStep(WorkbenchStep step);
    const std::set<WorkbenchStep>& visitedSteps() const { return m_visited; }
    // The body built for step, else null.
    QWidget* body(WorkbenchStep step) const;
    QWidget* currentBody() const;

private:
    std::function<QWidget*(WorkbenchStep)> m_buildBody;
    std::set<WorkbenchStep> m_visited;
    std::map<WorkbenchStep, QPointer<QWidget>> m_bodies;
    QStackedLayout* m_stack;
};

// The shell of an open workbench page, fed from outside: it shows the last page header it was
// given and runs the handlers. From 600 px wide the wide header and the desktop theme, below it
// the compact header; a blocking task covers the page, or only the body for asset regeneration;
// exporting shows the composing overlay and a finished export its dialog.
class WorkbenchPageScaffold : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWideFrom = 600;

    explicit WorkbenchPageScaffold(WorkbenchFrameHandlers handlers, WorkbenchPageHeader header = {},
                                   platform::Clock* clock = nullptr, QWidget* parent = nullptr);
    ~WorkbenchPageScaffold() override;

    void setHeader(const WorkbenchPageHeader& header);
    const WorkbenchPageHeader& header() const { return m_header; }

    bool isWide() const { return m_wide; }
    WorkbenchCompactHeader* compactHeader() const { return m_compact; }
    WorkbenchWideHeader* wideHeader() const { return m_wideHeader; }
    WorkbenchStepFrame* frame() const { return m_frame; }
    QWidget* body() const { return m_body; }
    // The overlay over the body only (asset regeneration), else null.
    WorkbenchTaskOverlay* bodyOverlay() const { return m_bodyOverlay; }
    // The task or composing overlay over the whole page, else null.
    WorkbenchTaskOverlay* pageOverlay() const { return m_pageOverlay; }
    AppDialogRoute* exportSuccessRoute() const { return m_exportRoute; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyLayout(bool wide);
    void syncOverlays();
    void syncExportDialog();

    WorkbenchFrameHandlers m_handlers;
    WorkbenchPageHeader m_header;
    platform::Clock* m_clock;
    bool m_wide = false;
    bool m_laidOut = false;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    QPointer<WorkbenchCompactHeader> m_compact;
    QPointer<WorkbenchWideHeader> m_wideHeader;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    WorkbenchStepFrame* m_frame;
    QPointer<WorkbenchTaskOverlay> m_bodyOverlay;
    QPointer<WorkbenchTaskOverlay> m_pageOverlay;
    QPointer<AppDialogRoute> m_exportRoute;
    bool m_closingExport = false;
};

inline constexpr char kWorkbenchExportSuccessConfirmKey[] = "workbench-export-success-confirm";
inline constexpr char kWorkbenchExportSuccessMessageKey[] = "workbench-export-success-message";

// The dialog of a finished export: "导出成功", a check, the message and "知道了", which pops it.
QWidget* createWorkbenchExportSuccessDialog(const QString& message);

}  // namespace corvane
