/*
 * Shows one order in a dialog that switches between a loading view, an error view with retry, and
 * the detail rows. The dialog starts loading as it is built; each load gets a number, and only the
 * answer to the latest one is shown. The detail ends with an invoice action chosen from the order
 * and invoice state. Applying for an invoice is not done inside the dialog: it closes with a
 * result, and the launcher then opens the request form over the page. Coroutines here guard dialog
 * and page separately, since either can go while a call is awaited.
 */
#include "app/account/order_detail_dialog.h"

#include "app/account/invoice_request_form.h"
#include "app/account/order_list.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_error_state.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_loading_indicator.h"
#include "app/ui/widgets/app_scroll_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>

namespace corvane {

namespace {

constexpr int kLabelColumn = 78;
const QString kDetailFailed = QStringLiteral("订单详情加载失败，请稍后重试");

// A scroll area as tall as its content, so the frame shrinks to short details and only a long
// one scrolls.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        // Wrapped rows get taller as the view narrows, so the real viewport width is used once
        // there is one; until then the content's own hint stands in.
        const int width = viewport()->width() > 0 ? viewport()->width() : widget()->sizeHint().width();
        const int height = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
        return {widget()->sizeHint().width(), height};
    }
    // A zero minimum lets the dialog squeeze the area below its content height, which is when
    // scrolling starts.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

OrderDetailRow::Look plainLook() { return {.color = appTheme().status.lightText(), .size = 14, .weight = 400, .monospace = false}; }

OrderDetailRow::Look monoLook() {
    auto look = plainLook();
    look.monospace = true;
    return look;
}

}  // namespace

// ---- row ----

