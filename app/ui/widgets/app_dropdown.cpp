/*
 * Draws a compact selection field and opens an option menu from it. The widget paints the box, an
 * AppPressable inside it takes the taps, and a row within that paints label and arrow from the
 * dropdown's current state. Setters, style changes and enabling all run through refresh(), which
 * brings size, press behaviour and painting in line. toggleMenu() opens or closes the menu; a
 * chosen index is turned back into a value, stored and then announced with changed().
 */
#include "app/ui/widgets/app_dropdown.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_text_paint.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace corvane {

namespace {

constexpr int kHeight = 30;
constexpr int kDesktopHeight = 32;
constexpr int kPaddingHorizontal = 8;
constexpr int kArrowSize = 24;
constexpr int kDesktopChevronSize = 12;
constexpr int kRadius = 8;
constexpr int kDesktopRadius = 4;

QFont rowFont() { return AppTextStyle{.size = 12, .weight = 400, .lineHeight = 1.2, .textFallbacks = false}.font(); }

QFont desktopFont() { return AppTextStyle{.size = 13, .weight = 400, .lineHeight = 1.2, .textFallbacks = false}.font(); }

}  // namespace

// The visible row: label and arrow (or the desktop chevron).
class AppDropdownRow : public QWidget {
public:
    explicit AppDropdownRow(AppDropdown* dropdown) : QWidget(nullptr), m_dropdown(dropdown) {
        // The row only paints; mouse events pass through to the pressable around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool enabled = m_dropdown->isEnabled();
        const bool desktop = m_dropdown->isDesktopStyle();
        const QColor color = !enabled ? appTheme().scheme.disabled
                             : desktop ? appTheme().status.lightText()
                                       : QColor(Qt::white);
        const int pad = desktop ? 11 : kPaddingHorizontal;
        const int arrow = desktop ? kDesktopChevronSize : kArrowSize;
        const QRectF arrowRect(width() - pad - arrow, (height() - arrow) / 2.0, arrow, arrow);
        // At a row width of 200 in the compact style, the arrow starts at 168 and the text gets
        // 168 - 8 - 4 = 156 px from x = 8. The max keeps very narrow rows from giving a negative
        // width.
        paintElidedText(p, QRectF(pad, 0, std::max<qreal>(0, arrowRect.left() - pad - 4), height()),
                        m_dropdown->shownText(), desktop ? desktopFont() : rowFont(), color, 1);
        AppIcon(desktop ? AppGlyph::chevronDown : AppGlyph::arrowDropDown).paint(p, arrowRect, color);
    }

private:
    AppDropdown* m_dropdown;
};

AppDropdown::AppDropdown(QWidget* parent) : QWidget(parent), m_pressable(new AppPressable(nullptr, this)) {
    installAppAccessibility();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_pressable);
    m_pressable->setChild(new AppDropdownRow(this));
    m_pressable->setBorderRadius(kRadius);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_pressable, &AppPressable::tapped, this, &AppDropdown::toggleMenu);
    // refresh() depends on m_desktop, so the style is settled first.
    m_desktop = DesktopStyleScope::appliesTo(this);
    refresh();
}

AppDropdown::~AppDropdown() {
    if (m_menu) {
        // Disconnected first, so that no signal sent while the menu is deleted runs a lambda on
        // this half-destroyed widget.
        m_menu->disconnect(this);
        delete m_menu;
    }
}

void AppDropdown::setItems(const AppSelectOptions& items) {
    m_items = items;
    refresh();
}

void AppDropdown::setValue(const QVariant& value) {
    m_value = value;
    refresh();
}

void AppDropdown::setSemanticLabel(const QString& label) {
    m_semanticLabel = label;
    m_pressable->setSemanticLabel(label);
}

QString AppDropdown::shownText() const {
    QString found;
    // Matches are counted because duplicate values make the label ambiguous: two items with the
    // current value show an empty field.
    int matches = 0;
    for (const auto& item : m_items) {
        if (item.value == m_value) {
            found = item.label;
            ++matches;
        }
    }
    return matches == 1 ? found : QString();
}

