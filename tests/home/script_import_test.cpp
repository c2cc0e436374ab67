/*
 * Checks the script import in three layers: the project title derived from a file name, the
 * reading of a file with its refusals, and the whole flow from the home page to the workbench. The
 * flow tests preset the picker's answer and the journal's results, run the import to its end, then
 * compare recorded calls, toasts and route. A signed-out user is asked to log in first, then the
 * picker runs, the file is read, an entry is started and a project is created; each step can end
 * the flow.
 */
#include "app/shell/home/script_import.h"

#include "app/core/app_error.h"
#include "app/shell/home/home_page.h"
#include "app/shell/home/home_start_actions.h"
#include "platform/router.h"
#include "tests/home/home_test_support.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace corvane {
namespace {

using testing::awaitTask;
using testing::HomeHarness;

TEST(ProjectTitleTest, TheTitleIsTheTrimmedNameUpToItsFirstDot) {
    struct Case {
        const char* name;
        QString fileName;
        QString title;
    };
    // Trimming comes before the search for the dot and is not repeated after it: "  星河 彼岸 .txt  "
    // becomes "星河 彼岸 .txt", then "星河 彼岸 " with its last space kept. A dot in first place does not
    // cut, since that would leave nothing, and a name that is blank after trimming gets the fixed
    // title.
    const std::vector<Case> cases = {
        {"markdown", QStringLiteral("第一集.md"), QStringLiteral("第一集")},
        {"blanks only", QStringLiteral("   "), QStringLiteral("未命名短剧")},
        {"empty", QString(), QStringLiteral("未命名短剧")},
        {"leading dot kept whole", QStringLiteral(".md"), QStringLiteral(".md")},
        {"leading dot after spaces", QStringLiteral("  .hidden.txt "), QStringLiteral(".hidden.txt")},
        {"two dots", QStringLiteral("剧本.v2.txt"), QStringLiteral("剧本")},
        {"spaces before the dot is looked for", QStringLiteral("  星河 彼岸 .txt  "), QStringLiteral("星河 彼岸 ")},
        {"no dot", QStringLiteral("  草稿  "), QStringLiteral("草稿")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(projectTitleFromFileName(c.fileName), c.title);
    }
}

class ScriptFileTest : public ::testing::Test {
protected:
    // Returns the full path. The local QFile closes as the function returns, so the bytes are on
    // disk before a caller reads them.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(ScriptFileTest, OnlyReadableTextAndMarkdownFilesOfAtMostTwoMegabytesAreRead) {
    using Status = ScriptFileRead::Status;
    // The folder carries an accepted extension, so it gets past the type check and is refused as
    // unreadable instead of as a wrong type.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.txt"));
    struct Case {
        const char* name;
        QString path;
        Status status;
        QString message;
    };
    // The limit is inclusive: exactly kMaxScriptFileBytes is read, one byte more is too large. An
    // empty file has its own status but no message, so an empty message alone does not mean that a
    // file was read.
    const std::vector<Case> cases = {
        {"markdown", write(QStringLiteral("第一集.md"), "# 第一集"), Status::ok, QString()},
        {"upper-case extension", write(QStringLiteral("A.TXT"), "text"), Status::ok, QString()},
        {"at the limit", write(QStringLiteral("max.txt"), QByteArray(kMaxScriptFileBytes, 'a')), Status::ok, QString()},
        {"empty", write(QStringLiteral("empty.txt"), {}), Status::empty, QString()},
        {"another type", write(QStringLiteral("script.docx"), "x"), Status::wrongType, kScriptFileTypeMessage},
        {"missing", m_dir.filePath(QStringLiteral("gone.md")), Status::unreadable, kScriptFileUnreadableMessage},
        {"a folder", m_dir.filePath(QStringLiteral("folder.txt")), Status::unreadable, kScriptFileUnreadableMessage},
        {"too large", write(QStringLiteral("big.md"), QByteArray(kMaxScriptFileBytes + 1, 'a')), Status::tooLarge,
         kScriptFileTooLargeMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readScriptFile(c.path);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.errorMessage(), c.message);
        // The file is present for the ok status only; callers must check before using it, the
        // empty status included.
        EXPECT_EQ(read.file.has_value(), c.status == Status::ok);
    }
    const auto ok = readScriptFile(m_dir.filePath(QStringLiteral("第一集.md")));
    EXPECT_EQ(ok.file->fileName, QStringLiteral("第一集.md"));
    EXPECT_EQ(ok.file->bytes, QByteArray("# 第一集"));
}

// Shares one running app, its home page and a small script on disk between the flow tests. The app
// starts without a sign-in, so each test chooses its own login state.
class HomeStartActionTest : public ::testing::Test {
protected:
    HomeStartActionTest() {
        m_harness.showApp(1200, 800);
        m_page = m_harness.homePage();
        m_script = m_dir.filePath(QStringLiteral("第一集.md"));
        QFile file(m_script);
        file.open(QIODevice::WriteOnly);
        file.write("第一场 夜 外");
    }

    QString location() { return m_harness.router().location(); }
    QStringList calls() { return m_harness.journal->entryCalls(); }

    HomeHarness m_harness;
    HomePage* m_page = nullptr;
    QTemporaryDir m_dir;
    QString m_script;
};

TEST_F(HomeStartActionTest, ImportingAScriptMakesAProjectAndOpensItsWorkbench) {
    // Checked here because gtest's ASSERT macros cannot be used in the fixture's constructor,
    // where the page is fetched.
    ASSERT_NE(m_page, nullptr);
    m_harness.signIn();
    // The answer must be set before the import runs, as the picker gives it back without showing a
    // dialog.
    m_harness.picker->answer = QStringList{m_script};
    awaitTask(importScriptFromHome(m_page, m_harness.ref()));
    // The order matters: the entry is started before the project is created, so a refused entry
    // leaves no project behind.
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("startNewEntry:u-1"), QStringLiteral("createProjectForImportedScript")}));
    ASSERT_EQ(m_harness.journal->importedFiles.size(), 1);
    EXPECT_EQ(m_harness.journal->importedFiles[0].fileName, QStringLiteral("第一集.md"));
    EXPECT_EQ(m_harness.journal->importedFiles[0].bytes, QByteArray("第一场 夜 外"));
    EXPECT_EQ(location(), QStringLiteral("/mv-maker?project-id=77"));
    ASSERT_EQ(m_harness.picker->requests.size(), 1);
    EXPECT_EQ(m_harness.picker->requests[0].extensions, (QStringList{QStringLiteral("txt"), QStringLiteral("md")}));
    EXPECT_FALSE(m_harness.picker->requests[0].allowMultiple);
    EXPECT_TRUE(m_harness.toasts->isEmpty());
}

