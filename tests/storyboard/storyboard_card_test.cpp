#include "app/ui/widgets/app_icon_button.h"
#include "app/workbench/kit/asset_mention_inline_image.h"
#include "app/workbench/storyboard/screens/storyboard_card.h"
#include "app/workbench/storyboard/screens/storyboard_card_model.h"
#include "app/workbench/storyboard/screens/storyboard_card_prompt_preview.h"
#include "platform/manual_clock.h"
#include "tests/media/media_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::clickInWindow;
using testing::sendEnter;
using testing::sendLeave;
using testing::waitUntil;

// The fixed title and shot number matter to the tests that search for 镜头3. A test that needs
// another number or a cover changes the returned item.
StoryboardItem shot(QString id, StoryboardStatus status = StoryboardStatus::pending) {
    return {.id = std::move(id),
            .episodeNo = 1,
            .shotNo = 3,
            .title = QStringLiteral("镜头3"),
            .visualDescription = QStringLiteral("雨夜的邮局"),
            .status = status,
            .contentVersion = 1};
}

// Gives null when no descendant has that name or the one that has it is not a T, so a caller that
// uses the result directly relies on the widget being there.
template <typename T>
T* keyed(QWidget* root, const QString& key) {
    return root->findChild<T*>(key);
}

// isVisibleTo asks whether the widget would be visible if root were, so the answer does not depend
// on the window. A widget that was never built and one that is hidden both give false.
bool shown(QWidget* root, const QString& key) {
    auto* widget = root->findChild<QWidget*>(key);
    return widget && widget->isVisibleTo(root);
}

// Cards without a video: what each state shows.
class StoryboardCardLookTest : public ::testing::Test {
public:
    // The explicit show() matters for the second card of a test: a child added to a window that is
    // already visible stays hidden without it. The exposure check is an EXPECT because ASSERT
    // macros cannot be used in a function that returns a value.
    StoryboardCard* place(StoryboardCardInputs inputs, QSize size = {280, 296}) {
        auto* card = new StoryboardCard(std::move(inputs), {}, &m_window);
        card->setGeometry(QRect(QPoint(20, 20), size));
        card->show();
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        return card;
    }
    // Supplies every callback, so a part that is missing from a card is missing because of its
    // width or busy state and not for want of a handler.
    StoryboardCardInputs selected(StoryboardItem item, bool wide) {
        return {.item = std::move(item),
                .selected = true,
                .wide = wide,
                .onSelect = [this](const StoryboardItem&) { ++selections; },
                .onEditDetail = [](const StoryboardItem&) {},
                .onEditPrompt = [](const StoryboardItem&) {},
                .onDelete = [this](StoryboardItem item) { return deleteOf(std::move(item)); }};
    }
    // Records the id before it suspends, so a test can see that the deletion was asked for while
    // it is still pending. It ends only once the test completes m_deleteGate. The item is taken by
    // value because a coroutine keeps its parameters in its own frame across the wait.
    QCoro::Task<WorkbenchCommandOutcome<>> deleteOf(StoryboardItem item) {
        deletes.push_back(item.id);
        auto gate = m_deleteGate;
        co_await gate.wait();
        co_return WorkbenchCommandOutcome<>::applied();
    }

    // Declared before the window, so it is set up before the window exists and outlives the window
    // and its cards.
    testing::ScopedReducedMotion m_motion;
    testing::TestWindow m_window{700, 400};
    platform::Completer<void> m_deleteGate;
    std::vector<QString> deletes;
    int selections = 0;
};

