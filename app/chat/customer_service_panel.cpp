/*
 * Draws and drives the customer-service chat: message bubbles, a composer, an error banner and a
 * button back to the newest message. Session and repository changes reach the panel as signals; it
 * compares them with its last copy, rebuilds the bubbles and records where the list should stand.
 * That position is applied on a later event-loop turn, because row heights settle after the
 * rebuild. A flag marks scrolling done by code, so that only the reader's own scrolling cancels
 * the position or asks for older messages. The host creates the panel on opening and deletes it on
 * closing, which leaves the session.
 */
#include "app/chat/customer_service_panel.h"

#include "app/account/root_scope_providers.h"
#include "app/chat/chat_providers.h"
#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_inline_notice.h"
#include "app/ui/widgets/app_loading_indicator.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

constexpr QRgb kUserText = 0xFF1F1A12;
constexpr QRgb kUnreadText = 0xFFE0A040;
constexpr QRgb kReadText = 0xFF8FA3B8;
// Also enters the width calculation in rebuildList, which subtracts the avatar from the room a
// bubble may take.
constexpr int kAvatarSize = 32;

// A new glyph needs its own case in paintChatGlyph; the switch there has no default, so without
// one nothing is drawn.
enum class ChatGlyph { supportAgent, chatBubble, send, arrowDown, mic, paperclip, brokenImage };

// The chat's own outline icons, drawn in a 24-unit box.
void paintChatGlyph(QPainter& p, ChatGlyph glyph, const QRectF& rect, const QColor& color) {
    // The transform, pen and brush set below are undone by the restore at the end, so callers can
    // go on painting with their own state.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    // After this, one unit is 1/24 of the target's side, and the pen scales along: its width of
    // 1.8 becomes 3.6 pixels in a 48-pixel icon and 1.35 in an 18-pixel one.
    p.scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ChatGlyph::supportAgent: {
        QPainterPath band;
        band.moveTo(4.5, 13);
        // Path angles are whole degrees, counted counterclockwise from the right. Starting at 180
        // and sweeping by -180 runs from the left over the top to the right, which gives the
        // headband.
        band.arcTo(QRectF(4.5, 3, 15, 17), 180, -180);
        p.drawPath(band);
        p.drawRoundedRect(QRectF(3.5, 12, 3.5, 6), 1.2, 1.2);
        p.drawRoundedRect(QRectF(17, 12, 3.5, 6), 1.2, 1.2);
        QPainterPath mic;
        mic.moveTo(18.7, 18);
        mic.quadTo(18.7, 21, 14, 21);
        p.drawPath(mic);
        p.setBrush(color);
        p.drawEllipse(QPointF(13, 21), 1.2, 1.2);
        break;
    }
    case ChatGlyph::chatBubble: {
        QPainterPath path;
        path.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(path);
        QPolygonF tail{QPointF(7, 17), QPointF(7, 21), QPointF(11.5, 17)};
        p.drawPolyline(tail);
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
        break;
    }
    case ChatGlyph::send: {
        QPolygonF plane{QPointF(3, 4), QPointF(21, 12), QPointF(3, 20), QPointF(6, 12)};
        p.drawPolygon(plane);
        p.drawLine(QPointF(6, 12), QPointF(13, 12));
        break;
    }
    case ChatGlyph::arrowDown:
        p.drawLine(QPointF(12, 4), QPointF(12, 19));
        p.drawPolyline(QPolygonF{QPointF(6, 13), QPointF(12, 19), QPointF(18, 13)});
        break;
    case ChatGlyph::mic:
        p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        // Unlike arcTo, drawArc counts in sixteenths of a degree, hence the factor 16. The
        // positive sweep from the left passes through the bottom, at y = 6 + 11 = 17, exactly
        // where the stem below begins.
        p.drawArc(QRectF(5.5, 6, 13, 11), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 17), QPointF(12, 21));
        break;
    case ChatGlyph::paperclip: {
        QPainterPath clip;
        clip.moveTo(16, 7);
        clip.lineTo(16, 16);
        // The negative sweep from the right runs through the bottom to (8, 16), so the next line
        // continues straight up. The smaller arc further down turns over the top in the same way
        // and ends at x = 13.
        clip.arcTo(QRectF(8, 12, 8, 8), 0, -180);
        clip.lineTo(8, 6);
        clip.arcTo(QRectF(8, 2, 5, 5), 180, -180);
        clip.lineTo(13, 15);
        p.drawPath(clip);
        break;
    }
    case ChatGlyph::brokenImage:
        p.drawPolyline(QPolygonF{QPointF(4, 13), QPointF(4, 4), QPointF(20, 4), QPointF(20, 11)});
        p.drawPolyline(QPolygonF{QPointF(4, 16), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)});
        p.drawPolyline(QPolygonF{QPointF(4, 13), QPointF(8, 10), QPointF(12, 14), QPointF(16, 10), QPointF(20, 15)});
        break;
    }
    p.restore();
}

