/*
 * Builds a text input from its config: a painted box holding a prefix, one editor and a suffix,
 * with a footer for helper, error and counter. A user's edit goes through onEditorEdited(), which
 * formats it, stores it in the controller and emits changed(); a change made on the controller
 * returns through onControllerChanged(). m_syncing is set while one side writes to the other, so
 * that neither answers its own write, and m_lastText holds the text both last agreed on.
 * applyStyle() brings fonts, margins, colours and animations in line with config and theme, and
 * needs an editor to exist.
 */
#include "app/ui/widgets/app_text_field.h"

#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/ui/widgets/app_tween.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane {

namespace {

constexpr int kFloatingLabelSize = 12;
constexpr int kSupportTextSize = 12;
constexpr int kSupportGap = 4;
constexpr int kPrefixIconSize = 18;
constexpr int kPrefixGap = 8;
constexpr int kSuffixGap = 4;
constexpr qreal kHaloOpacity = 0.12;
// Left, top, right, bottom. Under the desktop style these replace the paddings that come with the
// input size.
constexpr QMargins kDesktopPadding{10, 5, 6, 6};
constexpr int kDesktopRadius = 4;

// Qt draws the caret in the text colour; the fields hide it and draw their own in the accent.
class CaretlessStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style serves the line editors, since setStyle() takes no ownership. The QPointer turns null
// when the application deletes the style, so a later call makes a new one.
QStyle* caretlessStyle() {
    static QPointer<CaretlessStyle> style;
    if (!style) {
        style = new CaretlessStyle;
        style->setParent(qApp);  // lives as long as the application
    }
    return style;
}

// Blinks the accent caret of one editor while it has focus.
class AccentCaret {
public:
    explicit AccentCaret(QWidget* surface) : m_surface(surface) {
        const int flash = QApplication::cursorFlashTime();
        // The flash time covers a full on and off cycle, so a tick is half of it: 1000 ms gives
        // 500.
        m_timer.setInterval(flash > 0 ? flash / 2 : 500);
        QObject::connect(&m_timer, &QTimer::timeout, surface, [this] {
            m_on = !m_on;
            m_surface->update();
        });
    }

    // Starting a running timer begins its interval anew, so with each key or mouse press the caret
    // turns visible and stays so for a full half cycle.
    void restart(bool focused) {
        m_on = focused;
        if (focused && QApplication::cursorFlashTime() > 0) m_timer.start();
        else m_timer.stop();
        m_surface->update();
    }

    void paint(QPainter& p, const QRect& cursorRect) const {
        if (!m_on || !m_timer.isActive()) return;
        // The caret is one pixel wide at the middle of cursorRect, however wide a rectangle the
        // editor reports.
        p.fillRect(QRect(cursorRect.center().x(), cursorRect.top(), 1, cursorRect.height()), appTheme().status.accent());
    }

private:
    QWidget* m_surface;
    QTimer m_timer;
    bool m_on = false;
};

class FieldLineEdit : public QLineEdit {
public:
    explicit FieldLineEdit(QWidget* parent) : QLineEdit(parent), m_caret(this) { setStyle(caretlessStyle()); }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, so that the accent caret lies on top of the text.
        QLineEdit::paintEvent(event);
        if (isReadOnly() || !hasFocus() || hasSelectedText()) return;
        QPainter p(this);
        m_caret.paint(p, cursorRect());
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        m_caret.restart(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        m_caret.restart(false);
    }
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        // Focus is read after the base class has handled the key, because the key may have moved
        // it elsewhere.
        m_caret.restart(hasFocus());
    }
    void mousePressEvent(QMouseEvent* event) override {
        QLineEdit::mousePressEvent(event);
        m_caret.restart(hasFocus());
    }

private:
    AccentCaret m_caret;
};

// The plain-text editor with its vertical padding inside the scroll area and the accent caret.
class FieldPlainTextEdit : public QPlainTextEdit {
public:
    // The text area paints into its viewport, so the caret has to update that widget; updating the
    // outer one would not redraw the text. Width 0 hides Qt's own caret.
    explicit FieldPlainTextEdit(QWidget* parent) : QPlainTextEdit(parent), m_caret(viewport()) { setCursorWidth(0); }
    void setPadding(int vertical) { setViewportMargins(0, vertical, 0, vertical); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        if (isReadOnly() || !hasFocus() || textCursor().hasSelection()) return;
        QPainter p(viewport());
        m_caret.paint(p, cursorRect());
    }
    void focusInEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusInEvent(event);
        m_caret.restart(true);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        m_caret.restart(false);
    }
    void keyPressEvent(QKeyEvent* event) override {
        QPlainTextEdit::keyPressEvent(event);
        m_caret.restart(hasFocus());
    }
    void mousePressEvent(QMouseEvent* event) override {
        QPlainTextEdit::mousePressEvent(event);
        m_caret.restart(hasFocus());
    }

private:
    AccentCaret m_caret;
};

