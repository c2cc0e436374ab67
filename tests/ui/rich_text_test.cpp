/*
 * Checks how rich text is shown and what becomes of its links. Pictures have to vanish from the
 * document without being loaded or leaving a gap, and a clicked link has to reach the handler
 * while the view itself goes nowhere. The link tests then follow an address through
 * openAgreementLink to a launcher backed by a recording opener, so no browser starts, and read the
 * toast that explains a refusal or a failure.
 */
#include "app/ui/rich_text_links.h"
#include "app/ui/rich_text_view.h"
#include "platform/completer.h"
#include "platform/manual_clock.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/recording_link_opener.h"
#include "tests/support/toast_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using testing::awaitTask;

// An image sits in the document as a fragment with an image format, so every fragment of every
// block is visited. Plain text would not reveal it reliably.
int imageCount(const QTextDocument& document) {
    int images = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat()) ++images;
        }
    }
    return images;
}

TEST(RichTextViewTest, PicturesAreDroppedAndNothingIsLoaded) {
    QTemporaryDir dir;
    QImage picture(QSize(50, 50), QImage::Format_ARGB32);
    picture.fill(Qt::green);
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    // The file really exists, so a view that did load local pictures would succeed here. Without
    // it the last check would pass for the wrong reason.
    ASSERT_TRUE(picture.save(file));
    const QString localUrl = QUrl::fromLocalFile(file).toString();

    testing::TestWindow window(600, 400);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new AppRichTextView;
    layout->addWidget(view);
    window.show();
    view->setBody(QStringLiteral("<p>第一段</p><p><img src=\"%1\"> 图后文字</p><img src=\"https://cdn.example.com/x.png\">"
                                 "<p>第二段</p>")
                      .arg(localUrl));
    // Images are fetched during layout and painting, so both have to have happened before their
    // absence means anything.
    QTest::qWait(0);  // let it lay out and paint once
    window.grab();

    EXPECT_EQ(imageCount(*view->document()), 0);
    const QString text = view->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("第一段")));
    EXPECT_TRUE(text.contains(QStringLiteral("图后文字")));
    EXPECT_TRUE(text.contains(QStringLiteral("第二段")));
    // Asking for the resource makes the document try to load it if it is not cached, so an invalid
    // result shows that the view refuses even then.
    EXPECT_FALSE(view->document()->resource(QTextDocument::ImageResource, QUrl(localUrl)).isValid());
}

// Where the text holding `words` starts, in the view's document.
qreal topOf(AppRichTextView& view, const QString& words) {
    const QTextCursor found = view.document()->find(words);
    // The -1 marks words that were not found, as a real position is never negative.
    if (found.isNull()) return -1;
    return view.document()->documentLayout()->blockBoundingRect(found.block()).top();
}

