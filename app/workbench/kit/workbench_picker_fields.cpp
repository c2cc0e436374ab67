/*
 * Builds the small widgets of a picker dialog: a select in two styles, a labelled row, a caption,
 * an eliding label and a turning chevron. The select wraps one of two inner widgets, fixed at
 * construction by the menu-style flag, and forwards values, text and change events to and from it.
 * The label and the chevron paint themselves from their own state, so their setters must schedule
 * a repaint, directly or through the tween.
 */
#include "app/workbench/kit/workbench_picker_fields.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dropdown.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_tween.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace corvane {

// The config is moved into the member and read from there on, since the parameter is empty after
// the move. The change handlers look up onChanged when they run, so a config without a callback is
// fine.
WorkbenchPickerSelect::WorkbenchPickerSelect(WorkbenchPickerSelectConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_config.menuStyle) {
        m_menu = new AppSelectField(this);
        m_menu->setFieldWidth(kMenuMaxWidth);
        // With no options the placeholder says so; otherwise the hint invites a choice.
        m_menu->setPlaceholder(m_config.options.isEmpty() ? kAppSelectPlaceholder : m_config.hint);
        m_menu->setLabel(m_config.hint);
        m_menu->setValuePrefix(m_config.valuePrefix);
        m_menu->setOptions(m_config.options);
        m_menu->setValue(m_config.value);
        connect(m_menu, &AppSelectField::changed, this, [this](const QVariant& v) {
            if (m_config.onChanged) m_config.onChanged(v);
        });
        row->addWidget(m_menu);
    } else {
        m_dropdown = new AppDropdown(this);
        m_dropdown->setSemanticLabel(m_config.hint);
        m_dropdown->setItems(m_config.options);
        m_dropdown->setValue(m_config.value);
        connect(m_dropdown, &AppDropdown::changed, this, [this](const QVariant& v) {
            // The pick is written back before the callback runs, so value() and shownText()
            // already give the new choice inside onChanged.
            m_dropdown->setValue(v);
            if (m_config.onChanged) m_config.onChanged(v);
        });
        row->addWidget(m_dropdown);
    }
    // The trailing stretch takes the spare width and keeps the control at the left.
    row->addStretch(1);
}

void WorkbenchPickerSelect::setValue(const QVariant& value) {
    m_config.value = value;
    if (m_menu) m_menu->setValue(value);
    if (m_dropdown) m_dropdown->setValue(value);
}

// Reads the live widget, not m_config.value, which setValue() updates but a pick by the user does
// not.
QVariant WorkbenchPickerSelect::value() const { return m_menu ? m_menu->value() : m_dropdown->value(); }

QString WorkbenchPickerSelect::shownText() const {
    if (m_menu) return m_menu->shownText();
    const QString text = m_dropdown->shownText();
    // A dropdown with no text to show falls back to the hint.
    return text.isEmpty() ? m_config.hint : text;
}

// Adding the select to the layout makes this row its Qt parent, so the row deletes it.
WorkbenchPickerField::WorkbenchPickerField(const QString& label, WorkbenchPickerSelect* select, QWidget* parent)
    : QWidget(parent), m_select(select) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = appLabel(label, appTheme().text.body.withColor(appTheme().scheme.secondaryText), this);
    m_label->setFixedWidth(kLabelWidth);
    row->addWidget(m_label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Stretch 1 gives this cell the width left of the label column, while the alignment keeps the
    // select at its own size within it.
    row->addWidget(m_select, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QLabel* workbenchPickerCaption(const QString& text, QWidget* parent) {
    const AppTextStyle style = appTheme().text.smallBody.withWeight(700).withColor(appTheme().scheme.secondaryText);
    return appLabel(text, style, parent);
}

WorkbenchOneLineLabel::WorkbenchOneLineLabel(const QString& text, bool selected, int maxWidth, QWidget* parent)
    : QWidget(parent), m_text(text), m_selected(selected), m_maxWidth(maxWidth) {
    setToolTip(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setMaximumWidth(maxWidth);
}

// The weight changes with the selection and so does the text width, hence updateGeometry() for the
// layout besides update() for the paint.
void WorkbenchOneLineLabel::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    updateGeometry();
    update();
}

// Measuring, eliding and painting all take their font from here; a different font in one of them
// would cut the text at the wrong place.
QFont WorkbenchOneLineLabel::currentFont() const {
    return appTheme().text.body.withWeight(m_selected ? 700 : 500).font();
}

QString WorkbenchOneLineLabel::shownText() const {
    return QFontMetrics(currentFont()).elidedText(m_text, Qt::ElideRight, std::min(width(), m_maxWidth));
}

// With a maximum of 200, a text 120 px wide asks for 121, and one of 260 px asks for 200 and is
// elided when painted.
QSize WorkbenchOneLineLabel::sizeHint() const {
    const QFontMetrics metrics(currentFont());
    return {std::min(metrics.horizontalAdvance(m_text) + 1, m_maxWidth), metrics.height()};
}

void WorkbenchOneLineLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(currentFont());
    p.setPen(m_selected ? appColor(AppPalette::kMainText) : appColor(AppPalette::kMutedText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// The tween starts at its end value, so a chevron created expanded appears turned without an
// animation.
WorkbenchExpandChevron::WorkbenchExpandChevron(bool expanded, QWidget* parent)
    : QWidget(parent), m_expanded(expanded), m_turn(new AppTween(expanded ? 1.0 : 0.0, kTurnMs, this)) {
    QEasingCurve outCubic(QEasingCurve::BezierSpline);
    // The curve starts implicitly at (0, 0); the two control points give a fast start and a soft
    // stop, and the segment must end at (1, 1).
    outCubic.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    m_turn->setEasingCurve(outCubic);
    connect(m_turn, &AppTween::valueChanged, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
}

void WorkbenchExpandChevron::setExpanded(bool expanded) {
    if (m_expanded == expanded) return;
    m_expanded = expanded;
    m_turn->animateTo(expanded ? 1.0 : 0.0);
}

qreal WorkbenchExpandChevron::turn() const { return m_turn->as<qreal>(); }

void WorkbenchExpandChevron::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Rotation works about the origin, so the centre is moved there and back. At turn() 0.5 the
    // glyph stands at 90 degrees.
    p.translate(centre);
    p.rotate(180.0 * turn());
    p.translate(-centre);
    paintGlyph(p, AppGlyph::chevronDown, QRectF(rect()), appColor(AppPalette::kMutedText));
}

}  // namespace corvane
