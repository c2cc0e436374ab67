/*
 * Builds a centred column of icon, title, description and action button from a config, leaving out
 * the parts that are blank or not given. The constructor does all the layout, and the pointers it
 * leaves null tell the accessors what is not shown. An accessible summary set later changes how
 * the view presents itself to assistive technology, not what it displays.
 */
#include "app/ui/widgets/app_status_view.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

QLabel* centredLabel(const QString& text, const AppTextStyle& style, const char* key, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(key));
    // Messages are shown literally, even if they contain something that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

}  // namespace

AppStatusView::AppStatusView(AppStatusViewConfig config, QWidget* parent)
    : QWidget(parent), m_icon(config.icon), m_shrinkWrap(config.shrinkWrap) {
    installAppAccessibility();
    setObjectName(QStringLiteral("app-status-view"));
    const AppTheme& theme = appTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // Equal stretches above and below share the spare height and so centre the content vertically.
    // A shrink-wrapped view has neither.
    if (!m_shrinkWrap) column->addStretch(1);
    // Adding the icon to the layout makes this view its parent and owner.
    if (m_icon) column->addWidget(m_icon, 0, Qt::AlignHCenter);

    const QString title = config.title.trimmed();
    // The spacing belongs to the part below it, so a blank title leaves no gap behind. The
    // description and the action follow the same pattern.
    if (!title.isEmpty()) {
        column->addSpacing(16);
        m_title = centredLabel(title, theme.text.body, kTitleKey, this);
        // A live node of its own, so a changed message is read out.
        if (config.announceTitle) m_title->setAccessibleName(title);
        column->addWidget(m_title);
    }
    const QString description = config.description.trimmed();
    if (!description.isEmpty()) {
        column->addSpacing(8);
        m_description = centredLabel(
            description, theme.text.smallBody.withWeight(600).withColor(theme.status.mutedText()), kDescriptionKey, this);
        column->addWidget(m_description);
    }
    const QString actionLabel = config.actionLabel.trimmed();
    // The button needs both a handler and a label that is not blank; with only one of them it is
    // left out.
    if (config.onAction && !actionLabel.isEmpty()) {
        column->addSpacing(20);
        m_action = new AppButton(actionLabel, AppButtonVariant::secondary, AppButtonSize::medium, this);
        m_action->setObjectName(QString::fromLatin1(kActionKey));
        // The handler is moved into the connection, so config.onAction must not be used after this
        // point.
        connect(m_action, &AppButton::clicked, this, [onAction = std::move(config.onAction)] { onAction(); });
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    if (!m_shrinkWrap) column->addStretch(1);
    // Maximum makes the size hint the upper limit, so a shrink-wrapped view does not grow;
    // Expanding takes the spare height that the stretches then divide.
    setSizePolicy(QSizePolicy::Preferred, m_shrinkWrap ? QSizePolicy::Maximum : QSizePolicy::Expanding);
}

QString AppStatusView::shownTitle() const { return m_title ? m_title->text() : QString(); }

QString AppStatusView::shownDescription() const { return m_description ? m_description->text() : QString(); }

// With a summary the view acts as a single text that hides its children; without one it is a
// group, and its labels and button are read individually.
QAccessible::Role AppStatusView::accessibleRole() const {
    return m_summary.isEmpty() ? QAccessible::Grouping : QAccessible::StaticText;
}

}  // namespace corvane