class PrefixIcon : public QWidget {
public:
    explicit PrefixIcon(QWidget* parent) : QWidget(parent) {
        // Presses pass through the icon to the box beneath, which then focuses the editor.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kPrefixIconSize, kPrefixIconSize);
    }
    void set(const AppIcon& icon, const QColor& color) {
        m_icon = icon;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_icon.paint(p, QRectF(rect()), m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

QLabel* supportLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps a message that contains markup characters literal.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appTheme().text.smallBody.font());
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, color);
    label->setPalette(pal);
}

}  // namespace

// The framed box around the editor; the field paints it.
class AppTextFieldBox : public QWidget {
public:
    explicit AppTextFieldBox(AppTextField* field) : QWidget(field), m_field(field) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::IBeamCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_field->paintBox(p);
    }
    void enterEvent(QEnterEvent* e) override {
        // The flag lives in the field because fillColor() reads it at the next repaint of the box.
        m_field->m_hovered = true;
        update();
        QWidget::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        m_field->m_hovered = false;
        update();
        QWidget::leaveEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // A press on the padding focuses the editor, as a press on the text would.
        if (auto* editor = m_field->editor(); editor && isEnabled()) editor->setFocus(Qt::MouseFocusReason);
        // Accepting the press stops it from travelling on to the field's parents.
        e->accept();
    }

private:
    AppTextField* m_field;
};

QString toString(AppInputSize size) {
    switch (size) {
    case AppInputSize::small: return QStringLiteral("AppInputSize.small");
    case AppInputSize::medium: return QStringLiteral("AppInputSize.medium");
    case AppInputSize::large: return QStringLiteral("AppInputSize.large");
    }
    return {};
}

QString toString(AppInputVariant variant) {
    switch (variant) {
    case AppInputVariant::standard: return QStringLiteral("AppInputVariant.standard");
    case AppInputVariant::embedded: return QStringLiteral("AppInputVariant.embedded");
    }
    return {};
}

AppInputMetrics appInputMetrics(AppInputSize size) {
    switch (size) {
    case AppInputSize::small: return {.paddingHorizontal = 10, .paddingVertical = 7, .textSize = 13};
    case AppInputSize::medium: return {.paddingHorizontal = 12, .paddingVertical = 10, .textSize = 14};
    case AppInputSize::large: return {.paddingHorizontal = 14, .paddingVertical = 13, .textSize = 16};
    }
    return {};
}

AppTextField::AppTextField(AppTextFieldConfig config, QWidget* parent)
    : QWidget(parent),
      m_column(new QVBoxLayout(this)),
      m_topLabel(new QLabel(this)),
      m_box(new AppTextFieldBox(this)),
      m_boxRow(new QHBoxLayout(m_box)),
      m_prefix(new PrefixIcon(m_box)),
      m_footer(new QWidget(this)),
      m_helper(supportLabel(m_footer)),
      m_error(supportLabel(m_footer)),
      m_counter(supportLabel(m_footer)),
      m_float(new AppTween(0.0, AppMotion::kButtonStateMs, this)),
      m_halo(new AppTween(0.0, AppMotion::kFocusHaloMs, this)),
      m_haloEffect(std::make_unique<AppSurfaceEffectHost>(m_box)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_topLabel->setTextFormat(Qt::PlainText);
    m_topLabel->setFont(appTheme().text.smallBody.font());
    setLabelColor(m_topLabel, appTheme().input.labelColor);
    m_column->addWidget(m_topLabel);
    m_column->addWidget(m_box);
    m_column->addWidget(m_footer);

    m_boxRow->setSpacing(0);
    m_boxRow->addWidget(m_prefix, 0, Qt::AlignVCenter);

    auto* footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(8);
    auto* supportColumn = new QVBoxLayout;
    supportColumn->setContentsMargins(0, 0, 0, 0);
    supportColumn->setSpacing(0);
    supportColumn->addWidget(m_helper);
    supportColumn->addWidget(m_error);
    footerRow->addLayout(supportColumn, 1);
    footerRow->addWidget(m_counter, 0, Qt::AlignTop | Qt::AlignRight);
    m_counter->setWordWrap(false);

    // The float value affects nothing but painting, so a repaint of the box is enough and no
    // layout runs.
    connect(m_float, &AppTween::valueChanged, m_box, qOverload<>(&QWidget::update));
    // Each step of the animation hands the host a new shadow with the tween's value as opacity. At
    // 0 the shadow counts as none, and the host removes its effect.
    connect(m_halo, &AppTween::valueChanged, this, [this] {
        const auto& theme = appTheme();
        m_haloEffect->setShadow(AppShadow{
            .color = appColor(AppPalette::kLightAccent, m_halo->as<qreal>()),
            .blur = 8,
            .spread = -3,
            .radius = m_config.variant == AppInputVariant::embedded ? 0 : theme.input.radius,
            .rect = borderRect(),
        });
    });

    m_desktop = DesktopStyleScope::appliesTo(this);
    m_config = std::move(config);
    // The order matters: buildEditor() fills the editor from the controller's text and puts the
    // suffix in the row, so both must be adopted first.
    adoptController(m_config.controller, m_config.initialText);
    adoptSuffix(m_config.suffix);
    buildEditor();
    // Until here adoptController() skips its push into the editor, because there was none yet.
    m_built = true;
    applyStyle();
}

