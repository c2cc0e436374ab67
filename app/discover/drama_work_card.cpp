/*
 * Draws project cards and lays them out in a grid whose height follows from its width. The grid's
 * constructor makes one card per project and hands the same callbacks to each; place() positions
 * them on resize and when the column settings change. A card builds its widgets once, according to
 * its variant, and its resizeEvent then adjusts what depends on the width: info height, visible
 * counts, button position and the cut of the name. A tap calls the open callback directly, while a
 * menu choice is queued on the card first.
 */
#include "app/discover/drama_work_card.h"

#include "app/ui/app_theme.h"
#include "app/ui/widgets/app_badge.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_label.h"
#include "app/ui/widgets/app_option_menu.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Used both for the pressable's border radius and for the outline in paintEvent, so the two shapes
// agree.
constexpr int kRadius = 12;
constexpr int kInfoHeight = 78;
constexpr int kInfoHeightCompact = 92;  // the date may take two lines
constexpr int kMyDramasInfoHeight = 96;  // two lines of name over the badge row

// Pads with zeros on the left, so 5 becomes "05".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The dark cover of a project without a picture, with a film frame in the middle.
class CoverPlaceholder : public QWidget {
public:
    CoverPlaceholder() {
        setObjectName(QString::fromLatin1(DramaWorkCard::kPlaceholderKey));
        auto* icon = new QWidget(this);
        icon->setObjectName(QString::fromLatin1(DramaWorkCard::kPlaceholderIconKey));
        icon->setFixedSize(48, 48);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon = icon;
        // Mouse events pass through the placeholder, so a press on the cover still reaches the
        // card.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Keeps the icon widget centred. That widget paints nothing itself; paintEvent only uses its
    // geometry to place the drawing.
    void resizeEvent(QResizeEvent*) override { m_icon->move((width() - 48) / 2, (height() - 48) / 2); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0x22, 0x20, 0x1c));
        // The 48 by 48 icon area shrinks to a frame of 36 by 28.
        const QRectF frame(m_icon->geometry().adjusted(6, 10, -6, -10));
        const QColor ink = appTheme().status.subtleText();
        p.setPen(QPen(ink, 2.0));
        p.drawRoundedRect(frame, 4, 4);
        const QPointF c = frame.center();
        QPainterPath play;
        // The triangle reaches 5 to the left but 8 to the right, which puts its centre of mass
        // within a pixel of the frame's centre.
        play.moveTo(c + QPointF(-5, -7));
        play.lineTo(c + QPointF(8, 0));
        play.lineTo(c + QPointF(-5, 7));
        play.closeSubpath();
        p.fillPath(play, ink);
    }

private:
    QWidget* m_icon;
};

// Three horizontal dots, tinted by the button like a glyph.
QIcon moreIcon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Puts the dots at x = 12, 24 and 36 on the middle line of the 48 px pixmap.
    for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(24 + i * 12, 24), 4, 4);
    return QIcon(pixmap);
}

