#include "app/ui/widgets/app_dialog_route.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"
#include "app/workbench/page/workbench_storyboard_video_hooks.h"
#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_grid_view.h"
#include "app/workbench/storyboard/screens/storyboard_mobile_layout.h"
#include "app/workbench/storyboard/screens/storyboard_script_sections.h"
#include "app/workbench/storyboard/screens/storyboard_step_page.h"
#include "app/workbench/storyboard/screens/storyboard_wide_layout.h"
#include "standin/ai_task_route.h"
#include "standin/storyboard_endpoints.h"
#include "platform/manual_clock.h"
#include "tests/storyboard/storyboard_page_fixture.h"
#include "tests/support/toast_test_support.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::clickScrolledInWindow;
using testing::waitUntil;

class StoryboardPageTest : public testing::StoryboardPageFixture {
public:
    StoryboardPageTest() : StoryboardPageFixture({storyboardVideoHooksFromSteps()}) {}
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

// The stand-in's shots carry their dialogue as spoken text: a shot chosen on the narrow rail
// opens "配音字幕" with that text as its line, not the empty box.
TEST_F(StoryboardPageTest, TheNarrowDubbingButtonShowsTheShotsSpokenLine) {
    const auto projectId = openAt(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    const auto shots = controller(projectId)->currentState().storyboardShots;
    const auto spoken = std::find_if(shots.begin(), shots.end(), [](const auto& shot) { return !shot.dialogue.isEmpty(); });
    ASSERT_NE(spoken, shots.end()) << "the stand-in seeds shots with dialogue";
    const auto visible = [&](const QString& key) -> QWidget* {
        for (auto* widget : m_window->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("storyboard-mobile-rail-item-") + spoken->id); }));
    clickScrolledInWindow(visible(QStringLiteral("storyboard-mobile-rail-item-") + spoken->id));
    const QString dubbing = QStringLiteral("storyboard-mobile-dubbing-") + spoken->id;
    ASSERT_TRUE(waitUntil([&] { return visible(dubbing); }));
    clickScrolledInWindow(visible(dubbing));
    const QString row = QStringLiteral("storyboard-%1-line-0").arg(spoken->id);
    ASSERT_TRUE(waitUntil([&] { return visible(row); })) << shownTexts().join(u'|').toStdString();
    EXPECT_EQ(static_cast<QLabel*>(visible(row))->text(), spoken->dialogue);
    EXPECT_FALSE(visible(QStringLiteral("voice-subtitle-lines-empty")));
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::of(visible(row))->transitionValue() >= 1.0; }));
    saveShot(QStringLiteral("storyboard-narrow-dubbing-panel"));
}

TEST_F(StoryboardPageTest, TheNarrowSettingsSheetSetsTheRatioAtOnceAndClosesOnSave) {
    const auto projectId = openAt(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return controller(projectId)->currentState().generationSettings.has_value(); }));
    const auto visible = [&](const QString& key) -> QWidget* {
        for (auto* widget : m_window->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("storyboard-mobile-settings-summary")) != nullptr; }));
    clickInWindow(visible(QStringLiteral("storyboard-mobile-settings-summary")));
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("storyboard-mobile-settings-sheet")) != nullptr; }));
    QWidget* sheet = visible(QStringLiteral("storyboard-mobile-settings-sheet"));
    EXPECT_EQ(sheet->height(), static_cast<int>(m_window->height() * 0.82));
    EXPECT_EQ(sheet->mapTo(m_window.get(), QPoint(0, sheet->height())).y(), m_window->height());
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::of(sheet) && AppDialogRoute::of(sheet)->transitionValue() >= 1.0; }));
    saveShot(QStringLiteral("storyboard-narrow-settings-sheet"));

    const QString wanted = controller(projectId)->currentState().generationSettings->videoRatio == QStringLiteral("16:9")
                               ? QStringLiteral("1:1")
                               : QStringLiteral("16:9");
    clickInWindow(visible(QStringLiteral("storyboard-mobile-settings-ratio-") + wanted));
    ASSERT_TRUE(waitUntil([&] { return controller(projectId)->currentState().generationSettings->videoRatio == wanted; }));
    clickInWindow(visible(QStringLiteral("storyboard-mobile-settings-save")));
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("storyboard-mobile-settings-sheet")) == nullptr; }));
}

