#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/workbench/page/workbench_storyboard_step_host.h"
#include "app/workbench/page/workbench_storyboard_video_hooks.h"
#include "app/workbench/kit/mention_field_decorator.h"
#include "app/workbench/kit/asset_mention_inline_image.h"
#include "app/workbench/storyboard/prompt/shot_prompt_editor.h"
#include "app/workbench/storyboard/records/storyboard_drafts.h"
#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_reference_tile.h"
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
#include <QScrollBar>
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
    // The video hooks go in through the base constructor, which passes them on to
    // WorkbenchGateFixture as provider overrides, so they are in place before a test body opens a
    // page.
    StoryboardPageTest() : StoryboardPageFixture({storyboardVideoHooksFromSteps()}) {}
};

// One window is resized instead of opening a second one, so this also covers the change of layout
// on a page that is already showing.
TEST_F(StoryboardPageTest, TheStepShowsItsCardsWideAndTheShotRailNarrow) {
    const auto projectId = openAt(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    ASSERT_EQ(shots.size(), 6u);
    ASSERT_TRUE(waitUntil([&] { return page()->wideLayout() && page()->wideLayout()->isVisible(); }));
    auto* wide = page()->wideLayout();
    // The layout can be visible before its grids hold cards, so the card itself is waited for
    // before it is dereferenced.
    ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty() && wide->grids().front()->card(shots[0].id); }));
    // The first shot shows as selected while none is chosen.
    EXPECT_EQ(wide->grids().front()->card(shots[0].id)->objectName(), QStringLiteral("storyboard-card-selected-") + shots[0].id);
    EXPECT_TRUE(gate->findChild<QWidget*>(QStringLiteral("workbench-storyboard-next")));
    saveShot(QStringLiteral("storyboard-wide-1440"));

    m_window->resize(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    // The pointer was taken before the resize, so this relies on the page hiding the wide layout
    // and keeping the object.
    EXPECT_FALSE(wide->isVisible());
    saveShot(QStringLiteral("storyboard-narrow-500"));
}

// The stand-in's shots carry their dialogue as spoken text: a shot chosen on the narrow rail
// opens "配音字幕" with that text as its line, not the empty box.
TEST_F(StoryboardPageTest, TheNarrowDubbingButtonShowsTheShotsSpokenLine) {
    const auto projectId = openAt(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    const auto shots = controller(projectId)->currentState().storyboardShots;
    // Takes the first shot that has dialogue, so the test does not depend on which of the seeded
    // shots carries it.
    const auto spoken = std::find_if(shots.begin(), shots.end(), [](const auto& shot) { return !shot.dialogue.isEmpty(); });
    ASSERT_NE(spoken, shots.end()) << "the stand-in seeds shots with dialogue";
    // Several widgets can share one object name, so the first visible one is returned. Null means
    // that none is visible, which lets the same helper serve as a wait condition, as a click
    // target and as a check that something is absent.
    const auto visible = [&](const QString& key) -> QWidget* {
        for (auto* widget : m_window->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    };
    // The rail item is looked up again for the click, so no pointer is kept across the event loop
    // turns of the wait.
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("storyboard-mobile-rail-item-") + spoken->id); }));
    clickScrolledInWindow(visible(QStringLiteral("storyboard-mobile-rail-item-") + spoken->id));
    const QString dubbing = QStringLiteral("storyboard-mobile-dubbing-") + spoken->id;
    ASSERT_TRUE(waitUntil([&] { return visible(dubbing); }));
    clickScrolledInWindow(visible(dubbing));
    // The row's name holds the shot's id and the line index, so index 0 is the first dubbing line
    // of the chosen shot.
    const QString row = QStringLiteral("storyboard-%1-line-0").arg(spoken->id);
    ASSERT_TRUE(waitUntil([&] { return visible(row); })) << shownTexts().join(u'|').toStdString();
    // The cast is unchecked: the widget with this name must be a QLabel. Its text has to equal the
    // shot's whole dialogue.
    EXPECT_EQ(static_cast<QLabel*>(visible(row))->text(), spoken->dialogue);
    EXPECT_FALSE(visible(QStringLiteral("voice-subtitle-lines-empty")));
    // The panel counts as open at a transition value of 1.0. Waiting for that keeps a half-open
    // panel out of the screenshot.
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::of(visible(row))->transitionValue() >= 1.0; }));
    saveShot(QStringLiteral("storyboard-narrow-dubbing-panel"));
}

