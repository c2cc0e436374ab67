#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"
#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_grid_view.h"
#include "app/workbench/storyboard/screens/storyboard_mobile_layout.h"
#include "app/workbench/storyboard/screens/storyboard_script_sections.h"
#include "app/workbench/storyboard/screens/storyboard_step_page.h"
#include "app/workbench/storyboard/screens/storyboard_wide_layout.h"
#include "standin/storyboard_endpoints.h"
#include "tests/project/workbench_gate_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::waitUntil;

QString shotPath(const QString& name) {
    static const QTemporaryDir run(QDir::temp().filePath(QStringLiteral("corvane-storyboard-XXXXXX")));
    const QString chosen = qEnvironmentVariable("CORVANE_SCREENSHOTS");
    return QDir(chosen.isEmpty() ? run.path() : chosen).filePath(name + QStringLiteral(".png"));
}

// A signed-in user's project at the storyboard step, its copy's storyboards generated (the first
// shot done with a clip), in the workbench page of a window of the given size.
class StoryboardPageTest : public testing::WorkbenchGateFixture {
public:
    std::int64_t openAt(int width, int height) {
        const auto projectId = seedProject([](auto& project) {
            project.progressStep = 3;
            project.resumeStep = 3;
        });
        seedCopies(projectId, 1);
        {
            const auto lock = standin().lockState();
            auto& copy = standin().state<standin::StandinScriptCopies>().copies.at(copyIdsOf(projectId).back());
            standin::seedGeneratedStoryboards(standin(), copy);
        }
        makeActive(projectId);
        open(projectId, width, height);
        EXPECT_TRUE(waitForFrame()) << shownTexts().join(u'|').toStdString();
        EXPECT_TRUE(waitUntil([&] { return page() && !controller(projectId)->currentState().storyboardShots.empty(); }));
        return projectId;
    }
    StoryboardStepPage* page() const { return gate->findChild<StoryboardStepPage*>(); }
    void saveShot(const QString& name) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(m_window->grab().save(shotPath(name)));
    }
};

TEST_F(StoryboardPageTest, TheStepShowsItsCardsWideAndTheShotRailNarrow) {
    const auto projectId = openAt(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ASSERT_EQ(shots.size(), 6u);
    ASSERT_TRUE(waitUntil([&] { return page()->wideLayout() && page()->wideLayout()->isVisible(); }));
    auto* wide = page()->wideLayout();
    ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty() && wide->grids().front()->card(shots[0].id); }));
    // The first shot shows as selected while none is chosen.
    EXPECT_EQ(wide->grids().front()->card(shots[0].id)->objectName(), QStringLiteral("storyboard-card-selected-") + shots[0].id);
    EXPECT_TRUE(gate->findChild<QWidget*>(QStringLiteral("workbench-storyboard-next")));
    saveShot(QStringLiteral("storyboard-wide-1440"));

    m_window->resize(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    EXPECT_FALSE(wide->isVisible());
    saveShot(QStringLiteral("storyboard-narrow-500"));
}

}  // namespace
}  // namespace corvane