TEST_F(StoryboardPageTest, SelectingAThenBEndsWithBsDetailAndItsVideoIsGenerated) {
    const auto projectId = openAt(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    auto* wide = page()->wideLayout();
    ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty(); }));
    auto* grid = wide->grids().front();
    const std::string detailA = std::string("/api/mobile/v2/workbench/projects/") + std::to_string(projectId) +
                                "/script-copies/" + std::to_string(copyIdsOf(projectId).back()) + "/storyboards/" +
                                shots[1].id.toStdString();
    standin().injectFault("GET", detailA, standin::Fault::hold());
    clickInWindow(grid->card(shots[1].id));
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_EQ(wide->selectedShotId(), shots[1].id);
    EXPECT_FALSE(wide->selectedDetail().has_value());

    clickInWindow(grid->card(shots[2].id));
    ASSERT_TRUE(waitUntil([&] { return wide->selectedDetail().has_value(); }));
    EXPECT_EQ(wide->selectedDetail()->id, shots[2].id);
    standin().releaseHeldRequests();
    settle();
    // A's detail, arriving late, is not kept.
    EXPECT_EQ(wide->selectedShotId(), shots[2].id);
    EXPECT_EQ(wide->selectedDetail()->id, shots[2].id);

    auto* card = grid->card(shots[2].id);
    EXPECT_EQ(card->objectName(), QStringLiteral("storyboard-card-selected-") + shots[2].id);
    auto* generate = card->findChild<QWidget*>(QStringLiteral("storyboard-card-generate-video-") + shots[2].id);
    ASSERT_TRUE(generate && generate->isVisible());
    ASSERT_TRUE(generate->isEnabled());
    saveShot(QStringLiteral("storyboard-wide-selected"));
    clickInWindow(generate);
    ASSERT_TRUE(waitForVideoRequests(1)) << testing::shownToastMessage().toStdString();
    // The task ends on the service and the list read after it shows the shot done with its clip.
    ASSERT_TRUE(waitForShotVideo(projectId, shots[2].id)) << testing::shownToastMessage().toStdString();
    EXPECT_EQ(controller(projectId)->currentState().storyboardShots.size(), shots.size());
}

TEST_F(StoryboardPageTest, ACardsDeleteAsksFirstAndADeclinedQuestionSendsNothing) {
    const auto projectId = openAt(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    auto* wide = page()->wideLayout();
    ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty(); }));
    const std::string removal = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}";
    const auto visible = [&](const QString& key) -> QWidget* {
        for (auto* widget : m_window->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    };
    const QString deleteKey = QStringLiteral("storyboard-card-delete-") + shots[0].id;
    for (const char* answer : {"app-confirm-dialog-cancel", "app-confirm-dialog-confirm"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(waitUntil([&] { return visible(deleteKey) != nullptr; }));
        clickInWindow(visible(deleteKey));
        ASSERT_TRUE(waitUntil([&] { return visible(QString::fromLatin1(answer)) != nullptr; }));
        QStringList texts;
        for (auto* label : AppDialogRoute::topOf(m_window.get())->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("确认删除分镜？"))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("删除后该分镜及其视频记录将从当前副本中移除，此操作不可撤销。")));
        clickInWindow(visible(QString::fromLatin1(answer)));
        if (std::string(answer) == "app-confirm-dialog-cancel") {
            settle();
            EXPECT_TRUE(standin().requestsMatching("DELETE", removal).empty());
        }
    }
    ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("DELETE", removal).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return controller(projectId)->currentState().storyboardShots.size() == 5; }));
    // The next shot shows as selected once the deleted one is gone.
    ASSERT_TRUE(waitUntil([&] { return wide->grids().front()->card(shots[1].id) != nullptr; }));
    EXPECT_EQ(wide->grids().front()->card(shots[1].id)->objectName(), QStringLiteral("storyboard-card-selected-") + shots[1].id);
}

