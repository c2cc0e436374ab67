#pragma once

#include "app/discover/inspiration_episode_player.h"
#include "app/discover/inspiration_work_detail_model.h"
#include "app/ui/widgets/app_button.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

class AppVideoController;

// The player pane: the current episode's video once its controller is open, else its cover,
// else (after a failure) the retry button with the failure's text.
class InspirationPlayerPane : public QWidget {
    Q_OBJECT

public:
    static constexpr char kSurfaceKey[] = "inspiration-detail-player-surface";
    static constexpr char kCoverKey[] = "inspiration-detail-player-cover";
    static constexpr char kRetryKey[] = "inspiration-detail-player-retry";

    InspirationPlayerPane(InspirationEpisodePlayer* player, bool fitWholeCover, QWidget* parent = nullptr);
    void setCover(const QString& url);
    QWidget* surface() const { return m_surface; }
    AppButton* retryButton() const { return m_retry; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();

    QPointer<InspirationEpisodePlayer> m_player;
    bool m_fitWhole;
    QWidget* m_cover;
    AppButton* m_retry;
    QPointer<QWidget> m_surface;
    AppVideoController* m_surfaceController = nullptr;
};

// One published work inside its full-screen dialog: the episodes with the player, the author,
// title, date, genre, synopsis and characters, and the fork control when the work offers one.
// Desktop layout from 600 wide, compact below.
class InspirationWorkDetailView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCompactBelow = 600;
    static inline const QString kForkText = QStringLiteral("复刻工程");
    static inline const QString kForkingText = QStringLiteral("正在复刻…");
    static inline const QString kCloseTooltip = QStringLiteral("关闭详情");

    InspirationWorkDetailView(InspirationWorkDetailModel model, platform::Clock* clock, InspirationPlayerFactory factory,
                              QWidget* parent = nullptr);
    ~InspirationWorkDetailView() override;

    const InspirationWorkDetailModel& model() const { return m_model; }
    void setForking(bool forking);
    void selectEpisode(int index);
    int selectedEpisodeIndex() const { return m_player->selectedEpisodeIndex(); }
    InspirationEpisodePlayer* player() const { return m_player; }
    bool isCompact() const { return m_compact; }
    bool playerHovered() const { return m_playerHovered; }
    AppButton* forkButton() const { return m_fork; }

signals:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout(bool compact);
    QWidget* buildDesktop();
    QWidget* buildCompact();
    QWidget* header(int height, int leftInset, int rightInset, bool desktop);
    AppButton* forkControl(bool desktop);
    void refreshSelection();

    InspirationWorkDetailModel m_model;
    InspirationEpisodePlayer* m_player;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_body;
    QPointer<AppButton> m_fork;
    QList<QWidget*> m_entries;
    QList<InspirationPlayerPane*> m_panes;
    QPointer<QWidget> m_meta;
    QPointer<QWidget> m_frame;
    bool m_compact = false;
    bool m_built = false;
    bool m_playerHovered = false;
};

}  // namespace corvane