TEST_F(StoryboardPageTest, TheNarrowSettingsSheetSetsTheRatioAtOnceAndClosesOnSave) {
    const auto projectId = openAt(500, 800);
    ASSERT_TRUE(waitUntil([&] { return page()->mobileLayout() && page()->mobileLayout()->isVisible(); }));
    // The settings are an optional that is dereferenced below, so the test cannot go on until they
    // have arrived.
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
    // The sheet takes 82 percent of the window's height with the fraction cut off: a window 800
    // high gives 656.
    EXPECT_EQ(sheet->height(), static_cast<int>(m_window->height() * 0.82));
    // The sheet's bottom edge, mapped into window coordinates, must meet the window's bottom edge,
    // so the sheet is neither floating nor cut off.
    EXPECT_EQ(sheet->mapTo(m_window.get(), QPoint(0, sheet->height())).y(), m_window->height());
    // The clicks below aim at the sheet's controls, so the sheet must have stopped moving first.
    ASSERT_TRUE(waitUntil([&] { return AppDialogRoute::of(sheet) && AppDialogRoute::of(sheet)->transitionValue() >= 1.0; }));
    saveShot(QStringLiteral("storyboard-narrow-settings-sheet"));

    // Picks a ratio that differs from the current one, so the wait below cannot pass without a
    // change: 16:9 leads to 1:1, and anything else leads to 16:9.
    const QString wanted = controller(projectId)->currentState().generationSettings->videoRatio == QStringLiteral("16:9")
                               ? QStringLiteral("1:1")
                               : QStringLiteral("16:9");
    clickInWindow(visible(QStringLiteral("storyboard-mobile-settings-ratio-") + wanted));
    // This is checked before the save button is clicked, which shows that the click on the ratio
    // alone changes the state.
    ASSERT_TRUE(waitUntil([&] { return controller(projectId)->currentState().generationSettings->videoRatio == wanted; }));
    clickInWindow(visible(QStringLiteral("storyboard-mobile-settings-save")));
    // The helper returns null for a hidden sheet as well as for a deleted one, so either way of
    // closing passes.
    ASSERT_TRUE(waitUntil([&] { return visible(QStringLiteral("storyboard-mobile-settings-sheet")) == nullptr; }));
}

// Here A is shots[1] and B is shots[2]. A's detail reply is held back so that the replies arrive
// in the opposite order to the clicks.
TEST_F(StoryboardPageTest, SelectingAThenBEndsWithBsDetailAndItsVideoIsGenerated) {
    const auto projectId = openAt(1440, 900);
    const auto shots = controller(projectId)->currentState().storyboardShots;
    auto* wide = page()->wideLayout();
    ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty(); }));
    auto* grid = wide->grids().front();
    // The fault is set on the path with real ids, so that A's detail is held and B's is answered.
    // The copy is the last one of the project, the same one openAt seeded.
    const std::string detailA = std::string("/api/mobile/v2/workbench/projects/") + std::to_string(projectId) +
                                "/script-copies/" + std::to_string(copyIdsOf(projectId).back()) + "/storyboards/" +
                                shots[1].id.toStdString();
    standin().injectFault("GET", detailA, standin::Fault::hold());
    clickInWindow(grid->card(shots[1].id));
    // Waiting for the held request proves that A's read is under way before B is clicked. Without
    // it the two reads might not overlap.
    ASSERT_TRUE(waitUntil([&] { return standin().heldRequestCount() == 1; }));
    EXPECT_EQ(wide->selectedShotId(), shots[1].id);
    // The selection moves at the click, while the detail stays empty until its reply comes.
    EXPECT_FALSE(wide->selectedDetail().has_value());

    clickInWindow(grid->card(shots[2].id));
    ASSERT_TRUE(waitUntil([&] { return wide->selectedDetail().has_value(); }));
    EXPECT_EQ(wide->selectedDetail()->id, shots[2].id);
    // The late reply must be processed before the checks below, or they would pass merely because
    // it had not arrived yet.
    standin().releaseHeldRequests();
    settle();
    // A's detail, arriving late, is not kept.
    EXPECT_EQ(wide->selectedShotId(), shots[2].id);
    EXPECT_EQ(wide->selectedDetail()->id, shots[2].id);

    auto* card = grid->card(shots[2].id);
    EXPECT_EQ(card->objectName(), QStringLiteral("storyboard-card-selected-") + shots[2].id);
    auto* generate = card->findChild<QWidget*>(QStringLiteral("storyboard-card-generate-video-") + shots[2].id);
    ASSERT_TRUE(generate && generate->isVisible());
    // A disabled button would swallow the click, and the test would then fail much later while
    // waiting for the request.
    ASSERT_TRUE(generate->isEnabled());
    saveShot(QStringLiteral("storyboard-wide-selected"));
    clickInWindow(generate);
    // The helper moves the clocks on while it waits and wants a count of exactly one, so a request
    // sent twice would not go unnoticed once both are recorded.
    ASSERT_TRUE(waitForVideoRequests(1)) << testing::shownToastMessage().toStdString();
    // The task ends on the service and the list read after it shows the shot done with its clip.
    ASSERT_TRUE(waitForShotVideo(projectId, shots[2].id)) << testing::shownToastMessage().toStdString();
    // The list read again after the task must still hold the same number of shots, with none lost
    // or doubled.
    EXPECT_EQ(controller(projectId)->currentState().storyboardShots.size(), shots.size());
}