OrderDetailRow::OrderDetailRow(const QString& label, const QString& value, Look look, QWidget* parent)
    : QWidget(parent) {
    const AppTheme& theme = appTheme();
    setObjectName(keyFor(label));
    m_label = appLabel(label, theme.text.body.withColor(theme.status.mutedText()), this);
    m_label->setFixedWidth(kLabelColumn);
    AppTextStyle style = theme.text.body.withColor(look.color).withSize(look.size).withWeight(look.weight);
    // An empty value is shown as "--", and value() then returns "--" as well.
    m_value = appLabel(value.isEmpty() ? QStringLiteral("--") : value, style, this);
    if (look.monospace) {
        QFont font = m_value->font();
        font.setFamilies({QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        m_value->setFont(font);
    }
    m_value->setWordWrap(true);
    // Lets the user select and copy a value such as the order number.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(m_label, 0, Qt::AlignTop);
    layout->addWidget(m_value, 1);
    // Direction, spacing and alignment are set in one place only, so the constructor ends by
    // applying the wide form.
    setNarrow(false);
}

QString OrderDetailRow::keyFor(const QString& label) { return QStringLiteral("profile-order-detail-row-") + label; }

QString OrderDetailRow::value() const { return m_value->text(); }

void OrderDetailRow::setNarrow(bool narrow) {
    m_narrow = narrow;
    // The cast holds because the constructor installs a QBoxLayout; another layout type there
    // would break it.
    auto* layout = static_cast<QBoxLayout*>(this->layout());
    layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout->setSpacing(narrow ? 6 : 12);
    if (narrow) {
        // The fixed width had pinned both minimum and maximum to 78. Both are released so that the
        // stacked label can use the full width.
        m_label->setMinimumWidth(0);
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_label->setFixedWidth(kLabelColumn);
    }
    m_value->setAlignment(narrow ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignRight | Qt::AlignTop));
}

// ---- dialog ----

OrderDetailDialog::OrderDetailDialog(platform::ProviderRef ref, OrderSummary entry, QWidget* page, QWidget* parent)
    : OrderDialogFrame(QStringLiteral("订单详情"), QString::fromLatin1(kKey), QString::fromLatin1(kCloseKey), parent),
      m_ref(std::move(ref)),
      m_entry(std::move(entry)),
      m_page(page) {
    auto* box = new QWidget(this);
    m_stack = new QStackedLayout(box);
    // The views are created without a parent; adding them to the stacked layout hands them to box.
    m_loading = new AppLoadingIndicator(QStringLiteral("正在加载订单详情"), 40, true);
    m_loading->setObjectName(QString::fromLatin1(kLoadingKey));
    m_loading->setMinimumHeight(160);
    m_error = new QWidget;
    m_error->setObjectName(QString::fromLatin1(kErrorKey));
    // Left empty here; showFailure fills it through m_error->layout().
    new QVBoxLayout(m_error);

    auto* scroll = new FittingScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsView = new QWidget;
    m_rowsView->setObjectName(QString::fromLatin1(kRowsKey));
    m_rowsColumn = new QVBoxLayout(m_rowsView);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    scroll->setWidget(m_rowsView);
    applyAppScrollStyle(scroll);  // after setWidget, which fills the content's background

    // The order matters: loading is 0, error is 1 and the scroll area is 2, the index showDetail
    // switches to.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(scroll);
    content()->addWidget(box);
    // Comes last because load runs at once up to its first wait and already uses the stack and the
    // loading view.
    runInZone(load());
}

OrderDetailDialog::~OrderDetailDialog() = default;

QWidget* OrderDetailDialog::shownView() const {
    QWidget* current = m_stack->currentWidget();
    // For the third view this gives the rows widget rather than the scroll area around it.
    return current == m_loading || current == m_error ? current : m_rowsView;
}

void OrderDetailDialog::retry() { runInZone(load()); }

QCoro::Task<void> OrderDetailDialog::load() {
    QPointer self(this);
    // If a retry raises m_request from 1 to 2 while request 1 still waits, the late answer to 1 no
    // longer matches and is dropped.
    const int request = ++m_request;
    m_stack->setCurrentWidget(m_loading);
    std::optional<AppResult<OrderDetail>> result;
    try {
        // The read is inside the try as well, so a standard exception from it ends in the error
        // view like one from the fetch.
        const auto orders = m_ref.read(ordersListProvider);
        result = co_await orders->fetchOrderDetail(m_entry.id);
    } catch (const std::exception&) {
        result.reset();  // shown as a failed load with "重试"
    }
    // self is tested first, because m_request belongs to the dialog and cannot be read once it is
    // gone.
    if (!self || request != m_request) co_return;  // closed or retried meanwhile
    if (!result) {
        showFailure(kDetailFailed);
    } else if (const auto* failure = result->failure()) {
        showFailure(failure->userMessage());
    } else {
        showDetail(result->success()->value);
    }
    // The new view may differ in height from the loading view, so the route places the dialog
    // again. Outside a route there is nothing to update.
    if (auto* route = AppDialogRoute::of(this)) route->updatePlacement();
}

void OrderDetailDialog::showFailure(const QString& message) {
    auto* layout = m_error->layout();
    // takeAt only detaches an item from the layout, so the earlier error widget and its item are
    // deleted one by one; otherwise repeated failures would pile up.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(new AppErrorState(message, QStringLiteral("重试"), [this] { retry(); }));
    m_stack->setCurrentWidget(m_error);
}

void OrderDetailDialog::showDetail(const OrderDetail& detail) {
    while (auto* item = m_rowsColumn->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    // narrowChanged walks m_rows and download looks at m_action, so neither may keep pointers from
    // an earlier detail.
    m_rows.clear();
    m_action = nullptr;
    const OrderInfo& order = detail.order;
    auto add = [this](const QString& label, const QString& value, OrderDetailRow::Look look) {
        auto* row = new OrderDetailRow(label, value, look, m_rowsView);
        // narrowChanged reaches only rows that exist when it is called, so a new row takes the
        // current form itself.
        row->setNarrow(isNarrow());
        m_rows.append(row);
        m_rowsColumn->addWidget(row);
    };
    add(QStringLiteral("订单号"), order.orderNo, monoLook());
    add(QStringLiteral("套餐名称"), order.packageName, plainLook());
    // A negative amount is shown as zero.
    add(QStringLiteral("金额"), QStringLiteral("¥") + formatYuan(std::max<qint64>(order.amountFen, 0)),
        {.color = orderBadgeTextColor(AppBadgeTone::success), .size = 16, .weight = 700, .monospace = false});
    add(QStringLiteral("支付方式"), order.payTypeText, plainLook());
    // The text colour follows the tone of the status badge, so the two stay alike when the badge
    // mapping changes.
    add(QStringLiteral("状态"), order.statusText,
        {.color = orderBadgeTextColor(paymentStatusBadge(order.status).tone), .size = 14, .weight = 400, .monospace = false});
    add(QStringLiteral("流水号"), order.transactionNo, monoLook());
    add(QStringLiteral("下单时间"), formatOrderTime(order.createdAt), plainLook());
    add(QStringLiteral("支付时间"), order.payTime ? formatOrderTime(*order.payTime) : QStringLiteral("--"), plainLook());
    // An order without an invoice gets no invoice rows. An empty tax number leaves its row out
    // instead of showing "--".
    if (detail.invoice) {
        add(QStringLiteral("发票状态"), detail.invoice->statusText, plainLook());
        add(QStringLiteral("发票抬头"), detail.invoice->title, plainLook());
        if (!detail.invoice->taxNo.isEmpty()) add(QStringLiteral("税号"), detail.invoice->taxNo, monoLook());
    }
    buildInvoiceAction(detail);
    // Switched only after the rows are in place, so the user does not see them being built.
    m_stack->setCurrentIndex(2);
}

void OrderDetailDialog::buildInvoiceAction(const OrderDetail& detail) {
    // With another order status m_action stays null and no row is added. With status 2 there are
    // four cases: no invoice gives the apply button, an invoice status other than 2 gives its
    // text, status 2 without a file gives a note, and with a file the download button.
    if (detail.order.status != 2) return;
    const AppTheme& theme = appTheme();
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 12, 0, 0);
    row->addStretch(1);
    if (!detail.invoice) {
        auto* apply = new AppButton(QStringLiteral("开发票"), AppButtonVariant::primary, AppButtonSize::medium, m_rowsView);
        apply->setObjectName(QString::fromLatin1(kApplyKey));
        // Closing with kApplyResult is the request to apply; openOrderDetail waits for this answer
        // and opens the form.
        connect(apply, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this, QVariant(kApplyResult)); });
        m_action = apply;
    } else if (detail.invoice->status != 2) {
        m_action = appLabel(detail.invoice->statusText, theme.text.body.withColor(orderBadgeTextColor(AppBadgeTone::warning)),
                            m_rowsView);
    } else if (!detail.invoiceFile) {
        m_action = appLabel(QStringLiteral("发票文件暂不可用"), theme.text.body.withColor(theme.status.mutedText()), m_rowsView);
    } else {
        // The detail can be rebuilt while a download runs, so a new button takes its label and
        // enabled state from m_downloading.
        auto* button = new AppButton(m_downloading ? QStringLiteral("下载中…") : QStringLiteral("下载发票"),
                                     AppButtonVariant::primary, AppButtonSize::medium, m_rowsView);
        button->setObjectName(QString::fromLatin1(kDownloadKey));
        button->setEnabled(!m_downloading);
        // Copied because detail is a reference that ends with the load, while the click may come
        // much later.
        const InvoiceFile file = *detail.invoiceFile;
        connect(button, &AppButton::clicked, this, [this, file] {
            if (!m_downloading) runInZone(download(file));
        });
        m_action = button;
    }
    // Both buttons already have their names, so this key goes to the text notes.
    if (m_action->objectName().isEmpty()) m_action->setObjectName(QString::fromLatin1(kInvoiceNoteKey));
    row->addWidget(m_action);
    m_rowsColumn->addLayout(row);
}

