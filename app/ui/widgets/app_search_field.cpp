/*
 * Wraps a text field with a search icon and a clear button that is shown only while there is text.
 * The text lives in a controller, either the caller's from the config or one this widget owns, and
 * adoptController() switches between them. fieldConfig() rebuilds the field's settings from the
 * config and the current controller whenever either changes. The field's changed signal is passed
 * on, and clear() emits changed by itself.
 */
#include "app/ui/widgets/app_search_field.h"

#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_text_controller.h"

#include <QVBoxLayout>

namespace corvane {

namespace {

AppInputTheme heroInputTheme() {
    AppInputTheme theme = appTheme().input;
    theme.fill = appColor(AppPalette::kSurface, 0.42);
    // Equal to the resting fill, so the hero field does not change colour under the pointer.
    theme.hoverFill = theme.fill;
    theme.enabledBorder = {1.0, appColor(AppPalette::kWhite, 0.16)};
    theme.focusedBorder = {1.0, appColor(AppPalette::kLightAccent)};
    theme.radius = 30;
    theme.iconButtonColor = appColor(AppPalette::kWhite);
    return theme;
}

AppTextStyle heroTextStyle() {
    return AppTextStyle{.size = 16, .weight = 600, .lineHeight = 1.4, .color = appColor(AppPalette::kWhite), .textFallbacks = true};
}

}  // namespace

QString toString(AppSearchFieldAppearance appearance) {
    switch (appearance) {
    case AppSearchFieldAppearance::standard: return QStringLiteral("AppSearchFieldAppearance.standard");
    case AppSearchFieldAppearance::hero: return QStringLiteral("AppSearchFieldAppearance.hero");
    }
    // A value outside the enumeration gives a null string.
    return {};
}

AppSearchField::AppSearchField(const AppSearchFieldConfig& config, QWidget* parent)
    : QWidget(parent), m_config(config), m_clear(new AppIconButton(AppGlyph::close, kAppSearchClearTooltip)) {
    // A compact clear button keeps the field's height when it appears.
    m_clear->setVariant(AppIconButtonVariant::compact);
    m_clear->setGlyphSize(18);
    m_clear->hide();
    // The controller has to exist before the field is built, because fieldConfig() hands it over.
    adoptController(m_config.controller, {});
    m_field = new AppTextField(fieldConfig(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_field);
    setAccessibleName(kAppSearchAccessibleLabel);
    if (auto* editor = m_field->editor()) editor->setAccessibleName(kAppSearchAccessibleLabel);
    connect(m_field, &AppTextField::changed, this, &AppSearchField::changed);
    connect(m_clear, &QAbstractButton::clicked, this, &AppSearchField::clear);
    // A caller's controller may already hold text, so the button's first state is worked out here.
    refreshClear();
}

// Cut before the members are destroyed, so nothing the controller sends during teardown reaches
// refreshClear().
AppSearchField::~AppSearchField() { disconnect(m_controllerConnection); }

void AppSearchField::setConfig(const AppSearchFieldConfig& config) {
    AppTextController* previous = m_config.controller;
    // Read before the config is replaced. If the caller withdraws its controller, this text moves
    // into a new own one; a controller the caller supplies keeps its own text.
    const QString carried = text();
    m_config = config;
    // Going from no controller to no controller counts as unchanged, so the own one stays with its
    // text.
    if (config.controller != previous) adoptController(config.controller, carried);
    // Needed even with the same controller, since the hint, size or appearance may differ.
    m_field->setConfig(fieldConfig());
    refreshClear();
}

AppTextController* AppSearchField::controller() const { return m_controller; }

QString AppSearchField::text() const { return m_controller ? m_controller->text() : QString(); }

AppIconButton* AppSearchField::clearButton() const { return m_clear->isHidden() ? nullptr : m_clear; }

AppTextFieldConfig AppSearchField::fieldConfig() const {
    const bool hero = m_config.appearance == AppSearchFieldAppearance::hero;
    AppTextFieldConfig c{
        .controller = m_controller,
        .hint = m_config.hint,
        .prefixIcon = AppGlyph::search,
        .suffix = m_clear,
        .size = hero ? AppInputSize::large : m_config.size,
        .variant = AppInputVariant::standard,
    };
    if (hero) {
        c.textStyle = heroTextStyle();
        c.inputTheme = heroInputTheme();
    }
    // Although const, this method also recolours the clear button, which keeps it in step with the
    // appearance at each config pass.
    m_clear->setColor(hero ? std::optional<QColor>(appColor(AppPalette::kWhite)) : std::nullopt);
    return c;
}

void AppSearchField::adoptController(AppTextController* configured, const QString& carriedText) {
    disconnect(m_controllerConnection);
    // Holds the old own controller until the end of the method, because the field still points at
    // it until it gets its new config.
    std::unique_ptr<AppTextController> previousOwn = std::move(m_ownController);
    if (configured) {
        m_controller = configured;
    } else {
        m_ownController = std::make_unique<AppTextController>(carriedText);
        m_controller = m_ownController.get();
    }
    m_controllerConnection = connect(m_controller, &AppTextController::changed, this, &AppSearchField::refreshClear);
    if (m_field) {
        // Hand the field the new controller before the old own one goes away.
        m_field->setConfig(fieldConfig());
    }
    previousOwn.reset();
}

void AppSearchField::refreshClear() {
    const bool show = !text().isEmpty();
    // isHidden() tells whether the button itself was hidden; isVisible() would also be false while
    // the parent is not on screen yet, and the comparison would go wrong.
    if (show == !m_clear->isHidden()) return;
    m_clear->setVisible(show);
}

void AppSearchField::clear() {
    if (!m_controller) return;
    m_controller->clear();
    refreshClear();
    // Sent for each call, even when the text was already empty.
    emit changed(QString());
}

}  // namespace corvane