// Both answers are tried on the same shot. Cancel has to come first, because confirming removes
// the card that the delete button belongs to.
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
        // On the second turn the button is looked up afresh, after the cancelled dialog of the
        // first turn.
        ASSERT_TRUE(waitUntil([&] { return visible(deleteKey) != nullptr; }));
        clickInWindow(visible(deleteKey));
        ASSERT_TRUE(waitUntil([&] { return visible(QString::fromLatin1(answer)) != nullptr; }));
        QStringList texts;
        // Only labels inside the topmost dialog are read, so the same words elsewhere in the
        // window could not satisfy the checks.
        for (auto* label : AppDialogRoute::topOf(m_window.get())->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("确认删除分镜？"))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("删除后该分镜及其视频记录将从当前副本中移除，此操作不可撤销。")));
        clickInWindow(visible(QString::fromLatin1(answer)));
        if (std::string(answer) == "app-confirm-dialog-cancel") {
            settle();
            EXPECT_TRUE(standin().requestsMatching("DELETE", removal).empty());
        }
    }
    // The count covers both turns of the loop, so exactly one DELETE means that confirm sent it
    // and cancel added nothing.
    ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("DELETE", removal).size() == 1; }));
    // The six seeded shots become five once the deletion has reached the controller's state.
    ASSERT_TRUE(waitUntil([&] { return controller(projectId)->currentState().storyboardShots.size() == 5; }));
    // The next shot shows as selected once the deleted one is gone.
    ASSERT_TRUE(waitUntil([&] { return wide->grids().front()->card(shots[1].id) != nullptr; }));
    // The shots list is a copy taken before the deletion, so index 1 still names the old second
    // shot, which is now the first.
    EXPECT_EQ(wide->grids().front()->card(shots[1].id)->objectName(), QStringLiteral("storyboard-card-selected-") + shots[1].id);
}

