/*
 * Turns order entries into a column of tappable cards. orderCardModel settles the texts and badges
 * up front through the formatters, and OrderCard lays out what the model holds. The card's shape
 * follows its width: resizeEvent hands the content width to relayout, which picks one column or
 * two and has arrangeAmount rebuild the price and badges when their own arrangement changes. A tap
 * runs the model's callback, which OrderList binds to a copy of the entry.
 */
#include "app/account/order_list.h"

#include "app/core/app_exceptions.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_empty_state.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_wrap_layout.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

constexpr int kPadding = 16;
constexpr int kRadius = 10;

// Pads with a leading zero, so 5 becomes "05"; a longer number is not cut.
QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

// The card's box: surface, hairline border that lights up under the pointer, corner radius.
class CardSurface : public QWidget {
public:
    using QWidget::QWidget;

    void setHovered(bool hovered) {
        // Repaints only on a real change.
        if (m_hovered == hovered) return;
        m_hovered = hovered;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        painter.fillPath(path, appColor(AppPalette::kSurface));
        const QColor border = m_hovered ? appColor(AppPalette::kAccent, 0.55) : appColor(AppPalette::kBorder);
        painter.setPen(QPen(border, 1.0));
        painter.drawPath(path);
    }

private:
    bool m_hovered = false;
};

// Text cut to a number of lines, the last one ending in an ellipsis when it runs over.
class ClampedText : public QWidget {
public:
    // The height depends on the width through wrapping, so the size policy must announce
    // height-for-width, or layouts would not ask heightForWidth. The font is set on the widget
    // itself because measuring and painting both read it from there.
    ClampedText(QString text, const AppTextStyle& style, int maxLines, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_style(style), m_maxLines(maxLines) {
        setFont(style.font());
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }
    // The lines as they are drawn at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    // linesFor returns at least one line even for empty text, so the height is never zero.
    // Painting uses the same lines and the same line spacing, which keeps the drawn text inside
    // the measured height.
    int heightForWidth(int width) const override {
        return int(linesFor(width).size()) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override {
        // Asks for the text on a single line, with one spare pixel against wrapping at the exact
        // width, but for no more than 480; longer text gets the height of its wrapped lines at
        // 480.
        const int width = std::min(fontMetrics().horizontalAdvance(m_text) + 1, 480);
        return {width, heightForWidth(width)};
    }
    // Lets a layout squeeze the text down to 40 wide and one line high.
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_style.color);
        const int step = fontMetrics().lineSpacing();
        int y = 0;
        for (const QString& line : linesFor(width())) {
            painter.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += step;
        }
    }

private:
    // Breaks the text at the given width into at most m_maxLines lines. Measuring, painting and
    // shownLines() share it, so they agree on where the text is cut.
    QStringList linesFor(int width) const {
        // With no width yet there is nothing to wrap against, so the whole text counts as one
        // line.
        if (width <= 0 || m_text.isEmpty()) return {m_text};
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        QStringList lines;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // The last permitted line takes all the remaining text, not just what fits, and
            // elidedText shortens it. With a limit of 2, a title that needs three lines shows its
            // first line whole and the rest as one line ending in an ellipsis; a title that needs
            // two shows both in full.
            if (int(lines.size()) == m_maxLines - 1) {
                const QString rest = m_text.mid(line.textStart());
                lines.append(fontMetrics().elidedText(rest, Qt::ElideRight, width));
                break;
            }
            lines.append(m_text.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        return lines;
    }

    QString m_text;
    AppTextStyle m_style;
    int m_maxLines;
};

}  // namespace

// Integer arithmetic keeps the amount exact: 1205 / 100 is 12 and 1205 % 100 is 5, padded to "05",
// which gives "12.05". A negative amount is refused because both parts would carry the sign.
QString formatYuan(qint64 fen) {
    if (fen < 0) throw ArgumentError(QStringLiteral("cents"), QStringLiteral("must not be negative"), fen);
    return QString::number(fen / 100) + QLatin1Char('.') + twoDigits(int(fen % 100));
}

QString formatOrderTime(qint64 seconds) {
    // Beyond the year 9999 there is no date to show.
    constexpr qint64 kLastShownSecond = 253402300799;
    if (seconds <= 0 || seconds > kLastShownSecond) return QStringLiteral("--");
    // The result is in the machine's time zone, so the same second can show a different hour or
    // day elsewhere.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
    if (!time.isValid()) return QStringLiteral("--");
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
           twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(clock.hour()) + QLatin1Char(':') + twoDigits(clock.minute());
}

