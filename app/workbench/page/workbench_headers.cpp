/*
 * Provides two forms of the workbench header, each with a back button, an editable title and a
 * step control. The compact form shows the title input at all times, while the wide one shows a
 * title button that startEditing and endEditing swap with the input. Edits leave through
 * onTitleChanged as they are typed, and titles come back through setHeader, which takes care not
 * to overwrite typing. Both forms remember the last raw title, because the displayed one has been
 * normalised.
 */
#include "app/workbench/page/workbench_headers.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/core/workbench_project_title_rules.h"
#include "app/workbench/page/workbench_step_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kBackHomeLabel = QStringLiteral("返回首页");
constexpr int kWideHeaderHeight = 56;

// The click handler keeps a reference to handlers, so that object has to live as long as the
// connection. Both headers therefore pass their m_handlers member and not the constructor's
// argument. An empty onGoHome makes the click do nothing.
AppButton* makeBackButton(const WorkbenchFrameHandlers& handlers, QWidget* parent) {
    auto* back = new AppButton(kBackHomeLabel, AppButtonVariant::text, AppButtonSize::small, parent);
    back->setObjectName(QString::fromLatin1(kWorkbenchBackHomeKey));
    QObject::connect(back, &QAbstractButton::clicked, parent, [&handlers] {
        if (handlers.onGoHome) handlers.onGoHome();
    });
    return back;
}

// Holds handlers by reference under the same rule as makeBackButton. The text lives in the
// caller's controller, which lets setHeader change it without going through the input.
AppTextField* makeTitleInput(AppTextController* controller, const WorkbenchFrameHandlers& handlers, QWidget* parent) {
    auto* input = new AppTextField({.controller = controller, .hint = QStringLiteral("未命名短剧")}, parent);
    input->setObjectName(QString::fromLatin1(kWorkbenchTitleInputKey));
    QObject::connect(input, &AppTextField::changed, parent, [&handlers](const QString& text) {
        if (handlers.onTitleChanged) handlers.onTitleChanged(text);
    });
    return input;
}

}  // namespace

QString workbenchDisplayedTitle(const QString& title) { return WorkbenchProjectTitleRules::normaliseProjectTitle(title); }

WorkbenchCompactHeader::WorkbenchCompactHeader(const WorkbenchPageHeader& header, const WorkbenchFrameHandlers& handlers,
                                               QWidget* parent)
    : QWidget(parent), m_handlers(handlers), m_lastTitle(header.title),
      m_controller(std::make_unique<AppTextController>(workbenchDisplayedTitle(header.title))) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);
    auto* titleRow = new QWidget(this);
    titleRow->setObjectName(QString::fromLatin1(kKey));
    auto* row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_back = makeBackButton(m_handlers, titleRow);
    m_input = makeTitleInput(m_controller.get(), m_handlers, titleRow);
    // The keyboard's action key finishes the edit.
    if (m_input->lineEdit()) {
        // Clearing the focus is all that finishing needs here, since onTitleChanged has already
        // been given the edits.
        connect(m_input->lineEdit(), &QLineEdit::returnPressed, m_input->lineEdit(), [this] {
            m_input->lineEdit()->clearFocus();
        });
    }
    row->addWidget(m_back);
    row->addWidget(m_input, 1);
    column->addWidget(titleRow);
    m_strip = new WorkbenchCompactStepStrip(
        [this](WorkbenchStep step) {
            if (m_handlers.onStepSelected) m_handlers.onStepSelected(step);
        },
        this);
    column->addWidget(m_strip);
    m_strip->setHeader(header);
}

WorkbenchCompactHeader::~WorkbenchCompactHeader() = default;

void WorkbenchCompactHeader::setHeader(const WorkbenchPageHeader& header) {
    // Compares raw titles, so an update that leaves the title alone does not disturb typing. With
    // a last title of "A" and "AB" in the field, a header still carrying "A" keeps "AB".
    if (header.title != m_lastTitle) {
        const QString displayed = workbenchDisplayedTitle(header.title);
        // When the typed title itself comes back from the page, the field already shows it and is
        // not set again.
        if (m_controller->text() != displayed) m_controller->setText(displayed);
    }
    m_lastTitle = header.title;
    m_strip->setHeader(header);
}

WorkbenchTitleButton::WorkbenchTitleButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString WorkbenchTitleButton::shownText() const {
    const QFont font = appTheme().text.body.withSize(15).withWeight(700).font();
    // The 12 px are the two 6 px insets that paintEvent leaves beside the text.
    return QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 12);
}