TEST_F(StoryboardPageTest, AShotTextEditedInPlaceSendsOnlyWhatChanged) {
    const auto projectId = openAt(1440, 900);
    auto* sections = page()->wideLayout()->scriptSections();
    ASSERT_TRUE(waitUntil([&] { return !controller(projectId)->currentState().scriptEpisodes.empty(); }));
    // The episode and its shot are copies, so the expected values stay fixed while the edits below
    // change the controller's state.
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
    // With a stored length of 8 seconds, the first case types "8秒" and expects no request, and the
    // second types "11 秒" and expects 11. The unit and the space must therefore be stripped before
    // the value is compared.
    const std::vector<Case> cases{{"the same seconds with 秒", QString::number(seconds) + QStringLiteral("秒"), std::nullopt},
                                  {"new seconds with a spaced 秒", QString::number(seconds + 3) + QStringLiteral(" 秒"), seconds + 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests pile up over the cases, so each case measures against the count at its own
        // start.
        const auto before = standin().requestsMatching("PUT", updates).size();
        // The same button opens the editor here and, clicked again after the typing, ends the
        // edit.
        clickScrolledInWindow(sections->findChild<QWidget*>(QStringLiteral("workbench-storyboard-edit-shot-") + id));
        auto* field = sections->findChild<QPlainTextEdit*>(QStringLiteral("workbench-storyboard-field-") + id +
                                                           QStringLiteral("-推荐时长"));
        // The field is searched for again at each poll, because opening the editor may create it
        // after the first lookup. The lambda writes the result to the outer variable, which the
        // typing below uses.
        ASSERT_TRUE(waitUntil([&] {
            field = sections->findChild<QPlainTextEdit*>(QStringLiteral("workbench-storyboard-field-") + id +
                                                         QStringLiteral("-推荐时长"));
            return field && field->isVisible();
        }));
        // The old text is selected and deleted first, so the typed text replaces it and is not
        // added to it.
        field->selectAll();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Delete);
        testing::typeText(field, c.typed);
        clickScrolledInWindow(sections->findChild<QWidget*>(QStringLiteral("workbench-storyboard-edit-shot-") + id));
        if (!c.sent) {
            // The editor has to close even though nothing is sent. The count is compared only
            // after that and after settling.
            ASSERT_TRUE(waitUntil([&] { return !sections->isEditing(shot.shotId); }));
            settle();
            EXPECT_EQ(standin().requestsMatching("PUT", updates).size(), before);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("PUT", updates).size() == before + 1; }));
        const auto body = nlohmann::json::parse(standin().requestsMatching("PUT", updates).back().body);
        // A missing field reads as 0, which differs from the expected value, so it shows up as a
        // failed check with the body printed and not as an exception.
        EXPECT_EQ(body.value("durationSeconds", std::int64_t(0)), *c.sent) << body.dump();
        // Only the length was edited, so the visual and the dialogue must be absent from the body,
        // not sent with their old values.
        EXPECT_FALSE(body.contains("visual") || body.contains("dialogue")) << body.dump();
        // The edit ends after the request has gone out. The next use of the page has to wait for
        // that.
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
        // The key joins the episode's id and the shot's id, since the card is named by both.
        const QString key = QStringLiteral("workbench-storyboard-card-") + QString::number(episode.episodeId) + u'-' +
                            QString::number(shot.shotId);
        // isVisibleTo asks about visibility up to the sections widget only, so a card that is
        // scrolled out of sight still counts as shown.
        for (auto* card : sections->findChildren<QWidget*>(key))
            if (card->isVisibleTo(sections)) return card;
        return nullptr;
    };
    // Returns nothing, as the ASSERT macros need inside a function. Both cards are looked up at
    // each call because a reorder can rebuild them.
    const auto drag = [&](const ScriptShot& fromShot, const ScriptShot& toShot) {
        ASSERT_TRUE(waitUntil([&] { return cardOf(fromShot) && cardOf(toShot); }));
        QWidget* from = cardOf(fromShot);
        QWidget* to = cardOf(toShot);
        // Walks up through the parents and scrolls each enclosing scroll area, since a press
        // outside the visible part would miss the card.
        for (QWidget* up = from->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(from, 0, 0);
        // Lets the scrolling and layout take effect before the positions are worked out below.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QWindow* window = from->window()->windowHandle();
        // The press lands in the middle of the card's width, 12 pixels below its top edge. Events
        // go to the window, so the position must be in window coordinates.
        const QPoint start = from->mapTo(from->window(), QPoint(from->width() / 2, 12));
        const QPoint end = to->mapTo(to->window(), QPoint(to->width() / 2, to->height() / 2));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // The pointer first moves 20 pixels down and then to the target, so there are two moves
        // between press and release.
        QTest::mouseMove(window, start + QPoint(0, 20));
        QTest::mouseMove(window, end);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };

    // Source and target are the same card, so the order does not change. This runs before the
    // fault is set, while the list of order requests is still empty.
    drag(episode.shots[0], episode.shots[0]);
    settle();
    EXPECT_TRUE(standin().requestsMatching("PUT", order).empty());

    standin().injectFault("PUT", order, standin::Fault::status(409, {}, "version conflict"));
    drag(episode.shots[0], episode.shots[1]);
    ASSERT_TRUE(waitUntil([&] { return !standin().requestsMatching("PUT", order).empty(); }));
    const auto body = nlohmann::json::parse(standin().requestsMatching("PUT", order).front().body);
    // Dragging the first card onto the second swaps them: an order of A, B becomes B, A, so the
    // request starts with B.
    EXPECT_EQ(body.at("shotIds").front(), episode.shots[1].shotId) << body.dump();
    ASSERT_TRUE(waitUntil([&] { return !sections->isReordering(episode.episodeId); }));
    // Compared with the episode copied before the drag, so this proves that the shown order went
    // back and not only that the request failed.
    EXPECT_EQ(sections->shownShots(episode), episode.shots);
    EXPECT_FALSE(testing::shownToastMessage().isEmpty());
    // Let go again: another drag is taken.
    standin().clearFaults();
    drag(episode.shots[0], episode.shots[1]);
    // The count includes the refused request, so two means that the second drag sent one more.
    ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("PUT", order).size() == 2; }));
}


