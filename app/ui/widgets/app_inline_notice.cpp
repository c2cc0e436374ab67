/*
 * Shows a tinted strip with an icon, a message and an optional action button. The free functions
 * map tone and size to colours, glyphs and measures. The setters for tone, size, action label and
 * action state store their value and call refresh(), which brings the icon, fonts, gaps and button
 * in line with all of them. paintEvent() draws only the background and border; the child widgets
 * draw the rest.
 */
#include "app/ui/widgets/app_inline_notice.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int kActionGap = 8;

class NoticeIcon : public QWidget {
public:
    // Mouse events pass through the icon to the notice beneath it.
    explicit NoticeIcon(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    void set(AppGlyph glyph, const QColor& color, int size) {
        m_glyph = glyph;
        m_color = color;
        // The fixed size makes the layout give the icon exactly this square, so rect() in
        // paintEvent() is the glyph's box.
        setFixedSize(size, size);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        AppIcon(m_glyph).paint(p, QRectF(rect()), m_color);
    }

private:
    AppGlyph m_glyph = AppGlyph::infoOutline;
    QColor m_color;
};

}  // namespace

QString toString(AppInlineNoticeTone tone) {
    switch (tone) {
    case AppInlineNoticeTone::info: return QStringLiteral("AppInlineNoticeTone.info");
    case AppInlineNoticeTone::success: return QStringLiteral("AppInlineNoticeTone.success");
    case AppInlineNoticeTone::warning: return QStringLiteral("AppInlineNoticeTone.warning");
    case AppInlineNoticeTone::danger: return QStringLiteral("AppInlineNoticeTone.danger");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new tone lacks a case.
    return {};
}

QString toString(AppInlineNoticeSize size) {
    switch (size) {
    case AppInlineNoticeSize::regular: return QStringLiteral("AppInlineNoticeSize.regular");
    case AppInlineNoticeSize::compact: return QStringLiteral("AppInlineNoticeSize.compact");
    }
    return {};
}

AppInlineNoticeMetrics appInlineNoticeMetrics(AppInlineNoticeSize size) {
    if (size == AppInlineNoticeSize::compact) {
        return {.iconSize = 18, .gap = 8, .textSize = 12, .paddingHorizontal = 8, .paddingVertical = 4};
    }
    return {.iconSize = 20, .gap = 10, .textSize = 13, .paddingHorizontal = 12, .paddingVertical = 10};
}

QColor appInlineNoticeColor(AppInlineNoticeTone tone) {
    switch (tone) {
    case AppInlineNoticeTone::info: return {0x21, 0x96, 0xF3};
    case AppInlineNoticeTone::success: return {0x4C, 0xAF, 0x50};
    case AppInlineNoticeTone::warning: return {0xFF, 0x98, 0x00};
    case AppInlineNoticeTone::danger: return {0xE5, 0x39, 0x35};
    }
    return {};
}

AppGlyph appInlineNoticeGlyph(AppInlineNoticeTone tone) {
    switch (tone) {
    case AppInlineNoticeTone::info: return AppGlyph::infoOutline;
    case AppInlineNoticeTone::success: return AppGlyph::checkCircleOutline;
    case AppInlineNoticeTone::warning: return AppGlyph::warningRounded;
    case AppInlineNoticeTone::danger: return AppGlyph::errorOutline;
    }
    return AppGlyph::infoOutline;
}

// The spacers start at zero width and the button does not exist yet; the closing refresh() gives
// the gaps, icon and font their real values.
AppInlineNotice::AppInlineNotice(const QString& message, AppInlineNoticeTone tone, AppInlineNoticeSize size,
                                 QWidget* parent)
    : QWidget(parent),
      m_tone(tone),
      m_size(size),
      m_layout(new QHBoxLayout(this)),
      m_iconGap(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)),
      m_actionGap(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)),
      m_icon(new NoticeIcon(this)),
      m_message(new QLabel(message, this)) {
    installAppAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_message->setWordWrap(true);
    // Markup in a message is shown as typed; QLabel would otherwise detect rich text by itself.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Gaps come only from the two spacers, so the one before the action can shrink to nothing when
    // there is no button.
    m_layout->setSpacing(0);
    m_layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_layout->addItem(m_iconGap);
    m_layout->addWidget(m_message, 1);
    // This spacer stays the last item until refresh() appends a button, which therefore lands to
    // the right of the gap.
    m_layout->addItem(m_actionGap);
    refresh();
}

void AppInlineNotice::setMessage(const QString& message) { m_message->setText(message); }

QString AppInlineNotice::message() const { return m_message->text(); }

void AppInlineNotice::setTone(AppInlineNoticeTone tone) {
    m_tone = tone;
    refresh();
}

void AppInlineNotice::setNoticeSize(AppInlineNoticeSize size) {
    m_size = size;
    refresh();
}

void AppInlineNotice::setActionLabel(const QString& label) {
    // Kept as given, so actionLabel() returns it with its spaces; refresh() trims a copy for the
    // button.
    m_actionLabel = label;
    refresh();
}

void AppInlineNotice::setActionEnabled(bool enabled) {
    m_actionEnabled = enabled;
    refresh();
}

AppButton* AppInlineNotice::actionButton() const { return m_action; }

void AppInlineNotice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = appInlineNoticeColor(m_tone);
    // A 1-pixel pen is centred on its path, so half a pixel of inset keeps the border inside the
    // widget: at width 100 the path runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.fillPath(shape, withOpacity(tone, 0.12));
    p.setPen(QPen(withOpacity(tone, 0.32), 1.0));
    p.drawPath(shape);
}

// Can be run any number of times: it derives everything from the stored tone, size, label and
// action state, and creates or removes the button only when its visibility changes.
void AppInlineNotice::refresh() {
    const auto m = appInlineNoticeMetrics(m_size);
    m_layout->setContentsMargins(m.paddingHorizontal, m.paddingVertical, m.paddingHorizontal, m.paddingVertical);
    m_iconGap->changeSize(m.gap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    static_cast<NoticeIcon*>(m_icon)->set(appInlineNoticeGlyph(m_tone), appInlineNoticeColor(m_tone), m.iconSize);
    AppTextStyle style = appTheme().text.body.withSize(m.textSize).withWeight(700);
    m_message->setFont(style.font());
    QPalette pal = m_message->palette();
    // Only the text colour changes; the label's other palette roles stay as they were.
    pal.setColor(QPalette::WindowText, style.color);
    m_message->setPalette(pal);

    const QString label = m_actionLabel.trimmed();
    const bool showAction = m_actionEnabled && !label.isEmpty();
    if (showAction && !m_action) {
        m_action = new AppButton(label, AppButtonVariant::text, AppButtonSize::small, this);
        // Connected for each new button, since the connection ends with the button it was made on.
        connect(m_action, &QAbstractButton::clicked, this, &AppInlineNotice::actionTriggered);
        m_layout->addWidget(m_action, 0, Qt::AlignVCenter);
    } else if (!showAction && m_action) {
        delete m_action;
    }
    if (m_action) m_action->setLabel(label);
    // m_action is a QPointer and reads null once its button is deleted, so the gap closes together
    // with the button.
    m_actionGap->changeSize(m_action ? kActionGap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // QSpacerItem::changeSize() does not tell the layout, which would keep its old geometry
    // without this call.
    m_layout->invalidate();
    // The tone colours the background too, and that needs a repaint even when no geometry changes.
    update();
}

}  // namespace corvane