// Makes a label that ignores the mouse, so a press on the text counts as a press on the card.
QLabel* textLine(const QString& text, const AppTextStyle& style, QWidget* parent) {
    auto* label = appLabel(text, style, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

QString formatWorkDate(qint64 updatedAt) {
    constexpr qint64 kLastShownSecond = 253402300799;  // the end of the year 9999
    // The range is checked before the conversion, so an unset 0 gives "--", and so does a time in
    // milliseconds such as 1750000000000, which lies above the limit.
    if (updatedAt < 1 || updatedAt > kLastShownSecond) return QStringLiteral("--");
    const QDateTime time = QDateTime::fromSecsSinceEpoch(updatedAt);
    if (!time.isValid()) return QStringLiteral("--");
    const QDate date = time.date();
    // Month and day stay unpadded while hour and minute take two digits, as in "2026/6/7   09:05".
    return QString::number(date.year()) + u'/' + QString::number(date.month()) + u'/' + QString::number(date.day()) +
           QStringLiteral("   ") + twoDigits(time.time().hour()) + u':' + twoDigits(time.time().minute());
}

// The item is moved into m_item, so the body must read m_item and not the parameter. The base
// class gets a null child here and receives the finished body through setChild. onTap has no
// member of its own; only the connection made below keeps it.
DramaWorkCard::DramaWorkCard(MyDramaProject item, int index, DramaWorkCardVariant variant, DramaWorkAction onTap,
                             DramaWorkAction onDelete, DramaWorkAction onRename, QWidget* parent)
    : AppPressable(nullptr, parent),
      m_item(std::move(item)),
      m_index(index),
      m_variant(variant),
      m_onDelete(std::move(onDelete)),
      m_onRename(std::move(onRename)) {
    setObjectName(keyFor(m_item.projectId));
    setSemanticLabel(m_item.name + QStringLiteral("，编辑作品"));
    setBorderRadius(kRadius);
    const AppTheme& theme = appTheme();

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without a cover URL the source is an empty string. The placeholder is handed over in either
    // case as the fallback.
    m_cover = new AppImage({.source = m_item.coverUrl.value_or(QString()),
                            .fallback = new CoverPlaceholder,
                            .fit = AppImageFit::cover,
                            .key = QStringLiteral("drama-work-cover-") + QString::number(m_item.projectId)},
                           body);
    m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The stretch factor gives the cover the height left over by the info block, whose own height
    // resizeEvent fixes.
    column->addWidget(m_cover, 1);

    m_info = new QWidget(body);
    m_info->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* info = new QVBoxLayout(m_info);
    info->setContentsMargins(12, 8, 12, 10);
    info->setSpacing(4);
    m_name = textLine(m_item.name, theme.text.label.withWeight(700).withColor(theme.status.lightText()), m_info);
    m_name->setWordWrap(true);
    m_name->setObjectName(QStringLiteral("drama-work-name"));
    info->addWidget(m_name);
    if (m_variant == DramaWorkCardVariant::myDramas) {
        buildMyDramasInfo(info);
    } else {
        buildProfileInfo(info);
    }
    column->addWidget(m_info);
    setChild(body);
    // An empty callback is not connected, because calling an empty std::function throws. The
    // callback receives a reference to the card's own item, so it must copy what it needs beyond
    // the card's life.
    if (onTap) {
        connect(this, &AppPressable::tapped, this, [this, onTap] { onTap(m_item); });
    }
    // Only a card that can delete offers the menu; rename alone is not enough.
    if (m_variant == DramaWorkCardVariant::myDramas && m_onDelete) {
        // The button is a child of the card itself and not part of the body's layout. That is why
        // it is sized by hand here, raised above the body and moved to its corner in resizeEvent.
        m_actions = new AppIconButton(moreIcon(), kActionsTooltip, this);
        m_actions->setObjectName(QString::fromLatin1(kActionsKey));
        m_actions->setSquareSize(32);
        m_actions->setGlyphSize(20);
        m_actions->setColor(theme.status.lightText());
        m_actions->resize(m_actions->sizeHint());
        connect(m_actions, &QAbstractButton::clicked, this, [this] { openActionsMenu(); });
        m_actions->raise();
    }
}

void DramaWorkCard::buildProfileInfo(QVBoxLayout* info) {
    const AppTheme& theme = appTheme();
    const AppTextStyle detail = theme.text.smallBody.withColor(theme.status.mutedText());
    // Tests whether a count is present, not its value, so a stored zero still shows as "浏览 0".
    // This label is not added to m_counts and therefore stays visible on a compact card.
    if (m_item.viewCount) {
        info->addWidget(textLine(QStringLiteral("浏览 ") + QString::number(*m_item.viewCount), detail, m_info));
    }
    // The stretch takes up spare height and keeps the episodes and date at the bottom edge.
    info->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    auto* episodes = textLine(episodeText(), detail, m_info);
    episodes->setObjectName(QStringLiteral("drama-work-episodes"));
    auto* date = textLine(dateText(), detail, m_info);
    date->setObjectName(QStringLiteral("drama-work-date"));
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The date gets the remaining width of the row and may wrap on a narrow card;
    // kInfoHeightCompact leaves room for the second line.
    date->setWordWrap(true);
    bottom->addWidget(episodes);
    bottom->addWidget(date, 1);
    info->addLayout(bottom);
}

void DramaWorkCard::buildMyDramasInfo(QVBoxLayout* info) {
    const AppTheme& theme = appTheme();
    const AppTextStyle detail = theme.text.smallBody.withColor(theme.status.mutedText());
    // The list never carries the counts; a card shows each one only when it has it.
    auto* counts = new QHBoxLayout;
    counts->setSpacing(12);
    if (m_item.viewCount) {
        auto* views = textLine(QStringLiteral("浏览 ") + QString::number(*m_item.viewCount), detail, m_info);
        views->setObjectName(QStringLiteral("drama-work-views"));
        counts->addWidget(views);
        // Labels collected in m_counts are the ones resizeEvent hides while the card is compact.
        m_counts.push_back(views);
    }
    if (m_item.copyCount) {
        auto* copies = textLine(QStringLiteral("复制 ") + QString::number(*m_item.copyCount), detail, m_info);
        copies->setObjectName(QStringLiteral("drama-work-copies"));
        counts->addWidget(copies);
        m_counts.push_back(copies);
    }
    counts->addStretch(1);
    info->addLayout(counts);
    info->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    // The same test as in badgeText(), so the tone and the wording of the badge must change
    // together. Any status other than completed gets the info tone.
    const bool completed = m_item.workflow.status == DramaLifecycleStatus::completed;
    auto* badge = new AppBadge(badgeText(), completed ? AppBadgeTone::success : AppBadgeTone::info, AppBadgeSize::small,
                               m_info);
    badge->setObjectName(QStringLiteral("drama-work-badge"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* step = textLine(stepText(), detail, m_info);
    step->setObjectName(QStringLiteral("drama-work-step"));
    step->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(badge);
    bottom->addStretch(1);
    bottom->addWidget(step);
    info->addLayout(bottom);
}

void DramaWorkCard::openActionsMenu() {
    // m_menu is a QPointer and turns null by itself when the menu object is destroyed. Until then
    // a further click on the button opens no second menu.
    if (m_menu) return;
    QList<AppOptionMenuItem> items;
    // Runs parallel to items: both lists must be filled in the same order, because the chosen
    // index looks up the action. With a rename callback, 0 is rename and 1 is delete; without one,
    // 0 is delete.
    QList<DramaWorkAction> actions;
    if (m_onRename) {
        items.push_back({.label = kRenameLabel, .selected = false});
        actions.push_back(m_onRename);
    }
    items.push_back({.label = kDeleteLabel, .selected = false});
    // m_onDelete is not empty here, since the constructor creates the button that leads here only
    // when it is set.
    actions.push_back(m_onDelete);
    m_menu = new AppOptionMenu(AppOptionMenuStyle::actions, items, true, m_actions);
    m_menu->setObjectName(QStringLiteral("drama-work-actions-menu"));
    // The action runs after the menu closed, with the card's item as it is now.
    connect(m_menu, &AppOptionMenu::chosen, this, [this, actions](int index) {
        if (index < 0 || index >= actions.size()) return;
        // Both are copied into the queued call, so they stay valid even if the action leads to the
        // destruction of this card. With the card as context object, Qt drops the call if the card
        // is destroyed before it is delivered.
        const DramaWorkAction action = actions[index];
        const MyDramaProject item = m_item;
        QMetaObject::invokeMethod(this, [action, item] { action(item); }, Qt::QueuedConnection);
    });
    m_menu->popup(4, 120, 200);
}

QString DramaWorkCard::keyFor(qint64 projectId) { return QStringLiteral("drama-work-card-") + QString::number(projectId); }

QString DramaWorkCard::episodeText() const { return QString::number(m_item.episodeCount) + QStringLiteral("集"); }

QString DramaWorkCard::dateText() const { return formatWorkDate(m_item.updatedAt); }

QString DramaWorkCard::badgeText() const {
    return m_item.workflow.status == DramaLifecycleStatus::completed ? QStringLiteral("已完成") : QStringLiteral("制作中");
}

QString DramaWorkCard::stepText() const {
    // A preview project with 12 episodes shows "12集"; with no episodes it falls through to its
    // step number. A step that has no number counts as the first and shows "1/4 步".
    if (m_item.workflow.step == DramaWorkflowStep::preview && m_item.episodeCount > 0) return episodeText();
    return QString::number(stepNumber(m_item.workflow.step).value_or(1)) + QStringLiteral("/4 步");
}

// Runs at every size change and works from the new width, so nothing here may depend on the result
// of an earlier run.
void DramaWorkCard::resizeEvent(QResizeEvent* event) {
    AppPressable::resizeEvent(event);
    if (m_variant == DramaWorkCardVariant::myDramas) {
        m_info->setFixedHeight(kMyDramasInfoHeight);
    } else {
        m_info->setFixedHeight(isCompact() ? kInfoHeightCompact : kInfoHeight);
    }
    for (QLabel* count : m_counts) count->setVisible(!isCompact());
    if (m_actions) m_actions->move(width() - m_actions->width() - 6, 6);
    // Two lines at most, cut with an ellipsis.
    const QFontMetrics metrics(m_name->font());
    // 24 is the sum of the info layout's left and right margins of 12. The lower bound of 1 keeps
    // the measuring width positive on a very narrow card.
    const int textWidth = std::max(1, width() - 24);
    // Starts from the full name and not from the label's text, so a name cut at a small width
    // comes back when the card grows.
    QString text = m_item.name;
    // Measures the wrapped height inside a rectangle tall enough not to limit it; more than two
    // line spacings means the name needs cutting.
    if (metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text).height() > metrics.lineSpacing() * 2) {
        // The text is elided as one line with the length of two. Two average characters are taken
        // off because word wrapping leaves space unused at a line's end: a text width of 200 and
        // an average of 7 give 386.
        const QString firstCut = metrics.elidedText(text, Qt::ElideRight, textWidth * 2 - metrics.averageCharWidth() * 2);
        text = firstCut;
    }
    m_name->setText(text);
    m_name->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
}

void DramaWorkCard::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before the base class paints, as a widget can have only one
        // active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half pixel inset centres the 1 px pen on the outermost pixels, so the border is not
        // clipped at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(path, appTheme().card.color);
        p.setPen(QPen(isHovered() ? appTheme().status.accent() : appTheme().status.border(), 1.0));
        p.drawPath(path);
    }
    AppPressable::paintEvent(event);
}

// Cards take their index from the order of the vector and their items are moved out of it. They
// get no geometry here; the first resizeEvent places them.
DramaWorkGrid::DramaWorkGrid(std::vector<MyDramaProject> items, DramaWorkGridConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)) {
    setObjectName(QString::fromLatin1(kKey));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth(), so that the grid receives the height its rows
    // need.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    int index = 0;
    for (auto& item : items) {
        auto* card = new DramaWorkCard(std::move(item), index++, m_config.variant, m_config.onOpen, m_config.onDelete,
                                       m_config.onRename, this);
        m_cards.push_back(card);
    }
}