// The reference panel's prompt editor of the selected shot, its draft made from the stored shot.
class ShotPromptEditorPageTest : public StoryboardPageTest {
public:
    // Opens the project and returns its prompt editor with a draft loaded and the caret at the end
    // of the text. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    ShotPromptEditor* openEditor(int width = 1440, int height = 900) {
        m_projectId = openAt(width, height);
        EXPECT_TRUE(waitUntil([&] { return page()->wideLayout() && page()->wideLayout()->promptEditor(); }));
        auto* editor = qobject_cast<ShotPromptEditor*>(page()->wideLayout()->promptEditor());
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(waitUntil([&] { return editor->draft().has_value(); })) << "the draft is made from the stored shot";
        // The key events below go to the window, which hands them to the widget with focus, so the
        // window is activated and the field clicked first.
        m_window->activateWindow();
        clickInWindow(editor->field());
        QTest::keyClick(m_window->windowHandle(), Qt::Key_End, Qt::ControlModifier);
        return editor;
    }
    // Types " @" at the end of the prompt and picks a candidate (the first unless one is named)
    // with the arrow keys and Enter.
    void mentionFirst(ShotPromptEditor* editor, const QString& name = {}) {
        // Needs the caret at the end of the prompt, as openEditor leaves it.
        testing::typeText(editor->field()->editor(), QStringLiteral(" @"));
        ASSERT_TRUE(waitUntil([&] { return editor->overlay() && !editor->candidates().isEmpty(); }));
        // Without a name the loop is skipped and the highlighted candidate is taken. With a name,
        // Down is pressed until it matches. The index stops an endless search: with 4 candidates,
        // the fourth press without a match ends in a failure.
        for (int i = 0; !name.isEmpty() && editor->candidates()[editor->highlighted()].name != name; ++i) {
            ASSERT_LT(i, editor->candidates().size()) << "no candidate " << name.toStdString();
            QTest::keyClick(m_window->windowHandle(), Qt::Key_Down);
        }
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
        ASSERT_EQ(editor->overlay(), nullptr);
    }
    // Copies the mentions out in document order and skips the other segments, so the last element
    // is the mention nearest the end of the prompt.
    static std::vector<PromptMention> mentionsOf(const PromptDocument& document) {
        std::vector<PromptMention> mentions;
        for (const auto& segment : document.segments)
            if (const auto* mention = std::get_if<PromptMention>(&segment)) mentions.push_back(*mention);
        return mentions;
    }

    // Set by openEditor, or by a test that calls openAt itself. It has to be set before the
    // controller is asked for.
    std::int64_t m_projectId = 0;
};

TEST_F(ShotPromptEditorPageTest, AnAtInTheShotsPromptPicksAMentionIntoTheDraftAndTwoPicksGetTwoUserIds) {
    auto* editor = openEditor();
    const ShotPromptDraft before = *editor->draft();
    // The stored prompt may already hold mentions, so the later counts are relative to this one.
    const std::size_t mentionsBefore = mentionsOf(before.promptDocument).size();
    testing::typeText(editor->field()->editor(), QStringLiteral(" @"));
    ASSERT_TRUE(waitUntil([&] { return editor->overlay() && !editor->candidates().isEmpty(); }));
    EXPECT_NE(m_window->findChild<QWidget*>(QStringLiteral("prompt-asset-source-scriptCopy")), nullptr);
    // The clock has not been advanced since the list opened, so the list must still be partly
    // faded. Advancing by exactly kAppearMs then completes it without real waiting.
    EXPECT_LT(editor->overlay()->appearance(), 1.0);
    m_clock.advance(std::chrono::milliseconds(MentionCandidateOverlay::kAppearMs));
    EXPECT_EQ(editor->overlay()->appearance(), 1.0) << "the list appears on the page's clock";
    saveShot(QStringLiteral("storyboard-prompt-mention-list-1440"));
    // Copied before Return is pressed, because picking closes the list that holds the candidates.
    const PromptAssetCandidate first = editor->candidates().front();
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(editor->overlay(), nullptr);

    const ShotPromptDraft once = *editor->draft();
    const auto mentions = mentionsOf(once.promptDocument);
    ASSERT_EQ(mentions.size(), mentionsBefore + 1);
    // A picked mention's id is built from the storyboard's id and a counter that starts at 0: the
    // first pick in storyboard 7 gets "user:7:0".
    const QString firstId = QStringLiteral("user:") + editor->storyboardId() + QStringLiteral(":0");
    EXPECT_EQ(mentions.back().mentionId, firstId);
    EXPECT_EQ(mentions.back().scriptAssetId, QString::number(*first.assetId));
    EXPECT_TRUE(once.touchedFields.contains(StoryboardDraftField::promptDocument));
    EXPECT_TRUE(once.linkedAssetIds.contains(QString::number(*first.assetId)));
    // Only a rise is checked, because both the typing and the pick lie between the two drafts. The
    // removal test checks the exact step.
    EXPECT_GT(once.draftRevision, before.draftRevision);
    // The pick must show in two places: as a picture inside the prompt text and as a tile among
    // the references.
    EXPECT_NE(m_window->findChild<AssetMentionInlineImage*>(QStringLiteral("storyboard-inline-mention-image-") + firstId), nullptr);
    EXPECT_NE(m_window->findChild<StoryboardReferenceTile*>(QStringLiteral("storyboard-reference-asset-") +
                                                             QString::number(*first.assetId)),
              nullptr);
    saveShot(QStringLiteral("storyboard-prompt-reference-panel-1440"));

    mentionFirst(editor);
    const auto twice = mentionsOf(editor->draft()->promptDocument);
    ASSERT_EQ(twice.size(), mentionsBefore + 2);
    EXPECT_EQ(twice[twice.size() - 2].scriptAssetId, twice.back().scriptAssetId) << "the same asset twice";
    // A mention id marks one place in the text and not the asset, so two mentions of one asset can
    // be told apart.
    EXPECT_NE(twice[twice.size() - 2].mentionId, twice.back().mentionId);
    EXPECT_TRUE(twice.back().mentionId.startsWith(QStringLiteral("user:") + editor->storyboardId() + QStringLiteral(":")));

    // Backspace takes the last mention whole, and the draft follows.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Backspace);
    // One key press brings the count from two added mentions down to one.
    EXPECT_EQ(mentionsOf(editor->draft()->promptDocument).size(), mentionsBefore + 1);
}