QIcon chatIcon(ChatGlyph glyph) {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintChatGlyph(painter, glyph, QRectF(0, 0, 48, 48), Qt::white);
    // Painting has to be finished before the pixmap is handed to the icon; the painter would
    // otherwise still be active on it.
    painter.end();
    return QIcon(pixmap);
}

// A glyph as a fixed-size view.
class ChatGlyphView : public QWidget {
public:
    ChatGlyphView(ChatGlyph glyph, int size, QColor color, QWidget* parent = nullptr)
        : QWidget(parent), m_glyph(glyph), m_color(std::move(color)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintChatGlyph(painter, m_glyph, QRectF(rect()), m_color);
    }

private:
    ChatGlyph m_glyph;
    QColor m_color;
};

// The service's round avatar.
class ServiceAvatar : public QWidget {
public:
    explicit ServiceAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(kAvatarSize, kAvatarSize); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(appColor(AppPalette::kSurfaceHigh));
        painter.drawEllipse(QRectF(rect()));
        // The 16-pixel glyph is centred in the 32-pixel circle: (32 - 16) / 2 = 8 on both axes.
        paintChatGlyph(painter, ChatGlyph::supportAgent, QRectF(8, 8, 16, 16), appColor(AppPalette::kLightAccent));
    }
};

// The bubble's shape: rounded, with a tighter lower corner on the avatar's side.
class BubbleSurface : public QWidget {
public:
    BubbleSurface(bool mine, QWidget* parent) : QWidget(parent), m_mine(mine) {
        setObjectName(QString::fromLatin1(ChatBubble::kSurfaceKey));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outline is one pixel wide and centred on the path. Moving the path in by half a
        // pixel keeps the whole stroke inside the widget instead of cutting off its outer half.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal big = 18;
        const qreal small = 6;
        // The user's avatar stands to the right of the bubble, so there the lower right corner
        // gets 6 and the lower left 18; for the service it is the other way round.
        const qreal bl = m_mine ? big : small;
        const qreal br = m_mine ? small : big;
        QPainterPath path;
        // The outline runs clockwise from just after the upper left corner. Each quadTo takes the
        // corner itself as control point, and the last one ends where the path began.
        path.moveTo(r.left() + big, r.top());
        path.lineTo(r.right() - big, r.top());
        path.quadTo(r.right(), r.top(), r.right(), r.top() + big);
        path.lineTo(r.right(), r.bottom() - br);
        path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
        path.lineTo(r.left() + bl, r.bottom());
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
        path.lineTo(r.left(), r.top() + big);
        path.quadTo(r.left(), r.top(), r.left() + big, r.top());
        if (m_mine) {
            painter.setBrush(appColor(AppPalette::kAccent, 0.4));
            painter.setPen(QPen(appColor(AppPalette::kAccent), 1));
        } else {
            painter.setBrush(appColor(AppPalette::kWhite, 0.06));
            painter.setPen(QPen(appColor(AppPalette::kBorder), 1));
        }
        painter.drawPath(path);
    }

private:
    bool m_mine;
};

QLabel* chatLabel(const QString& text, int pixelSize, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = appDefaultFont();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    // WindowText is the role a QLabel paints its text with, so the colour is set without a style
    // sheet.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QLabel* smallLabel(const QString& text, QRgb color, QWidget* parent) { return chatLabel(text, 11, appColor(color), parent); }

// Starts fast and slows down towards the end; used for the animated scroll to the bottom.
QEasingCurve easeOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

}  // namespace

// Scales the width in proportion to a 1920-pixel screen and caps it at 600: 1280 gives 400, 1920
// gives 600, 2560 would give 800 and is cut to 600. A negative width yields 0.
int customerServiceDrawerWidth(int screenWidth) {
    return std::clamp(int(std::lround(screenWidth * 600.0 / 1920.0)), 0, 600);
}

// ---------------------------------------------------------------------------------------------

