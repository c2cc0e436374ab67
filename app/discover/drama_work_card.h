#pragma once

#include "app/discover/my_drama_records.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace corvane {

class AppBadge;
class AppIconButton;
class AppImage;

// updatedAt (seconds) in local time as "2026/6/17   14:15"; "--" below 1 and for a time that
// cannot be shown as a date.
QString formatWorkDate(qint64 updatedAt);

using DramaWorkAction = std::function<void(const MyDramaProject&)>;

// One project: its cover (or the dark placeholder) over its name and the details of the
// variant. The whole card is one tap target.
class DramaWorkCard : public AppPressable {
    Q_OBJECT

public:
    static constexpr int kCompactWidth = 220;
    static constexpr char kPlaceholderKey[] = "drama-cover-placeholder";
    static constexpr char kPlaceholderIconKey[] = "drama-cover-placeholder-icon";
    static constexpr char kActionsKey[] = "drama-work-actions";
    static inline const QString kActionsTooltip = QStringLiteral("项目操作");
    static inline const QString kRenameLabel = QStringLiteral("重命名");
    static inline const QString kDeleteLabel = QStringLiteral("删除");

    DramaWorkCard(MyDramaProject item, int index, DramaWorkCardVariant variant, DramaWorkAction onTap,
                  DramaWorkAction onDelete = {}, DramaWorkAction onRename = {}, QWidget* parent = nullptr);

    static QString keyFor(qint64 projectId);  // "drama-work-card-" + id
    const MyDramaProject& item() const { return m_item; }
    int index() const { return m_index; }
    DramaWorkCardVariant variant() const { return m_variant; }
    bool isCompact() const { return width() < kCompactWidth; }
    QString episodeText() const;
    QString dateText() const;
    // The myDramas bottom row: "已完成" or "制作中", and "N集" for a previewed project with
    // episodes, else its step as "N/4 步".
    QString badgeText() const;
    QString stepText() const;
    AppImage* cover() const { return m_cover; }
    // The actions button, or null when the card has no actions menu.
    AppIconButton* actionsButton() const { return m_actions; }
    // The actions menu while it is open, else null.
    AppOptionMenu* actionsMenu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildProfileInfo(QVBoxLayout* info);
    void buildMyDramasInfo(QVBoxLayout* info);
    void openActionsMenu();

    MyDramaProject m_item;
    int m_index;
    DramaWorkCardVariant m_variant;
    DramaWorkAction m_onDelete;
    DramaWorkAction m_onRename;
    AppImage* m_cover;
    QLabel* m_name;
    QWidget* m_info;
    QList<QLabel*> m_counts;  // hidden while compact
    AppIconButton* m_actions = nullptr;
    QPointer<AppOptionMenu> m_menu;
};

struct DramaWorkGridConfig {
    DramaWorkCardVariant variant = DramaWorkCardVariant::profileWorks;
    int columns = 2;
    int columnSpacing = 20;
    int rowSpacing = 14;
    qreal childAspectRatio = 1.0;  // width / height of a card
    DramaWorkAction onOpen;
    DramaWorkAction onDelete;
    DramaWorkAction onRename;
};

// The cards in rows of a fixed column count; it does not scroll by itself and is as tall as
// its rows for the width it is given.
class DramaWorkGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "drama-work-grid";

    DramaWorkGrid(std::vector<MyDramaProject> items, DramaWorkGridConfig config, QWidget* parent = nullptr);

    const DramaWorkGridConfig& config() const { return m_config; }
    void setColumns(int columns, int columnSpacing, qreal childAspectRatio);
    QList<DramaWorkCard*> cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize cardSize(int width) const;
    void place();

    DramaWorkGridConfig m_config;
    QList<DramaWorkCard*> m_cards;
};

}  // namespace corvane