OrderBadge paymentStatusBadge(qint64 status) {
    if (status == 2) return {QStringLiteral("已支付"), AppBadgeTone::success};
    if (status == 1) return {QStringLiteral("待支付"), AppBadgeTone::warning};
    return {QStringLiteral("未知"), AppBadgeTone::neutral};
}

OrderBadge invoiceStatusBadge(qint64 status) {
    if (status == 0) return {QStringLiteral("未申请"), AppBadgeTone::neutral};
    if (status == 1) return {QStringLiteral("已提交"), AppBadgeTone::warning};
    if (status == 2) return {QStringLiteral("已开票"), AppBadgeTone::success};
    return {QStringLiteral("未知"), AppBadgeTone::neutral};
}

QString payTypeLabel(PayType type) {
    switch (type) {
    case PayType::wechat: return QStringLiteral("微信支付");
    case PayType::alipay: return QStringLiteral("支付宝");
    case PayType::unknown: return QStringLiteral("未知");
    }
    // Reached by a value outside the enumerators, for instance one made by a cast.
    return QStringLiteral("未知");
}

QColor orderBadgeTextColor(AppBadgeTone tone) { return appBadgeToneColor(tone); }

OrderCardModel orderCardModel(const OrderSummary& entry, std::function<void()> openDetail) {
    return {.entry = entry,
            .payMethod = payTypeLabel(entry.payType),
            .paymentStatus = paymentStatusBadge(entry.status),
            .invoiceStatus = invoiceStatusBadge(entry.invoiceStatus),
            .createdText = formatOrderTime(entry.createdAt),
            .paidText = formatOrderTime(entry.payTime),
            .openDetail = std::move(openDetail)};
}

// ---- card ----

QString OrderCard::keyFor(qint64 orderId) { return QStringLiteral("profile-order-card-surface-") + QString::number(orderId); }

// Builds the widgets once; later width changes move them but do not recreate them. The base gets
// no child at first, and setChild hands it the surface once its contents are in place.
OrderCard::OrderCard(OrderCardModel model, QWidget* parent) : AppPressable(nullptr, parent), m_model(std::move(model)) {
    const AppTheme& theme = appTheme();
    const OrderSummary& entry = m_model.entry;
    setObjectName(keyFor(entry.id));
    setSemanticLabel(entry.packageName + QStringLiteral("，") + m_model.paymentStatus.label);
    setBorderRadius(kRadius);
    setCursor(Qt::PointingHandCursor);

    auto* surface = new CardSurface;
    m_content = surface;
    m_main = new QBoxLayout(QBoxLayout::LeftToRight, surface);
    m_main->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

    auto* info = new QWidget(surface);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(8);
    // An entry without a package name still gets a title.
    const QString title = entry.packageName.isEmpty() ? QStringLiteral("普通会员") : entry.packageName;
    auto* titleText = new ClampedText(title, theme.text.label.withSize(15).withColor(theme.status.lightText()), 2, info);
    titleText->setObjectName(QStringLiteral("profile-order-card-title"));
    infoColumn->addWidget(titleText);
    m_title = titleText;

    auto* meta = new QWidget(info);
    // The details wrap as separate items, 14 apart and 6 between lines, so a narrow card breaks
    // between two items.
    auto* metaRow = new AppWrapLayout(meta, 14, 6);
    const AppTextStyle metaStyle = theme.text.smallBody.withColor(theme.status.mutedText());
    const QString serial = entry.transactionNo.isEmpty() ? QStringLiteral("--") : entry.transactionNo;
    for (const QString& item : {entry.orderNo, m_model.payMethod, QStringLiteral("流水号: ") + serial,
                                QStringLiteral("下单: ") + m_model.createdText, QStringLiteral("支付: ") + m_model.paidText}) {
        metaRow->addWidget(appLabel(item, metaStyle, meta));
    }
    infoColumn->addWidget(meta);

    m_amount = new QWidget(surface);
    m_amount->setObjectName(QStringLiteral("profile-order-card-amount"));
    // formatYuan throws on a negative amount, which would abort building the card, so such an
    // amount is shown as 0.00.
    m_price = appLabel(QStringLiteral("¥") + formatYuan(std::max<qint64>(entry.amountFen, 0)),
                       theme.text.heading.withColor(theme.status.lightText()), m_amount);
    m_price->setObjectName(QStringLiteral("profile-order-card-price"));
    m_invoiceBadge = new AppBadge(m_model.invoiceStatus.label, m_model.invoiceStatus.tone, AppBadgeSize::small, m_amount);
    m_invoiceBadge->setObjectName(QStringLiteral("profile-order-card-invoice-status"));
    m_paymentBadge = new AppBadge(m_model.paymentStatus.label, m_model.paymentStatus.tone, AppBadgeSize::small, m_amount);
    m_paymentBadge->setObjectName(QStringLiteral("profile-order-card-payment-status"));

    m_main->addWidget(info, 1);
    m_main->addWidget(m_amount, 0, Qt::AlignRight | Qt::AlignVCenter);
    setChild(surface);
    // Gives the amount block its first layout, before any resize arrives. m_arranged is still
    // false, so the call is not skipped even though false equals the starting m_wrapAmount. It
    // also sets the first spacing of the main layout.
    arrangeAmount(false);

    // The surface is the context object, so the connection ends when the surface is destroyed.
    connect(this, &AppPressable::hoveredChanged, surface, [surface](bool hovered) { surface->setHovered(hovered); });
    connect(this, &AppPressable::tapped, this, [this] {
        if (m_model.openDetail) m_model.openDetail();
    });
}