TEST_F(StoryboardCardLookTest, ANarrowSelectedCardShowsNoMoreNoDeleteNoActionsAndNoGoldBorder) {
    // The narrow layout comes from the wide flag being false. The card is still selected, as its
    // object name shows, so selection alone must not bring out the buttons or the gold border.
    auto* card = place(selected(shot(QStringLiteral("7")), false), {200, 208});
    EXPECT_EQ(card->objectName(), QStringLiteral("storyboard-card-selected-7"));
    EXPECT_FALSE(shown(card, QStringLiteral("storyboard-card-more-7")));
    EXPECT_FALSE(shown(card, QStringLiteral("storyboard-card-delete-7")));
    EXPECT_FALSE(shown(card, QStringLiteral("storyboard-card-actions-7")));
    EXPECT_EQ(keyed<StoryboardCardPromptPreview>(card, QStringLiteral("storyboard-card-prompt-7"))->lineLimit(), 2);
    // The frame's left edge at mid height: the plain border, not the selected gold.
    EXPECT_TRUE(testing::near(testing::pixelAt(card, {0, 100}), QColor(0x3C, 0x37, 0x2E), 12))
        << testing::pixelAt(card, {0, 100}).name().toStdString();

    // place() puts this card at the same corner as the first. Moving it to x 330 clears the first
    // one, which ends at 20 + 200 = 220, and keeps its own right edge at 610 inside the 700 wide
    // window.
    auto* wide = place(selected(shot(QStringLiteral("8")), true));
    wide->move(330, 20);
    EXPECT_TRUE(shown(wide, QStringLiteral("storyboard-card-more-8")));
    EXPECT_TRUE(shown(wide, QStringLiteral("storyboard-card-delete-8")));
    EXPECT_TRUE(shown(wide, QStringLiteral("storyboard-card-actions-8")));
    EXPECT_TRUE(testing::near(testing::pixelAt(wide, {0, 100}), QColor(0xC9, 0xA5, 0x6A), 24))
        << testing::pixelAt(wide, {0, 100}).name().toStdString();
    // Pressing the more button is reported through onSelect. It is the first click of the test, so
    // the counter goes from 0 to 1.
    clickInWindow(keyed<QWidget>(wide, QStringLiteral("storyboard-card-more-8")));
    EXPECT_EQ(selections, 1);
}

TEST_F(StoryboardCardLookTest, ABusyCardHidesItsDeleteAndADeletingOneIgnoresFurtherPresses) {
    StoryboardCardInputs busy = selected(shot(QStringLiteral("5")), true);
    // Set on inputs that still carry onDelete, so the hidden delete button is due to the busy flag
    // alone.
    busy.busy = true;
    auto* locked = place(busy);
    EXPECT_FALSE(shown(locked, QStringLiteral("storyboard-card-delete-5")));
    EXPECT_TRUE(shown(locked, QStringLiteral("storyboard-card-loading-5")));
    // Both cards get the same rectangle, so the first is hidden to leave the second alone in that
    // spot for the clicks.
    locked->hide();

    auto* card = place(selected(shot(QStringLiteral("6")), true));
    auto* remove = keyed<AppIconButton>(card, QStringLiteral("storyboard-card-delete-6"));
    ASSERT_TRUE(remove && remove->isVisible());
    EXPECT_EQ(remove->tooltip(), QStringLiteral("删除分镜"));
    clickInWindow(remove);
    // There is no wait between the click and this check: the deletion has to be started by the
    // time the click returns. The task is then suspended at the gate, which holds the card in its
    // deleting state for the checks that follow.
    ASSERT_EQ(deletes, std::vector<QString>{QStringLiteral("6")});
    EXPECT_TRUE(card->isDeleting());
    EXPECT_EQ(remove->tooltip(), QStringLiteral("正在删除"));
    EXPECT_FALSE(remove->isEnabled());
    // This press lands on the disabled button, and the count staying at 1 shows that no second
    // deletion starts.
    clickInWindow(remove);
    EXPECT_EQ(deletes.size(), 1u);
    // Lets deleteOf return. The card learns of it through the task, hence the wait. Nothing here
    // removes the card after the applied outcome, so its button must come back enabled with its
    // first tooltip.
    m_deleteGate.complete();
    ASSERT_TRUE(waitUntil([&] { return !card->isDeleting(); }));
    EXPECT_EQ(remove->tooltip(), QStringLiteral("删除分镜"));
    EXPECT_TRUE(remove->isEnabled());
}

TEST_F(StoryboardCardLookTest, ACardLaidOutBeforeItsWindowShowsKeepsItsTitleAndActionsBelowThePreview) {
    // A grid built while hidden (the empty state giving way to the first shots) lays its cards out
    // before anything is on screen; nothing may stay at the card's top left once it shows.
    auto* card = new StoryboardCard(selected(shot(QStringLiteral("4")), true), {}, &m_window);
    // The geometry is set while the window is still hidden, and show() is not called on the card:
    // it appears together with its parent. Using place() here would add a show() of its own and so
    // not test this order.
    card->setGeometry(QRect(QPoint(20, 20), QSize(280, 296)));
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    auto* actions = keyed<QWidget>(card, QStringLiteral("storyboard-card-actions-4"));
    ASSERT_TRUE(actions && actions->isVisible());
    // QRect::bottom() is top + height - 1, which is why 1 is taken off besides the 8 pixel margin.
    // For the 296 high card the last row of the actions is 296 - 8 - 1 = 287.
    EXPECT_EQ(actions->geometry().bottom(), card->height() - 8 - 1);
    QLabel* title = nullptr;
    // The title is looked for by its text among the visible labels. It has to start below a third
    // of the height, 296 / 3 = 98, which a label left at the top would fail.
    for (auto* label : card->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == QStringLiteral("镜头3")) title = label;
    ASSERT_TRUE(title);
    EXPECT_GT(title->y(), card->height() / 3);
}

