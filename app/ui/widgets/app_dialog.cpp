/*
 * Lays out and styles one dialog frame that can take four forms. The constructor builds every part
 * once: header, dividers, scrolling body and actions bar. After that, layoutIn is the entry point:
 * it picks the form from the area's width and the desktop style, lets setForm restyle the parts if
 * the form changed, then measures them and returns the dialog's rectangle. The measuring reads the
 * margins and the visibility that restyle has set, so styling has to come first. Closing goes
 * through the dialog's route.
 */
#include "app/ui/widgets/app_dialog.h"

#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_scroll_style.h"
#include "app/ui/widgets/app_wrap_layout.h"
#include "app/ui/widgets/desktop_style_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Lower bound for the alert's width; it gives way when less space than this is available.
constexpr int kAlertMinWidth = 280;
const QColor kHeaderDividerColor = QColor(0x56, 0x50, 0x45);

// One line of text, cut with an ellipsis when the width runs out.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A zero minimum width lets the layout squeeze the title below its text width, which is when
    // paintEvent cuts it.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }
};

// The dialog's box: fill, hairline border and corner radius.
class DialogSurface : public QWidget {
public:
    explicit DialogSurface(QWidget* parent) : QWidget(parent) {}

    void set(QColor fill, QColor border, int radius) {
        m_fill = fill;
        m_border = border;
        m_radius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the centre of the 1 px border inside the widget, so its outer
        // half is not clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, m_radius, m_radius);
        painter.fillPath(path, m_fill);
        // A fully transparent border means no outline at all; the full-screen and alert forms use
        // this.
        if (m_border.alpha() > 0) {
            painter.setPen(QPen(m_border, 1.0));
            painter.drawPath(path);
        }
    }

private:
    QColor m_fill;
    QColor m_border = Qt::transparent;
    int m_radius = 0;
};

// A line exactly 1 px high; preferredHeight counts 1 for each visible divider and must change with
// it.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }
    void setColor(const QColor& color) {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Height the body needs at the given width. A body that wraps is asked directly, or through its
// layout, because its size hint may be for another width; otherwise the hint stands. An explicit
// minimum height wins over a smaller result, and no body counts as 0.
int bodyHeightFor(const QWidget* body, int width) {
    if (!body) return 0;
    int height = body->sizeHint().height();
    if (body->hasHeightForWidth()) {
        height = body->heightForWidth(width);
    } else if (auto* layout = body->layout(); layout && layout->hasHeightForWidth()) {
        height = layout->totalHeightForWidth(width);
    }
    return std::max(height, body->minimumHeight());
}

}  // namespace

QString toString(AppDialogForm form) {
    switch (form) {
    case AppDialogForm::fullScreen: return QStringLiteral("AppDialogForm.fullScreen");
    case AppDialogForm::desktop: return QStringLiteral("AppDialogForm.desktop");
    case AppDialogForm::alert: return QStringLiteral("AppDialogForm.alert");
    case AppDialogForm::appSurface: return QStringLiteral("AppDialogForm.appSurface");
    }
    return {};
}

// The order of the tests decides. A narrow area gives fullScreen if that is allowed and alert
// otherwise, even with the desktop style or the app surface on. In a wide area the desktop style
// comes first, then useAppSurface chooses between the last two. A width equal to kDesktop already
// counts as wide.
AppDialogForm appDialogForm(int availableWidth, bool desktopStyle, bool fullScreenOnNarrow, bool useAppSurface) {
    const bool narrow = availableWidth < AppBreakpoints::kDesktop;
    if (narrow && fullScreenOnNarrow) return AppDialogForm::fullScreen;
    if (!narrow && desktopStyle) return AppDialogForm::desktop;
    if (narrow || !useAppSurface) return AppDialogForm::alert;
    return AppDialogForm::appSurface;
}