ChatBubble::ChatBubble(const ChatMessage& message, std::optional<QString> avatarUrl, int maxBubbleWidth, QWidget* parent)
    : QWidget(parent), m_message(message), m_mine(message.senderRole == u"user" || message.isMine) {
    // m_mine is already settled in the initialiser list, from either the sender role or the
    // message's own flag. The surface, the content and the avatar all depend on it, so it must be
    // known before they are built.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* surface = new BubbleSurface(m_mine, this);
    auto* surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(14, 10, 14, 10);
    QWidget* content = buildContent();
    content->setParent(surface);
    surfaceLayout->addWidget(content);
    // The caller's width can be very small or even negative while the panel is narrow, so 80 is
    // the floor. A text label gets 28 less, the surface's margins of 14 on both sides: a limit of
    // 300 leaves 272 for the text. Icon rows and images are not labels and keep their own size.
    const int maxBubble = std::max(80, maxBubbleWidth);
    surface->setMaximumWidth(maxBubble);
    if (auto* label = qobject_cast<QLabel*>(content)) label->setMaximumWidth(maxBubble - 28);
    column->addWidget(surface, 0, m_mine ? Qt::AlignRight : Qt::AlignLeft);

    const QString time = message.createdAt ? timeLabel(*message.createdAt) : QString();
    if (message.createdAt || m_mine) {
        auto* meta = new QWidget(this);
        meta->setObjectName(QString::fromLatin1(kMetaKey));
        auto* metaRow = new QHBoxLayout(meta);
        metaRow->setContentsMargins(0, 0, 0, 0);
        metaRow->setSpacing(6);
        if (!time.isEmpty()) metaRow->addWidget(smallLabel(time, AppPalette::kFaintText, meta));
        // An unsent message shows that mark in place of the read state, so the two never appear
        // together. Messages from the service get neither, just the time.
        if (m_mine && message.notSent) {
            auto* notSent = smallLabel(QStringLiteral("未发送"), AppPalette::kError, meta);
            notSent->setObjectName(QString::fromLatin1(kNotSentKey));
            metaRow->addWidget(notSent);
        } else if (m_mine) {
            auto* read = smallLabel(message.isRead ? QStringLiteral("已读") : QStringLiteral("未读"),
                                    message.isRead ? kReadText : kUnreadText, meta);
            read->setObjectName(QStringLiteral("chat-bubble-read-state"));
            metaRow->addWidget(read);
        }
        column->addWidget(meta, 0, m_mine ? Qt::AlignRight : Qt::AlignLeft);
    }

    QWidget* avatar = buildAvatar(avatarUrl);
    // The stretch comes first for the user's messages and last for the service's, which pushes the
    // row to the right or left edge; the avatar sits on the outer side in both cases.
    if (m_mine) {
        row->addStretch(1);
        row->addLayout(column);
        row->addWidget(avatar, 0, Qt::AlignTop);
    } else {
        row->addWidget(avatar, 0, Qt::AlignTop);
        row->addLayout(column);
        row->addStretch(1);
    }
}

// Gives hours and minutes as they stand in the string, without converting the time zone: a time
// part of 09:05:07.120Z becomes 09:05. Text that is not an ISO date gives an empty string, and the
// constructor then adds no time label.
QString ChatBubble::timeLabel(const QString& createdAt) {
    const QDateTime time = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!time.isValid()) return {};
    return time.toString(QStringLiteral("HH:mm"));
}

QWidget* ChatBubble::buildAvatar(const std::optional<QString>& avatarUrl) {
    if (!m_mine) return new ServiceAvatar(this);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("chat-bubble-user-avatar"));
    frame->setFixedSize(kAvatarSize, kAvatarSize);
    // Without an avatar address the frame holds nothing but the ring, so the row keeps its width
    // either way.
    if (avatarUrl && !avatarUrl->isEmpty()) {
        auto* image = new AppImage({.source = *avatarUrl, .width = kAvatarSize, .height = kAvatarSize}, frame);
        image->setGeometry(0, 0, kAvatarSize, kAvatarSize);
        image->setClipRadius(kAvatarSize / 2.0);
    }
    // The light gold ring over whatever shows inside.
    class Ring : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(appColor(AppPalette::kLightAccent), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    };
    auto* ring = new Ring(frame);
    // The ring covers the whole frame, so mouse events have to pass through it to what lies
    // beneath.
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring->setGeometry(0, 0, kAvatarSize, kAvatarSize);
    ring->raise();
    return frame;
}

