#pragma once

#include "app/account/agreement_providers.h"
#include "app/account/order_dialog_frame.h"
#include "app/account/order_records.h"
#include "platform/notifier.h"
#include "platform/provider_scope.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QBoxLayout;

namespace corvane {

class AppButton;

// A borderless text input with a muted hint; typed or pasted text is cut at the maximum length.
class InvoiceFormInput : public QWidget {
    Q_OBJECT

public:
    InvoiceFormInput(const QString& hint, int maxLength, int maxLines, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setHint(const QString& hint);
    QString hint() const;
    void setRightAligned(bool right);
    QWidget* editor() const;
    int maxLength() const { return m_maxLength; }

protected:
    void changeEvent(QEvent* event) override;

private:
    int m_maxLength;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_plain = nullptr;
};

// A radio mark and its label.
class InvoiceTypeOption : public QAbstractButton {
    Q_OBJECT

public:
    InvoiceTypeOption(InvoiceType type, const QString& label, QWidget* parent = nullptr);

    InvoiceType type() const { return m_type; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InvoiceType m_type;
    bool m_selected = false;
};

// A label and its field: side by side from a window of 600, the label above below that.
class InvoiceFormRow : public QWidget {
    Q_OBJECT

public:
    InvoiceFormRow(const QString& key, const QString& label, QWidget* field, bool topAligned = false,
                   QWidget* parent = nullptr);
    void setNarrow(bool narrow);
    QWidget* field() const { return m_field; }

private:
    QBoxLayout* m_layout;
    QLabel* m_label;
    QWidget* m_field;
    bool m_topAligned;
    bool m_narrow = false;
};

// "开发票": the invoice type, title, tax number (company only), the fixed electronic form and a
// remark. Nothing is sent while a required text is missing; the form closes itself after a
// submission its owner accepted. While a request is being sent it cannot be changed or closed.
class InvoiceRequestForm : public OrderDialogFrame {
    Q_OBJECT

public:
    using OnSubmit = std::function<QCoro::Task<bool>(InvoiceRequest request)>;

    static constexpr char kKey[] = "profile-invoice-dialog";
    static constexpr char kCloseKey[] = "profile-invoice-close";
    static constexpr char kFooterKey[] = "invoice-dialog-footer";
    static constexpr char kCancelKey[] = "invoice-dialog-cancel";
    static constexpr char kSubmitKey[] = "invoice-dialog-submit";

    InvoiceRequestForm(platform::ProviderRef ref, OrderSummary entry, OnSubmit onSubmit, QWidget* parent = nullptr);
    ~InvoiceRequestForm() override;

    InvoiceType selectedType() const { return m_type; }
    bool isSubmitting() const;
    InvoiceTypeOption* option(InvoiceType type) const;
    InvoiceFormInput* titleInput() const { return m_title; }
    InvoiceFormInput* taxInput() const { return m_tax; }
    InvoiceFormInput* remarkInput() const { return m_remark; }
    QWidget* taxRow() const { return m_taxRow; }
    AppButton* submitButton() const { return m_submit; }
    AppButton* cancelButton() const { return m_cancel; }

    void choose(InvoiceType type);

protected:
    void narrowChanged(bool narrow) override;

private:
    void refresh();
    void onSubmitClicked();
    QCoro::Task<void> submit();

    platform::ProviderRef m_ref;
    OrderSummary m_entry;
    OnSubmit m_onSubmit;
    InvoiceType m_type = InvoiceType::personal;
    ProviderFollower<platform::Notifier<bool>> m_submitting;

    InvoiceTypeOption* m_personal;
    InvoiceTypeOption* m_company;
    InvoiceFormInput* m_title;
    InvoiceFormInput* m_tax;
    InvoiceFormInput* m_remark;
    QList<InvoiceFormRow*> m_rows;
    QWidget* m_taxRow;
    AppButton* m_cancel;
    AppButton* m_submit;
};

// Opens the form for the entry over page; returns once it is closed.
QCoro::Task<void> showInvoiceRequestForm(QWidget* page, platform::ProviderRef ref, OrderSummary entry,
                                         InvoiceRequestForm::OnSubmit onSubmit);

}  // namespace corvane
