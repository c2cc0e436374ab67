/*
 * Draws the user's avatar in a ringed circle and opens a popup menu from it. A left release inside
 * the avatar widget goes to openMenuAt, which creates a fresh popup and places it by the tap. A
 * tapped row closes the popup and emits chosen with the row's value, and the connection made in
 * openMenuAt turns that value into one of the avatar's own signals. The values in kEntries must
 * therefore match the strings compared there.
 */
#include "app/shell/navigation/sidebar_avatar_menu.h"

#include "app/ui/app_theme.h"
#include "app/shell/navigation/shell_icons.h"
#include "app/ui/widgets/app_icon_view.h"
#include "app/ui/widgets/app_image.h"
#include "app/ui/widgets/app_pressable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

struct PopupEntry {
    // Read as UTF-8, while value and key are read as Latin-1 and so must stay ASCII.
    const char* label;
    const char* value;
    ShellGlyph icon;
    const char* key;  // empty: none
};

// The order here is the index that row() and valueOf take. The count 3 is also written out in the
// constructor, the range checks, rowCount and m_rows, so an added entry needs those changed too.
constexpr PopupEntry kEntries[] = {
    {"客服", "customer-service", ShellGlyph::supportAgent, "home-sidebar-customer-service-menu"},
    {"个人中心", "profile", ShellGlyph::person, ""},
    {"设置", "settings", ShellGlyph::settings, "home-sidebar-settings-menu"},
};

constexpr int kRing = 2;
constexpr int kPlaceholderIcon = 18;

// The person icon centred in the avatar's circle: an icon view keeps its own size and would
// paint at the circle's top-left corner.
QWidget* placeholderIcon(int diameter) {
    auto* holder = new QWidget;
    holder->setFixedSize(diameter, diameter);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppIconView(shellIcon(ShellGlyph::person), kPlaceholderIcon, appColor(AppPalette::kMutedText)),
                      0, Qt::AlignCenter);
    return holder;
}

QWidget* entryContent(const PopupEntry& entry) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    row->addWidget(new AppIconView(shellIcon(entry.icon), 20, appColor(AppPalette::kMutedText), content));
    auto* label = new QLabel(QString::fromUtf8(entry.label), content);
    label->setFont(appTheme().text.body.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, appColor(AppPalette::kMainText));
    label->setPalette(pal);
    row->addWidget(label, 1);
    return content;
}

}  // namespace

SidebarAvatarPopup::SidebarAvatarPopup(QWidget* anchor)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor) {
    setObjectName(QString::fromLatin1(kKey));
    // Frees the popup once it closes; the avatar's QPointer then turns null, and popup() answers
    // null again.
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the window behind show through at the corners, outside the rounded panel that
    // paintEvent draws.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(0);
    for (int i = 0; i < 3; ++i) {
        const auto& entry = kEntries[i];
        auto* row = new AppPressable(entryContent(entry), this);
        row->setSemanticLabel(QString::fromUtf8(entry.label));
        row->setMotionEnabled(false);
        row->setFixedHeight(kRowHeight);
        if (*entry.key) row->setObjectName(QString::fromLatin1(entry.key));
        const QString value = QString::fromLatin1(entry.value);
        connect(row, &AppPressable::tapped, this, [this, value] {
            // Under WA_DeleteOnClose, close() only schedules the deletion, so the popup is still
            // alive to emit chosen.
            close();
            emit chosen(value);
        });
        m_rows[i] = row;
        column->addWidget(row);
    }
    // Three rows of 44 plus the 6 px margins above and below give 168 by 144.
    setFixedSize(kWidth, 3 * kRowHeight + 12);
}