void DramaWorkGrid::setColumns(int columns, int columnSpacing, qreal childAspectRatio) {
    if (columns == m_config.columns && columnSpacing == m_config.columnSpacing &&
        childAspectRatio == m_config.childAspectRatio)
        return;
    m_config.columns = columns;
    m_config.columnSpacing = columnSpacing;
    m_config.childAspectRatio = childAspectRatio;
    // Tells the parent layout that the wanted height may have changed. place() is still called
    // directly, because no resizeEvent follows if the grid keeps its size.
    updateGeometry();
    place();
}

// Divides the width left after the column gaps, then derives the height from the aspect ratio; a
// ratio of zero or less counts as 1. With 2 columns, a spacing of 20 and ratio 1, a width of 600
// gives 290 by 290. The height uses the width before flooring, so 601 gives 290 by 291.
QSize DramaWorkGrid::cardSize(int width) const {
    const int columns = std::max(1, m_config.columns);
    const qreal cardWidth = std::max<qreal>(0, (width - m_config.columnSpacing * (columns - 1)) / qreal(columns));
    const qreal ratio = m_config.childAspectRatio > 0 ? m_config.childAspectRatio : 1.0;
    return {int(std::floor(cardWidth)), int(std::round(cardWidth / ratio))};
}

int DramaWorkGrid::heightForWidth(int width) const {
    // Without this return an empty grid would have zero rows and a negative height of one row gap.
    if (m_cards.isEmpty()) return 0;
    const int columns = std::max(1, m_config.columns);
    // Rounds up to count a partly filled last row: 5 cards in 2 columns make 3 rows. At 290 per
    // card and a row spacing of 14 the total is 898.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    return rows * cardSize(width).height() + (rows - 1) * m_config.rowSpacing;
}

QSize DramaWorkGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void DramaWorkGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void DramaWorkGrid::place() {
    const int columns = std::max(1, m_config.columns);
    const QSize size = cardSize(width());
    // The step keeps its fraction and each position is rounded from the full product, so rounding
    // errors do not add up across columns. At width 601 with 2 columns and a spacing of 20 the
    // step is 310.5; the second card starts at 311 and, 290 wide, ends exactly at 601.
    const qreal step = (width() - m_config.columnSpacing * (columns - 1)) / qreal(columns) + m_config.columnSpacing;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Rows advance by the same card height and spacing that heightForWidth() adds up, so a
        // change to one must be made in the other.
        m_cards[i]->setGeometry(int(std::round(column * step)), row * (size.height() + m_config.rowSpacing), size.width(),
                                size.height());
    }
}

}  // namespace corvane
