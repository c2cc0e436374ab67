#pragma once

#include "app/account/order_dialog_frame.h"
#include "app/account/orders_list_notifier.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace corvane {

class AppButton;

// One line of the detail: the label in a column 78 wide and the value right-aligned, or the label
// above the value in a narrow window. An empty value shows "--".
class OrderDetailRow : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QColor color;
        int size = 14;
        int weight = 400;
        bool monospace = false;
    };

    OrderDetailRow(const QString& label, const QString& value, Look look, QWidget* parent = nullptr);

    static QString keyFor(const QString& label);  // "profile-order-detail-row-" + label
    QString value() const;
    QLabel* valueLabel() const { return m_value; }
    void setNarrow(bool narrow);
    bool isNarrow() const { return m_narrow; }

private:
    QLabel* m_label;
    QLabel* m_value;
    bool m_narrow = false;
};

// "订单详情": the order's rows while its detail loads, fails (with "重试") or is shown, and the
// invoice action: "开发票", the invoice's status, "发票文件暂不可用" or "下载发票". It pops with
// kApplyResult when the user asks for an invoice.
class OrderDetailDialog : public OrderDialogFrame {
    Q_OBJECT

public:
    static constexpr char kKey[] = "profile-order-detail-dialog";
    static constexpr char kCloseKey[] = "profile-order-detail-close";
    static constexpr char kApplyKey[] = "profile-invoice-action-apply";
    static constexpr char kDownloadKey[] = "profile-invoice-action-download";
    static constexpr char kInvoiceNoteKey[] = "profile-invoice-action-note";
    static constexpr char kLoadingKey[] = "profile-order-detail-loading";
    static constexpr char kErrorKey[] = "profile-order-detail-error";
    static constexpr char kRowsKey[] = "profile-order-detail-rows";
    static inline const QString kApplyResult = QStringLiteral("apply-invoice");

    // The detail request starts at once; page is the screen that gets the toasts.
    OrderDetailDialog(platform::ProviderRef ref, OrderSummary entry, QWidget* page, QWidget* parent = nullptr);
    ~OrderDetailDialog() override;

    const OrderSummary& entry() const { return m_entry; }
    bool isDownloading() const { return m_downloading; }
    // The loading, error or rows view shown now.
    QWidget* shownView() const;
    QList<OrderDetailRow*> rows() const { return m_rows; }
    // The invoice action's button or text, when there is one.
    QWidget* invoiceAction() const { return m_action; }

    void retry();

protected:
    void narrowChanged(bool narrow) override;

private:
    QCoro::Task<void> load();
    void showDetail(const OrderDetail& detail);
    void showFailure(const QString& message);
    void buildInvoiceAction(const OrderDetail& detail);
    QCoro::Task<void> download(InvoiceFile file);

    platform::ProviderRef m_ref;
    OrderSummary m_entry;
    QPointer<QWidget> m_page;
    int m_request = 0;
    bool m_downloading = false;

    QStackedLayout* m_stack;
    QWidget* m_loading;
    QWidget* m_error;
    QWidget* m_rowsView;
    QVBoxLayout* m_rowsColumn;
    QList<OrderDetailRow*> m_rows;
    QWidget* m_action = nullptr;
};

// The page's detail dialog: one at a time. A card tapped while a dialog is open (or opening)
// opens nothing. After "开发票" the invoice form opens over the page.
class OrderDetailLauncher {
public:
    OrderDetailLauncher() : m_openId(std::make_shared<std::optional<qint64>>()) {}

    QCoro::Task<void> openOrderDetail(QWidget* page, platform::ProviderRef ref, OrderSummary entry);
    std::optional<qint64> openOrderId() const { return *m_openId; }

private:
    std::shared_ptr<std::optional<qint64>> m_openId;
};

// Sends the form's request through the orders list and tells the user how it went: the
// success text, the list's failure message, or "发票申请提交失败，请稍后重试".
QCoro::Task<bool> submitInvoiceFromPage(QPointer<QWidget> page, platform::ProviderRef ref, InvoiceRequest request);

}  // namespace corvane