AppTextField::~AppTextField() {
    // The editor dies later, with the child widgets; it must not call back into a field whose
    // members are gone (a focused editor sends a focus-out while it is destroyed).
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    if (QWidget* ed = editor()) {
        ed->removeEventFilter(this);
        ed->disconnect(this);
    }
    if (m_suffix) m_suffix->removeEventFilter(this);
    if (m_plain) {
        // The document and its layout are senders of their own, so disconnecting the editor does
        // not cover them.
        m_plain->document()->disconnect(this);
        m_plain->document()->documentLayout()->disconnect(this);
    }
    // Qt would drop these connections by itself only in the QObject destructor, after this class's
    // members are gone.
    disconnect(m_controllerConnection);
    disconnect(m_controllerGoneConnection);
}

void AppTextField::setConfig(AppTextFieldConfig config) {
    // Compares the wanted mode with the editor that exists now. It has to happen before m_config
    // is replaced, as do the copies of the old controller and suffix pointers.
    const bool lineModeChanged = (config.maxLines == 1 && !config.expands) != !isMultiLine();
    AppTextController* previousConfigured = m_config.controller;
    QWidget* previousSuffix = m_suffix;
    m_config = std::move(config);
    // text() still reads the old controller here, so a field that goes back to a controller of its
    // own keeps what was typed; initialText counts only at construction.
    if (m_config.controller != previousConfigured) adoptController(m_config.controller, text());
    if (m_config.suffix != previousSuffix) {
        // The field owns its suffix: a different pointer, or null, deletes the previous widget,
        // while passing the same pointer again keeps it.
        delete previousSuffix;
        adoptSuffix(m_config.suffix);
    }
    // Runs after both adoptions, since a new editor takes its text from the controller and its
    // neighbour from m_suffix.
    if (lineModeChanged) buildEditor();
    applyStyle();
}

void AppTextField::setLabel(const QString& label) {
    m_config.label = label;
    // A label needs the full pass because it changes the room above the border as well as the
    // painting.
    applyStyle();
}

void AppTextField::setHint(const QString& hint) {
    m_config.hint = hint;
    applyStyle();
}

void AppTextField::setHelperText(const QString& text) {
    m_config.helperText = text;
    refreshSupport();
}

void AppTextField::setErrorText(const QString& text) {
    m_config.errorText = text;
    refreshSupport();
    // An error also recolours the border and the floating label, which the box paints, not the
    // footer.
    m_box->update();
}

void AppTextField::setReadOnly(bool readOnly) {
    m_config.readOnly = readOnly;
    applyEditorLook();
    m_box->update();
}

AppTextController* AppTextField::controller() const { return m_controller; }

QString AppTextField::text() const { return m_controller ? m_controller->text() : m_lastText; }

void AppTextField::setText(const QString& text) {
    if (m_controller) m_controller->setText(text);
}

// Forgets the previous result first, so a field without a validator passes. The result then stays
// through further edits until the next validate() or clearValidation().
bool AppTextField::validate() {
    m_validationError.reset();
    if (m_config.validator) m_validationError = m_config.validator(text());
    refreshSupport();
    m_box->update();
    return !m_validationError.has_value();
}

void AppTextField::clearValidation() {
    m_validationError.reset();
    refreshSupport();
    m_box->update();
}

// A validator's message takes precedence over the config's error text, which shows again once the
// validation is cleared.
QString AppTextField::shownError() const {
    if (m_validationError) return *m_validationError;
    return m_config.errorText;
}

// An error takes the helper's place, except under the desktop style, which shows both.
QString AppTextField::shownHelper() const {
    if (!m_desktop && !shownError().isEmpty()) return {};
    return m_config.helperText;
}

// A given counterText wins even when it is empty, which hides the counter. Otherwise a maxLength
// of 20 with "hello" typed shows "5/20", and without a limit there is no counter.
QString AppTextField::shownCounter() const {
    if (m_desktop) return {};
    if (m_config.counterText) return *m_config.counterText;
    if (!m_config.maxLength) return {};
    return QStringLiteral("%1/%2").arg(characterCount(text())).arg(*m_config.maxLength);
}

// Answers from the editor that exists, not from the config, which lets setConfig() notice that the
// mode has to change.
bool AppTextField::isMultiLine() const { return m_plain != nullptr; }

// Depends on the window's width, which is why setFocused() watches the window for resizes while
// the field has focus.
bool AppTextField::showsFocusHalo() const {
    return !m_desktop && m_focused && window() && window()->width() >= AppBreakpoints::kWide;
}

const AppInputTheme& AppTextField::inputTheme() const {
    return m_config.inputTheme ? *m_config.inputTheme : appTheme().input;
}

AppInputMetrics AppTextField::metrics() const {
    if (m_config.variant == AppInputVariant::embedded) {
        return {.paddingHorizontal = 0, .paddingVertical = 0, .textSize = appInputMetrics(m_config.size).textSize};
    }
    return appInputMetrics(m_config.size);
}

// A given style is used with its own size, so the input size then affects the paddings but not the
// text.
AppTextStyle AppTextField::effectiveTextStyle() const {
    if (m_config.textStyle) return *m_config.textStyle;
    return appTheme().text.body.withSize(metrics().textSize);
}