TEST_F(ShotPromptEditorPageTest, RemovingAScriptReferenceClearsItFromSceneCharactersAndPropsInOneRevision) {
    auto* editor = openEditor();
    // A draft that names one of the copy's characters in every field that can hold it.
    const auto state = controller(m_projectId)->currentState();
    ASSERT_FALSE(state.personAssets.empty());
    const QString character = state.personAssets.front().id;
    ShotPromptDraft named = *editor->draft();
    named.characterAssetIds.push_back(character);
    named.propAssetIds.push_back(character);
    named.sceneAssetId = character;
    named.linkedAssetIds.insert(character);
    // The draft is put straight into the store, and the editor's draft read next is the starting
    // point for the comparison.
    storeStoryboardDraft(controller(m_projectId)->commitTarget(), editor->storyboardId(), named);
    const ShotPromptDraft before = *editor->draft();
    auto* tile = m_window->findChild<StoryboardReferenceTile*>(QStringLiteral("storyboard-reference-asset-") + character);
    ASSERT_NE(tile, nullptr);
    // The tile's click opens a preview, and the remove button is looked for only once that is
    // shown.
    clickScrolledInWindow(tile);
    ASSERT_TRUE(waitUntil([&] { return tile->isPreviewShown(); }));
    auto* remove = m_window->findChild<QWidget*>(QStringLiteral("storyboard-reference-remove-") + character);
    ASSERT_NE(remove, nullptr);
    clickInWindow(remove);
    // Waits for the revision to differ from the earlier one. The check below then demands a step
    // of exactly one, although four fields change.
    ASSERT_TRUE(waitUntil([&] { return editor->draft()->draftRevision != before.draftRevision; }));
    const ShotPromptDraft after = *editor->draft();
    EXPECT_EQ(after.draftRevision, before.draftRevision + 1) << "one change, one revision";
    // Counting also catches a second copy: the draft may have held this character before the test
    // appended it again.
    EXPECT_EQ(std::count(after.characterAssetIds.begin(), after.characterAssetIds.end(), character), 0);
    EXPECT_EQ(std::count(after.propAssetIds.begin(), after.propAssetIds.end(), character), 0);
    EXPECT_FALSE(after.sceneAssetId.has_value());
    EXPECT_TRUE(after.touchedFields.contains(StoryboardDraftField::scene));
    EXPECT_TRUE(after.touchedFields.contains(StoryboardDraftField::props));
    EXPECT_FALSE(after.linkedAssetIds.contains(character));
    EXPECT_TRUE(after.touchedFields.contains(StoryboardDraftField::characters));
    EXPECT_TRUE(after.touchedFields.contains(StoryboardDraftField::linkedAssets));
    // Only mentions of system origin must lose this asset. One written by the user may stay in the
    // prompt.
    for (const auto& mention : mentionsOf(after.promptDocument))
        EXPECT_FALSE(mention.origin == MentionOrigin::systemGenerated && mention.scriptAssetId == character);
    EXPECT_TRUE(waitUntil([&] {
        return !m_window->findChild<StoryboardReferenceTile*>(QStringLiteral("storyboard-reference-asset-") + character);
    }));
}