QWidget* ChatBubble::buildContent() {
    const QColor foreground = appColor(m_mine ? kUserText : AppPalette::kMainText);
    const auto iconRow = [&](ChatGlyph glyph, const QString& text) {
        auto* box = new QWidget(this);
        box->setObjectName(QString::fromLatin1(kContentKey));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ChatGlyphView(glyph, 18, foreground, box));
        // The label is made empty first because shortening the text needs the metrics of its final
        // 15-pixel font. Text wider than 220 pixels ends in an ellipsis.
        auto* label = chatLabel({}, 15, foreground, box);
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 220));
        row->addWidget(label);
        return box;
    };

    // An image message without an address does not enter this branch; it falls through to the text
    // label at the end.
    if (m_message.messageType == 2 && m_message.imageUrl && !m_message.imageUrl->isEmpty()) {
        auto* box = new QWidget(this);
        box->setObjectName(QString::fromLatin1(kContentKey));
        box->setFixedSize(200, 200);
        auto* broken = new ChatGlyphView(ChatGlyph::brokenImage, 48, foreground);
        auto* image = new AppImage({.source = *m_message.imageUrl, .fallback = broken, .fit = AppImageFit::cover}, box);
        image->setGeometry(box->rect());
        image->setClipRadius(8);
        auto* loading = new AppLoadingIndicator({}, 24, true, box);
        loading->move((200 - loading->sizeHint().width()) / 2, (200 - loading->sizeHint().height()) / 2);
        // The spinner is visible just while the image reports loading. The spinner is also the
        // context of the connection, so the connection ends when it is destroyed.
        const auto follow = [image, loading] { loading->setVisible(image->state() == AppImageState::loading); };
        connect(image, &AppImage::stateChanged, loading, follow);
        // The image may already have a state before the connection exists, so the spinner is
        // matched to it once by hand.
        follow();
        return box;
    }
    if (m_message.messageType == 3) {
        // A voice message without a duration is shown as one of 0 seconds.
        return iconRow(ChatGlyph::mic, formatMinutesSeconds(m_message.voiceDuration.value_or(0)));
    }
    if (m_message.messageType == 4) {
        const QString name = m_message.fileName && !m_message.fileName->isEmpty() ? *m_message.fileName : QStringLiteral("文件");
        return iconRow(ChatGlyph::paperclip, name);
    }
    // Handles plain text and whatever the branches above did not take. Missing content becomes an
    // empty bubble.
    auto* label = chatLabel({}, 15, foreground, this);
    label->setObjectName(QString::fromLatin1(kContentKey));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setTextFormat(Qt::RichText);
    const QString text = m_message.content.value_or(QString());
    // Rich text is used for the 150% line height, so the content has to be escaped to appear
    // literally. Escaping comes before the line breaks are inserted; in the reverse order the
    // inserted tags would be escaped as well. For example, "a<b", a newline and "c" become
    // "a&lt;b<br>c".
    label->setText(QStringLiteral("<div style=\"line-height:150%\">") +
                   text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</div>"));
    // Assistive tools get the plain text instead of the markup built above.
    label->setAccessibleName(text);
    return label;
}

// ---------------------------------------------------------------------------------------------

CustomerServiceComposer::CustomerServiceComposer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customer-service-composer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 12);
    row->setSpacing(8);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QString::fromLatin1(kFieldKey));
    m_field->setPlaceholderText(QStringLiteral("输入消息..."));
    m_field->setTabChangesFocus(true);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setFrameShape(QFrame::NoFrame);
    QFont font = appDefaultFont();
    font.setPixelSize(14);
    m_field->setFont(font);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                          "border-radius: 10px; padding: 4px 6px; }")
                               .arg(appColor(AppPalette::kInputFill).name(), appColor(AppPalette::kMainText).name(),
                                    appColor(AppPalette::kBorder).name()));
    // The filter sees key presses before the field does, which is what lets Enter send instead of
    // starting a new line.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);

    m_send = new AppIconButton(chatIcon(ChatGlyph::send), QStringLiteral("发送消息"), this);
    m_send->setObjectName(QString::fromLatin1(kSendKey));
    // Aligned to the bottom, so the button stays beside the last line while the field grows.
    row->addWidget(m_send, 0, Qt::AlignBottom);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        // Text made of spaces or line breaks counts as empty, in step with the check in submit.
        // The button is updated only when this answer flips, while the height is checked on each
        // change.
        const bool hasText = !m_field->toPlainText().trimmed().isEmpty();
        if (hasText != m_hasText) {
            m_hasText = hasText;
            refresh();
        }
        fitHeight();
    });
    connect(m_send, &AppIconButton::clicked, this, &CustomerServiceComposer::submit);
    fitHeight();
    refresh();
}

void CustomerServiceComposer::setEnabledFlag(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    refresh();
}

void CustomerServiceComposer::setSending(bool sending) {
    if (sending == m_sending) return;
    m_sending = sending;
    refresh();
}

// The one place where the three flags are combined, so every setter ends here. While a message is
// being sent the field stays editable and just the button is blocked.
void CustomerServiceComposer::refresh() {
    m_field->setReadOnly(!m_enabled);
    m_field->setEnabled(m_enabled);
    m_send->setEnabled(m_enabled && m_hasText && !m_sending);
}

void CustomerServiceComposer::fitHeight() {
    const int lineHeight = m_field->fontMetrics().lineSpacing();
    int lines = 1;
    if (auto* layout = m_field->document()->documentLayout()) {
        // For a plain text document the layout reports its height in lines, not pixels, and counts
        // wrapped lines too. The result is kept between one line and kMaxLines.
        lines = std::clamp(int(std::ceil(layout->documentSize().height())), 1, kMaxLines);
    }
    // Must match the style sheet: a border of 1 and padding of 4, each at top and bottom, plus the
    // document's margin twice. With a margin of 4 that is 2 + 8 + 8 = 18, so two lines of 20
    // pixels give a height of 58.
    const int chrome = 2 + 8 + int(m_field->document()->documentMargin() * 2);
    m_field->setFixedHeight(lines * lineHeight + chrome);
}