QColor AppTextField::fillColor() const {
    const auto& input = inputTheme();
    if (m_desktop) {
        const auto desk = appAccentSwatch();
        if (!isEnabled()) return withOpacity(desk.surfaceAlt, 0.5);
        return m_hovered && !m_focused ? input.hoverFill : desk.surfaceAlt;
    }
    // The order decides: an embedded field has no fill in any state, and a read-only one keeps its
    // fill under the pointer.
    if (m_config.variant == AppInputVariant::embedded) return Qt::transparent;
    if (m_config.readOnly) return appTheme().scheme.surfaceContainer;
    if (isEnabled() && m_hovered) return input.hoverFill;
    return input.fill;
}

QColor AppTextField::textColor() const {
    if (!isEnabled() || m_config.readOnly) return appTheme().status.mutedText();
    return effectiveTextStyle().color;
}

AppBorderSide AppTextField::borderSide() const {
    const auto& input = inputTheme();
    // The desktop border does not react to errors or focus; paintBox() marks focus with the accent
    // line instead.
    if (m_desktop) return {1.0, isEnabled() ? appTheme().status.border() : input.disabledBorder.color};
    if (m_config.variant == AppInputVariant::embedded) return {0.0, Qt::transparent};
    if (!isEnabled()) return input.disabledBorder;
    // Checked before focus, so a field with an error keeps the error border while the user types;
    // a disabled field shows neither.
    if (!shownError().isEmpty()) return input.errorBorder;
    if (m_focused) return input.focusedBorder;
    return input.enabledBorder;
}

// buildEditor() sets one of the two pointers and nulls the other, so this gives null only before
// the first build.
QWidget* AppTextField::editor() const {
    if (m_line) return m_line;
    return m_plain;
}

bool AppTextField::hasFloatingLabel() const {
    return !m_desktop && m_config.variant == AppInputVariant::standard && !m_config.label.isEmpty();
}

// A floated label is centred on the border line, so half its height must stay free above it: a
// label 15 high needs 7.5, rounded up to 8.
qreal AppTextField::labelExtraTop() const {
    if (!hasFloatingLabel()) return 0;
    AppTextStyle floating = effectiveTextStyle().withSize(kFloatingLabelSize);
    return std::ceil(QFontMetricsF(floating.font()).height() / 2);
}

QRectF AppTextField::borderRect() const {
    return QRectF(m_box->rect()).adjusted(0, labelExtraTop(), 0, 0);
}