// A paragraph that held only a picture takes no room once the picture is gone, as the empty
// element it leaves takes none in a browser: the text after it sits where it would without it.
TEST(RichTextViewTest, AParagraphOfOnlyAPictureLeavesNoGap) {
    struct Case {
        const char* name;
        QString withPicture;
        QString without;
        QString after;  // the text whose place is compared
    };
    // The size is given in the tag, so a picture left in the text would take up 120 pixels even if
    // it was never loaded. arg replaces each %1 in a string, including both in the case with two
    // in a row.
    const QString img = QStringLiteral("<img src=\"https://cdn.example.com/a.png\" width=\"320\" height=\"120\">");
    const std::vector<Case> cases = {
        {"between paragraphs", QStringLiteral("<h2>用户协议</h2><p>欢迎使用。</p><p>%1</p><p>1. 第一条</p>").arg(img),
         QStringLiteral("<h2>用户协议</h2><p>欢迎使用。</p><p>1. 第一条</p>"), QStringLiteral("1. 第一条")},
        {"before the heading", QStringLiteral("<p>%1</p><h2>标题</h2><p>正文</p>").arg(img),
         QStringLiteral("<h2>标题</h2><p>正文</p>"), QStringLiteral("正文")},
        {"two in a row", QStringLiteral("<p>一</p><p>%1</p><p>%1 </p><p>二</p>").arg(img), QStringLiteral("<p>一</p><p>二</p>"),
         QStringLiteral("二")},
        {"beside text, which stays", QStringLiteral("<p>一</p><p>%1图后</p><p>二</p>").arg(img),
         QStringLiteral("<p>一</p><p>图后</p><p>二</p>"), QStringLiteral("二")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestWindow window(600, 400);
        auto* layout = new QHBoxLayout(&window);
        auto* picture = new AppRichTextView;
        auto* plain = new AppRichTextView;
        layout->addWidget(picture);
        layout->addWidget(plain);
        picture->setBody(c.withPicture);
        plain->setBody(c.without);
        window.show();
        ASSERT_TRUE(corvane::testing::waitUntilExposed(&window));
        // Line breaks depend on the width, so positions can be compared only if both views are
        // equally wide.
        ASSERT_EQ(picture->width(), plain->width());
        EXPECT_EQ(imageCount(*picture->document()), 0);
        EXPECT_EQ(picture->document()->blockCount(), plain->document()->blockCount());
        // If the words were missing from both views, the two -1 results would be equal and the
        // comparison below would pass.
        EXPECT_GE(topOf(*plain, c.after), 0);
        EXPECT_EQ(topOf(*picture, c.after), topOf(*plain, c.after));
        EXPECT_EQ(picture->toPlainText(), plain->toPlainText());
    }

    // A list item keeps its place, as its marker would show in a browser.
    AppRichTextView list;
    list.setBody(QStringLiteral("<ul><li>%1</li><li>项</li></ul>").arg(img));
    EXPECT_EQ(imageCount(*list.document()), 0);
    ASSERT_EQ(list.document()->blockCount(), 2);
    // textList is null for a block outside a list, so this has to hold before the items are
    // counted.
    ASSERT_NE(list.document()->firstBlock().textList(), nullptr);
    EXPECT_EQ(list.document()->firstBlock().textList()->count(), 2);
}

TEST(RichTextViewTest, ATappedLinkGoesToTheHandlerAndQtOpensNothing) {
    testing::TestWindow window(600, 300);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new AppRichTextView;
    layout->addWidget(view);
    std::vector<std::optional<QString>> tapped;
    view->setLinkHandler([&](std::optional<QString> link) { tapped.push_back(std::move(link)); });
    view->setBody(QStringLiteral("<p>请阅读 <a href=\"https://www.example.com/terms\">完整条款</a></p>"));
    window.show();
    ASSERT_TRUE(corvane::testing::waitUntilExposed(&window));

    QTextCursor cursor = view->document()->find(QStringLiteral("完整"));
    ASSERT_FALSE(cursor.isNull());
    // find returns a cursor that stands at the end of the match, here in the middle of the link
    // text, so the click cannot miss at its edge. cursorRect uses viewport coordinates, which is
    // why the viewport gets the click.
    const QPoint inside = view->cursorRect(cursor).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inside);

    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped.front(), QStringLiteral("https://www.example.com/terms"));
    EXPECT_FALSE(view->openLinks());
    EXPECT_FALSE(view->openExternalLinks());
    // A view that had followed the link itself would now have it as its source.
    EXPECT_TRUE(view->source().isEmpty());
}