QCoro::Task<void> OrderDetailDialog::download(InvoiceFile file) {
    QPointer self(this);
    // Copied out of the dialog, so that the page can still be reached after the dialog is gone.
    QPointer<QWidget> page = m_page;
    auto* button = qobject_cast<AppButton*>(m_action);
    m_downloading = true;
    if (button) {
        button->setLabel(QStringLiteral("下载中…"));
        button->setEnabled(false);
    }
    const auto opener = m_ref.read(invoiceFileOpenerProvider);
    const bool opened = co_await (*opener)(std::move(file));
    // Tested before self on purpose: if the dialog was closed during the download, the failure is
    // still reported on the page.
    if (page && !opened) showErrorToast(page, QStringLiteral("发票文件打开失败，请稍后重试"));
    if (!self) co_return;
    m_downloading = false;
    // m_action is read again because the detail may have been rebuilt during the await, leaving
    // the earlier button pointer out of date.
    if (auto* shown = qobject_cast<AppButton*>(m_action)) {
        shown->setLabel(QStringLiteral("下载发票"));
        shown->setEnabled(true);
    }
}

void OrderDetailDialog::narrowChanged(bool narrow) {
    for (auto* row : m_rows) row->setNarrow(narrow);
}

// ---- page actions ----

QCoro::Task<bool> submitInvoiceFromPage(QPointer<QWidget> page, platform::ProviderRef ref, InvoiceRequest request) {
    const auto orders = ref.read(ordersListProvider);
    const bool accepted = co_await orders->submitInvoiceRequest(std::move(request));
    // Without the page no toast can be shown, and the answer is false even if the request was
    // accepted.
    if (!page) co_return false;
    if (accepted) {
        showSuccessToast(page, QStringLiteral("发票申请已提交，请等待审核开票"));
        co_return true;
    }
    const auto& state = orders->state();
    // The message from the list's error state is preferred; the general text is used when the
    // state is not an error.
    showErrorToast(page, state.isError() ? state.message : QStringLiteral("发票申请提交失败，请稍后重试"));
    co_return false;
}

