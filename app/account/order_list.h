#pragma once

#include "app/account/order_records.h"
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_pressable.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;

namespace corvane {

class AppWrapLayout;

// The whole yuan, ".", and two digits of fen: 1234 gives "12.34", 5 gives "0.05". A negative
// amount is an ArgumentError naming "cents". Shown after "¥".
QString formatYuan(qint64 fen);
// The instant in local time as "2025-03-07 09:05"; "--" for 0 or below (and for a time that
// cannot be shown as a date).
QString formatOrderTime(qint64 seconds);

struct OrderBadge {
    QString label;
    AppBadgeTone tone = AppBadgeTone::neutral;

    bool operator==(const OrderBadge&) const = default;
};

// 2 "已支付", 1 "待支付", else "未知".
OrderBadge paymentStatusBadge(qint64 status);
// 0 "未申请", 1 "已提交", 2 "已开票", else "未知".
OrderBadge invoiceStatusBadge(qint64 status);
QString payTypeLabel(PayType type);
// Text in a badge's tone: green, orange or grey.
QColor orderBadgeTextColor(AppBadgeTone tone);

// What one card shows of a list entry.
struct OrderCardModel {
    OrderSummary entry;
    QString payMethod;
    OrderBadge paymentStatus;
    OrderBadge invoiceStatus;
    QString createdText;
    QString paidText;
    std::function<void()> openDetail;
};

OrderCardModel orderCardModel(const OrderSummary& entry, std::function<void()> openDetail);

// One order: package, number, payment and times on the left, amount and the two badges on the
// right (below them in a card narrower than 720). A tap opens the detail.
class OrderCard : public AppPressable {
    Q_OBJECT

public:
    static constexpr int kWideContent = 720;
    static constexpr int kNarrowAmount = 240;

    explicit OrderCard(OrderCardModel model, QWidget* parent = nullptr);

    static QString keyFor(qint64 orderId);  // "profile-order-card-surface-" + id
    const OrderCardModel& model() const { return m_model; }
    // The title as drawn: at most two lines, the second cut with an ellipsis.
    QStringList titleLines() const;
    QWidget* amountBlock() const { return m_amount; }
    bool isWideLayout() const { return m_wide; }
    bool wrapsAmount() const { return m_wrapAmount; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout(int contentWidth);
    void arrangeAmount(bool wrap);

    OrderCardModel m_model;
    QWidget* m_content;
    QBoxLayout* m_main;
    QWidget* m_title;
    QWidget* m_amount;
    QLabel* m_price;
    AppBadge* m_invoiceBadge;
    AppBadge* m_paymentBadge;
    bool m_wide = true;
    bool m_wrapAmount = false;
    bool m_arranged = false;
};

// The orders tab's list: "暂无订单" when there are none, else one card per entry in order. It
// does not scroll by itself.
class OrderList : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "profile-order-list";
    static constexpr char kEmptyKey[] = "profile-order-empty";

    OrderList(const QList<OrderSummary>& entries, std::function<void(const OrderSummary&)> openDetail,
              QWidget* parent = nullptr);

    QList<OrderCard*> cards() const { return m_cards; }

private:
    QList<OrderCard*> m_cards;
};

}  // namespace corvane