TEST_F(StoryboardPageTest, AShotTextEditedInPlaceSendsOnlyWhatChanged) {
    const auto projectId = openAt(1440, 900);
    auto* sections = page()->wideLayout()->scriptSections();
    ASSERT_TRUE(waitUntil([&] { return !controller(projectId)->currentState().scriptEpisodes.empty(); }));
    const auto episode = controller(projectId)->currentState().scriptEpisodes.front();
    const auto shot = episode.shots.front();
    const QString id = QString::number(shot.shotId);
    const std::string updates = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/shots/{shotId}";

    struct Case {
        const char* name;
        QString typed;
        std::optional<std::int64_t> sent;  // durationSeconds of the request; none: nothing is sent
    };
    const std::int64_t seconds = static_cast<std::int64_t>(shot.durationSeconds);
    const std::vector<Case> cases{{"the same seconds with 秒", QString::number(seconds) + QStringLiteral("秒"), std::nullopt},
                                  {"new seconds with a spaced 秒", QString::number(seconds + 3) + QStringLiteral(" 秒"), seconds + 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = standin().requestsMatching("PUT", updates).size();
        clickScrolledInWindow(sections->findChild<QWidget*>(QStringLiteral("workbench-storyboard-edit-shot-") + id));
        auto* field = sections->findChild<QPlainTextEdit*>(QStringLiteral("workbench-storyboard-field-") + id +
                                                           QStringLiteral("-推荐时长"));
        ASSERT_TRUE(waitUntil([&] {
            field = sections->findChild<QPlainTextEdit*>(QStringLiteral("workbench-storyboard-field-") + id +
                                                         QStringLiteral("-推荐时长"));
            return field && field->isVisible();
        }));
        field->selectAll();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Delete);
        testing::typeText(field, c.typed);
        clickScrolledInWindow(sections->findChild<QWidget*>(QStringLiteral("workbench-storyboard-edit-shot-") + id));
        if (!c.sent) {
            ASSERT_TRUE(waitUntil([&] { return !sections->isEditing(shot.shotId); }));
            settle();
            EXPECT_EQ(standin().requestsMatching("PUT", updates).size(), before);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("PUT", updates).size() == before + 1; }));
        const auto body = nlohmann::json::parse(standin().requestsMatching("PUT", updates).back().body);
        EXPECT_EQ(body.value("durationSeconds", std::int64_t(0)), *c.sent) << body.dump();
        EXPECT_FALSE(body.contains("visual") || body.contains("dialogue")) << body.dump();
        ASSERT_TRUE(waitUntil([&] { return !sections->isEditing(shot.shotId); }));
    }
    saveShot(QStringLiteral("storyboard-script-sections"));
}

TEST_F(StoryboardPageTest, ARefusedReorderPutsTheOrderBackAndTellsWhyWhileADropInPlaceSendsNothing) {
    const auto projectId = openAt(1440, 900);
    auto* sections = page()->wideLayout()->scriptSections();
    ASSERT_TRUE(waitUntil([&] { return !controller(projectId)->currentState().scriptEpisodes.empty(); }));
    const auto episode = controller(projectId)->currentState().scriptEpisodes.front();
    ASSERT_GE(episode.shots.size(), 2u);
    const std::string order = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/shots/order";
    // The shown card: a rebuilt section's old cards wait hidden for their deletion.
    const auto cardOf = [&](const ScriptShot& shot) -> QWidget* {
        const QString key = QStringLiteral("workbench-storyboard-card-") + QString::number(episode.episodeId) + u'-' +
                            QString::number(shot.shotId);
        for (auto* card : sections->findChildren<QWidget*>(key))
            if (card->isVisibleTo(sections)) return card;
        return nullptr;
    };
    const auto drag = [&](const ScriptShot& fromShot, const ScriptShot& toShot) {
        ASSERT_TRUE(waitUntil([&] { return cardOf(fromShot) && cardOf(toShot); }));
        QWidget* from = cardOf(fromShot);
        QWidget* to = cardOf(toShot);
        for (QWidget* up = from->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(from, 0, 0);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QWindow* window = from->window()->windowHandle();
        const QPoint start = from->mapTo(from->window(), QPoint(from->width() / 2, 12));
        const QPoint end = to->mapTo(to->window(), QPoint(to->width() / 2, to->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(0, 20));
        QTest::mouseMove(window, end);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };

    drag(episode.shots[0], episode.shots[0]);
    settle();
    EXPECT_TRUE(standin().requestsMatching("PUT", order).empty());

    standin().injectFault("PUT", order, standin::Fault::status(409, {}, "version conflict"));
    drag(episode.shots[0], episode.shots[1]);
    ASSERT_TRUE(waitUntil([&] { return !standin().requestsMatching("PUT", order).empty(); }));
    const auto body = nlohmann::json::parse(standin().requestsMatching("PUT", order).front().body);
    EXPECT_EQ(body.at("shotIds").front(), episode.shots[1].shotId) << body.dump();
    ASSERT_TRUE(waitUntil([&] { return !sections->isReordering(episode.episodeId); }));
    EXPECT_EQ(sections->shownShots(episode), episode.shots);
    EXPECT_FALSE(testing::shownToastMessage().isEmpty());
    // Let go again: another drag is taken.
    standin().clearFaults();
    drag(episode.shots[0], episode.shots[1]);
    ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("PUT", order).size() == 2; }));
}

}  // namespace
}  // namespace corvane
