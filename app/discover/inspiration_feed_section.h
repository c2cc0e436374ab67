#pragma once

#include "app/discover/inspiration_feed_notifier.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace corvane {

class AppButton;

// "灵感广场" on the script step's idea page: the feed's loading, error and empty views, the
// grid of its works (the page's own grid, handed in) and the load-more footer.
class InspirationFeedSection : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "workbench-script-inspiration-grid";
    static constexpr int kPlaceholderHeight = 236;
    static inline const QString kLoadingText = QStringLiteral("正在加载灵感广场");
    static inline const QString kEmptyText = QStringLiteral("暂无灵感");
    static inline const QString kRetryText = QStringLiteral("重试");
    static inline const QString kLoadMoreRetryText = QStringLiteral("加载失败，重试");

    using ShowItems = std::function<void(const QList<InspirationWork>& items)>;

    InspirationFeedSection(std::shared_ptr<InspirationFeedNotifier> feed, QWidget* grid, ShowItems showItems,
                           QWidget* parent = nullptr);

    // "loading", "error", "empty" or "grid".
    QString bodyKind() const { return m_kind; }
    // "ring", "retry" or "".
    QString footerKind() const { return m_footerKind; }

private:
    void refresh();

    std::shared_ptr<InspirationFeedNotifier> m_feed;
    QPointer<QWidget> m_grid;
    ShowItems m_showItems;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_footer;
    QString m_kind;
    QString m_footerKind;
};

}  // namespace corvane
