/*
 * Lays out the shell of an open workbench page and derives what it shows from the last page
 * header. setHeader() stores the header, passes it to the mounted title header, switches the step
 * body and then brings the overlays and the export dialog in line. Resizing swaps the title header
 * and the theme but leaves the step bodies mounted. The export dialog's closing is reported back
 * through the handlers unless the scaffold closed it itself.
 */
#include "app/workbench/page/workbench_page_scaffold.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/desktop_style_scope.h"
#include "app/workbench/page/workbench_headers.h"
#include "app/workbench/page/workbench_task_overlay.h"

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr QMargins kWideBodyMargins{24, 16, 24, 0};
constexpr QMargins kCompactBodyMargins{12, 8, 12, 0};
const QString kExportDoneFallback = QStringLiteral("导出完成");

bool exportLayerShown(const WorkbenchPageHeader& header) { return header.exporting || header.exportCompleted; }

}  // namespace

WorkbenchStepFrame::WorkbenchStepFrame(std::function<QWidget*(WorkbenchStep)> buildBody, QWidget* parent)
    : QWidget(parent), m_buildBody(std::move(buildBody)), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
}

// A step's slot is null on its first visit, or after its body was deleted elsewhere, and the body
// is then built; otherwise the mounted one is shown again with its state.
void WorkbenchStepFrame::showStep(WorkbenchStep step) {
    m_visited.insert(step);
    QPointer<QWidget>& slot = m_bodies[step];
    if (!slot) {
        QWidget* built = m_buildBody ? m_buildBody(step) : nullptr;
        // An empty widget fills the slot when the builder gives none, so the next visit doesn't
        // ask the builder again.
        slot = built ? built : new QWidget;
        m_stack->addWidget(slot);
    }
    m_stack->setCurrentWidget(slot);
}

QWidget* WorkbenchStepFrame::body(WorkbenchStep step) const {
    const auto it = m_bodies.find(step);
    return it == m_bodies.end() ? nullptr : it->second.data();
}

QWidget* WorkbenchStepFrame::currentBody() const { return m_stack->currentWidget(); }

// m_frame takes buildStepBody from m_handlers because the parameter is already moved from, which
// relies on m_handlers being declared first. The width is only a starting value here; resizeEvent
// chooses the layout again.
WorkbenchPageScaffold::WorkbenchPageScaffold(WorkbenchFrameHandlers handlers, WorkbenchPageHeader header,
                                             platform::Clock* clock, QWidget* parent)
    : QWidget(parent), m_handlers(std::move(handlers)), m_header(std::move(header)), m_clock(clock),
      m_column(new QWidget(this)), m_columnLayout(new QVBoxLayout(m_column)), m_body(new QWidget(m_column)),
      m_bodyLayout(new QVBoxLayout(m_body)), m_frame(new WorkbenchStepFrame(m_handlers.buildStepBody, m_body)) {
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    m_columnLayout->addWidget(m_body, 1);
    m_bodyLayout->addWidget(m_frame);
    m_frame->showStep(m_header.currentStep);
    applyLayout(width() >= kWideFrom);
    syncOverlays();
}

WorkbenchPageScaffold::~WorkbenchPageScaffold() {
    if (m_exportRoute) {
        // Set before the pop so that the page's own teardown isn't reported as the user closing
        // the dialog.
        m_closingExport = true;
        m_exportRoute->pop();
    }
}

void WorkbenchPageScaffold::setHeader(const WorkbenchPageHeader& header) {
    m_header = header;
    if (m_compact) m_compact->setHeader(header);
    if (m_wideHeader) m_wideHeader->setHeader(header);
    m_frame->showStep(header.currentStep);
    syncOverlays();
}

// Only crossing 600 px swaps the header: going from 800 to 700 keeps it, going from 610 to 590
// replaces it. m_laidOut lets the first call through, as m_wide starts false and a narrow first
// layout would otherwise build no header.
void WorkbenchPageScaffold::applyLayout(bool wide) {
    if (m_laidOut && wide == m_wide) return;
    m_laidOut = true;
    m_wide = wide;
    // The other layout's header goes with its state: widening back starts the title unedited.
    delete m_compact;
    delete m_wideHeader;
    if (wide) {
        m_wideHeader = new WorkbenchWideHeader(m_header, m_handlers, m_column);
        m_columnLayout->insertWidget(0, m_wideHeader);
        m_wideHeader->show();
    } else {
        m_compact = new WorkbenchCompactHeader(m_header, m_handlers, m_column);
        m_columnLayout->insertWidget(0, m_compact);
        m_compact->show();
    }
    m_bodyLayout->setContentsMargins(wide ? kWideBodyMargins : kCompactBodyMargins);
    DesktopStyleScope::setDesktopTheme(m_column, wide);
}