// Members are initialised in the order the class declares them, so each parent widget exists
// before the parts built on it. m_bodyHost starts without a parent and passes to the scroll area
// in setWidget.
AppDialog::AppDialog(AppDialogConfig config, QWidget* parent)
    : AppDialogContent(parent),
      m_title(config.title),
      m_scrollable(config.scrollable),
      m_fullScreenOnNarrow(config.fullScreenOnNarrow),
      m_useAppSurface(config.useAppSurface),
      m_customClose(config.closeButton),
      m_surface(new DialogSurface(this)),
      m_column(new QVBoxLayout(m_surface)),
      m_header(new QWidget(m_surface)),
      m_headerRow(new QHBoxLayout(m_header)),
      m_titleLabel(new ElidedLabel(m_header)),
      m_headerDivider(new Divider(m_surface)),
      m_scroll(new QScrollArea(m_surface)),
      m_bodyHost(new QWidget),
      m_bodyLayout(new QVBoxLayout(m_bodyHost)),
      m_actionsDivider(new Divider(m_surface)),
      m_actionsBar(new QWidget(m_surface)),
      m_actionsLayout(new AppWrapLayout(m_actionsBar)) {
    setObjectName(QStringLiteral("app-dialog"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_surface);

    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_titleLabel->setObjectName(QString::fromLatin1(kTitleKey));
    m_titleLabel->setText(m_title);
    m_titleLabel->setTextFormat(Qt::PlainText);
    // With the Ignored policy the title's length adds nothing to the header's width hint, so a
    // long title is cut instead of widening the dialog.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_headerRow->setSpacing(8);
    m_headerRow->addWidget(m_titleLabel, 1);

    m_defaultClose = new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), m_header);
    m_defaultClose->setObjectName(QString::fromLatin1(kCloseKey));
    connect(m_defaultClose, &AppIconButton::clicked, this, &AppDialog::onClose);
    m_headerRow->addWidget(m_defaultClose, 0, Qt::AlignVCenter);
    // Both close buttons sit in the same row; restyle shows at most one of them. A click on the
    // custom one is not connected here, so its owner has to handle it.
    if (m_customClose) {
        m_customClose->setParent(m_header);
        m_headerRow->addWidget(m_customClose, 0, Qt::AlignVCenter);
    }
    m_headerDivider->setObjectName(QString::fromLatin1(kHeaderDividerKey));

    m_scroll->setObjectName(QString::fromLatin1(kBodyScrollKey));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyLayout->setSpacing(0);
    m_scroll->setWidget(m_bodyHost);
    applyAppScrollStyle(m_scroll);

    m_actionsBar->setObjectName(QString::fromLatin1(kActionsKey));
    m_actionsLayout->setRunAlignment(Qt::AlignRight);
    // Null entries are skipped, so a list holding only nulls counts as having no actions.
    for (QWidget* action : config.actions) {
        if (action) m_actionsLayout->addWidget(action);
    }

    m_column->addWidget(m_header);
    m_column->addWidget(m_headerDivider);
    m_column->addWidget(m_scroll, 1);
    m_column->addWidget(m_actionsDivider);
    m_column->addWidget(m_actionsBar);

    setBody(config.body);
    // The real area is not known yet, so the first styling assumes a width of exactly kDesktop,
    // which is not narrow. The form is therefore never fullScreen at this point; layoutIn chooses
    // again with the true width.
    setForm(appDialogForm(AppBreakpoints::kDesktop, DesktopStyleScope::appliesTo(this), m_fullScreenOnNarrow,
                          m_useAppSurface),
            false);
}

AppDialog::~AppDialog() = default;

void AppDialog::setTitle(const QString& title) {
    m_title = title;
    m_titleLabel->setText(title);
    m_titleLabel->update();
}

// Setting the current body again is a no-op, which keeps it from being deleted. The old body goes
// through deleteLater, so a body may be replaced from one of its own signal handlers. Null leaves
// the dialog without a body. The route is asked to place the dialog again because its size depends
// on the body.
void AppDialog::setBody(QWidget* body) {
    if (body == m_body) return;
    if (m_body) m_body->deleteLater();
    m_body = body;
    if (body) m_bodyLayout->addWidget(body);
    updateGeometry();
    if (auto* route = AppDialogRoute::of(this)) route->updatePlacement();
}