TEST_F(ShotPromptEditorPageTest, EscapeClosesTheListAndThenCollapsesTheExpandedPrompt) {
    // Reduced motion holds for the whole test. No clock is advanced here, so the height checked at
    // the end has to be final at once.
    testing::ScopedReducedMotion still;
    auto* editor = openEditor();
    clickInWindow(m_window->findChild<QWidget*>(QStringLiteral("storyboard-prompt-toggle")));
    EXPECT_TRUE(editor->isExpanded());
    EXPECT_NE(m_window->findChild<QWidget*>(QStringLiteral("storyboard-prompt-expanded")), nullptr);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // the taller prompt is laid out
    clickInWindow(editor->field());
    testing::typeText(editor->field()->editor(), QStringLiteral("@"));
    ASSERT_TRUE(waitUntil([&] { return editor->overlay() != nullptr; }));
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(editor->overlay(), nullptr);
    EXPECT_TRUE(editor->isExpanded()) << "the first Escape only closes the list";
    // The space follows the "@", so the next Escape meets no open list and acts on the expanded
    // prompt.
    testing::typeText(editor->field()->editor(), QStringLiteral(" "));
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isExpanded());
    EXPECT_EQ(m_window->findChild<QWidget*>(QStringLiteral("storyboard-prompt-collapsed"))->height(),
              ShotPromptEditor::kCollapsedHeight);
}

// A prompt with mention pictures wraps inside the panel: the field never scrolls sideways and
// cuts its first characters off, also with the caret at its end.
TEST_F(ShotPromptEditorPageTest, APromptWithMentionPicturesWrapsWithinThePanel) {
    m_projectId = openAt(1440, 900);
    const auto shots = controller(m_projectId)->currentState().storyboardShots;
    auto* wide = page()->wideLayout();
    // Takes at most three shots, and fewer if the project has fewer, so the index stays inside the
    // list.
    for (std::size_t i = 0; i < std::min<std::size_t>(shots.size(), 3); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty() && wide->grids().front()->card(shots[i].id); }));
        clickInWindow(wide->grids().front()->card(shots[i].id));
        // The id is compared because the editor of the shot chosen before could otherwise satisfy
        // the wait. The text must be there too, as an empty prompt would prove nothing about
        // wrapping.
        ASSERT_TRUE(waitUntil([&] {
            auto* shown = qobject_cast<ShotPromptEditor*>(wide->promptEditor());
            return shown && shown->storyboardId() == shots[i].id && shown->draft().has_value() &&
                   !shown->field()->plainTextEdit()->toPlainText().isEmpty();
        }));
        auto* edit = qobject_cast<ShotPromptEditor*>(wide->promptEditor())->field()->plainTextEdit();
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        clickInWindow(edit);
        QTest::keyClick(m_window->windowHandle(), Qt::Key_End, Qt::ControlModifier);
        // With the caret at the very end, a line wider than the field would have pushed the scroll
        // bar away from 0.
        EXPECT_EQ(edit->horizontalScrollBar()->value(), 0) << edit->toPlainText().toStdString();
    }
}