// Enter arrives here without passing the button, so the sending and empty checks are repeated.
// Surrounding white space is removed before the text is sent.
void CustomerServiceComposer::submit() {
    if (m_sending) return;
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty()) return;
    emit sendRequested(text);
    m_field->clear();
    // The focus goes back to the field on the next event-loop turn, after the click or key press
    // has been handled. The enabled flag is read at that time, since sending may have changed it.
    QTimer::singleShot(0, this, [this] {
        if (m_enabled) m_field->setFocus();
    });
}

bool CustomerServiceComposer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Covers the main and the keypad Enter key. With Shift the event goes on to the field and
        // inserts a line break; without it the key is consumed even if submit had nothing to send.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

CustomerServicePanel::CustomerServicePanel(std::shared_ptr<ChatSessionController> sessions,
                                           std::shared_ptr<CustomerServiceChatController> chat,
                                           std::shared_ptr<ChatRepository> repository,
                                           std::shared_ptr<AvatarUrlNotifier> avatar,
                                           std::shared_ptr<platform::Clock> clock, QWidget* parent)
    : QWidget(parent),
      m_sessions(std::move(sessions)),
      m_chat(std::move(chat)),
      m_repository(std::move(repository)),
      m_avatar(std::move(avatar)),
      m_clock(std::move(clock)) {
    setObjectName(QString::fromLatin1(kKey));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner = new AppInlineNotice({}, AppInlineNoticeTone::danger, AppInlineNoticeSize::regular, this);
    m_banner->setObjectName(QString::fromLatin1(kBannerKey));
    m_banner->setActionLabel(QStringLiteral("重试"));
    m_banner->setActionEnabled(true);
    m_banner->hide();
    // With an open transport just the binding of the session has to be repeated; otherwise the
    // connection itself is retried. The result is not awaited here, as the banner follows the
    // session state through onSessionState.
    connect(m_banner, &AppInlineNotice::actionTriggered, this, [this] {
        if (m_sessions->state().transportStatus == CustomerServiceTransportStatus::open) {
            m_sessions->bindSession();
        } else {
            [[maybe_unused]] auto retry = m_sessions->retryConnection();
        }
    });
    // The box carries the margins around the banner, so it is hidden and shown together with it.
    // Hiding the banner alone would leave an 8-pixel gap above the list.
    auto* bannerBox = new QWidget(this);
    auto* bannerLayout = new QVBoxLayout(bannerBox);
    bannerLayout->setContentsMargins(12, 8, 12, 0);
    bannerLayout->addWidget(m_banner);
    bannerBox->hide();
    column->addWidget(bannerBox);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QString::fromLatin1(kEmptyKey));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new ChatGlyphView(ChatGlyph::chatBubble, 64, appColor(AppPalette::kFaintText), m_empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(chatLabel(QStringLiteral("请描述你遇到的问题"), 15, appColor(AppPalette::kMainText), m_empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(smallLabel(QStringLiteral("客服会在当前会话中回复你"), AppPalette::kMutedText, m_empty), 0,
                           Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    // This page and the message list have the same stretch and take turns: rebuildList shows one
    // and hides the other.
    column->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QString::fromLatin1(kListKey));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // Not part of the layout: the button floats over the list, and placeJumpButton sets its
    // position.
    m_jump = new AppIconButton(chatIcon(ChatGlyph::arrowDown), QStringLiteral("回到最新"), this);
    m_jump->setObjectName(QString::fromLatin1(kJumpKey));
    m_jump->setVariant(AppIconButtonVariant::compact);
    m_jump->hide();
    connect(m_jump, &AppIconButton::clicked, this, &CustomerServicePanel::scrollToBottom);

    m_composer = new CustomerServiceComposer(this);
    column->addWidget(m_composer);
    connect(m_composer, &CustomerServiceComposer::sendRequested, this, &CustomerServicePanel::sendText);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setEasingCurve(easeOut());
    // The animation moves the bar through setScrollValue, so its steps are not mistaken for the
    // reader's scrolling.
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setScrollValue(value.toInt()); });

    auto* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CustomerServicePanel::onScrolled);
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        // The range changes before the rows have moved to their new places: follow on the next turn.
        if (!m_scrollScheduled && (m_pendingAnchor || m_pendingBottom)) {
            // Several range changes in one turn lead to a single adjustment. The flag is cleared
            // before the position is applied, so a range change that follows can schedule another.
            m_scrollScheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_scrollScheduled = false;
                applyPendingScroll();
            });
        }
        // The range can grow while the bar's value stays the same, and onScrolled is not called
        // then, so the button's visibility is worked out here as well.
        m_showJump = m_scroll->verticalScrollBar()->maximum() - m_scroll->verticalScrollBar()->value() > kJumpDistance;
        m_jump->setVisible(m_showJump && !m_shownMessages.isEmpty());
    });

    connect(m_sessions.get(), &platform::NotifierBase::changed, this, &CustomerServicePanel::onSessionState);
    connect(m_repository.get(), &platform::NotifierBase::changed, this, &CustomerServicePanel::onMessages);
    if (m_avatar) connect(m_avatar.get(), &platform::NotifierBase::changed, this, &CustomerServicePanel::rebuildList);

    // The signals report later changes only, so the present state is taken over by hand.
    // m_pendingBottom is set before the rows are built, so that the first range change already
    // leads to the end. The session is entered after the first showEvent, not here.
    m_shownMessages = m_repository->state().messages;
    m_pendingBottom = !m_shownMessages.isEmpty();
    rebuildList();
    onSessionState();
}

