#pragma once

#include "app/ui/toast/app_toast_message.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/pending_edit_autosave.h"
#include "app/workbench/core/workbench_active_session.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_projection_store.h"
#include "app/workbench/core/workbench_step.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QStackedLayout;

namespace corvane {

class AppLifecycleWatcher;
class WorkbenchPageScaffold;
class WorkbenchRouteScope;
struct WorkbenchPageBindings;

// What the page view state of the gate's controller is, as the gate decides its view: any
// loading (also a reload that keeps a value) is loading; else a held error is error.
enum class WorkbenchSessionPhase { loading, error, ready };
QString toString(WorkbenchSessionPhase phase);  // "WorkbenchSessionPhase.ready"
WorkbenchSessionPhase workbenchSessionPhaseOf(const WorkbenchControllerValue& value);

// The text that tells the user why the page stayed: the first failed save of the flush.
QString leaveRefusedMessage(const std::optional<PendingEditFailure>& failure);

// One flush at a time of the page's pending edits into the service and the active session;
// false once disposed. Go home and the lifecycle handler share it.
class WorkbenchLeaveGuard {
public:
    explicit WorkbenchLeaveGuard(std::function<QCoro::Task<bool>()> flushDraftIntoSession)
        : m_flush(std::move(flushDraftIntoSession)) {}

    QCoro::Task<bool> flush();
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

private:
    std::function<QCoro::Task<bool>()> m_flush;
    bool m_disposed = false;
};

// What the page around the gate gives it.
struct WorkbenchGateHost {
    // Shows a toast for the page; AppToast when absent.
    std::function<void(QWidget* context, AppToastMessage toast)> showToast;
    // Goes to the home page; true when a router was there to go. By default the router above
    // the gate.
    std::function<bool(QWidget* context)> navigateHome;
    // Builds a step's body the first time it is shown; buildWorkbenchStepBody when absent.
    std::function<QWidget*(WorkbenchStep step)> buildStepBody;
};

// The screen of the workbench route. It takes the signed-in user's active session over for the
// route's project, waits until the page's controller has restored the session, and shows a
// loading or failure view meanwhile; then the frame, kept in step with the controller's page
// header. It seeds the page's drafts, hands a pending script file to the new project's script
// step once, shows the state's notices, records a draft page's edits in the active session, and
// leads home only once the pending edits are saved (or the user asks again after being told).
// While the workbench is not the location shown it shows nothing and watches nothing.
class WorkbenchSessionGate : public QWidget {
    Q_OBJECT

public:
    enum class View { empty, takingOver, restoring, failure, frame };

    static inline const QString kTakingOverText = QStringLiteral("正在接管工作台会话…");
    static inline const QString kRestoringText = QStringLiteral("正在恢复工作台…");
    static inline const QString kRouteIncompleteText = QStringLiteral("工作台路由信息不完整，请重新打开项目");
    static inline const QString kTakeoverErrorText = QStringLiteral("工作台会话接管失败，请稍后重试");
    static inline const QString kProjectInvalidText = QStringLiteral("项目已失效，请返回首页重新打开");
    static inline const QString kSupersededText = QStringLiteral("工作台会话已被新的打开请求替代");
    static inline const QString kRestoreFailedPrefix = QStringLiteral("工作台恢复失败：");
    static inline const QString kRetryLabel = QStringLiteral("重试");
    static inline const QString kGoHomeLabel = QStringLiteral("返回首页");

    static constexpr char kLoadingKey[] = "workbench-session-loading";
    static constexpr char kFailureKey[] = "workbench-session-failure";
    static constexpr char kFailureHomeKey[] = "workbench-session-failure-home";

    WorkbenchSessionGate(platform::ProviderRef ref, std::optional<std::int64_t> projectId, WorkbenchGateHost host = {},
                         QWidget* parent = nullptr);
    ~WorkbenchSessionGate() override;