QList<QWidget*> AppDialog::actions() const {
    QList<QWidget*> list;
    for (int i = 0; i < m_actionsLayout->count(); ++i) {
        if (auto* w = m_actionsLayout->itemAt(i)->widget()) list.append(w);
    }
    return list;
}

// isVisibleTo reports what would show once the dialog itself is shown, so the answer also holds
// before that. It takes a hidden header into account too.
AppIconButton* AppDialog::shownCloseButton() const {
    if (m_customClose && m_customClose->isVisibleTo(this)) return m_customClose;
    if (m_defaultClose->isVisibleTo(this)) return m_defaultClose;
    return nullptr;
}

// The scroll bar policy set by restyle is the only record of whether the body scrolls.
bool AppDialog::bodyScrolls() const { return m_scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }

bool AppDialog::showsHeaderDivider() const { return m_headerDivider->isVisibleTo(this); }

bool AppDialog::showsActions() const { return m_actionsBar->isVisibleTo(this); }

// Full screen appears at once; no value means the dialog asks for no duration of its own.
std::optional<int> AppDialog::transitionMs() const {
    if (m_form == AppDialogForm::fullScreen) return 0;
    return std::nullopt;
}

bool AppDialog::event(QEvent* event) {
    if (event->type() == DesktopStyleScope::styleChangedEvent()) {
        // The form depends on the desktop style; choose it again.
        if (auto* route = AppDialogRoute::of(this)) {
            // The queued call runs after this event has been dealt with, and it is dropped if the
            // route is destroyed first.
            QMetaObject::invokeMethod(route, &AppDialogRoute::updatePlacement, Qt::QueuedConnection);
        }
    }
    return AppDialogContent::event(event);
}

// The signal goes out before the pop, so listeners run while the route has not yet been asked to
// close.
void AppDialog::onClose() {
    emit closeRequested();
    AppDialogRoute::popFrom(this);
}

void AppDialog::setForm(AppDialogForm form, bool narrow) {
    // m_styled forces the first pass. Without it, a first request for alert and not narrow would
    // equal the members' initial values and leave the dialog unstyled. The narrow flag is compared
    // as well because the alert form looks different when narrow.
    if (m_styled && form == m_form && narrow == m_narrow) return;
    m_styled = true;
    m_form = form;
    m_narrow = narrow;
    restyle();
}