TEST_F(StoryboardCardLookTest, TheHeaderNamesTheShotByItsTwoDigitNumberOnlyWithActions) {
    struct Case {
        const char* name;
        std::int64_t shotNo;
        bool actions;
        QString header;
    };
    // The number is padded to two digits, so 0 gives 分镜00 and still counts as a number. Without
    // actions the same shot 12 falls back to the item's own title.
    const std::vector<Case> cases{{"twelve", 12, true, QStringLiteral("分镜12")},
                                  {"zero", 0, true, QStringLiteral("分镜00")},
                                  {"without actions the title", 12, false, QStringLiteral("镜头3")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardItem item = shot(QStringLiteral("9"));
        item.shotNo = c.shotNo;
        StoryboardCardInputs inputs{.item = item, .wide = true};
        // This one callback is enough for the card to count as having actions.
        if (c.actions) inputs.onEditPrompt = [](const StoryboardItem&) {};
        auto* card = place(inputs);
        QStringList texts;
        for (auto* label : card->findChildren<QLabel*>())
            if (label->isVisibleTo(card)) texts << label->text();
        EXPECT_TRUE(texts.contains(c.header)) << texts.join(u'|').toStdString();
        // Deleted at once, not hidden, because the next case places a card with the same id in the
        // same rectangle.
        delete card;
    }
}

TEST(StoryboardCardModelTest, TheBusyTextFollowsTheShotsStateAndOrigin) {
    struct Case {
        const char* name;
        QString id;
        StoryboardStatus status;
        QString cover;
        QString text;
    };
    // The rows show which condition wins. A pending status gives the queued text even with a
    // cover. Next come the two placeholder ids: pending-2 has a cover and still gets the plain
    // generating text. For an ordinary id the cover decides: with one the video is being made,
    // without one the shot is being made again, even when its status is failed.
    const std::vector<Case> cases{
        {"queued", QStringLiteral("3"), StoryboardStatus::pending, QStringLiteral("http://x/c.png"), QStringLiteral("分镜排队中")},
        {"local placeholder", QStringLiteral("storyboard-pending-1"), StoryboardStatus::generating, {}, QStringLiteral("正在生成分镜")},
        {"pending- id not queued", QStringLiteral("pending-2"), StoryboardStatus::generating, QStringLiteral("http://x/c.png"),
         QStringLiteral("正在生成分镜")},
        {"with a cover", QStringLiteral("3"), StoryboardStatus::generating, QStringLiteral("http://x/c.png"),
         QStringLiteral("正在生成分镜视频")},
        {"without a cover", QStringLiteral("3"), StoryboardStatus::failed, {}, QStringLiteral("正在重新生成分镜")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StoryboardItem item = shot(c.id, c.status);
        item.coverUrl = c.cover;
        EXPECT_EQ(storyboardCardBusyText(item), c.text);
    }
}

TEST(StoryboardCardModelTest, MentionsSplitEarliestFirstLongestAtTheSameStartWithoutOverlaps) {
    // Names are compared without their outer spaces, so the second asset matches as 林夏的信, and the
    // last one, which is blank once trimmed, matches nothing.
    const std::vector<WorkbenchAsset> assets{{.id = QStringLiteral("1"), .name = QStringLiteral("林夏")},
                                             {.id = QStringLiteral("2"), .name = QStringLiteral(" 林夏的信 ")},
                                             {.id = QStringLiteral("3"), .name = QStringLiteral("信")},
                                             {.id = QStringLiteral("4"), .name = QStringLiteral("  ")}};
    const auto parts = splitPromptByMentions(QStringLiteral("@林夏的信在桌上，信"), assets);
    // After the @, both 林夏 and 林夏的信 start at the same place and the longer one is taken. The 信
    // inside it is then used up, so asset 3 matches only the final 信. With the plain text between
    // them that makes four parts.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].text, QStringLiteral("@"));
    EXPECT_EQ(parts[1].text, QStringLiteral("林夏的信"));
    EXPECT_EQ(parts[1].asset->id, QStringLiteral("2"));
    EXPECT_EQ(parts[2].text, QStringLiteral("在桌上，"));
    EXPECT_EQ(parts[3].asset->id, QStringLiteral("3"));
    // An empty prompt yields one empty part without an asset, not an empty list.
    const auto empty = splitPromptByMentions({}, assets);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].text.isEmpty() && !empty[0].asset);
}