    std::int64_t sessionKey() const { return m_key; }
    View view() const { return m_view; }
    // The loading or failure view's message; empty otherwise.
    const QString& viewMessage() const { return m_message; }
    bool failureHasRetry() const { return m_failureRetry; }
    WorkbenchPageScaffold* scaffold() const { return m_scaffold; }
    AppLifecycleWatcher* lifecycleWatcher() const { return m_lifecycle; }
    const std::shared_ptr<WorkbenchPageBindings>& bindings() const { return m_bindings; }
    // The page's title handler: the title draft, then the 2 s title autosave.
    void titleChanged(const QString& title);

    // Leaves for home once the leave guard's flush saved; a refused flush keeps the page and
    // tells why, and asking again with no edit since leaves.
    QCoro::Task<void> goHome();
    QCoro::Task<bool> flushLeaveGuard();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    bool refreshTakeover();
    void refreshSession();
    void showReady(const WorkbenchPageViewState& viewState);
    void showLoading(const QString& message, View view);
    void showFailure(const QString& message, std::function<void()> retry);
    void showEmpty();
    void replaceStatusView(QWidget* view);

    void followRouteScope();
    void followController();
    void onControllerChanged();
    void onViewStateChanged(const WorkbenchPageViewState& previous, const WorkbenchPageViewState& next);
    void followHeaderStream();
    void handOverInvalidProject(std::exception_ptr failure);
    void startPendingImport();
    void startRecovery();
    void selectStep(WorkbenchStep step);
    void closeExportSuccess();
    void showToast(AppToastMessage toast);
    void navigateHome();
    std::shared_ptr<WorkbenchController> controller() const;

    static QCoro::Task<void> awaitTakeover(QPointer<WorkbenchSessionGate> self, std::uint64_t generation,
                                           std::shared_ptr<const WorkbenchSessionTakeover> takeover);
    static QCoro::Task<void> runInvalidProjectHandOff(QPointer<WorkbenchSessionGate> self, platform::ProviderRef ref,
                                                      QString userId, AppErrorPtr failure, std::int64_t projectId);
    static QCoro::Task<void> runPendingImport(QPointer<WorkbenchSessionGate> self, platform::ProviderRef ref,
                                              std::int64_t key);
    static QCoro::Task<void> runStepSwitch(QPointer<WorkbenchSessionGate> self, platform::ProviderRef ref,
                                           std::int64_t key, WorkbenchStep step);

    platform::ProviderRef m_ref;
    const std::int64_t m_key;
    WorkbenchGateHost m_host;
    std::shared_ptr<WorkbenchPageBindings> m_bindings;
    std::shared_ptr<WorkbenchLeaveGuard> m_leaveGuard;
    AppLifecycleWatcher* m_lifecycle = nullptr;
    std::set<std::int64_t> m_invalidProjectKeys;
    std::set<std::int64_t> m_importsStarted;

    QStackedLayout* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    QPointer<QWidget> m_status;
    WorkbenchPageScaffold* m_scaffold = nullptr;
    View m_view = View::empty;
    QString m_message;
    bool m_failureRetry = false;

    QPointer<WorkbenchRouteScope> m_routeScope;
    QMetaObject::Connection m_routeScopeConnection;

    // The takeover of (user, key) being awaited or answered.
    std::optional<std::pair<QString, std::int64_t>> m_takeoverKey;
    std::uint64_t m_takeoverGeneration = 0;
    bool m_takeoverAnswered = false;
    std::optional<WorkbenchSessionTakeoverResult> m_takeoverResult;  // none with an answer: its own error

    std::shared_ptr<WorkbenchController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    std::optional<WorkbenchSessionPhase> m_phase;
    std::optional<WorkbenchPageViewState> m_lastViewState;
    std::shared_ptr<WorkbenchProjectionStore> m_headerStore;
    WorkbenchSyncStream<WorkbenchPageHeader>::Subscription m_headerSubscription;
    std::optional<WorkbenchActiveSession> m_recoveredSession;
    QMetaObject::Connection m_sessionConnection;

    // The flusher's edit count when the last go-home was refused.
    std::optional<std::int64_t> m_refusedLeaveAt;
    bool m_refreshing = false;
};

}  // namespace corvane