// Applies the whole look of m_form. The same widgets are reused when the form changes, so each
// case must set every margin, colour and visibility that another case touches, or the earlier
// form's value would remain.
void AppDialog::restyle() {
    const AppTheme& theme = appTheme();
    auto* surface = static_cast<DialogSurface*>(m_surface);
    auto* headerDivider = static_cast<Divider*>(m_headerDivider);
    auto* actionsDivider = static_cast<Divider*>(m_actionsDivider);
    const bool hasActions = m_actionsLayout->count() > 0;
    const bool hasCustomClose = m_customClose != nullptr;

    // The appSurface case fixes the header at 72 px, which sets both its minimum and its maximum,
    // and raises the minimum of the actions bar. Those limits are lifted here so that they don't
    // carry over into the next form.
    m_header->setMinimumHeight(0);
    m_header->setMaximumHeight(QWIDGETSIZE_MAX);
    m_actionsBar->setMinimumHeight(0);
    bool scrolls = true;

    switch (m_form) {
    case AppDialogForm::fullScreen: {
        surface->setObjectName(QString::fromLatin1(kPlainSurfaceKey));
        surface->set(theme.dialog.background, Qt::transparent, 0);
        m_radius = 0;
        m_outerMargin = {};
        m_headerRow->setContentsMargins(12, 8, 12, 8);
        m_titleLabel->setFont(appTitleTextStyle().font());
        setTextColor(m_titleLabel, appTitleTextStyle().color);
        m_defaultClose->setVisible(!hasCustomClose);
        m_header->show();
        headerDivider->setColor(theme.status.border());
        headerDivider->show();
        m_bodyLayout->setContentsMargins(20, 20, 20, 20);
        actionsDivider->setColor(theme.status.border());
        actionsDivider->setVisible(hasActions);
        m_actionsLayout->setContentsMargins(20, 12, 20, 16);
        m_actionsLayout->setSpacing(8);
        m_actionsLayout->setRunSpacing(8);
        break;
    }
    case AppDialogForm::desktop: {
        const AppDesktopTheme desktop = appAccentSwatch();
        surface->setObjectName(QString::fromLatin1(kPlainSurfaceKey));
        surface->set(desktop.surface, theme.status.border(), 8);
        m_radius = 8;
        m_outerMargin = {};
        m_headerRow->setContentsMargins(24, 24, 24, 12);
        m_titleLabel->setFont(theme.text.heading.withSize(20).font());
        setTextColor(m_titleLabel, theme.status.lightText());
        // The desktop set's content dialog has no close button.
        m_defaultClose->hide();
        if (m_customClose) m_customClose->hide();
        m_header->show();
        headerDivider->hide();
        m_bodyLayout->setContentsMargins(24, 0, 24, 24);
        actionsDivider->setColor(theme.status.border());
        actionsDivider->setVisible(hasActions);
        m_actionsLayout->setContentsMargins(24, 20, 24, 20);
        m_actionsLayout->setSpacing(8);
        m_actionsLayout->setRunSpacing(8);
        // Here the body scrolls only on request, while fullScreen and appSurface keep the default
        // and can always scroll.
        scrolls = m_scrollable;
        break;
    }
    case AppDialogForm::alert: {
        surface->setObjectName(QString::fromLatin1(kPlainSurfaceKey));
        m_radius = m_narrow ? 0 : theme.dialog.radius;
        surface->set(theme.dialog.background, Qt::transparent, m_radius);
        // A narrow alert runs to the edges with square corners; a wide one keeps 40 px free at the
        // sides and 24 px above and below.
        m_outerMargin = m_narrow ? QMargins() : kInset;
        m_headerRow->setContentsMargins(24, 24, hasCustomClose ? 12 : 24, 0);
        m_titleLabel->setFont(theme.dialog.title.font());
        setTextColor(m_titleLabel, theme.dialog.title.color);
        m_defaultClose->hide();
        // With neither a title nor a custom close button, the header would be an empty strip, so
        // it is hidden.
        m_header->setVisible(!m_title.isEmpty() || hasCustomClose);
        headerDivider->hide();
        m_bodyLayout->setContentsMargins(24, 16, 24, 24);
        actionsDivider->hide();
        m_actionsLayout->setContentsMargins(24, 0, 24, 24);
        m_actionsLayout->setSpacing(8);
        m_actionsLayout->setRunSpacing(8);
        // A narrow alert can scroll even if the config did not ask for it.
        scrolls = m_narrow || m_scrollable;
        break;
    }
    case AppDialogForm::appSurface: {
        surface->setObjectName(QString::fromLatin1(kSurfaceKey));
        surface->set(appColor(AppPalette::kSurface), theme.status.border(), 8);
        m_radius = 8;
        m_outerMargin = kInset;
        m_header->setFixedHeight(72);
        m_headerRow->setContentsMargins(24, 0, 14, 0);
        AppTextStyle title{.size = 24, .weight = 800, .lineHeight = 1.3, .color = theme.status.lightText()};
        title.textFallbacks = false;
        m_titleLabel->setFont(title.font());
        setTextColor(m_titleLabel, title.color);
        m_defaultClose->setVisible(!hasCustomClose);
        m_header->show();
        headerDivider->setColor(kHeaderDividerColor);
        headerDivider->show();
        m_bodyLayout->setContentsMargins(24, 24, 24, 24);
        actionsDivider->setColor(theme.status.border());
        actionsDivider->setVisible(hasActions);
        // A minimum, not a fixed height: the bar can still grow when its buttons wrap onto more
        // rows.
        m_actionsBar->setMinimumHeight(72);
        m_actionsLayout->setContentsMargins(24, 16, 24, 16);
        m_actionsLayout->setSpacing(12);
        m_actionsLayout->setRunSpacing(8);
        break;
    }
    }
    if (m_customClose) m_customClose->setVisible(m_form != AppDialogForm::desktop);
    m_actionsBar->setVisible(hasActions);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    update();
}