QSize AppDropdown::sizeHint() const {
    qreal label = 0;
    // Measures every label, not just the current one, so the width stays the same when the
    // selection changes.
    for (const auto& item : m_items) label = std::max(label, textWidth(item.label, m_desktop ? desktopFont() : rowFont()));
    const int pad = m_desktop ? 11 : kPaddingHorizontal;
    const int arrow = m_desktop ? kDesktopChevronSize : kArrowSize;
    // Adds both paddings, the arrow, the 4 px gap before it and the two 1 px layout margins: a 60
    // px label in the compact style gives 60 + 16 + 24 + 4 + 2 = 106. This must stay in step with
    // the row's paintEvent, or the widest label is cut.
    return {static_cast<int>(std::ceil(label)) + 2 * pad + arrow + 4 + 2, m_desktop ? kDesktopHeight : kHeight};
}

bool AppDropdown::event(QEvent* event) {
    const auto type = event->type();
    // The style depends on where the widget sits, so it is looked up again when it is moved, shown
    // or told of a change.
    if (type == QEvent::ParentChange || type == QEvent::Show || type == DesktopStyleScope::styleChangedEvent()) {
        const bool desktop = DesktopStyleScope::appliesTo(this);
        if (desktop != m_desktop) {
            m_desktop = desktop;
            refresh();
        }
    }
    if (type == QEvent::EnabledChange) {
        // A menu left open would still offer choices for a disabled field.
        if (!isEnabled() && m_menu) m_menu->close();
        refresh();
    }
    return QWidget::event(event);
}

void AppDropdown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_desktop ? kDesktopRadius : kRadius;
    // Half a pixel inwards, the 1 px border falls on whole pixels: a width of 100 gives edges at
    // 0.5 and 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    const QColor fill = m_desktop ? appAccentSwatch().surfaceAlt : appTheme().scheme.surface;
    p.fillPath(shape, isEnabled() ? fill : withOpacity(fill, 0.6));
    p.setPen(QPen(appTheme().status.border(), 1.0));
    p.drawPath(shape);
}

void AppDropdown::toggleMenu() {
    if (!isEnabled()) return;
    if (m_menu) {
        m_menu->close();
        return;
    }
    QList<AppOptionMenuItem> items;
    // Only the desktop flyout marks the current item.
    for (const auto& item : m_items) items.push_back({item.label, m_desktop && item.value == m_value});
    auto* menu = new AppOptionMenu(m_desktop ? AppOptionMenuStyle::desktopFlyout : AppOptionMenuStyle::dropdown, items,
                                   isEnabled(), m_pressable);
    m_menu = menu;
    connect(menu, &AppOptionMenu::chosen, this, [this](int index) {
        // Checked again at the time of choice: the items or the enabled state may have changed
        // while the menu was open.
        if (index < 0 || index >= m_items.size() || !isEnabled()) return;
        // Copied, since a slot of changed() may call setItems() and replace the list.
        const QVariant value = m_items[index].value;
        // The combo box reports only a present value.
        if (m_desktop && !value.isValid()) return;
        // Stored before the signal, so listeners already read the new value(). Choosing the
        // current item again emits too.
        setValue(value);
        emit changed(value);
    });
    // Cleared on closing rather than on deletion, so the next tap opens a new menu instead of
    // closing the old one.
    connect(menu, &AppOptionMenu::closed, this, [this] { m_menu = nullptr; });
    menu->popup(m_desktop ? 4 : 0, width(), std::max(width(), 320));
}

void AppDropdown::refresh() {
    m_pressable->setTapEnabled(isEnabled());
    m_pressable->setBorderRadius(m_desktop ? kDesktopRadius : kRadius);
    m_pressable->setMotionEnabled(!m_desktop);
    setFixedHeight(m_desktop ? kDesktopHeight : kHeight);
    updateGeometry();
    update();
    // The row is a widget of its own that reads the dropdown's state when painting, so it needs
    // its own update.
    m_pressable->child()->update();
}

}  // namespace corvane