QCoro::Task<void> OrderDetailLauncher::openOrderDetail(QWidget* page, platform::ProviderRef ref, OrderSummary entry) {
    // The steps after the awaits work through this local copy and the parameters, so they do not
    // need the launcher itself.
    const auto openId = m_openId;
    // Only one detail dialog opens at a time: while an id is set, a second tap does nothing.
    if (*openId) co_return;
    QPointer<QWidget> screen(page);
    *openId = entry.id;
    std::optional<QString> answer;
    try {
        auto* dialog = new OrderDetailDialog(ref, entry, page);
        AppDialogRouteOptions options;
        options.barrierColor = QColor(0, 0, 0, 160);
        answer = co_await showAppDialog<QString>(page, dialog, options);
    } catch (...) {
        // Cleared on an exception too; a left-over id would block each later attempt to open an
        // order.
        openId->reset();
        throw;
    }
    // Cleared before the invoice form opens, so the guard covers the detail dialog alone.
    openId->reset();
    // A dialog closed without a value leaves answer empty, which differs from kApplyResult and
    // ends the flow here.
    if (answer != OrderDetailDialog::kApplyResult || !screen) co_return;
    // The lambda keeps its own copies of screen and ref, and submitInvoiceFromPage takes its
    // arguments by value, so its coroutine does not depend on the lambda staying alive.
    auto onSubmit = [screen, ref](InvoiceRequest request) { return submitInvoiceFromPage(screen, ref, std::move(request)); };
    co_await showInvoiceRequestForm(screen, ref, entry, std::move(onSubmit));
}

}  // namespace corvane