// The widest of the visible header, the body with its side margins, and the visible actions bar.
// The result is not limited here; layoutIn clamps it to the space available.
int AppDialog::preferredWidth() const {
    int width = m_header->isVisibleTo(this) ? m_header->sizeHint().width() : 0;
    const QMargins body = m_bodyLayout->contentsMargins();
    if (m_body) width = std::max(width, m_body->sizeHint().width() + body.left() + body.right());
    if (m_actionsBar->isVisibleTo(this)) width = std::max(width, m_actionsLayout->sizeHint().width());
    return width;
}

// Adds up the visible parts at the given width. In the appSurface form, a body 100 px high and
// actions that fit in 72 px give 72 + 1 + 48 + 100 + 1 + 72 = 294.
int AppDialog::preferredHeight(int width) const {
    int height = 0;
    if (m_header->isVisibleTo(this)) {
        // Equal limits mean the header has a fixed height, which its size hint does not reflect.
        height += m_header->minimumHeight() == m_header->maximumHeight() ? m_header->minimumHeight()
                                                                         : m_header->sizeHint().height();
    }
    if (m_headerDivider->isVisibleTo(this)) height += 1;
    const QMargins body = m_bodyLayout->contentsMargins();
    // The body is measured at the width left inside its margins, since that is where its text
    // wraps.
    height += body.top() + body.bottom() + bodyHeightFor(m_body, width - body.left() - body.right());
    if (m_actionsDivider->isVisibleTo(this)) height += 1;
    if (m_actionsBar->isVisibleTo(this)) {
        height += std::max(m_actionsBar->minimumHeight(), m_actionsLayout->heightForWidth(width));
    }
    return height;
}

// Computes the dialog's rectangle inside the area. The form has to be set first, because the outer
// margin and the preferred sizes below depend on it. Narrowness is judged on the whole area,
// before the margin is taken off.
QRect AppDialog::layoutIn(const QRect& area) {
    const bool narrow = area.width() < AppBreakpoints::kDesktop;
    setForm(appDialogForm(area.width(), DesktopStyleScope::appliesTo(this), m_fullScreenOnNarrow, m_useAppSurface),
            narrow);
    if (m_form == AppDialogForm::fullScreen) return area;

    const QRect available = area.marginsRemoved(m_outerMargin);
    int maxWidth = available.width();
    int maxHeight = available.height();
    int width = 0;
    switch (m_form) {
    case AppDialogForm::desktop:
        // The desktop and appSurface forms take all the width they may have, up to their maximum:
        // 800 px available gives a desktop dialog 368 px wide. Only their height follows the
        // content.
        maxWidth = std::min(maxWidth, kDesktopMaxWidth);
        maxHeight = std::min(maxHeight, kDesktopMaxHeight);
        width = maxWidth;
        break;
    case AppDialogForm::appSurface:
        maxWidth = std::min(maxWidth, kSurfaceMaxWidth);
        maxHeight = std::min(maxHeight, kSurfaceMaxHeight);
        width = maxWidth;
        break;
    case AppDialogForm::alert:
    case AppDialogForm::fullScreen:
        // The alert follows its content. With 600 px available, a preferred 150 becomes 280; with
        // only 200 available, both bounds are 200 and so is the width. Lowering the minimum this
        // way keeps the bounds in the order std::clamp requires. The fullScreen label is there
        // only for completeness, as that form has already returned.
        width = std::clamp(preferredWidth(), std::min(kAlertMinWidth, maxWidth), std::max(maxWidth, 0));
        break;
    }
    // Margins larger than the area make the available size negative: a height of 40 less 48 gives
    // -8. Width and height are both held at 0 or more.
    width = std::max(width, 0);
    const int height = std::clamp(preferredHeight(width), 0, std::max(maxHeight, 0));
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(width, height), available);
}

}  // namespace corvane
