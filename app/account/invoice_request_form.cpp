/*
 * Builds the invoice request dialog from small widgets: rows pair a label with a field, text
 * inputs wrap one of two Qt editors, and two painted options act as a radio pair. The chosen type
 * lives in the form, and refresh() pushes it, with the shared submitting flag, into every control.
 * A click on submit checks the texts, packs them into a request and awaits the owner's callback;
 * the form closes only when that answers true. While the flag is set, the form ignores type
 * changes and further submits and locks its controls.
 */
#include "app/account/invoice_request_form.h"

#include "app/account/orders_list_notifier.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/app_theme.h"
#include "app/ui/toast/app_toast.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_label.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace corvane {

namespace {

// The width is fixed so that the submit button keeps its size when refresh() swaps its label for
// the longer progress text.
constexpr int kFooterButtonWidth = 82;
constexpr int kFooterButtonHeight = 40;
constexpr int kMarkSize = 16;

// Used for the first hint in the constructor and again by choose(), so the title field asks for a
// company name or a person's name to match the type.
QString titleHint(InvoiceType type) {
    return type == InvoiceType::company ? QStringLiteral("请输入公司名称") : QStringLiteral("请输入姓名");
}

// Shared by both editor kinds. The transparent base and the disabled auto-fill let the dialog's
// own background show through the editor.
void styleEditor(QWidget* editor) {
    const AppTheme& theme = appTheme();
    editor->setFont(theme.text.body.font());
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.status.lightText());
    palette.setColor(QPalette::PlaceholderText, theme.status.subtleText());
    // Must follow the plain Text entry above, which sets the colour for all palette groups and
    // would overwrite this one for disabled editors.
    palette.setColor(QPalette::Disabled, QPalette::Text, theme.status.mutedText());
    editor->setPalette(palette);
    editor->setAutoFillBackground(false);
}

// The button is created without a parent; adding it to the footer's layout gives it one. The key
// becomes the object name it can be found by.
AppButton* footerButton(const QString& label, AppButtonVariant variant, const char* key) {
    auto* button = new AppButton(label, variant, AppButtonSize::medium);
    button->setObjectName(QString::fromLatin1(key));
    button->setFixedSize(kFooterButtonWidth, kFooterButtonHeight);
    return button;
}

// A hairline that reads the border colour from the theme at each paint, so it keeps no colour of
// its own.
class FooterLine : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), appTheme().status.border()); }
};

}  // namespace

// ---- input ----

InvoiceFormInput::InvoiceFormInput(const QString& hint, int maxLength, int maxLines, QWidget* parent)
    : QWidget(parent), m_maxLength(maxLength) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Exactly one of m_line and m_plain is created here and the other stays null for the object's
    // life. The accessors below choose by testing m_line, without checking m_plain.
    if (maxLines <= 1) {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setMaxLength(maxLength);  // also cuts pasted text
        styleEditor(m_line);
        layout->addWidget(m_line);
    } else {
        m_plain = new QPlainTextEdit(this);
        m_plain->setFrameShape(QFrame::NoFrame);
        // Tab moves on to the next control instead of putting a tab character into the text.
        m_plain->setTabChangesFocus(true);
        m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_plain->document()->setDocumentMargin(0);
        styleEditor(m_plain);
        // Measured after styleEditor(), because the line spacing depends on the font set there.
        // With a spacing of 20 and two lines the height is 20 * 2 + 6 = 46; longer text scrolls.
        m_plain->setFixedHeight(m_plain->fontMetrics().lineSpacing() * maxLines + 6);
        // QPlainTextEdit has no maximum length, so the limit is applied after each change. With a
        // limit of 500, a paste that brings the text to 503 characters is cut to the first 500 and
        // the cursor moves to the end. The blocker keeps setPlainText() from entering this handler
        // again.
        connect(m_plain, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = m_plain->toPlainText();
            if (text.size() <= m_maxLength) return;
            const QSignalBlocker block(m_plain);
            m_plain->setPlainText(text.left(m_maxLength));
            m_plain->moveCursor(QTextCursor::End);
        });
        layout->addWidget(m_plain);
    }
    setHint(hint);
}

QString InvoiceFormInput::text() const { return m_line ? m_line->text() : m_plain->toPlainText(); }