CustomerServicePanel::~CustomerServicePanel() {
    // The animation is a child and outlives this body, so it is stopped while the members its
    // callback uses still exist.
    m_scrollAnimation->stop();
    if (!m_left) {
        m_left = true;
        // Called even when startSessionOnce never got as far as entering a session.
        m_sessions->leaveSession();
    }
}

// Empty until the first rebuild has made the container. The bubbles come back in the order they
// were created, which is message order; onMessages relies on this to find the first one in sight.
QList<ChatBubble*> CustomerServicePanel::bubbles() const {
    return m_rows ? m_rows->findChildren<ChatBubble*>(Qt::FindDirectChildrenOnly) : QList<ChatBubble*>{};
}

void CustomerServicePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstShown) return;
    m_firstShown = true;
    // Starting waits for the next turn, so the show event is finished first. If the session is not
    // ready by then, onSessionState tries again later.
    QTimer::singleShot(0, this, &CustomerServicePanel::startSessionOnce);
}

void CustomerServicePanel::startSessionOnce() {
    if (m_started) return;
    const auto& state = m_sessions->state();
    // An unmet condition leaves m_started unset, so a later state change can still start the
    // session. Ready status and a positive session id may come in either order.
    if (state.businessStatus != CustomerServiceBusinessStatus::ready || !state.sessionId || *state.sessionId <= 0) return;
    // Set before the calls below, so a state change they cause cannot lead into this method a
    // second time.
    m_started = true;
    m_sessions->reenterCurrentSession();
    [[maybe_unused]] auto entering = m_chat->enterSession(*state.sessionId);
}

void CustomerServicePanel::sendText(const QString& text) {
    const auto& state = m_sessions->state();
    if (!state.isUsable()) return;
    // Without a session yet the service opens one for this first message.
    m_chat->sendText(state.sessionId.value_or(0), text);
    // Sending takes the reader to the end even from further up. The delay lets a row added by this
    // call be laid out before the bar's maximum is read.
    QTimer::singleShot(0, this, &CustomerServicePanel::scrollToBottom);
}

void CustomerServicePanel::onSessionState() {
    const auto& next = m_sessions->state();
    // Keeps the former state so that transitions can be told from repeated notifications. On the
    // first call there is none, and a status that is already ready counts as just reached.
    const auto previous = std::exchange(m_lastState, next);
    const bool becameReady = (!previous || previous->businessStatus != next.businessStatus) &&
                             next.businessStatus == CustomerServiceBusinessStatus::ready;
    const bool gotSession = (!previous || !previous->sessionId) && next.sessionId && *next.sessionId > 0;
    if (m_firstShown && (becameReady || gotSession)) startSessionOnce();

    const bool failed = next.businessStatus == CustomerServiceBusinessStatus::failed;
    // The fallback text is used when the failure carries no message of its own. The text is set on
    // each call, but the banner shows just in the failed state.
    m_banner->setMessage(next.errorText.value_or(QStringLiteral("连接失败，请重试")));
    m_banner->setVisible(failed);
    m_banner->parentWidget()->setVisible(failed);
    refreshComposer();
}

// Reads one flag from the session and the other from the repository, which is why both change
// handlers call it.
void CustomerServicePanel::refreshComposer() {
    m_composer->setEnabledFlag(m_sessions->state().isUsable());
    m_composer->setSending(m_repository->state().sending);
}