// The cast holds because the constructor stores a ClampedText in m_title and nothing reassigns it.
QStringList OrderCard::titleLines() const { return static_cast<const ClampedText*>(m_title)->shownLines(); }

void OrderCard::resizeEvent(QResizeEvent* event) {
    AppPressable::resizeEvent(event);
    // The thresholds are compared with the width inside the padding, not the card's own: a card
    // 752 wide has 752 - 32 = 720 of content and is the narrowest to keep two columns, and the
    // amount wraps once the card is below 272.
    relayout(event->size().width() - 2 * kPadding);
}

void OrderCard::relayout(int contentWidth) {
    // Does its work only when the 720 threshold is crossed. m_wide starts true to match the
    // LeftToRight direction set in the constructor, so a card that begins wide needs no change
    // here.
    const bool wide = contentWidth >= kWideContent;
    if (wide != m_wide) {
        m_wide = wide;
        m_main->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_main->setSpacing(wide ? 16 : 14);
        // In one column the vertical centring is dropped and the block only keeps to the right.
        m_main->setAlignment(m_amount, wide ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignRight);
    }
    arrangeAmount(contentWidth < kNarrowAmount);
}

// Swaps the layout that holds the price and the two badges, and returns early when the wanted one
// is already in place, so ordinary resizing does not rebuild it.
void OrderCard::arrangeAmount(bool wrap) {
    if (m_arranged && wrap == m_wrapAmount) return;
    m_arranged = true;
    m_wrapAmount = wrap;
    // A widget can have only one layout, so the old one must go before a new one is installed.
    // Deleting a layout does not delete the widgets in it: the price and badges remain children of
    // m_amount and are added again below.
    delete m_amount->layout();
    if (wrap) {
        auto* layout = new AppWrapLayout(m_amount, 10, 8);
        layout->setRunAlignment(Qt::AlignRight);
        layout->addWidget(m_price);
        layout->addWidget(m_invoiceBadge);
        layout->addWidget(m_paymentBadge);
    } else {
        auto* layout = new QHBoxLayout(m_amount);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_price, 0, Qt::AlignVCenter);
        layout->addSpacing(14);
        layout->addWidget(m_invoiceBadge, 0, Qt::AlignVCenter);
        layout->addSpacing(10);
        layout->addWidget(m_paymentBadge, 0, Qt::AlignVCenter);
    }
    m_main->setSpacing(m_wide ? 16 : 14);
}

// ---- list ----

OrderList::OrderList(const QList<OrderSummary>& entries, std::function<void(const OrderSummary&)> openDetail,
                     QWidget* parent)
    : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // An empty list shows only the placeholder, and cards() stays empty.
    if (entries.isEmpty()) {
        auto* empty = new AppEmptyState(QStringLiteral("暂无订单"), AppGlyph::receiptLong);
        empty->setObjectName(QString::fromLatin1(kEmptyKey));
        column->addWidget(empty);
        return;
    }
    for (const OrderSummary& entry : entries) {
        // The callback holds its own copies of the entry and of openDetail, because the loop
        // variable and the caller's list may be gone by the time of a tap. It is itself never
        // empty, so the check for a missing openDetail has to be made inside it.
        auto* card = new OrderCard(orderCardModel(entry, [openDetail, entry] {
                                       if (openDetail) openDetail(entry);
                                   }),
                                   this);
        m_cards.append(card);
        column->addWidget(card);
    }
}

}  // namespace corvane
