#pragma once

#include "app/workbench/assets/library/asset_library_repository.h"
#include "platform/clock.h"
#include "platform/provider_scope.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace corvane {

class AssetLibraryGrid;
class PersonalAssetEditor;

enum class AssetLibraryCategory { characters, scenes, props };
AssetLibraryAssetType kindOf(AssetLibraryCategory category);

// "个人资产库": the user's personal assets of one kind at a time, searched by name, paged by 20,
// each opening the editor; the last cell adds a new asset of the tab's kind.
class AssetLibraryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr char kKey[] = "asset-library-page";
    static constexpr int kSearchDebounceMs = 250;
    static constexpr int kLoadMoreExtent = 240;

    explicit AssetLibraryPage(platform::ProviderRef ref, QWidget* parent = nullptr);
    ~AssetLibraryPage() override;

    AssetLibraryCategory selectedTab() const { return m_tab; }
    const QList<PersonalAssetListItem>& shownItems() const { return m_items; }
    int tabCount(AssetLibraryCategory category) const { return m_counts.value(int(category), 0); }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    const QString& keyword() const { return m_keyword; }
    PersonalAssetEditor* openEditor() const;

    void selectTab(AssetLibraryCategory category);
    // Opens the editor for the shown item, or for a new asset of the tab when none.
    QCoro::Task<void> openEditorFor(std::optional<PersonalAssetListItem> item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    void maybeLoadMore();
    void onSearchText(const QString& text);
    void refresh();
    void rebuildGrid();
    void placeSearch();

    platform::ProviderRef m_ref;
    std::shared_ptr<AssetLibraryRepository> m_repository;
    std::shared_ptr<platform::Clock> m_clock;
    bool m_alive = true;
    std::shared_ptr<bool> m_mounted = std::make_shared<bool>(true);

    AssetLibraryCategory m_tab = AssetLibraryCategory::characters;
    QList<PersonalAssetListItem> m_items;
    QHash<int, int> m_counts;
    QString m_keyword;
    std::optional<QString> m_nextCursor;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_failed = false;
    platform::ClockTimer m_searchTimer;
    platform::CancelSource m_requests;  // ends the searches still under way when the page goes
    int m_loadCounter = 0;

    QList<QPushButton*> m_tabs;
    QLineEdit* m_search = nullptr;
    QGridLayout* m_toolbar = nullptr;
    std::optional<bool> m_searchPlaced;  // whether the search has its own row
    QStackedWidget* m_content = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QWidget* m_emptyView = nullptr;
    QScrollArea* m_scroll = nullptr;
    AssetLibraryGrid* m_grid = nullptr;
    QLabel* m_moreIndicator = nullptr;
    QPointer<PersonalAssetEditor> m_editor;
};

}  // namespace corvane
