#pragma once

#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

namespace corvane {

// What the navigation frame asks of the customer-service chat when its drawer opens and closes:
// ChatSessionController's resume and pause, which the chat binds at the root scope. The
// defaults do nothing.
struct CustomerServiceChatHooks {
    std::function<QCoro::Task<void>()> resume;  // the drawer opened
    std::function<void()> pause;                // the drawer closed
    // The drawer's contents; none: an empty panel.
    std::function<QWidget*(QWidget* parent)> buildPanel;
};

CustomerServiceChatHooks inertCustomerServiceChatHooks();

extern const platform::Provider<const CustomerServiceChatHooks> customerServiceChatHooksProvider;

// The frame's callback of the drawer: true when it opened (resume), false when it closed (pause).
// The resume's failure is only traced.
void tellCustomerServiceDrawerShown(const CustomerServiceChatHooks& hooks, bool shown);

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