void InvoiceFormInput::setText(const QString& text) {
    if (m_line) {
        m_line->setText(text);
    } else {
        // Cut before it is set, so the handler above finds nothing to shorten. The single-line
        // editor does the same through its own maximum length.
        m_plain->setPlainText(text.left(m_maxLength));
    }
}

void InvoiceFormInput::setHint(const QString& hint) {
    if (m_line) {
        m_line->setPlaceholderText(hint);
    } else {
        m_plain->setPlaceholderText(hint);
    }
}

QString InvoiceFormInput::hint() const { return m_line ? m_line->placeholderText() : m_plain->placeholderText(); }

// Applies to the single-line editor only; a multi-line input stays left-aligned in both row
// layouts.
void InvoiceFormInput::setRightAligned(bool right) {
    if (m_line) m_line->setAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

QWidget* InvoiceFormInput::editor() const { return m_line ? static_cast<QWidget*>(m_line) : m_plain; }

// Reacts to setEnabled() on this widget and also to a disabled ancestor, since Qt sends
// EnabledChange in both cases. The editor then takes its colours from the disabled palette group.
void InvoiceFormInput::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) editor()->setEnabled(isEnabled());
}

// ---- type option ----

InvoiceTypeOption::InvoiceTypeOption(InvoiceType type, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_type(type) {
    setText(label);
    setObjectName(QStringLiteral("invoice-type-option-") +
                  (type == InvoiceType::company ? QStringLiteral("company") : QStringLiteral("personal")));
    setCursor(Qt::PointingHandCursor);
    setFont(appTheme().text.body.font());
    setAccessibleName(label);
}

void InvoiceTypeOption::setSelected(bool selected) {
    // The form calls this on each refresh, so an unchanged value returns before scheduling a
    // repaint.
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

QSize InvoiceTypeOption::sizeHint() const {
    // Mark, gap of 6 and text side by side, with 4 spare pixels of height. A text 28 wide and 20
    // high gives 16 + 6 + 28 = 50 by max(16, 20) + 4 = 24.
    return {kMarkSize + 6 + fontMetrics().horizontalAdvance(text()), std::max(kMarkSize, fontMetrics().height()) + 4};
}

void InvoiceTypeOption::paintEvent(QPaintEvent*) {
    const AppTheme& theme = appTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled is tested before selected, so both rings turn the same subdued colour during a
    // submission; the inner dot still shows which type was chosen.
    const QColor mark = !isEnabled() ? theme.status.subtleText()
                        : m_selected ? theme.status.accent()
                                     : theme.status.mutedText();
    // Inset so that the 1.5 wide pen stays inside the widget and is not clipped at the left edge.
    // At a height of 24 the ring starts at y = 4 + 0.5 and measures 15 by 15, and the dot inset by
    // 4 on each side measures 7 by 7.
    const QRectF ring(1, (height() - kMarkSize) / 2.0 + 0.5, kMarkSize - 1, kMarkSize - 1);
    painter.setPen(QPen(mark, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        painter.drawEllipse(ring.adjusted(4, 4, -4, -4));
    }
    painter.setPen(isEnabled() ? theme.status.lightText() : theme.status.mutedText());
    painter.setFont(font());
    painter.drawText(QRect(kMarkSize + 6, 0, width() - kMarkSize - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- row ----

InvoiceFormRow::InvoiceFormRow(const QString& key, const QString& label, QWidget* field, bool topAligned, QWidget* parent)
    : QWidget(parent), m_field(field), m_topAligned(topAligned) {
    const AppTheme& theme = appTheme();
    setObjectName(key);
    m_label = appLabel(label, theme.text.body.withColor(theme.status.mutedText()), this);
    m_label->setFixedWidth(78);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 10, 0, 10);
    m_layout->addWidget(m_label, 0, topAligned ? Qt::AlignTop : Qt::AlignVCenter);
    // The row becomes the field's Qt parent and so deletes it; the form creates its fields without
    // a parent.
    field->setParent(this);
    m_layout->addWidget(field, 1);
    // setNarrow() returns early when the value is unchanged. Starting from the opposite value
    // makes this first call apply the spacing, label alignment and text alignment of the wide
    // layout.
    m_narrow = true;
    setNarrow(false);
}

void InvoiceFormRow::setNarrow(bool narrow) {
    if (m_narrow == narrow) return;
    m_narrow = narrow;
    m_layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setSpacing(narrow ? 6 : 12);
    m_layout->setAlignment(m_label, narrow || m_topAligned ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignVCenter);
    // Inputs are flush right beside their label and flush left beneath it. Other fields, such as
    // the type options, fail the cast and keep their own alignment.
    if (auto* input = qobject_cast<InvoiceFormInput*>(m_field)) input->setRightAligned(!narrow);
}

// ---- form ----

InvoiceRequestForm::InvoiceRequestForm(platform::ProviderRef ref, OrderSummary entry, OnSubmit onSubmit, QWidget* parent)
    : OrderDialogFrame(QStringLiteral("开发票"), QString::fromLatin1(kKey), QString::fromLatin1(kCloseKey), parent),
      m_ref(std::move(ref)),
      m_entry(std::move(entry)),
      m_onSubmit(std::move(onSubmit)),
      m_submitting(this, [this] { return m_ref.read(invoiceSubmittingProvider); }, [this] { refresh(); }) {
    const AppTheme& theme = appTheme();

    auto* types = new QWidget;
    auto* typeRow = new QHBoxLayout(types);
    typeRow->setContentsMargins(0, 0, 0, 0);
    typeRow->setSpacing(14);
    typeRow->addStretch(1);
    m_personal = new InvoiceTypeOption(InvoiceType::personal, QStringLiteral("个人"), types);
    m_company = new InvoiceTypeOption(InvoiceType::company, QStringLiteral("企业"), types);
    typeRow->addWidget(m_personal);
    typeRow->addWidget(m_company);
    connect(m_personal, &QAbstractButton::clicked, this, [this] { choose(InvoiceType::personal); });
    connect(m_company, &QAbstractButton::clicked, this, [this] { choose(InvoiceType::company); });

    // The limits are enforced while typing: 100 characters for the title, 18 for the tax number,
    // the same length submit() demands, and 500 for the remark.
    m_title = new InvoiceFormInput(titleHint(m_type), 100, 1);
    m_title->setObjectName(QStringLiteral("invoice-title-input"));
    m_tax = new InvoiceFormInput(QStringLiteral("请输入纳税人识别号"), 18, 1);
    m_tax->setObjectName(QStringLiteral("invoice-tax-input"));
    m_remark = new InvoiceFormInput(QStringLiteral("选填"), 500, 2);
    m_remark->setObjectName(QStringLiteral("invoice-remark-input"));
    auto* formKind = appLabel(QStringLiteral("电子发票"), theme.text.body.withColor(theme.status.lightText()));
    formKind->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Keeps each row in m_rows, so narrowChanged() reaches them all, and returns it for callers
    // that need the row itself. The tax row is kept that way because refresh() hides it together
    // with its label.
    auto addRow = [this](const char* key, const QString& label, QWidget* field, bool top = false) {
        auto* row = new InvoiceFormRow(QString::fromLatin1(key), label, field, top, this);
        m_rows.append(row);
        content()->addWidget(row);
        return row;
    };
    addRow("invoice-type-row", QStringLiteral("发票类型"), types);
    addRow("invoice-title-row", QStringLiteral("发票抬头"), m_title);
    m_taxRow = addRow("invoice-tax-row", QStringLiteral("税号"), m_tax);
    addRow("invoice-form-row", QStringLiteral("发票形式"), formKind);
    addRow("invoice-remark-row", QStringLiteral("备注"), m_remark, true);

    auto* line = new FooterLine(this);
    line->setFixedHeight(1);
    content()->addSpacing(8);
    content()->addWidget(line);
    auto* footer = new QWidget(this);
    footer->setObjectName(QString::fromLatin1(kFooterKey));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 14, 0, 0);
    footerRow->setSpacing(10);
    footerRow->addStretch(1);
    m_cancel = footerButton(QStringLiteral("取消"), AppButtonVariant::text, kCancelKey);
    m_submit = footerButton(QStringLiteral("提交"), AppButtonVariant::primary, kSubmitKey);
    footerRow->addWidget(m_cancel);
    footerRow->addWidget(m_submit);
    content()->addWidget(footer);
    connect(m_cancel, &AppButton::clicked, this, [this] { AppDialogRoute::popFrom(this); });
    connect(m_submit, &AppButton::clicked, this, &InvoiceRequestForm::onSubmitClicked);

    // Comes after all widgets are built, because the follower's callback is refresh(), which
    // touches nearly all of them. The direct refresh() sets the first state; the type starts as
    // personal, so the tax row is hidden.
    m_submitting.follow();
    refresh();
}

InvoiceRequestForm::~InvoiceRequestForm() = default;

// A follower without a current notifier counts as not submitting.
bool InvoiceRequestForm::isSubmitting() const {
    const auto* flag = m_submitting.current();
    return flag && flag->state();
}

InvoiceTypeOption* InvoiceRequestForm::option(InvoiceType type) const {
    return type == InvoiceType::company ? m_company : m_personal;
}

// Going back to personal clears the tax number, so a later switch to company starts with an empty
// field. The title text is kept and only its hint changes.
void InvoiceRequestForm::choose(InvoiceType type) {
    if (isSubmitting() || type == m_type) return;
    m_type = type;
    if (type == InvoiceType::personal) m_tax->setText(QString());
    m_title->setHint(titleHint(type));
    refresh();
}

// Derives all control states from m_type and the submitting flag, so it may run at any time and
// repeatedly.
void InvoiceRequestForm::refresh() {
    const bool submitting = isSubmitting();
    m_personal->setSelected(m_type == InvoiceType::personal);
    m_company->setSelected(m_type == InvoiceType::company);
    m_taxRow->setVisible(m_type == InvoiceType::company);
    for (QWidget* control : {static_cast<QWidget*>(m_personal), static_cast<QWidget*>(m_company),
                             static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_tax),
                             static_cast<QWidget*>(m_remark), static_cast<QWidget*>(m_cancel),
                             static_cast<QWidget*>(closeButton())}) {
        control->setEnabled(!submitting);
    }
    m_submit->setLabel(submitting ? QStringLiteral("提交中…") : QStringLiteral("提交"));
    m_submit->setEnabled(!submitting);
    // Dismissal is locked along with the cancel and close buttons. The placement is updated
    // because showing or hiding the tax row changes the form's height. Without a route, both steps
    // are skipped.
    if (auto* route = AppDialogRoute::of(this)) {
        route->setDismissible(!submitting);
        route->updatePlacement();
    }
}

void InvoiceRequestForm::narrowChanged(bool narrow) {
    for (auto* row : m_rows) row->setNarrow(narrow);
}

void InvoiceRequestForm::onSubmitClicked() {
    if (isSubmitting()) return;
    runInZone(submit());
}

// Checks run in field order and stop at the first failure with one toast. Texts are trimmed first,
// so a title of spaces counts as empty.
QCoro::Task<void> InvoiceRequestForm::submit() {
    const QString title = m_title->text().trimmed();
    const QString taxNo = m_tax->text().trimmed();
    const bool company = m_type == InvoiceType::company;
    if (title.isEmpty()) {
        showWarningToast(this, QStringLiteral("请填写发票抬头"));
        co_return;
    }
    if (company && taxNo.isEmpty()) {
        showWarningToast(this, QStringLiteral("企业发票请填写税号"));
        co_return;
    }
    // Only the length is checked, not the characters: a number of 15 gets this message, while an
    // empty one was caught above with its own.
    if (company && taxNo.size() != 18) {
        showWarningToast(this, QStringLiteral("税号必须为18位"));
        co_return;
    }
    if (!m_onSubmit) co_return;
    InvoiceRequest request{.orderId = m_entry.id,
                           .invoiceType = m_type,
                           .title = title,
                           .taxNo = company ? taxNo : QString(),
                           .remark = m_remark->text().trimmed()};
    // The form may be destroyed while the callback is awaited. The callback is copied into the
    // coroutine, so it outlives the form, and nothing of the form is used afterwards unless the
    // guarded pointer is still set.
    QPointer self(this);
    const auto onSubmit = m_onSubmit;
    const bool accepted = co_await onSubmit(std::move(request));
    // A refused submission leaves the form open with its texts in place for another try.
    if (accepted && self) AppDialogRoute::popFrom(self);
}

QCoro::Task<void> showInvoiceRequestForm(QWidget* page, platform::ProviderRef ref, OrderSummary entry,
                                         InvoiceRequestForm::OnSubmit onSubmit) {
    auto* form = new InvoiceRequestForm(std::move(ref), std::move(entry), std::move(onSubmit));
    AppDialogRouteOptions options;
    // Black at an alpha of 160 out of 255, so about 63 percent opaque.
    options.barrierColor = QColor(0, 0, 0, 160);
    co_await showAppDialogUntilClosed(page, form, options);
}

}  // namespace corvane