void CustomerServicePanel::onMessages() {
    // Comes before the comparison, because the sending flag can change while the messages stay the
    // same. Such a notification ends at the return below and also leaves m_olderPageRequested set
    // for the page still to come.
    refreshComposer();
    const auto& messages = m_repository->state().messages;
    if (messages == m_shownMessages) return;
    const bool hadMessages = !m_shownMessages.isEmpty();
    // After an older page, and after a change in place such as a read mark, the first message in
    // sight stays where it is; anything else takes the reader to the end.
    bool inPlace = hadMessages && messages.size() == m_shownMessages.size();
    // The same keys in the same places mean a change in place. Going from A, B, C to the same
    // three with B marked read qualifies; adding D changes the size and does not.
    for (qsizetype i = 0; inPlace && i < messages.size(); ++i) {
        inPlace = chatMessageMergeKey(messages[i]) == chatMessageMergeKey(m_shownMessages[i]);
    }
    // Reading the flag also clears it, so one request holds the position for one changed list.
    const bool olderPage = std::exchange(m_olderPageRequested, false);
    // A change in place while the list still follows its end goes on following it.
    const bool keepPlace = hadMessages && (olderPage || (inPlace && !m_pendingBottom));
    m_shownMessages = messages;
    std::optional<ScrollAnchor> anchor;
    // The anchor has to be measured now, because rebuildList deletes the bubbles it is taken from.
    if (keepPlace) {
        const int value = m_scroll->verticalScrollBar()->value();
        for (auto* bubble : bubbles()) {
            const auto key = chatMessageMergeKey(bubble->message());
            // The first bubble whose lower edge lies below the top of the view is the first in
            // sight. One without a key is passed over, since it could not be found again after the
            // rebuild.
            if (key && bubble->geometry().bottom() > value) {
                // The offset is negative for a row that is partly scrolled out: at value 500, a
                // bubble at y = 460 gives -40.
                anchor = ScrollAnchor{.key = *key, .offset = bubble->y() - value};
                break;
            }
        }
    }
    rebuildList();
    // The rows take their heights over the next layouts; the position follows the range.
    m_pendingAnchor = anchor;
    // Without an anchor the list goes to the end, also when the place was to be kept but no bubble
    // with a key was in sight.
    m_pendingBottom = !anchor;
    // Needed besides the range handler, which stays silent when the new rows happen to give the
    // same range.
    QTimer::singleShot(0, this, &CustomerServicePanel::applyPendingScroll);
    markReadLatest();
}

void CustomerServicePanel::rebuildList() {
    const auto& messages = m_shownMessages;
    m_empty->setVisible(messages.isEmpty());
    m_scroll->setVisible(!messages.isEmpty());
    // The same container stays, so the reader's position survives the new rows.
    const QScopedValueRollback programmatic(m_programmaticScroll, true);
    // The container is made once, and the scroll area takes ownership of it. Its stretch stays the
    // last item, so a few short messages stand at the top with the free space below.
    if (!m_rows) {
        m_rows = new QWidget;
        m_rows->setObjectName(QStringLiteral("customer-service-message-rows"));
        m_rowsLayout = new QVBoxLayout(m_rows);
        m_rowsLayout->setContentsMargins(0, 8, 0, 8);
        m_rowsLayout->setSpacing(0);
        m_rowsLayout->addStretch(1);
        m_scroll->setWidget(m_rows);
    }
    // Deleted at once and not later, so that bubbles() finds just the new rows and the insert
    // positions below start again at 0.
    for (auto* bubble : bubbles()) delete bubble;
    const auto avatar = m_avatar ? m_avatar->state() : std::nullopt;
    // At most 60 % of the screen, and never wider than the row leaves beside the avatar.
    const int screen = window() ? window()->width() : width();
    // Subtracts the margins of 16, the avatar and the spacing of 8 that ChatBubble lays out, so
    // these numbers must change together. With a panel width of 600 and a scroll bar of 14, the
    // room is 600 - 32 - 32 - 8 - 14 = 514; in a window 800 wide the 60 % limit of 480 is smaller
    // and wins.
    const int room = width() - 2 * 16 - kAvatarSize - 8 - m_scroll->verticalScrollBar()->sizeHint().width();
    m_builtWidth = width();
    int row = 0;
    for (const auto& message : messages) {
        auto* bubble = new ChatBubble(message, avatar, std::min(int(screen * 0.6), room), m_rows);
        // The rising index puts each bubble after the previous one and before the stretch.
        m_rowsLayout->insertWidget(row++, bubble);
        // A layout leaves out hidden widgets, so showing the bubble here makes its height count
        // right away.
        bubble->show();
    }
    m_jump->setVisible(m_showJump && !messages.isEmpty());
    placeJumpButton();
}

void CustomerServicePanel::setScrollValue(int value) {
    // The bar reports its new value during setValue, so onScrolled runs while the flag is set. The
    // rollback restores the former value instead of plain false, which keeps nested uses correct.
    const QScopedValueRollback programmatic(m_programmaticScroll, true);
    m_scroll->verticalScrollBar()->setValue(value);
}

void CustomerServicePanel::scrollToBottom() {
    auto* bar = m_scroll->verticalScrollBar();
    m_scrollAnimation->stop();
    const int duration = AppMotion::duration(300);
    // With a duration of zero or at the end already, the bar is set directly and no animation
    // starts.
    if (duration == 0 || bar->value() == bar->maximum()) {
        setScrollValue(bar->maximum());
        return;
    }
    m_scrollAnimation->setDuration(duration);
    m_scrollAnimation->setStartValue(bar->value());
    // The target is the maximum at this moment. If the range grows during the run while
    // m_pendingBottom is set, the range handler brings the list here again with the new maximum.
    m_scrollAnimation->setEndValue(bar->maximum());
    m_scrollAnimation->start();
}

