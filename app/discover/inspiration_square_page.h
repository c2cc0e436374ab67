#pragma once

#include "app/discover/inspiration_feed_notifier.h"
#include "app/discover/inspiration_records.h"
#include "platform/provider_scope.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppSearchField;
class AppTextController;
class InspirationCard;

// The grid of the square at a body width.
struct InspirationSquareGridLayout final {
    int columns = 2;
    int spacing = 10;
    double cellAspect = 82.0 / 95.0;  // width : height

    bool operator==(const InspirationSquareGridLayout&) const = default;
};
InspirationSquareGridLayout inspirationSquareGridLayout(int width);
// The side space of the page's blocks at a body width.
int inspirationSquareSidePadding(int width);
// The works whose title or author holds the trimmed query, in any letter case.
QList<InspirationWork> filterInspirationWorks(const QList<InspirationWork>& works, const QString& query);

// Opens a card's work; the shell binds the detail road (the work-detail-by-id loader, then the
// detail view).
using InspirationCardOpener = std::function<QCoro::Task<void>(QWidget* page, InspirationWork work)>;

// The page of "/commercial": the banner header with the search field, "灵感广场" and the grid
// of the square's list, filtered on the client as the user types.
class InspirationSquarePage : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "inspiration-square-page";
    static constexpr char kSearchKey[] = "inspiration-search-field";
    static inline const QString kEmptyText = QStringLiteral("暂无灵感");
    static inline const QString kEmptyHint = QStringLiteral("换个关键词试试");
    static inline const QString kRetryText = QStringLiteral("重试");

    InspirationSquarePage(platform::ProviderRef ref, InspirationCardOpener open, QWidget* parent = nullptr);
    ~InspirationSquarePage() override;

    AppSearchField* searchField() const { return m_search; }
    const QList<InspirationWork>& shownWorks() const { return m_shown; }
    QList<InspirationCard*> cards() const { return m_cards; }
    InspirationSquareGridLayout gridLayout() const { return m_grid; }
    QScrollArea* scroll() const { return m_scroll; }
    // "loading", "error", "empty" or "grid".
    QString resultKind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutCards();
    QWidget* buildHeader();

    platform::ProviderRef m_ref;
    InspirationCardOpener m_open;
    std::shared_ptr<InspirationListNotifier> m_list;
    std::unique_ptr<AppTextController> m_searchController;
    QString m_query;
    QScrollArea* m_scroll;
    QWidget* m_header = nullptr;
    QWidget* m_headerColumn = nullptr;
    AppSearchField* m_search = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_sectionTitle = nullptr;
    QWidget* m_result = nullptr;
    QWidget* m_gridBox = nullptr;
    QList<InspirationWork> m_shown;
    QList<InspirationCard*> m_cards;
    InspirationSquareGridLayout m_grid;
    QString m_kind;
    bool m_compactHeader = false;
};

}  // namespace corvane