// An export takes precedence over a blocking task. With exporting set during an asset
// regeneration, both task flags are false, the body overlay is deleted and the page overlay gets
// the composing texts. With only exportCompleted set, the title stays empty, so the page overlay
// goes and just the dialog remains.
void WorkbenchPageScaffold::syncOverlays() {
    const bool exportLayer = exportLayerShown(m_header);
    const auto task = m_header.blockingTask;
    // An empty task compares unequal to assetRegeneration, so no overlay is made without a task.
    const bool bodyOnly = !exportLayer && task == WorkbenchBlockingTask::assetRegeneration;
    const bool pageTask = !exportLayer && task && *task != WorkbenchBlockingTask::assetRegeneration;

    if (bodyOnly && !m_bodyOverlay) m_bodyOverlay = WorkbenchTaskOverlay::forTask(*task, m_body, m_clock);
    if (!bodyOnly) delete m_bodyOverlay;

    QString title;
    QString subtitle;
    if (pageTask) {
        title = workbenchBlockingTaskTitle(*task);
        subtitle = workbenchBlockingTaskSubtitle(*task);
    } else if (m_header.exporting) {
        title = kWorkbenchComposingTitle;
        subtitle = kWorkbenchComposingSubtitle;
    }
    if (title.isEmpty()) {
        delete m_pageOverlay;
    } else if (!m_pageOverlay) {
        m_pageOverlay = new WorkbenchTaskOverlay(title, subtitle, false, this, m_clock);
    } else if (m_pageOverlay->title() != title) {
        m_pageOverlay->setTexts(title, subtitle);
    }
    syncExportDialog();
}

void WorkbenchPageScaffold::syncExportDialog() {
    if (!m_header.exportCompleted) {
        if (m_exportRoute) {
            m_closingExport = true;
            m_exportRoute->pop();
            // The flag covers this one pop; left set, it would keep the next dialog's closing from
            // reaching onCloseExportSuccess.
            m_closingExport = false;
        }
        return;
    }
    // A hidden page opens no dialog yet; showEvent calls this again. An open dialog is left as it
    // is, so repeated headers don't stack a second one.
    if (m_exportRoute || !isVisible()) return;
    const QString message = m_header.notice.isEmpty() ? kExportDoneFallback : m_header.notice;
    m_exportRoute = AppDialogRoute::push(this, createWorkbenchExportSuccessDialog(message),
                                         {.barrierDismissible = false, .barrierLabel = QStringLiteral("导出成功")});
    if (!m_exportRoute) return;
    connect(m_exportRoute, &AppDialogRoute::popped, this, [this] {
        if (m_closingExport) return;
        if (m_handlers.onCloseExportSuccess) m_handlers.onCloseExportSuccess();
    });
}

void WorkbenchPageScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncExportDialog();
}

void WorkbenchPageScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // m_column is in no layout of the scaffold, so it has to be sized by hand.
    m_column->setGeometry(rect());
    applyLayout(width() >= kWideFrom);
}

void WorkbenchPageScaffold::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), appColor(AppPalette::kBackground));
}

QWidget* createWorkbenchExportSuccessDialog(const QString& message) {
    // The body follows the dialog frame's width (the desktop frame is narrower than 380 px).
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(12);
    column->addWidget(new AppIconView(AppGlyph::checkCircleOutline, 42, appColor(AppPalette::kAccent)), 0,
                      Qt::AlignHCenter);
    auto* text = appLabel(message, appTheme().text.body.withColor(appColor(AppPalette::kMainText)));
    text->setObjectName(QString::fromLatin1(kWorkbenchExportSuccessMessageKey));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* confirm = new AppButton(QStringLiteral("知道了"), AppButtonVariant::primary, AppButtonSize::medium);
    confirm->setObjectName(QString::fromLatin1(kWorkbenchExportSuccessConfirmKey));
    // The button only pops its route; the scaffold hears of it through popped and then calls
    // onCloseExportSuccess.
    QObject::connect(confirm, &QAbstractButton::clicked, confirm, [confirm] { AppDialogRoute::popFrom(confirm); });
    return new AppDialog({.title = QStringLiteral("导出成功"), .body = body, .actions = {confirm}});
}

}  // namespace corvane