// Each row presets one outcome per step and lists what must still have happened. Steps after the
// one that ends the flow must leave no trace in the calls, and a user's own cancel or a superseded
// entry shows no toast.
TEST_F(HomeStartActionTest, EachWayAnImportEndsShort) {
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<QStringList> picked;
        WorkbenchSessionTakeoverResult entry;
        std::optional<qint64> projectId;
        QStringList calls;
        QList<AppToastMessage> toasts;
        QString location;
    };
    const auto error = [](const QString& message) { return AppToastMessage{.tone = AppFeedbackTone::error, .message = message}; };
    const auto network = std::make_shared<NetworkError>(QStringLiteral("offline"));
    // Two rows share a network error but end differently. A failed entry stops before the project
    // is made and shows the error alone. An invalid project goes on with a new draft: project 78
    // is created, its workbench opens, and the same text becomes a warning with the draft notice
    // appended. A null picker answer and an empty list both count as a cancel.
    const std::vector<Case> cases = {
        {"signed out, login closed", false, QStringList{m_script}, WorkbenchSessionTakeoverResult::takenOver(), 77, {}, {},
         QStringLiteral("/")},
        {"picker cancelled", true, std::nullopt, WorkbenchSessionTakeoverResult::takenOver(), 77, {}, {}, QStringLiteral("/")},
        {"nothing picked", true, QStringList{}, WorkbenchSessionTakeoverResult::takenOver(), 77, {}, {}, QStringLiteral("/")},
        {"unreadable file", true, QStringList{m_dir.filePath(QStringLiteral("gone.md"))}, WorkbenchSessionTakeoverResult::takenOver(),
         77, {}, {error(kScriptFileUnreadableMessage)}, QStringLiteral("/")},
        {"no project made", true, QStringList{m_script}, WorkbenchSessionTakeoverResult::takenOver(), std::nullopt,
         {QStringLiteral("startNewEntry:u-1"), QStringLiteral("createProjectForImportedScript")},
         {error(QStringLiteral("剧本导入失败，请稍后重试"))}, QStringLiteral("/")},
        {"entry failed", true, QStringList{m_script}, WorkbenchSessionTakeoverResult::failed(network), 77,
         {QStringLiteral("startNewEntry:u-1")}, {error(QStringLiteral("网络连接失败，请检查网络后重试"))},
         QStringLiteral("/")},
        {"superseded", true, QStringList{m_script}, WorkbenchSessionTakeoverResult::superseded(), 77,
         {QStringLiteral("startNewEntry:u-1")}, {}, QStringLiteral("/")},
        {"draft after a failure", true, QStringList{m_script}, WorkbenchSessionTakeoverResult::projectInvalid(network, WorkbenchActiveSession{}), 78,
         {QStringLiteral("startNewEntry:u-1"), QStringLiteral("createProjectForImportedScript")},
         {{.tone = AppFeedbackTone::warning, .message = QStringLiteral("网络连接失败，请检查网络后重试，已为你开启新的创作草稿")}},
         QStringLiteral("/mv-maker?project-id=78")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one harness, so route, login state and records are reset each time;
        // otherwise a row that ends in the workbench would pass its location and calls on to the
        // next.
        m_harness.router().go(QStringLiteral("/"));
        if (c.signedIn) {
            m_harness.signIn();
        } else {
            m_harness.signOut();
        }
        m_harness.journal->calls.clear();
        m_harness.toasts->clear();
        m_harness.picker->requests.clear();
        m_harness.picker->answer = c.picked;
        m_harness.journal->entryAnswer = c.entry;
        m_harness.journal->importedProjectId = c.projectId;
        // The prompt counter is not reset between rows, so the difference is what counts: going
        // from 0 to 1 in the signed-out row gives 1, and a later signed-in row gives 0.
        const int promptsBefore = *m_harness.loginPrompts;

        awaitTask(importScriptFromHome(m_page, m_harness.ref()));
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(*m_harness.toasts, c.toasts);
        EXPECT_EQ(location(), c.location);
        EXPECT_EQ(*m_harness.loginPrompts - promptsBefore, c.signedIn ? 0 : 1);
        EXPECT_EQ(m_harness.picker->requests.size(), c.signedIn ? 1 : 0) << "the login comes before the picker";
    }
}

// Goes through the button instead of calling the flow directly, with a login that succeeds. Only
// an entry is recorded, with no project creation, so the route's 42 belongs to the draft and not
// to an imported project.
TEST_F(HomeStartActionTest, StartingACreationOpensTheWorkbenchOfTheNewDraft) {
    *m_harness.loginSucceeds = true;
    m_harness.signOut();
    auto* start = m_page->findChild<HomeStartButton*>(QStringLiteral("home-start-creation"));
    ASSERT_NE(start, nullptr);
    start->click();
    // The click does not hand back a task to await, so the route is polled; reaching it means that
    // login and entry are done, and the counts below are final.
    ASSERT_TRUE(testing::waitUntil([&] { return location() == QStringLiteral("/mv-maker?project-id=42"); }));
    EXPECT_EQ(*m_harness.loginPrompts, 1) << "signed in through the popup first";
    EXPECT_EQ(calls(), QStringList{QStringLiteral("startNewEntry:u-1")});
}

}  // namespace
}  // namespace corvane