TEST(RichTextLinksTest, OnlyHttpsLinksWithAHostCanBeOpened) {
    struct Case {
        std::optional<QString> link;
        bool openable;
    };
    const std::vector<Case> cases{
        {QStringLiteral("https://www.example.com/terms?lang=zh"), true},
        {QStringLiteral("https://www.example.com/terms#section-2"), true},
        {QStringLiteral("http://www.example.com/terms"), false},
        {QStringLiteral("mailto:help@example.com"), false},
        {QStringLiteral("/terms"), false},
        {QStringLiteral("https:/terms"), false},
        {QStringLiteral("https:///terms"), false},
        {QStringLiteral("https://exa mple.com"), false},
        {QString(), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(isOpenableHttpsLink(c.link), c.openable);
    }
}

class AgreementLinkTest : public ::testing::Test {
protected:
    AgreementLinkTest() : m_window(800, 600) {
        auto* layout = new QVBoxLayout(&m_window);
        m_dialog = new QWidget;
        layout->addWidget(m_dialog);
        m_window.show();
    }

    // The lambda holds its own shared pointer to the opener, so a launcher that is copied or
    // outlives the fixture still has a valid one.
    LinkLauncher launcher() { return [opener = m_opener](QUrl url) { return openExternalUrl(opener, std::move(url)); }; }

    testing::ScopedReducedMotion m_reducedMotion;
    platform::ManualClock m_clock;
    // Takes the address of the clock, so the clock has to be declared before it; it is then also
    // destroyed after it.
    testing::ScopedToastClock m_toastClock{&m_clock};
    std::shared_ptr<testing::RecordingLinkOpener> m_opener = std::make_shared<testing::RecordingLinkOpener>();
    testing::TestWindow m_window;
    // Stands in for the dialog the link was tapped in. The window owns it once the layout has
    // taken it.
    QWidget* m_dialog;
};

TEST_F(AgreementLinkTest, ALinkOpensOutsideTheAppOrSaysWhyNot) {
    using Answer = testing::RecordingLinkOpener::Answer;
    struct Case {
        const char* name;
        std::optional<QString> link;
        Answer answer;
        // Counts how often the opener was asked, not how often it succeeded: refused links give 0,
        // while a declined or throwing launch still gives 1.
        int launches;
        QString toast;
    };
    // The refused links run with an opener that would have succeeded, so their toast can come only
    // from the check of the address.
    const std::vector<Case> cases{
        {"an https link opens", QStringLiteral("https://www.example.com/terms"), Answer::launched, 1, QString()},
        {"an http link is refused", QStringLiteral("http://www.example.com/terms"), Answer::launched, 0,
         kHttpsOnlyLinkMessage},
        {"an absent address is refused", std::nullopt, Answer::launched, 0, kHttpsOnlyLinkMessage},
        {"a link without a host is refused", QStringLiteral("https:///terms"), Answer::launched, 0,
         kHttpsOnlyLinkMessage},
        {"the system declines", QStringLiteral("https://www.example.com/terms"), Answer::declined, 1,
         kLinkOpenFailedMessage},
        {"the opener throws", QStringLiteral("https://www.example.com/terms"), Answer::throws, 1,
         kLinkOpenFailedMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The toast and the recorded links outlast one case, so both are cleared, or the next case
        // would see the previous message and count.
        AppToast::reset();
        m_opener->opened.clear();
        m_opener->answer = c.answer;
        awaitTask(openAgreementLink(m_dialog, launcher(), c.link));
        EXPECT_EQ(m_opener->opened.size(), c.launches);
        EXPECT_EQ(testing::shownToastMessage(), c.toast);
        // Without a message there is no toast to ask for its tone.
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(AppToast::current()->tone, AppFeedbackTone::error);
        }
    }
}

TEST_F(AgreementLinkTest, AFailureAfterTheDialogClosedSaysNothing) {
    platform::Completer<bool> answer;
    LinkLauncher slow = [answer](QUrl) -> QCoro::Task<bool> {
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame, so the completer is copied into a local before the first suspension.
        const auto pending = answer;
        co_return co_await pending.wait();
    };
    auto opening = openAgreementLink(m_dialog, slow, QStringLiteral("https://www.example.com/terms"));
    // The order matters: the launch is still pending when the dialog goes away, and only then does
    // it fail. With the dialog open, the same false would bring up the failure toast, as in the
    // case where the system declines. Deleting the widget also takes it out of its window, so it
    // is not deleted twice.
    delete m_dialog;
    answer.complete(false);
    awaitTask(opening);
    EXPECT_EQ(testing::shownToastMessage(), QString());
}

}  // namespace
}  // namespace corvane
