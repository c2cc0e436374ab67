/*
 * Implements a select field as a pressable trigger with a painted row inside it and a menu created
 * anew for each opening. Setters and state changes store their value and end in refresh(), which
 * pushes the derived state to the trigger and schedules a repaint; the painted row then pulls its
 * look, text and chevron angle from the field. A tap leads to openMenu(), whose menu reports back
 * through two signals: the chosen index, which may change the value, and the closing, which resets
 * the open state. The field is open exactly between the two setOpen() calls made there.
 */
#include "app/ui/widgets/app_select_field.h"

#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/ui/widgets/app_tween.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kHeight = 34;
constexpr int kPaddingHorizontal = 13;
constexpr int kLeadingIconSize = 15;
constexpr int kGap = 6;
constexpr int kChevronSize = 14;
constexpr int kMenuGap = 6;
constexpr int kStandardMenuMaxWidth = 280;
constexpr int kMenuMaxWidth = 280;

// Both the painting and naturalWidth() use this font. If they differed, the measured width would
// no longer fit the painted text.
QFont triggerFont() {
    return AppTextStyle{.size = 13, .weight = 800, .lineHeight = 1.2, .textFallbacks = false}.font();
}

}  // namespace

// The painted row inside the trigger: fill, border, icon, text and chevron.
class AppSelectTriggerContent : public QWidget {
public:
    explicit AppSelectTriggerContent(AppSelectField* field) : QWidget(nullptr), m_field(field) {
        // The row covers the trigger, so it lets mouse events through for the trigger to see hover
        // and taps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto look = m_field->triggerLook();
        // The pen is centred on the outline, so the box shrinks by half the border width to keep
        // the stroke inside the widget. A 1.5 px focus border insets it by 0.75 px.
        const qreal inset = look.border.width / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QPainterPath pill;
        pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
        p.fillPath(pill, look.fill);
        p.setPen(QPen(look.border.color, look.border.width));
        p.drawPath(pill);

        const QColor light = appTheme().status.lightText();
        qreal x = kPaddingHorizontal;
        const qreal cy = height() / 2.0;
        if (!m_field->m_leadingIcon.isNull()) {
            m_field->m_leadingIcon.paint(p, QRectF(x, cy - kLeadingIconSize / 2.0, kLeadingIconSize, kLeadingIconSize), light);
            x += kLeadingIconSize + kGap;
        }
        // The text runs from x to the gap before the chevron. At a width of 200 it ends at 200 -
        // 13 - 14 - 6 = 167; with an icon it starts at 13 + 15 + 6 = 34 and gets 133 px. In a very
        // narrow field the difference turns negative, hence the clamp to 0.
        const qreal right = width() - kPaddingHorizontal - kChevronSize - kGap;
        paintElidedText(p, QRectF(x, 0, std::max<qreal>(0, right - x), height()), m_field->shownText(), triggerFont(), light, 2);

        const QRectF chevron(width() - kPaddingHorizontal - kChevronSize, cy - kChevronSize / 2.0, kChevronSize, kChevronSize);
        p.save();
        // Moving the origin to the chevron's centre makes it turn in place. A turn of 0.5, halfway
        // through the animation, gives 90 degrees, and 1 points it up.
        p.translate(chevron.center());
        p.rotate(180.0 * m_field->chevronTurn());
        p.translate(-chevron.center());
        AppIcon(AppGlyph::chevronDown).paint(p, chevron, light);
        p.restore();
    }

private:
    AppSelectField* m_field;
};

AppSelectField::AppSelectField(QWidget* parent)
    : QWidget(parent),
      m_trigger(new AppPressable(nullptr, this)),
      m_content(new AppSelectTriggerContent(this)),
      m_chevron(new AppTween(0.0, AppMotion::kChevronTurnMs, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_trigger);
    m_trigger->setChild(m_content);
    m_trigger->setBorderRadius(999);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(m_width);
    connect(m_trigger, &AppPressable::tapped, this, &AppSelectField::onTriggerTapped);
    connect(m_trigger, &AppPressable::hoveredChanged, this, &AppSelectField::refresh);
    connect(m_trigger, &AppPressable::focusChanged, this, [this](bool focused) {
        m_focused = focused;
        refresh();
    });
    // Each animation step repaints only the row; the trigger's shadow and the tooltips do not
    // depend on the chevron.
    connect(m_chevron, &AppTween::valueChanged, m_content, qOverload<>(&QWidget::update));
    refresh();
}

