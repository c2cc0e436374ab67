#pragma once

#include "platform/clock.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

// What the navigation frame asks of the customer-service chat when its drawer opens and closes.
// The chat binds them at the root scope; the defaults do nothing.
struct CustomerServiceChatHooks {
    std::function<void(bool visible)> setPanelVisible;
    std::function<bool()> isPanelVisible;
    // Bound to a signed-in identity while the chat socket has no open channel.
    std::function<bool()> needsConnection;
    std::function<QCoro::Task<void>()> initialize;
    std::function<QCoro::Task<void>()> reenterCurrentSession;
    // Forgets the current session and tells the service it was left.
    std::function<void()> leaveSession;
    std::function<void()> disconnect;
    std::function<bool()> isDisposed;
    // The drawer's contents; none: an empty panel.
    std::function<QWidget*(QWidget* parent)> buildPanel;
};

CustomerServiceChatHooks inertCustomerServiceChatHooks();

extern const platform::Provider<const CustomerServiceChatHooks> customerServiceChatHooksProvider;

// The drawer's effect on the chat: opening marks the panel visible, cancels the idle timer and
// reconnects when needed, then re-enters the session; closing leaves the session and starts the
// idle timer, which disconnects the socket unless the drawer opened again first.
class CustomerServiceIdleController {
public:
    CustomerServiceIdleController(platform::Clock& clock, std::chrono::milliseconds idleTime,
                                  CustomerServiceChatHooks hooks);

    QCoro::Task<void> onOpened();
    void onClosed();
    bool hasPendingTimer() const { return m_timer.isActive(); }

private:
    platform::Clock& m_clock;
    std::chrono::milliseconds m_idleTime;
    CustomerServiceChatHooks m_hooks;
    platform::ClockTimer m_timer;
};

// The side drawer of the customer-service chat: a surface sliding in from the right edge over a
// dimmed barrier, as wide as the window's share of 600 px at 1920. Its close control or a tap on
// the barrier closes it.
class CustomerServiceDrawer : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "customer-service-drawer";
    static constexpr char kPanelKey[] = "customer-service-drawer-surface";
    static constexpr char kCloseKey[] = "customer-service-drawer-close";
    static constexpr int kCornerRadius = 16;

    CustomerServiceDrawer(QWidget* content, QWidget* parent);

    bool isOpen() const { return m_open; }
    void open();
    void close();
    QWidget* panel() const { return m_panel; }

signals:
    void opened();
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();

    QWidget* m_panel;
    QVariantAnimation m_slide;
    bool m_open = false;
};

}  // namespace corvane
