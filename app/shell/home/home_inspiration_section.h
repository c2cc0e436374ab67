#pragma once

#include "app/shell/home/home_feed_controller.h"
#include "platform/clock.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace corvane {

class AppErrorState;
class AppPressable;
class HomeGridSkeleton;
class HomePreviewGrid;

// Shown in place of the cards when there are none: "还没有作品", and with a start callback the
// "开始创作" button.
class HomeEmptyWorksPlaceholder : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-empty-works";
    static constexpr char kStartKey[] = "home-start-creation";

    explicit HomeEmptyWorksPlaceholder(std::function<void()> onStart = {}, QWidget* parent = nullptr);

    bool hasStartButton() const { return m_hasStart; }

private:
    bool m_hasStart = false;
};

// "灵感广场" on the home page: the header with "更多" (when the square is available), and below it
// the loading skeleton, the cards, the empty placeholder or the error view, by the feed's state.
class HomeInspirationSection : public QWidget {
    Q_OBJECT

public:
    static constexpr char kKey[] = "home-inspiration-section";
    static constexpr char kMoreKey[] = "home-inspiration-more";
    static constexpr char kErrorKey[] = "home-inspiration-error";
    inline static const QString kErrorMessage = QStringLiteral("内容加载失败，请稍后重试");

    enum class Body { skeleton, cards, empty, error, errorAndCards };

    // Without onOpenSquare there is no "更多"; without onStartCreation the placeholder has no button.
    HomeInspirationSection(platform::Clock* clock, std::function<void()> onOpenSquare,
                           std::function<void()> onStartCreation, QWidget* parent = nullptr);

    void setState(const HomeFeedState& state);
    Body body() const { return m_body; }
    static Body bodyFor(const HomeFeedState& state);

    HomePreviewGrid* grid() const { return m_grid; }
    HomeGridSkeleton* skeleton() const { return m_skeleton; }
    HomeEmptyWorksPlaceholder* placeholder() const { return m_placeholder; }
    AppErrorState* errorView() const { return m_error; }
    AppPressable* moreLink() const { return m_more; }

signals:
    void cardTapped(const corvane::HomeCardModel& card);
    void retryRequested();

private:
    Body m_body = Body::skeleton;
    HomePreviewGrid* m_grid = nullptr;
    HomeGridSkeleton* m_skeleton = nullptr;
    HomeEmptyWorksPlaceholder* m_placeholder = nullptr;
    AppErrorState* m_error = nullptr;
    AppPressable* m_more = nullptr;
};

}  // namespace corvane