void SidebarAvatarPopup::popupAt(QPoint global) {
    QRect area = m_anchor ? QRect(m_anchor->window()->mapToGlobal(QPoint(0, 0)), m_anchor->window()->size()) : QRect();
    QPoint topLeft = global;
    if (area.isValid()) {
        // For a window at x 100 that is 400 wide, right() is 499, so the largest left edge is 499
        // - 168 = 331. The inner max matters when the window is narrower than the popup:
        // std::clamp needs an upper bound that is not below the lower one, and the popup then
        // starts at the window's left edge.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(topLeft);
    show();
}

AppPressable* SidebarAvatarPopup::row(int index) const { return index >= 0 && index < 3 ? m_rows[index] : nullptr; }

QString SidebarAvatarPopup::valueOf(int index) {
    return index >= 0 && index < 3 ? QString::fromLatin1(kEntries[index].value) : QString();
}

void SidebarAvatarPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(appColor(AppPalette::kOutlineStrong), 1));
    p.setBrush(appColor(AppPalette::kSurface));
    // The half-pixel inset keeps the 1 px outline wholly inside the widget instead of cutting it
    // at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

SidebarAvatarMenu::SidebarAvatarMenu(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setFixedSize(kDiameter + 2 * kRing, kDiameter + 2 * kRing);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("个人中心"));
    rebuildAvatar();
}

QString SidebarAvatarMenu::avatarKey(const std::optional<QString>& url) {
    return QStringLiteral("current-user-avatar-") + (url && !url->isEmpty() ? *url : QStringLiteral("placeholder"));
}

void SidebarAvatarMenu::setAvatarUrl(const std::optional<QString>& url) {
    // A blank address counts as none, so setting "  " while there is no avatar compares equal and
    // rebuilds nothing.
    const std::optional<QString> next = url && !url->trimmed().isEmpty() ? url : std::nullopt;
    if (next == m_url) return;
    m_url = next;
    rebuildAvatar();
}

QWidget* SidebarAvatarMenu::avatar() const { return m_avatar; }

// Replaces the child widget itself, so a pointer taken earlier from avatar() is no longer valid
// afterwards.
void SidebarAvatarMenu::rebuildAvatar() {
    delete m_avatar;
    auto* placeholder = placeholderIcon(kDiameter);
    if (m_url) {
        // Addresses that start with "http" come from the network, anything else from the app's assets.
        QString source = *m_url;
        if (!source.startsWith(QLatin1String("http"))) source = source.trimmed();
        auto* image = new AppImage({.source = source, .fallback = placeholder, .fit = AppImageFit::cover,
                                    .width = kDiameter, .height = kDiameter, .decodeWidth = {}, .decodeHeight = {},
                                    .key = avatarKey(m_url)},
                                   this);
        image->setClipRadius(kDiameter / 2.0);
        m_avatar = image;
    } else {
        placeholder->setParent(this);
        placeholder->setObjectName(avatarKey(std::nullopt));
        m_avatar = placeholder;
    }
    m_avatar->setGeometry(kRing, kRing, kDiameter, kDiameter);
    // Lets the mouse reach this widget, whose mouseReleaseEvent opens the menu.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a parent already on screen stays hidden until it is shown.
    m_avatar->show();
    update();
}

void SidebarAvatarMenu::openMenuAt(QPoint local) {
    if (m_popup) m_popup->close();
    auto* popup = new SidebarAvatarPopup(this);
    m_popup = popup;
    connect(popup, &SidebarAvatarPopup::chosen, this, [this](const QString& value) {
        if (value == QLatin1String("customer-service")) emit customerServiceChosen();
        if (value == QLatin1String("profile")) emit profileChosen();
        if (value == QLatin1String("settings")) emit settingsChosen();
    });
    // A tap at global (30, 720) asks for (78, 700); popupAt then keeps the popup inside the
    // window.
    popup->popupAt(mapToGlobal(local) + QPoint(48, -20));
}

void SidebarAvatarMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(appColor(AppPalette::kSurfaceHigh));
    p.drawEllipse(QRectF(rect()).adjusted(kRing, kRing, -kRing, -kRing));
    p.setPen(QPen(appColor(AppPalette::kAccent), kRing));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so an inset of half its 2 px width makes the ring fill the
    // margin around the 36 px avatar without covering it.
    p.drawEllipse(QRectF(rect()).adjusted(kRing / 2.0, kRing / 2.0, -kRing / 2.0, -kRing / 2.0));
}

void SidebarAvatarMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openMenuAt(event->position().toPoint());
    }
}

}  // namespace corvane