void AppTextField::paintBox(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    const auto& input = inputTheme();
    const QRectF outer = borderRect();
    const AppBorderSide side = borderSide();
    const qreal radius = m_desktop ? kDesktopRadius : (m_config.variant == AppInputVariant::embedded ? 0 : input.radius);
    // A pen paints half its width on either side of the path, so a border of 2 is drawn 1 inside
    // to stay within the outer rectangle.
    const qreal inset = side.width / 2;
    const QRectF frame = outer.adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    p.fillPath(shape, fillColor());

    // t runs from 0, the label resting in the editor, to 1, the label on the border; size,
    // position and notch all follow it.
    const qreal t = m_float->as<qreal>();
    const AppTextStyle style = effectiveTextStyle();
    QRectF notch;
    QFont labelFont;
    QPointF labelPos;
    if (hasFloatingLabel()) {
        labelFont = style.font();
        const qreal restSize = style.size;
        // With text of 14 halfway through the move, 14 + (12 - 14) * 0.5 gives 13.
        const qreal size = restSize + (kFloatingLabelSize - restSize) * t;
        labelFont.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
        const QFontMetricsF fm(labelFont);
        const QRect editorRect = editor() ? editor()->geometry() : QRect();
        const qreal restX = editorRect.left();
        // In a multi-line editor the label rests on the first text line, since the middle of the
        // editor moves as lines are added.
        const qreal restCentreY = m_plain ? editorRect.top() + metrics().paddingVertical + QFontMetricsF(style.font()).height() / 2
                                          : editorRect.center().y() + 0.5;
        const qreal floatX = outer.left() + metrics().paddingHorizontal;
        const qreal floatCentreY = outer.top();
        const qreal x = restX + (floatX - restX) * t;
        const qreal cy = restCentreY + (floatCentreY - restCentreY) * t;
        labelPos = QPointF(x, cy - fm.height() / 2);
        if (t > 0.01) {
            // The gap in the border opens along with the move: a label 40 wide with a labelGap of
            // 4 needs 48, of which 24 are open at t = 0.5.
            const qreal w = fm.horizontalAdvance(m_config.label) + 2 * input.labelGap;
            notch = QRectF(x - input.labelGap, outer.top() - 2, w * t, side.width + 4);
        }
    }

    if (side.width > 0 && side.color.alpha() > 0) {
        p.save();
        if (!notch.isEmpty()) {
            // Clipping to the box minus the notch interrupts the border behind the label and
            // leaves the fill untouched.
            QPainterPath clip;
            clip.addRect(QRectF(m_box->rect()).adjusted(-2, -2, 2, 2));
            QPainterPath hole;
            hole.addRect(notch);
            p.setClipPath(clip.subtracted(hole));
        }
        p.setPen(QPen(side.color, side.width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.restore();
    }
    if (m_desktop && m_focused && isEnabled()) {
        // The desktop text box marks focus with an accent line along its bottom edge.
        p.save();
        // The clip makes the ends of the line follow the rounded corners.
        p.setClipPath(shape);
        p.fillRect(QRectF(outer.left(), outer.bottom() - 2, outer.width(), 2), appAccentSwatch().normal);
        p.restore();
    }

    if (hasFloatingLabel()) {
        QColor color = input.labelColor;
        // An error colours the label ahead of focus, in the same order as borderSide(); a disabled
        // field then fades whichever colour was chosen.
        if (!shownError().isEmpty()) color = input.errorColor;
        else if (m_focused && isEnabled()) color = input.focusedBorder.color;
        if (!isEnabled()) color = withOpacity(color, 0.6);
        p.setFont(labelFont);
        p.setPen(color);
        const QFontMetricsF fm(labelFont);
        p.drawText(QRectF(labelPos, QSizeF(fm.horizontalAdvance(m_config.label) + 1, fm.height())),
                   Qt::AlignLeft | Qt::AlignVCenter, m_config.label);
    }
}

void AppTextField::adoptController(AppTextController* configured, const QString& carriedText) {
    // The old controller is cut off first, so that it cannot write into the field during the
    // switch.
    disconnect(m_controllerConnection);
    disconnect(m_controllerGoneConnection);
    // Held to the end of the switch, so that m_controller does not point at a deleted object in
    // between.
    std::unique_ptr<AppTextController> previousOwn = std::move(m_ownController);
    if (configured) {
        m_controller = configured;
    } else {
        // carriedText may refer to m_lastText itself, so it is used here, before m_lastText is
        // assigned below.
        m_ownController = std::make_unique<AppTextController>(carriedText);
        m_controller = m_ownController.get();
    }
    m_controllerConnection = connect(m_controller, &AppTextController::changed, this, &AppTextField::onControllerChanged);
    if (configured) {
        // A caller's controller that goes away first leaves the field with its own, holding the text.
        m_controllerGoneConnection = connect(configured, &QObject::destroyed, this, [this] {
            m_config.controller = nullptr;
            // destroyed() comes from the QObject destructor, when the controller's own text is
            // already gone; m_lastText still has it.
            adoptController(nullptr, m_lastText);
        });
    }
    previousOwn.reset();
    m_lastText = m_controller->text();
    if (m_built) onControllerChanged();
}

void AppTextField::adoptSuffix(QWidget* suffix) {
    m_suffix = suffix;
    if (!suffix) return;
    // setParent() hides a widget, so the wish to be hidden is read beforehand. A fresh widget that
    // was never shown reports isHidden() too; the attribute tells it from one hidden by a call.
    const bool hidden = suffix->isHidden() && suffix->testAttribute(Qt::WA_WState_ExplicitShowHide);
    suffix->setParent(m_box);
    suffix->setVisible(!hidden);
    // The filter reports when the suffix is shown or hidden, and the row's margins then follow.
    suffix->installEventFilter(this);
}

void AppTextField::buildEditor() {
    QWidget* old = editor();
    // Read before the old editor is deleted, so that the new one can take over the focus at the
    // end.
    const bool hadFocus = old && old->hasFocus();
    const bool multi = !(m_config.maxLines == 1 && !m_config.expands);
    if (multi) {
        auto* plain = new FieldPlainTextEdit(m_box);
        plain->setFrameShape(QFrame::NoFrame);
        plain->setBackgroundVisible(false);
        plain->viewport()->setAutoFillBackground(false);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control here instead of inserting a tab character.
        plain->setTabChangesFocus(true);
        plain->document()->setDocumentMargin(0);
        // textChanged also fires for text set from code, which m_syncing filters out; the line
        // editor's textEdited fires for the user's edits alone.
        connect(plain, &QPlainTextEdit::textChanged, this, &AppTextField::onEditorEdited);
        // The document's size changes when lines are added or wrap differently, and the editor's
        // height has to follow.
        connect(plain->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &AppTextField::refreshLineCount);
        m_plain = plain;
        m_line = nullptr;
    } else {
        auto* line = new FieldLineEdit(m_box);
        line->setFrame(false);
        line->setAttribute(Qt::WA_MacShowFocusRect, false);
        connect(line, &QLineEdit::textEdited, this, &AppTextField::onEditorEdited);
        m_line = line;
        m_plain = nullptr;
    }
    QWidget* editorWidget = editor();
    editorWidget->installEventFilter(this);
    setFocusProxy(editorWidget);
    const int index = m_boxRow->indexOf(m_prefix) + 1;
    if (old) {
        m_boxRow->removeWidget(old);
        // The filter goes before the delete, so a focus-out sent during destruction does not reach
        // setFocused(), and the swap is not reported as a loss of focus.
        old->removeEventFilter(this);
        delete old;
    }
    // Row: prefix, gap, editor, gap, suffix.
    while (m_boxRow->count() > index) delete m_boxRow->takeAt(index);
    m_boxRow->addSpacing(kPrefixGap);
    m_boxRow->addWidget(editorWidget, 1);
    m_boxRow->addSpacing(kSuffixGap);
    // Emptying the row deleted the suffix's layout item but not the widget, which is still a child
    // of the box and goes back in.
    if (m_suffix) m_boxRow->addWidget(m_suffix, 0, Qt::AlignVCenter);
    {
        // With signals blocked and m_syncing set, filling a new editor does not pass for an edit,
        // so changed() is not emitted.
        const QSignalBlocker block(editorWidget);
        m_syncing = true;
        if (m_line) m_line->setText(text());
        if (m_plain) m_plain->setPlainText(text());
        m_syncing = false;
    }
    if (hadFocus) editorWidget->setFocus();
}

void AppTextField::applyStyle() {
    const auto m = metrics();
    const auto& input = inputTheme();
    const AppTextStyle style = effectiveTextStyle();
    const QFontMetricsF fm(style.font());
    // The taller of font height and style line spacing wins: 16.4 against 20 gives 20.
    const int lineHeight = static_cast<int>(std::ceil(std::max<qreal>(fm.height(), style.lineSpacing())));

    // Suffix: the row may have lost it when the editor was rebuilt or the suffix replaced.
    if (m_suffix && m_boxRow->indexOf(m_suffix) < 0) m_boxRow->addWidget(m_suffix, 0, Qt::AlignVCenter);

    const bool hasPrefix = !m_config.prefixIcon.isNull();
    m_prefix->setVisible(hasPrefix);
    static_cast<PrefixIcon*>(m_prefix)->set(m_config.prefixIcon, input.iconColor);
    // The gaps next to the editor exist only beside a prefix or a suffix.
    if (auto* gap = m_boxRow->itemAt(m_boxRow->indexOf(m_prefix) + 1); gap && gap->spacerItem()) {
        gap->spacerItem()->changeSize(hasPrefix ? kPrefixGap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    }
    // This also invalidates the row layout, without which the new spacer size above would not take
    // effect.
    refreshRowMargins();
    // The desktop style has its vertical padding in the row's margins, so the editor must not add
    // any.
    const int padV = m_desktop ? 0 : m.paddingVertical;

    if (m_line) {
        m_line->setFont(style.font());
        m_line->setTextMargins(0, padV, 0, padV);
        // The padding is part of the editor, so a press there reaches the text directly. Medium
        // size with a line height of 17 gives 17 + 2 * 10 = 37.
        m_line->setFixedHeight(lineHeight + 2 * padV);
        // The hints guide an input method such as an on-screen keyboard; changing what was typed
        // is left to the input formatters.
        m_line->setInputMethodHints(m_config.keyboardType == AppKeyboardType::number  ? Qt::ImhDigitsOnly
                                    : m_config.keyboardType == AppKeyboardType::phone ? Qt::ImhDialableCharactersOnly
                                    : m_config.keyboardType == AppKeyboardType::email ? Qt::ImhEmailCharactersOnly
                                    : m_config.keyboardType == AppKeyboardType::url   ? Qt::ImhUrlCharactersOnly
                                                                                      : Qt::ImhNone);
    }
    if (m_plain) {
        m_plain->setFont(style.font());
        static_cast<FieldPlainTextEdit*>(m_plain)->setPadding(padV);
    }
    // Field, box and editor must all be allowed to grow, or the extra height would stop at the
    // first one that is fixed.
    setSizePolicy(QSizePolicy::Expanding, m_config.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_box->setSizePolicy(QSizePolicy::Expanding, m_config.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    if (m_plain) m_plain->setSizePolicy(QSizePolicy::Expanding, m_config.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_column->setStretchFactor(m_box, m_config.expands ? 1 : 0);

    m_topLabel->setText(m_config.label);
    // Under the desktop style the label stands above the box; otherwise paintBox() draws it or
    // refreshFloat() uses it as the hint.
    m_topLabel->setVisible(m_desktop && !m_config.label.isEmpty());
    m_topLabel->setContentsMargins(0, 0, 0, kSupportGap);

    applyEditorLook();
    // Comes after font and padding are set, because the editor's height is computed from both.
    refreshLineCount();
    refreshSupport();
    refreshFloat();
    refreshHalo();
    m_box->update();
}

void AppTextField::refreshRowMargins() {
    // Asks isHidden() rather than isVisible(), which would be false for any suffix while the
    // window is not on screen yet.
    const bool suffixShown = m_suffix && !m_suffix->isHidden();
    if (auto* ed = editor()) {
        if (auto* gap = m_boxRow->itemAt(m_boxRow->indexOf(ed) + 1); gap && gap->spacerItem()) {
            gap->spacerItem()->changeSize(suffixShown ? kSuffixGap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        }
    }
    if (m_desktop) {
        m_boxRow->setContentsMargins(kDesktopPadding);
    } else {
        const auto m = metrics();
        // Moves the row down by the room kept for the floated label, so the editor stays inside
        // the border.
        const int extra = static_cast<int>(labelExtraTop());
        // A suffix (a clear button) brings its own room and sits near the edge.
        m_boxRow->setContentsMargins(m.paddingHorizontal, extra, suffixShown ? kSuffixGap : m.paddingHorizontal, 0);
    }
    m_boxRow->invalidate();
}

void AppTextField::applyEditorLook() {
    QWidget* ed = editor();
    if (!ed) return;
    const auto& input = inputTheme();
    QPalette pal = ed->palette();
    const QColor text = textColor();
    const QColor hint = m_config.variant == AppInputVariant::embedded ? appTheme().status.subtleText() : input.hintColor;
    // The three groups are set alike, so a disabled or inactive field does not fall back on
    // platform colours; textColor() has already taken the disabled state into account.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // A transparent base lets the fill painted by the box show through the editor.
        pal.setColor(group, QPalette::Base, Qt::transparent);
        pal.setColor(group, QPalette::Window, Qt::transparent);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::PlaceholderText, hint);
        pal.setColor(group, QPalette::Highlight, withOpacity(appTheme().scheme.primary, 0.45));
        pal.setColor(group, QPalette::HighlightedText, appTheme().scheme.onSurface);
    }
    ed->setPalette(pal);
    if (m_line) m_line->setReadOnly(m_config.readOnly);
    if (m_plain) {
        m_plain->setReadOnly(m_config.readOnly);
        // The text is painted in the viewport, so that widget gets the palette as well.
        m_plain->viewport()->setPalette(pal);
    }
}

void AppTextField::refreshSupport() {
    const auto& input = inputTheme();
    const QString error = shownError();
    const QString helper = shownHelper();
    const QString counter = shownCounter();
    m_helper->setText(helper);
    m_helper->setVisible(!helper.isEmpty());
    setLabelColor(m_helper, appTheme().status.mutedText());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    setLabelColor(m_error, m_desktop ? appAccentSwatch().error : input.errorColor);
    m_counter->setText(counter);
    m_counter->setVisible(!counter.isEmpty());
    setLabelColor(m_counter, appTheme().status.mutedText());
    const bool any = !error.isEmpty() || !helper.isEmpty() || !counter.isEmpty();
    // With nothing to show, the footer is hidden as a whole and its top gap takes no room either.
    m_footer->setVisible(any);
    // The side margins line the footer up with the text inside the box.
    const int side = m_desktop ? 0 : metrics().paddingHorizontal;
    m_footer->layout()->setContentsMargins(side, kSupportGap, side, 0);
}

void AppTextField::refreshFloat() {
    const bool floating = m_focused || !text().isEmpty();
    // Without a floating label the value jumps, so it is already right if a label appears later
    // and nothing slides in from a stale position.
    if (hasFloatingLabel()) m_float->animateTo(floating ? 1.0 : 0.0);
    else m_float->jumpTo(floating ? 1.0 : 0.0);
    // A resting label sits where the hint would be; the hint shows once the label has floated.
    QString hint = m_config.hint;
    // An embedded field draws no label, so the label stands in for a missing hint.
    if (m_config.variant == AppInputVariant::embedded && hint.isEmpty()) hint = m_config.label;
    if (hasFloatingLabel() && !floating) hint.clear();
    if (m_line) m_line->setPlaceholderText(hint);
    if (m_plain) m_plain->setPlaceholderText(hint);
    m_box->update();
}

void AppTextField::refreshHalo() {
    const bool on = showsFocusHalo();
    m_halo->animateTo(on ? kHaloOpacity : 0.0);
}

void AppTextField::refreshLineCount() {
    if (!m_plain || m_config.expands) {
        if (m_plain) {
            // Lifts the fixed height that an earlier pass may have set, or the editor could not
            // fill its parent.
            m_plain->setMinimumHeight(0);
            m_plain->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        return;
    }
    const QFontMetrics fm(m_plain->font());
    const int lineSpacing = fm.lineSpacing();
    int lines = 0;
    for (QTextBlock block = m_plain->document()->begin(); block.isValid(); block = block.next()) {
        // A block is a paragraph and may wrap to several lines. One that has no layout yet, or an
        // empty one, counts as a line.
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    const int minLines = std::max(1, m_config.minLines.value_or(1));
    // The minimum wins over a smaller maximum: 3 and 2 give 3. No maximum means no limit.
    const int maxLines = std::max(minLines, m_config.maxLines.value_or(INT_MAX));
    const int shown = std::clamp(lines, minLines, maxLines);
    const int padV = m_desktop ? 0 : metrics().paddingVertical;
    // Three lines with a spacing of 17 and a padding of 10 give 51 + 20 + 2 = 73. With limits of 3
    // and 6, a text of 8 lines gets the height of 6 and a scroll bar.
    const int height = shown * lineSpacing + 2 * padV + 2;
    // Set only when it differs, because a resize of the editor comes back here through
    // eventFilter().
    if (m_plain->height() != height || m_plain->minimumHeight() != height) m_plain->setFixedHeight(height);
    m_plain->setVerticalScrollBarPolicy(lines > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QString AppTextField::formatted(const QString& previous, const QString& next) const {
    QString out = next;
    // The formatters run in list order, each on the result of the one before, and the length limit
    // comes last so that none of them can exceed it.
    for (const auto& formatter : m_config.inputFormatters) {
        if (formatter) out = formatter(out);
    }
    if (m_config.maxLength && *m_config.maxLength >= 0) {
        const int max = *m_config.maxLength;
        // With a limit of 5, typing into "hello" gives "hello" back unchanged, while pasting
        // "loyd" after "hel" is cut to "hello". A negative limit is ignored.
        if (characterCount(out) > max) {
            // A full field refuses more input; otherwise the new text is cut at the limit.
            out = characterCount(previous) == max ? previous : truncateCharacters(out, max);
        }
    }
    return out;
}

void AppTextField::onEditorEdited() {
    if (m_syncing) return;
    QString next;
    int cursor = 0;
    if (m_line) {
        next = m_line->text();
        cursor = m_line->cursorPosition();
    } else if (m_plain) {
        next = m_plain->toPlainText();
        cursor = m_plain->textCursor().position();
    } else {
        return;
    }
    const QString result = formatted(m_lastText, next);
    if (result != next) {
        // Moves the caret back by as many characters as the formatting removed. Typing "a" into
        // "123" after the 2 gives "12a3" with the caret at 3; a digits-only result "123" puts it
        // at 2.
        cursor = std::clamp(cursor - static_cast<int>(next.size() - result.size()), 0, static_cast<int>(result.size()));
        // A fully refused edit takes the caret from the controller, which still holds the value
        // stored before this edit.
        if (result == m_lastText && m_controller) cursor = m_controller->cursorPosition();
        m_syncing = true;
        if (m_line) {
            m_line->setText(result);
            m_line->setCursorPosition(cursor);
        } else {
            m_plain->setPlainText(result);
            QTextCursor c = m_plain->textCursor();
            c.setPosition(cursor);
            m_plain->setTextCursor(c);
        }
        m_syncing = false;
    }
    // The controller's changed() still reaches other listeners, but this field ignores it, as its
    // editor already shows the result.
    m_syncing = true;
    if (m_controller) m_controller->setValue(result, cursor);
    m_syncing = false;
    // Compared before m_lastText is overwritten. A pure caret change updates the controller
    // without emitting the field's changed().
    const bool textChanged = result != m_lastText;
    m_lastText = result;
    refreshSupport();
    refreshFloat();
    // Emitted last, when editor, controller and m_lastText agree, so a listener may read the field
    // or set its text.
    if (textChanged) emit changed(result);
}

// Carries the controller's value into the editor. The field's changed() is not emitted here, so it
// stands for edits made in the editor.
void AppTextField::onControllerChanged() {
    if (m_syncing || !m_controller) return;
    const QString value = m_controller->text();
    const int cursor = m_controller->cursorPosition();
    m_syncing = true;
    if (m_line) {
        // Setting equal text again would throw away the undo history, so a mere caret change
        // leaves the text alone.
        if (m_line->text() != value) m_line->setText(value);
        m_line->setCursorPosition(cursor);
    } else if (m_plain) {
        if (m_plain->toPlainText() != value) m_plain->setPlainText(value);
        QTextCursor c = m_plain->textCursor();
        // The editor may hold fewer characters than the controller, as it turns "\r\n" into one
        // line break, so the position is limited to its own text.
        c.setPosition(std::clamp(cursor, 0, static_cast<int>(m_plain->toPlainText().size())));
        m_plain->setTextCursor(c);
    }
    m_syncing = false;
    m_lastText = value;
    refreshSupport();
    refreshFloat();
}

void AppTextField::setFocused(bool focused) {
    if (focused == m_focused) return;
    m_focused = focused;
    if (focused) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        // Looked up anew at each focus, because the field may have moved to another window since.
        // The filter stays just as long as the focus, the one time a resize can matter for the
        // halo.
        m_watchedWindow = window();
        if (m_watchedWindow) m_watchedWindow->installEventFilter(this);
    } else if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = nullptr;
    }
    refreshFloat();
    refreshHalo();
    m_box->update();
    // Sent after the refreshes, so listeners find the field already in its new state.
    emit focusChanged(focused);
}

bool AppTextField::event(QEvent* event) {
    const auto type = event->type();
    // Whether the desktop style applies may change with a new parent, with the first show or by
    // its own event, so it is looked up again at each; applyStyle() runs only if the answer
    // differs.
    if (type == QEvent::ParentChange || type == QEvent::Show || type == DesktopStyleScope::styleChangedEvent()) {
        const bool desktop = DesktopStyleScope::appliesTo(this);
        if (desktop != m_desktop) {
            m_desktop = desktop;
            applyStyle();
        }
    }
    if (type == QEvent::EnabledChange) {
        // The enabled state affects only the editor's colours and what the box paints, so the full
        // style pass is not needed.
        applyEditorLook();
        m_box->update();
    }
    // Autofocus acts on every show, not just the first, unless the field already has focus.
    if (type == QEvent::Show && m_config.autofocus && !m_focused) {
        if (auto* ed = editor()) ed->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::event(event);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor()) {
        // The editor holds the real focus, so the field learns of it here. A resize of a
        // multi-line editor can wrap its text differently, so it recounts the lines.
        if (event->type() == QEvent::FocusIn) setFocused(true);
        else if (event->type() == QEvent::FocusOut) setFocused(false);
        else if (event->type() == QEvent::Resize && m_plain) refreshLineCount();
    } else if (watched == m_suffix && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        // These two events report the suffix's own state even while the window is not visible, so
        // the margins are right by the first paint.
        refreshRowMargins();
    } else if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        refreshHalo();
    }
    // The base class returns false, so the watched widgets still handle these events themselves.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
