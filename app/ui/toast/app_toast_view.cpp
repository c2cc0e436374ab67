/*
 * Draws one toast as a child widget laid over the top of a window, with accent bar, icon, message
 * and close button in a rounded panel. The constructor builds the row, follows the window's
 * resizes through an event filter, places itself with relayout() and then fades and slides in
 * through applyMotion(). The width is the row's natural width, capped by maxWidthFor; the height
 * follows from the lines the message needs at that width, so ToastMessage measures and paints from
 * the same lines(). The close button only calls onClose, which has to remove the view.
 */
#include "app/ui/toast/app_toast_view.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_icon_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr int kMaxLines = 2;

AppTextStyle messageStyle() { return appTheme().text.body.withWeight(600).withColor(appTheme().scheme.onSurface); }

// The message: at most two lines, the second cut with an ellipsis.
class ToastMessage : public QWidget {
public:
    explicit ToastMessage(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text)) {
        setObjectName(QString::fromLatin1(AppToastView::kMessageKey));
        // Lets clicks on the text go to the panel beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(messageStyle().font());
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Asks for the width of the unwrapped text; relayout() decides whether the window has that
    // much room.
    QSize sizeHint() const override {
        const int natural = naturalWidth();
        return {natural, heightForWidth(natural)};
    }
    // The zero width lets the row squeeze the message on a narrow window.
    QSize minimumSizeHint() const override { return {0, lineHeight()}; }
    bool hasHeightForWidth() const override { return true; }
    // One or two line heights. lines() returns at least one entry even for an empty text, so the
    // row does not collapse.
    int heightForWidth(int width) const override { return lineHeight() * static_cast<int>(lines(width).size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(messageStyle().color);
        const auto shown = lines(width());
        for (int i = 0; i < static_cast<int>(shown.size()); ++i) {
            painter.drawText(QRect(0, i * lineHeight(), width(), lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                             shown[static_cast<size_t>(i)]);
        }
    }

private:
    // Measured the way the lines are laid out: the rounded advance of the font metrics can fall
    // short of the laid-out line by a fraction, which sent a short message's last character to
    // a second line.
    int naturalWidth() const {
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        qreal width = 0;
        if (line.isValid()) {
            // Asking for as many columns as there are characters keeps the text on one line, which
            // gives its unwrapped width.
            line.setNumColumns(static_cast<int>(m_text.size()));
            width = line.naturalTextWidth();
        }
        layout.endLayout();
        // Rounded up, since a laid-out width of 120.2 fits in 121 pixels but would wrap in 120.
        return static_cast<int>(std::ceil(width));
    }
    int lineHeight() const { return static_cast<int>(std::ceil(messageStyle().lineSpacing())); }

    std::vector<QString> lines(int width) const {
        std::vector<QString> result;
        // Before the widget has a width, one empty line stands for the text and keeps its height.
        if (width <= 0) return {QString()};
        QTextLayout layout(m_text, font());
        QTextOption option;
        // Breaks a long word without spaces, such as a web address, instead of letting it run past
        // the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // With kMaxLines at 2 this holds once one line is stored. The rest starts at the
            // second line's first character, and simplified() turns line breaks and runs of spaces
            // into single spaces, so the cut is made on one plain line.
            if (static_cast<int>(result.size()) == kMaxLines - 1) {
                // The last line shown takes the rest of the text, cut to fit.
                const QString rest = m_text.mid(line.textStart()).simplified();
                result.push_back(fontMetrics().elidedText(rest, Qt::ElideRight, width));
                break;
            }
            result.push_back(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (result.empty()) result.push_back(QString());
        return result;
    }

    QString m_text;
};

class AccentBar : public QWidget {
public:
    AccentBar(QColor color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(3, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

// The panel behind the row: radius 12, the scheme's container colour at 96 %, a hairline border.
class ToastBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // A pen one pixel wide is centred on the path. Moving the path in by half a pixel puts the
        // border wholly on the outermost pixels; on the edge itself, half of it would be clipped.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(path, withOpacity(appTheme().scheme.surfaceContainer, 0.96));
        painter.setPen(QPen(appTheme().status.border(), 1.0));
        painter.drawPath(path);
    }
};

}  // namespace

// A window narrower than both insets gives 0, which makes relayout() hide the toast.
int AppToastView::maxWidthFor(int windowWidth) { return std::clamp(windowWidth - 2 * kSideInset, 0, kMaxWidth); }

// m_box must be declared before m_close in the class: members are initialised in declaration
// order, and the button takes m_box as its parent.
AppToastView::AppToastView(QWidget* window, QString message, AppIcon icon, QColor accent, std::function<void()> onClose)
    : QWidget(window),
      m_message(std::move(message)),
      m_accent(accent),
      m_box(new ToastBox(this)),
      m_close(new AppIconButton(AppGlyph::close, QStringLiteral("关闭"), m_box)),
      m_effect(new AppTransitionEffect(this)) {
    setObjectName(QString::fromLatin1(kMotionKey));
    m_box->setObjectName(QString::fromLatin1(kBoxKey));
    m_box->setAccessibleName(m_message);

    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    row->addWidget(new AccentBar(accent, m_box), 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new AppIconView(icon, 20, accent, m_box), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    // The only item with a stretch, so spare width goes to the message and the close button stays
    // at the right edge.
    row->addWidget(new ToastMessage(m_message, m_box), 1, Qt::AlignVCenter);
    row->addSpacing(4);
    m_close->setObjectName(QString::fromLatin1(kCloseKey));
    m_close->setVariant(AppIconButtonVariant::compact);
    m_close->setGlyphSize(18);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    connect(m_close, &AppIconButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });

    m_effect->setShadow(AppShadow{.color = withOpacity(appTheme().scheme.shadow, 0.34), .blur = 26, .radius = 12},
                        QPointF(0, 12));
    // The widget takes ownership of the effect, which applies to its children too, so panel and
    // contents fade and move as one.
    setGraphicsEffect(m_effect);

    window->installEventFilter(this);
    raise();
    show();
    // Comes after show() because relayout() sets the visibility itself and may hide the toast
    // again.
    relayout();

    const int ms = AppMotion::duration(kMotionMs);
    // With no duration the toast takes its final state at once and no animation starts.
    if (ms <= 0) {
        applyMotion(1.0);
    } else {
        m_motion.setStartValue(0.0);
        m_motion.setEndValue(1.0);
        m_motion.setDuration(ms);
        m_motion.setEasingCurve(AppMotion::curve());
        connect(&m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyMotion(v.toReal()); });
        // Sets the starting state by hand so that the first paint does not show the toast fully
        // opaque.
        applyMotion(0.0);
        m_motion.start();
    }
}

AppToastView::~AppToastView() = default;

void AppToastView::applyMotion(qreal t) {
    m_t = t;
    m_effect->setOpacity(t);
    // Starts 8 pixels above its place and slides down: t = 0 gives -8, 0.5 gives -4 and 1 gives 0.
    m_effect->setOffset(QPointF(0, (1.0 - t) * -8.0));
}

void AppToastView::relayout() {
    QWidget* window = parentWidget();
    if (!window) return;
    const int maxWidth = maxWidthFor(window->width());
    const int natural = m_box->layout()->sizeHint().width();
    const int width = std::min(natural, maxWidth);
    // The layout's total height includes the margins and depends on the final width, so the width
    // has to be settled first.
    const int height = width > 0 ? m_box->layout()->totalHeightForWidth(width) : 0;
    const QRect area(kSideInset, kTopInset, std::max(window->width() - 2 * kSideInset, 0), height);
    // Centres the box between the insets: 300 wide in an area of 368 leaves 34 on each side. The
    // width cap keeps this offset from going negative.
    const QRect box(area.left() + (area.width() - width) / 2, area.top(), width, height);
    setGeometry(box);
    m_box->setGeometry(rect());
    // Also brings the toast back when a window that was too narrow grows again.
    setVisible(width > 0);
}

bool AppToastView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
    // The base filter returns false, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