// The pending position is not cleared here, so it is applied again while rows still change height.
// It ends when the reader scrolls or a new list replaces it.
void CustomerServicePanel::applyPendingScroll() {
    auto* bar = m_scroll->verticalScrollBar();
    if (m_pendingAnchor) {
        for (auto* bubble : bubbles()) {
            if (chatMessageMergeKey(bubble->message()) == m_pendingAnchor->key) {
                // Puts the anchored row back at its old distance from the top of the view: with an
                // offset of -40 and the row now at y = 1260, the value becomes 1300. The clamp
                // covers a range that is still too short.
                setScrollValue(std::clamp(bubble->y() - m_pendingAnchor->offset, 0, bar->maximum()));
                break;
            }
        }
    }
    if (m_pendingBottom) scrollToBottom();
}

// Runs for each change of the bar's value, whether by the reader or by code; the flag tells them
// apart.
void CustomerServicePanel::onScrolled() {
    auto* bar = m_scroll->verticalScrollBar();
    // The reader scrolled: the list stops following the end until the next message.
    if (!m_programmaticScroll) {
        m_pendingBottom = false;
        m_pendingAnchor.reset();
    }
    const auto& session = m_sessions->state();
    const auto& list = m_repository->state();
    // Only the reader's own scrolling asks for older messages, not the list moving itself.
    if (!m_programmaticScroll && !m_shownMessages.isEmpty() && session.isUsable() && bar->value() < kPagingEdge &&
        list.hasMore && !list.loading) {
        const qint64 now = m_clock->elapsed().count();
        // The first request passes because there is no earlier time; later ones wait until the
        // throttle interval is over, however often the bar moves near the top.
        if (!m_lastPageRequestMs || now - *m_lastPageRequestMs >= kPagingThrottleMs) {
            m_lastPageRequestMs = now;
            if (session.sessionId && *session.sessionId > 0) {
                // Set before the call, so that onMessages finds it even if the list changes while
                // loadMore is still running.
                m_olderPageRequested = true;
                m_chat->loadMore(*session.sessionId);
            }
        }
    }
    m_showJump = bar->maximum() - bar->value() > kJumpDistance;
    m_jump->setVisible(m_showJump && !m_shownMessages.isEmpty());
}

void CustomerServicePanel::markReadLatest() {
    const auto& session = m_sessions->state();
    if (!session.isUsable() || !session.sessionId) return;
    // Looks for the highest id and does not rely on the order of the list. The user's own messages
    // and ids that are not numbers are skipped: from "41", "x7" and "39" it takes 41. Without a
    // usable id nothing is reported.
    std::optional<qint64> latest;
    for (const auto& message : m_shownMessages) {
        if (message.isMine || message.senderRole == u"user" || !message.id) continue;
        bool ok = false;
        const qint64 id = message.id->toLongLong(&ok);
        if (ok && (!latest || id > *latest)) latest = id;
    }
    if (latest) m_chat->markRead(*latest, *session.sessionId);
}

void CustomerServicePanel::placeJumpButton() {
    // The list and the button share the panel as parent, so the list's geometry can be used
    // directly. The button keeps about 16 pixels from the right edge and 12 from the bottom, and
    // is raised because it overlaps the list.
    const QRect list = m_scroll->geometry();
    const QSize size = m_jump->sizeHint();
    m_jump->setGeometry(list.right() - size.width() - 16, list.bottom() - size.height() - 12, size.width(),
                        size.height());
    m_jump->raise();
}

void CustomerServicePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bubbles wrap to the width they were built for.
    if (width() != m_builtWidth && !m_shownMessages.isEmpty()) {
        // Measured before the rebuild, which changes the range. A reader near the end is kept
        // there after the text wraps anew. A change of height alone builds no rows and just moves
        // the button.
        const int fromEnd = m_scroll->verticalScrollBar()->maximum() - m_scroll->verticalScrollBar()->value();
        if (fromEnd <= kJumpDistance) m_pendingBottom = true;
        rebuildList();
    }
    placeJumpButton();
}

// ---------------------------------------------------------------------------------------------

CustomerServiceChatHost::CustomerServiceChatHost(platform::ProviderRef ref, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(QStringLiteral("customer-service-chat-host"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void CustomerServiceChatHost::setOpen(bool open) {
    if (!open) {
        // Deleting the panel runs its destructor, which leaves the session. When nothing is open
        // this deletes a null pointer, which has no effect.
        delete m_panel.data();
        return;
    }
    if (m_panel) return;
    // Each opening builds a new panel, which starts from the messages the repository holds at that
    // time. Opening again while one exists keeps it as it is.
    m_panel = new CustomerServicePanel(m_ref.read(chatSessionControllerProvider),
                                       m_ref.read(customerServiceChatControllerProvider),
                                       m_ref.read(chatRepositoryProvider), m_ref.read(chatUserAvatarProvider),
                                       m_ref.read(chatClockProvider), this);
    layout()->addWidget(m_panel);
}

}  // namespace corvane