QSize WorkbenchTitleButton::sizeHint() const {
    const QFont font = appTheme().text.body.withSize(15).withWeight(700).font();
    // One pixel more than the insets, so a title at its full hint is not elided: 100 px of text
    // gives a hint of 113, which leaves 101 for the text.
    return {QFontMetrics(font).horizontalAdvance(text()) + 13, 34};
}

void WorkbenchTitleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(appColor(AppPalette::kSurfaceHigh));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    p.setFont(appTheme().text.body.withSize(15).withWeight(700).font());
    p.setPen(appColor(AppPalette::kMainText));
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

WorkbenchWideHeader::WorkbenchWideHeader(const WorkbenchPageHeader& header, const WorkbenchFrameHandlers& handlers,
                                         QWidget* parent)
    : QWidget(parent), m_handlers(handlers), m_lastTitle(header.title),
      m_displayed(workbenchDisplayedTitle(header.title)), m_controller(std::make_unique<AppTextController>(m_displayed)) {
    setObjectName(QString::fromLatin1(kKey));
    setFixedHeight(kWideHeaderHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    auto* left = new QWidget(this);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(8);
    m_back = makeBackButton(m_handlers, left);
    m_titleButton = new WorkbenchTitleButton(left);
    m_titleButton->setText(m_displayed);
    // Caps the button at the input's width. A longer title is cut with an ellipsis by shownText.
    m_titleButton->setMaximumWidth(kTitleMaxWidth);
    connect(m_titleButton, &QAbstractButton::clicked, this, &WorkbenchWideHeader::startEditing);
    m_input = makeTitleInput(m_controller.get(), m_handlers, left);
    m_input->setFixedWidth(kTitleMaxWidth);
    m_input->hide();
    // Leaving the field ends the edit just as the Return key does, so both ways lead to
    // endEditing.
    connect(m_input, &AppTextField::focusChanged, this, [this](bool focused) {
        if (!focused) endEditing();
    });
    if (m_input->lineEdit()) connect(m_input->lineEdit(), &QLineEdit::returnPressed, this, &WorkbenchWideHeader::endEditing);
    leftRow->addWidget(m_back);
    leftRow->addWidget(m_titleButton);
    leftRow->addWidget(m_input);
    m_steps = new WorkbenchWideStepList(
        [this](WorkbenchStep step) {
            if (m_handlers.onStepSelected) m_handlers.onStepSelected(step);
        },
        this);
    m_steps->setHeader(header);
    // The list sits in the middle of the full width: the left part and an equal right part
    // share what the list leaves.
    auto* right = new QWidget(this);
    // Equal stretch on both sides centres the list. At 1200 px with a 500 px list, margins of 32
    // and gaps of 16 leave 652, so each side gets 326 as long as its content fits.
    row->addWidget(left, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_steps, 0, Qt::AlignCenter);
    row->addWidget(right, 1);
}

WorkbenchWideHeader::~WorkbenchWideHeader() = default;

void WorkbenchWideHeader::setHeader(const WorkbenchPageHeader& header) {
    m_displayed = workbenchDisplayedTitle(header.title);
    m_titleButton->setText(m_displayed);
    m_titleButton->updateGeometry();
    m_titleButton->update();
    // During an edit the button takes the new title but the input keeps what is being typed.
    // m_lastTitle still moves on, and startEditing loads m_displayed afresh the next time.
    if (!m_editing && header.title != m_lastTitle) m_controller->setText(m_displayed);
    m_lastTitle = header.title;
    m_steps->setHeader(header);
}

void WorkbenchWideHeader::startEditing() {
    if (m_editing) return;
    m_editing = true;
    // Starts from the title shown on the button, replacing whatever an earlier edit left in the
    // controller.
    m_controller->setText(m_displayed);
    m_titleButton->hide();
    // Shown before it is given the focus, as a hidden widget cannot take it at once. Selecting all
    // then lets the first key replace the title.
    m_input->show();
    m_input->editor()->setFocus(Qt::MouseFocusReason);
    if (m_input->lineEdit()) m_input->lineEdit()->selectAll();
}

// Saves nothing itself, as each edit has already gone to onTitleChanged. The button shows
// m_displayed, so typed text appears there once it has come back through setHeader.
void WorkbenchWideHeader::endEditing() {
    if (!m_editing) return;
    // Cleared before the input is hidden: hiding a focused input takes its focus, which calls this
    // method again, and that second call has to return at the check above.
    m_editing = false;
    m_input->hide();
    m_titleButton->show();
}

void WorkbenchWideHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), appColor(AppPalette::kSurface));
    p.fillRect(QRect(0, height() - 1, width(), 1), appColor(AppPalette::kBorder));
}

}  // namespace corvane