AppSelectField::~AppSelectField() {
    // The menu is a child; it must not report its closing to a field that is being destroyed.
    if (m_menu) {
        m_menu->disconnect(this);
        delete m_menu;
    }
}

// The current value is kept even if no new option has it. The field then shows the placeholder,
// and the value shows again once a matching option is set.
void AppSelectField::setOptions(const AppSelectOptions& options) {
    m_options = options;
    updateGeometry();
    refresh();
}

// Does not emit changed(), so a caller can set the value from its own state without hearing it
// back. Only a choice in the menu emits.
void AppSelectField::setValue(const QVariant& value) {
    m_value = value;
    updateGeometry();
    refresh();
}

void AppSelectField::setLabel(const QString& label) {
    m_label = label;
    m_trigger->setSemanticLabel(label);
}

void AppSelectField::setLeadingIcon(const AppIcon& icon) {
    m_leadingIcon = icon;
    updateGeometry();
    refresh();
}

void AppSelectField::setFieldWidth(int width) {
    m_width = std::max(0, width);
    setMaximumWidth(m_width);
    updateGeometry();
}

void AppSelectField::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    updateGeometry();
    refresh();
}

void AppSelectField::setValuePrefix(const QString& prefix) {
    m_valuePrefix = prefix;
    updateGeometry();
    refresh();
}

// Compares by value, so with duplicate values the first option wins. Returns -1 when nothing
// matches, which also covers an empty list.
int AppSelectField::selectedIndex() const {
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options[i].value == m_value) return i;
    }
    return -1;
}

QString AppSelectField::shownText() const {
    const int index = selectedIndex();
    return index >= 0 ? m_valuePrefix + m_options[index].label : m_placeholder;
}

// isEnabled() is also false when an ancestor is disabled, so a disabled form blocks the field too.
bool AppSelectField::isInteractive() const { return isEnabled() && !m_options.isEmpty(); }

bool AppSelectField::isDesktopStyle() const { return DesktopStyleScope::desktopThemeApplies(this); }

// Border and shadow follow a priority: focus first, then open, then the resting look, where hover
// only strengthens the border. The fill ignores focus, so a field both focused and open has the
// open fill with the focus border and ring.
AppSelectTriggerLook AppSelectField::triggerLook() const {
    const QColor accent = appTheme().status.accent();
    const QColor white = Qt::white;
    const bool hovered = m_trigger->isHovered();
    AppSelectTriggerLook look;
    look.fill = m_open ? withOpacity(accent, 0.14) : withOpacity(white, hovered ? 0.18 : 0.12);
    if (m_focused) look.border = {1.5, appColor(AppPalette::kLightAccent)};
    else if (m_open) look.border = {1.0, withOpacity(accent, 0.72)};
    else look.border = {1.0, withOpacity(white, hovered ? 0.34 : 0.22)};
    if (m_focused) look.shadow = AppShadow{.color = appColor(AppPalette::kLightAccent, 0.18), .blur = 0, .spread = 2, .radius = kHeight / 2.0};
    else if (m_open) look.shadow = AppShadow{.color = withOpacity(accent, 0.10), .blur = 10, .spread = 1, .radius = kHeight / 2.0};
    return look;
}

qreal AppSelectField::chevronTurn() const { return m_chevron->as<qreal>(); }

// Adds up the same parts that the row paints, so a change to the paint layout has to be made here
// too. Without an icon the fixed parts take 26 + 6 + 14 = 46 px; a text of 60.3 px gives 106.3,
// rounded up to 107, plus one spare pixel makes 108. An icon adds 21.
int AppSelectField::naturalWidth() const {
    qreal w = 2 * kPaddingHorizontal + kGap + kChevronSize + textWidth(shownText(), triggerFont());
    if (!m_leadingIcon.isNull()) w += kLeadingIconSize + kGap;
    return static_cast<int>(std::ceil(w)) + 1;
}