TEST(StoryboardCardModelTest, OnlyAnAtSignMakesANameAMentionWithItsPicture) {
    testing::TestWindow window(400, 200);
    const std::vector<WorkbenchAsset> assets{{.id = QStringLiteral("11"), .name = QStringLiteral("林夏")}};
    auto* preview = new StoryboardCardPromptPreview(&window);
    preview->resize(300, 120);
    StoryboardItem item = shot(QStringLiteral("1"));
    // The name occurs twice, but only the second follows an @, so exactly one inline image is
    // expected.
    item.finalPrompt = QStringLiteral("林夏走进@林夏的房间");
    preview->setContent(item, assets, 8);
    EXPECT_TRUE(preview->findChild<QWidget*>(QStringLiteral("storyboard-card-inline-asset-image-11")));
    EXPECT_EQ(preview->findChildren<AssetMentionInlineImage*>().size(), 1);
    item.finalPrompt = QStringLiteral("林夏走进房间");
    // Setting new content must take the earlier image out of the preview before the call returns,
    // because the child list is read straight afterwards.
    preview->setContent(item, assets, 8);
    EXPECT_TRUE(preview->findChildren<AssetMentionInlineImage*>().isEmpty());
    EXPECT_EQ(preview->plainText(), QStringLiteral("林夏走进房间"));

    // A long prompt stops at the line limit.
    item.finalPrompt = QString(QStringLiteral("雨夜的邮局里灯还亮着，")).repeated(12);
    // The text is 12 times 11 characters, enough to need more than two lines at this width. The
    // heights must grow with the limit from 1 to 2 to 8. Two lines must also stay under three
    // times the height of one, which leaves room for spacing but not for a third line.
    preview->setContent(item, assets, 1);
    const int oneLine = preview->heightForWidth(300);
    preview->setContent(item, assets, 2);
    const int twoLines = preview->heightForWidth(300);
    preview->setContent(item, assets, 8);
    EXPECT_GT(preview->heightForWidth(300), twoLines);
    EXPECT_LT(oneLine, twoLines);
    EXPECT_LT(twoLines, 3 * oneLine);
    preview->setContent(item, assets, 2);
    preview->resize(300, twoLines);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab().save(testing::screenshotPath(QStringLiteral("storyboard-card-prompt-two-lines.png")));
}