TEST_F(ShotPromptEditorPageTest, AMentionAddedInThePanelChangesTheHashSoTheShotsVideoIsBlocked) {
    m_projectId = openAt(1440, 900);
    const auto shots = controller(m_projectId)->currentState().storyboardShots;
    auto* wide = page()->wideLayout();
    ASSERT_TRUE(waitUntil([&] { return !wide->grids().empty() && wide->grids().front()->card(shots[2].id); }));
    clickInWindow(wide->grids().front()->card(shots[2].id));
    // Both the detail and the draft of this shot are waited for, so the video click further down
    // does not act on a half-loaded selection.
    ASSERT_TRUE(waitUntil([&] { return wide->selectedDetail() && wide->selectedDetail()->id == shots[2].id; }));
    ASSERT_TRUE(waitUntil([&] {
        auto* shown = qobject_cast<ShotPromptEditor*>(wide->promptEditor());
        return shown && shown->storyboardId() == shots[2].id && shown->draft().has_value();
    }));
    auto* editor = qobject_cast<ShotPromptEditor*>(wide->promptEditor());
    m_window->activateWindow();
    clickInWindow(editor->field());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_End, Qt::ControlModifier);
    // A character this shot does not refer to yet, so its references (and their hash) change.
    const auto& characters = controller(m_projectId)->currentState().personAssets;
    // Searches for the first character whose id is missing from the shot's references. Picking one
    // already there might leave the references as they were.
    const auto unused = std::find_if(characters.begin(), characters.end(), [&](const WorkbenchAsset& asset) {
        return std::find(shots[2].referencedAssetIds.begin(), shots[2].referencedAssetIds.end(), asset.id) ==
               shots[2].referencedAssetIds.end();
    });
    ASSERT_NE(unused, characters.end());
    mentionFirst(editor, unused->name);
    ASSERT_TRUE(editor->draft()->touchedFields.contains(StoryboardDraftField::promptDocument));

    settle();
    auto* card = wide->grids().front()->card(shots[2].id);
    auto* generate = card->findChild<QWidget*>(QStringLiteral("storyboard-card-generate-video-") + shots[2].id);
    ASSERT_TRUE(generate && generate->isVisible());
    const std::string videoGenerate =
        "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/storyboards/{storyboardId}/video/generate";
    // The button stays enabled after the edit, so the block must come when the request is prepared
    // and not from the button's state.
    ASSERT_TRUE(generate->isEnabled());
    clickInWindow(generate);
    // The scheduler's turns run on the workbench clock: a few of them, as an unblocked shot sends
    // its request within the first (the test above of a card's video shows it).
    for (int turn = 0; turn < 20; ++turn) {
        // Advancing by zero gives the scheduler a turn without letting time pass, and it is
        // skipped while a reply is awaited, as in tickTasks.
        if (m_api->httpClient().awaitingAnswerCount() == 0) m_clock.advance(std::chrono::milliseconds(0));
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_TRUE(standin().requestsMatching("POST", videoGenerate).empty())
        << "the draft's references no longer match the shot's hash: nothing is sent";
}

// Checks the copy function by itself, without a page or a service.
TEST(ShotPromptDraftChanges, MarkOnlyWhatDiffersAndCountOneRevisionPerChange) {
    // The draft starts with no touched fields and with revision 4, so whatever the result marks
    // comes from the changes given.
    const ShotPromptDraft draft{.title = QStringLiteral("开场"),
                                .sceneAssetId = QStringLiteral("3"),
                                .characterAssetIds = {QStringLiteral("1"), QStringLiteral("2")},
                                .linkedAssetIds = {QStringLiteral("1")},
                                .draftRevision = 4};
    struct Case {
        const char* name;
        // A field left out means no change, while a given field is compared with the draft's
        // value. For the scene, a given but empty optional means that it is cleared.
        ShotPromptDraftChanges changes;
        std::set<StoryboardDraftField> touched;
    };
    // The order of characters counts, so 2, 1 in place of 1, 2 is a change. A value that was given
    // but equals the old one marks nothing.
    const std::vector<Case> cases{
        {"nothing given", {}, {}},
        {"equal values", {.title = QStringLiteral("开场"), .sceneAssetId = std::optional(QStringLiteral("3")),
                          .characterAssetIds = std::vector{QStringLiteral("1"), QStringLiteral("2")},
                          .promptDocument = PromptDocument{}, .linkedAssetIds = std::set{QStringLiteral("1")}}, {}},
        {"a cleared scene", {.sceneAssetId = std::optional<QString>()}, {StoryboardDraftField::scene}},
        {"characters in another order", {.characterAssetIds = std::vector{QStringLiteral("2"), QStringLiteral("1")}},
         {StoryboardDraftField::characters}},
        {"a new document and links", {.promptDocument = promptDocumentOfText(QStringLiteral("雨")),
                                      .linkedAssetIds = std::set<QString>{}},
         {StoryboardDraftField::promptDocument, StoryboardDraftField::linkedAssets}},
        {"video settings", {.videoConfig = ShotVideoConfig{.durationSeconds = 5}}, {StoryboardDraftField::videoConfig}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShotPromptDraft next = copyShotPromptDraft(draft, c.changes);
        EXPECT_EQ(next.touchedFields, c.touched);
        // The revision rises by one per copy and not per field: the case with a new document and
        // new links marks two fields, yet goes from 4 to 5.
        EXPECT_EQ(next.draftRevision, c.touched.empty() ? 4 : 5);
        if (c.touched.empty()) {
            EXPECT_EQ(next, draft) << "an unchanged draft keeps its revision";
        }
    }
}

}  // namespace
}  // namespace corvane