QSize AppSelectField::sizeHint() const { return {std::min(m_width, naturalWidth()), kHeight}; }

QSize AppSelectField::minimumSizeHint() const {
    // Leaves 24 px for the text when there is no icon: 26 + 6 + 14 + 24 = 70, or the field width
    // if that is smaller.
    return {std::min(m_width, 2 * kPaddingHorizontal + kGap + kChevronSize + 24), kHeight};
}

bool AppSelectField::event(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A menu left open over a disabled field would still offer choices, so it closes with the
        // field. The event also arrives when an ancestor is disabled.
        if (!isEnabled() && m_menu) m_menu->close();
        refresh();
    }
    return QWidget::event(event);
}

// In the standard style a tap toggles the menu; in the desktop style it can only open one.
void AppSelectField::onTriggerTapped() {
    if (!isInteractive()) return;
    if (isDesktopStyle()) {
        // The flyout stays single: a tap while it is open opens no second one.
        if (m_menu) return;
        openMenu();
        return;
    }
    if (m_menu) {
        m_menu->close();
        return;
    }
    openMenu();
}

void AppSelectField::openMenu() {
    if (m_menu || !isInteractive()) return;
    const bool desktop = isDesktopStyle();
    const int selected = selectedIndex();
    QList<AppOptionMenuItem> items;
    // The menu gets labels and a selected mark but no values, so it answers with an index into
    // m_options.
    for (int i = 0; i < m_options.size(); ++i) items.push_back({m_options[i].label, i == selected});
    auto* menu = new AppOptionMenu(desktop ? AppOptionMenuStyle::desktopFlyout : AppOptionMenuStyle::select, items,
                                   isInteractive(), m_trigger);
    m_menu = menu;
    connect(menu, &AppOptionMenu::chosen, this, [this](int index) {
        // The options can change while the menu is open, so the index is checked against the
        // current list before it is used.
        if (index < 0 || index >= m_options.size() || !isInteractive()) return;
        const QVariant chosen = m_options[index].value;
        if (chosen == m_value) return;
        // The value is stored before the signal, so a slot that reads value() or shownText()
        // already sees the new choice.
        setValue(chosen);
        emit changed(chosen);
    });
    connect(menu, &AppOptionMenu::closed, this, [this] {
        // Cleared before setOpen() emits, so a slot of openChanged(false) finds menu() null and
        // the next tap can open a new menu.
        m_menu = nullptr;
        setOpen(false);
    });
    setOpen(true);
    // A trigger that is not visible may not have been laid out yet, so its width counts as 0.
    const int triggerWidth = m_trigger->isVisible() ? m_trigger->width() : 0;
    // The flyout may grow with a wide trigger, the standard menu may not. A trigger of 320 px
    // passes 320 and 320 for the flyout but 280 and 280 for the standard menu; one of 200 px
    // passes 200 and 280 for both.
    if (desktop) menu->popup(kMenuGap, triggerWidth, std::max(triggerWidth, kMenuMaxWidth));
    else menu->popup(kMenuGap, std::min(triggerWidth, kStandardMenuMaxWidth), kStandardMenuMaxWidth);
}

void AppSelectField::setOpen(bool open) {
    // Repeated calls with the same state stop here, so openChanged() fires once per real change.
    // m_open is set before refresh() because triggerLook() reads it.
    if (open == m_open) return;
    m_open = open;
    m_chevron->animateTo(open ? 1.0 : 0.0);
    refresh();
    emit openChanged(open);
}

// Needed after any change that affects the text, the look or whether the field can be used, since
// the trigger holds copies of the tap state and shadow.
void AppSelectField::refresh() {
    m_trigger->setTapEnabled(isInteractive());
    m_trigger->setShadow(triggerLook().shadow);
    m_content->setToolTip(shownText());
    setToolTip(shownText());
    m_content->update();
}

}  // namespace corvane