TEST(StoryboardCardModelTest, GridColumnsAndWidePanelFollowTheirWidths) {
    struct Case {
        bool wide;
        int width;
        int columns;
    };
    // Most widths come in pairs on either side of a step. Wide grids gain a column at 440, 680,
    // 900 and 1180; a narrow one goes from 2 straight to 4 at 600.
    for (const auto& c : std::vector<Case>{{true, 1180, 5}, {true, 1179, 4}, {true, 900, 4}, {true, 899, 3}, {true, 680, 3},
                                           {true, 679, 2}, {true, 440, 2}, {true, 439, 1}, {false, 600, 4}, {false, 599, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + (c.wide ? " wide" : " narrow"));
        EXPECT_EQ(storyboardGridColumns(c.wide, c.width), c.columns);
    }
    struct Panel {
        int width;
        StoryboardWideColumns shape;
    };
    // The two values change at different widths. The first steps at 720, 900 and 1100, the second
    // only at 1024, so 1023 and 1024 differ in the second value alone.
    for (const auto& c : std::vector<Panel>{{719, {220, 18}}, {720, {280, 18}}, {900, {320, 18}}, {1023, {320, 18}},
                                            {1024, {320, 24}}, {1099, {320, 24}}, {1100, {440, 24}}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(storyboardWideColumns(c.width), c.shape);
    }
}

// Cards with a clip of the stand-in, played by the real player layer.
class StoryboardCardVideoTest : public testing::MediaFixture {
public:
    // The factory counts each call and then builds the real controller, so created tells how many
    // loads got as far as a player. It captures the fixture and the clock is passed by address, so
    // both must outlive the card.
    StoryboardCardMedia media() {
        auto factory = std::make_shared<const VideoPlayerFactory>([this](const QString& url) {
            ++created;
            return createVideoPlayerController(url);
        });
        auto resolver = std::make_shared<const MediaUrlResolver>(
            [](QString url) -> QCoro::Task<QString> { co_return resolveMediaUrl(url); });
        return {.factory = factory, .resolver = resolver, .clock = &m_clock};
    }
    // The colour is part of the clip that the address stands for, so another colour gives the same
    // shot id a different video. It also lets a test recognise the clip in a grabbed frame.
    StoryboardItem doneShot(const QString& id, bool cover, const std::string& colour = "red") {
        StoryboardItem item = shot(id, StoryboardStatus::done);
        item.videoUrl = clipUrl({.colour = colour, .seconds = 2}).toString();
        if (cover) item.coverUrl = standinUrl(QStringLiteral("/standin/images/styles/preset-101.png")).toString();
        return item;
    }
    StoryboardCard* place(StoryboardItem item) {
        auto* card = new StoryboardCard({.item = std::move(item), .wide = true}, media(), &m_window);
        card->setGeometry(20, 20, 300, 296);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        return card;
    }
    // The controller and the surface are tested for null before they are used. A visible surface
    // is not enough, since it may not have drawn yet, so at least one rendered frame is required
    // too.
    bool framed(StoryboardCard* card) {
        return card->attachedController() && card->videoSurface() && card->videoSurface()->isVisible() &&
               card->attachedController()->controller()->renderedFrameCount() > 0;
    }

    // The players are disposed on a later turn of the loop: every one is gone before the next test.
    void TearDown() override {
        // Only direct children are listed because deleting a widget deletes its own children. A
        // recursive list would hold pointers to widgets that are already gone.
        qDeleteAll(m_window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        EXPECT_TRUE(waitUntil([] { return platform::VideoPlayback::instance().playerIds().isEmpty(); }));
        testing::MediaFixture::TearDown();
    }

    // Declared before the window, so it is destroyed after the window and any card that holds its
    // address.
    platform::ManualClock m_clock;
    testing::TestWindow m_window{400, 400};
    int created = 0;
};

TEST_F(StoryboardCardVideoTest, ACoverShotLoadsItsClipOnlyOnHoverAndTwoQuickHoversShareOneLoad) {
    auto* card = place(doneShot(QStringLiteral("4"), true));
    // Gives a load queued by placing the card the chance to start. Without these turns the count
    // could be 0 just because nothing had run yet.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(created, 0);

    sendEnter(card);
    sendLeave(card);
    sendEnter(card);
    ASSERT_TRUE(waitUntil([&] { return framed(card); }));
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(waitUntil([&] { return card->attachedController()->controller()->value().isPlaying; }));
    EXPECT_EQ(card->attachedController()->controller()->value().volume, 0.0);
    QImage frame;
    // Grabs again until the clip's red is found, because a counted frame need not be on the widget
    // yet.
    ASSERT_TRUE(waitUntil([&] {
        frame = card->videoSurface()->grab().toImage();
        return testing::nearColour(testing::clipColourIn(frame), testing::clipColour("red"));
    }));
    frame.save(testing::screenshotPath(QStringLiteral("storyboard-card-hover-frame.png")));

    // The surface must be hidden as soon as the pointer leaves, while the player may take some
    // time to stop, so only the second check waits.
    sendLeave(card);
    EXPECT_FALSE(card->videoSurface()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !card->attachedController()->controller()->value().isPlaying; }));
    // The same shot hovered again plays the player it kept.
    sendEnter(card);
    ASSERT_TRUE(waitUntil([&] { return card->videoSurface()->isVisible(); }));
    EXPECT_EQ(created, 1);
}

TEST_F(StoryboardCardVideoTest, AShotWithoutACoverShowsItsFirstFrameAtOnceAndAChangedItemDropsItsLoad) {
    auto* card = place(doneShot(QStringLiteral("4"), false));
    ASSERT_TRUE(waitUntil([&] { return framed(card); }));
    // The pointer never entered the card, so the frame came from the missing cover alone.
    EXPECT_FALSE(card->isHovered());

    // A load overtaken by a new item is released, never attached.
    holdClip({.colour = "green", .seconds = 2});
    StoryboardCardInputs next = card->inputs();
    next.item = doneShot(QStringLiteral("4"), false, "green");
    // The shot id stays 4 and only the clip changes from red to green. That must be enough to drop
    // the attached player within this call.
    card->setInputs(next);
    EXPECT_EQ(card->attachedController(), nullptr);
    // Waits until the green load has reached the factory, so that the next change overtakes a load
    // that is really under way.
    ASSERT_TRUE(waitUntil([&] { return created == 2; }));
    // The blue shot has a cover and is not hovered, so it starts no load of its own. That is why
    // created must stay at 2 and no player may be left once the held green request is let go.
    next.item = doneShot(QStringLiteral("4"), true, "blue");
    card->setInputs(next);
    standin().releaseHeldRequests();
    standin().clearFaults();
    ASSERT_TRUE(waitUntil([&] { return platform::VideoPlayback::instance().playerIds().isEmpty(); }));
    EXPECT_EQ(card->attachedController(), nullptr);
    EXPECT_EQ(created, 2);
}

}  // namespace
}  // namespace corvane
