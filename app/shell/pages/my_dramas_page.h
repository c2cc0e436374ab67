#pragma once

#include "app/discover/drama_work_card.h"
#include "app/discover/my_dramas_notifier.h"
#include "platform/clock.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppSearchField;

enum class DramaFilter { all, draft, completed };

QString toString(DramaFilter filter);  // "all", "draft", "completed"
// The status the list is asked for: none, "active" or "completed".
std::optional<QString> statusOf(DramaFilter filter);

// Columns for a grid area width: 2 below 600, else one per 320 (with the last gap of 20 left
// out) between 2 and 6.
int myDramasGridColumns(int width);
// Width to height of a card: 82/95 on a compact page, 50/41 otherwise.
qreal myDramasCardAspectRatio(bool compact);

inline const QString kRenameFailedMessage = QStringLiteral("项目名称保存失败，请稍后重试");
inline const QString kDeleteUnfinishedMessage = QStringLiteral("项目删除未完成");
inline const QString kDeletePendingPublicationMessage =
    QStringLiteral("该项目存在待处理的发布记录，删除后将失效。确定继续吗？");
inline const QString kDeleteNormalMessage = QStringLiteral("删除后项目将不可恢复，确定继续吗？");
inline constexpr int kProjectNameMaxLength = 100;

// The page's 4 s message; it replaces one that is showing.
void showMyDramasMessage(QWidget* page, platform::ProviderRef ref, const QString& message);

// The card actions. Each stops quietly once page is gone.
// Opens the project at its resume step in the workbench; a failure is traced and raised.
QCoro::Task<void> openProjectFromCard(QWidget* page, platform::ProviderRef ref, MyDramaProject item);
// Asks for a new name and saves it (even when unchanged), then reloads the list.
QCoro::Task<void> renameProjectFromCard(QWidget* page, platform::ProviderRef ref, MyDramaProject item);
// Asks the service whether it may, then the user, then deletes and forgets a saved session on it.
QCoro::Task<void> deleteProjectFromCard(QWidget* page, platform::ProviderRef ref, MyDramaProject item);


// "/my-dramas": the signed-in user's projects with a status filter, a name search and paging.
// The list is MyDramasNotifier's; the page only asks it to refresh, load more and drop.
class MyDramasPage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "my-dramas-page";
    static constexpr char kSearchKey[] = "my-dramas-search";
    static constexpr char kScrollKey[] = "my-dramas-scroll";
    static constexpr char kLoadingKey[] = "my-dramas-loading";
    static constexpr char kErrorKey[] = "my-dramas-error";
    static constexpr char kEmptyKey[] = "my-dramas-empty";
    static constexpr int kCompactWidth = 600;
    static constexpr int kLoadMoreDistance = 360;
    static constexpr std::chrono::milliseconds kSearchDebounce{300};

    explicit MyDramasPage(platform::ProviderRef ref, QWidget* parent = nullptr);
    ~MyDramasPage() override;

    static QString filterKey(DramaFilter filter);  // "drama-filter-" + name
    DramaFilter filter() const { return m_filter; }
    void selectFilter(DramaFilter filter);
    bool isCompact() const { return width() < kCompactWidth; }
    AppSearchField* searchField() const { return m_search; }
    QScrollArea* scrollArea() const { return m_scroll; }
    DramaWorkGrid* grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString searchText() const;
    void refreshList();
    void refreshTabs();
    void applyColumns();
    void placeSearch();
    void onSearchChanged();
    void onScrolled();
    void scheduleFillCheck();
    QCoro::Task<void> refresh();
    void run(QCoro::Task<void> task);

    platform::ProviderRef m_ref;
    std::shared_ptr<MyDramasNotifier> m_notifier;
    platform::Clock* m_clock;
    DramaFilter m_filter = DramaFilter::all;
    std::optional<MyDramasState> m_shown;
    platform::ClockTimer m_debounce;
    QList<QMetaObject::Connection> m_connections;

    QLabel* m_title = nullptr;
    std::array<QWidget*, 3> m_tabs{};
    AppSearchField* m_search = nullptr;
    QGridLayout* m_controls = nullptr;
    bool m_searchBelow = false;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPointer<DramaWorkGrid> m_grid;
};

}  // namespace corvane
