#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

class AppImage;
class AppPressable;

// The popup of the sidebar avatar: "客服", "个人中心" and "设置".
class SidebarAvatarPopup : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-sidebar-avatar-popup";
    static constexpr int kRowHeight = 44;
    static constexpr int kWidth = 168;

    explicit SidebarAvatarPopup(QWidget* anchor);

    // Shows the popup with its top-left corner at the global point, kept inside the anchor's window.
    void popupAt(QPoint global);
    AppPressable* row(int index) const;
    int rowCount() const { return 3; }
    // "customer-service", "profile", "settings".
    static QString valueOf(int index);

signals:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    AppPressable* m_rows[3] = {};
};

// The avatar at the bottom of the sidebar: a 36 px circle with a gold ring showing the user's
// avatar (or the person glyph without one). A tap opens the popup next to the tap point.
class SidebarAvatarMenu : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-sidebar-avatar-menu";
    static constexpr int kDiameter = 36;

    explicit SidebarAvatarMenu(QWidget* parent = nullptr);

    void setAvatarUrl(const std::optional<QString>& url);
    std::optional<QString> avatarUrl() const { return m_url; }
    // "current-user-avatar-" followed by the address, or by "placeholder" without one.
    static QString avatarKey(const std::optional<QString>& url);
    QWidget* avatar() const;
    // The popup while it is open.
    SidebarAvatarPopup* popup() const { return m_popup; }
    // Opens the popup as a tap at the local point would.
    void openMenuAt(QPoint local);

signals:
    void customerServiceChosen();
    void profileChosen();
    void settingsChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuildAvatar();

    std::optional<QString> m_url;
    QWidget* m_avatar = nullptr;
    QPointer<SidebarAvatarPopup> m_popup;
};

}  // namespace corvane
