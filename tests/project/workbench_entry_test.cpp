#include "app/shell/home/script_import.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/routes.h"
#include "app/workbench/core/active_session_providers.h"
#include "app/workbench/core/pending_script_uploads.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "platform/router.h"
#include "tests/project/gated_preferences_backend.h"
#include "tests/project/workbench_scope_support.h"
#include "standin/workbench_project_endpoints.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using corvane::testing::awaitTask;
using Kind = WorkbenchSessionTakeoverResult::Kind;

const std::string kProjectPattern = "/api/mobile/v2/workbench/projects/{id}";
const std::string kCreatePattern = "/api/mobile/v2/workbench/projects";

// Answers each pick with the next of its paths.
class QueuedFilePicker : public platform::FilePicker {
public:
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest, QWidget*) override {
        // An exhausted queue answers like a cancelled pick. Otherwise each call removes one path,
        // so the order of the list decides which import gets which file.
        if (paths.isEmpty()) co_return std::nullopt;
        co_return QStringList{paths.takeFirst()};
    }
    QStringList paths;
};

// The root scope as start-up composes it for a signed-in user, with a page inside the app's
// router and the toasts recorded.
class WorkbenchEntryTest : public testing::WorkbenchScopeFixture {
protected:
    WorkbenchEntryTest() {
        // The presenter captures its own reference to the list instead of the fixture, so it can
        // record toasts for as long as the scope keeps it.
        auto toasts = m_toasts;
        buildSignedInRootScope(
            m_backend, m_user,
            {shellToastPresenterProvider.overrideWithValue(std::make_shared<const ToastPresenter>(
                 [toasts](QWidget*, AppToastMessage toast) { toasts->push_back(toast); })),
             scriptFilePickerProvider.overrideWithValue(m_picker)});
        m_router = scope().read(appRouterProvider);
        // The router's view is the parent and would delete the page with itself. The QPointer
        // member turns null in that case, as it does when a test deletes the page early.
        m_page = new QWidget(m_router->view());
    }
    // Deleting through a null QPointer does nothing, so this also holds after a test has already
    // destroyed the page.
    ~WorkbenchEntryTest() override { delete m_page; }

    ActiveWorkbenchSessionStore& store() { return *scope().read(activeWorkbenchSessionStoreProvider); }
    const WorkbenchEntryHooks& hooks() { return *scope().read(workbenchEntryHooksProvider); }
    QString location() { return m_router->state().location(); }

    std::shared_ptr<testing::GatedPreferencesBackend> m_backend = std::make_shared<testing::GatedPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
    std::shared_ptr<QList<AppToastMessage>> m_toasts = std::make_shared<QList<AppToastMessage>>();
    std::shared_ptr<platform::Router> m_router;
    QPointer<QWidget> m_page;
    std::shared_ptr<QueuedFilePicker> m_picker = std::make_shared<QueuedFilePicker>();
};

TEST_F(WorkbenchEntryTest, TheRootEntriesReachTheSessionStoreAndMakeAProjectForAnImportedScript) {
    const auto saved = seedProject();
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, saved)).kind, Kind::takenOver);
    m_clock.advance(1s);
    // The entry names no project itself; it has to come back with the one taken over above, which
    // shows that hook and store share the active session.
    EXPECT_EQ(awaitTask(hooks().openEntry(m_user)), WorkbenchSessionTakeoverResult::takenOver(saved));

    const auto started = awaitTask(hooks().startNewEntry(m_user));
    EXPECT_EQ(started.kind, Kind::takenOver);
    // A new draft is also reported as takenOver; what tells it from a project takeover is the
    // missing projectId.
    EXPECT_FALSE(started.projectId);
    m_clock.advance(1s);
    const auto draft = awaitTask(scope().read(activeSessionPersistenceProvider)->load(m_user));
    ASSERT_TRUE(draft);
    EXPECT_FALSE(draft->projectId) << "the saved session is the new draft";

    const auto created = awaitTask(hooks().createProjectForImportedScript({QStringLiteral("第一集.md"), QByteArray("第一场")}));
    ASSERT_TRUE(created);
    const auto posts = standin().requestsMatching("POST", kCreatePattern);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posts[0].body).value("createSource", std::string()), "home_upload");
    // The title is the file name without its suffix: 第一集.md becomes 第一集. The state is read through
    // controller(0), the page without project, even though a project has just been created from
    // it.
    EXPECT_EQ(controller(0)->currentState().projectTitle, QStringLiteral("第一集"));
    // The file is stored under the id the hook returned, so the page of that project can find it
    // later.
    const auto pending = scope().read(pendingScriptImportsProvider)->find(*created);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->fileName, QStringLiteral("第一集.md"));
    EXPECT_EQ(pending->bytes, QByteArray("第一场"));
    EXPECT_FALSE(awaitTask(hooks().createProjectForImportedScript({QStringLiteral("空.md"), QByteArray()})))
        << "an empty file makes no project";
    // The count is still the one from the first import, so the empty file was turned down before
    // any request went out.
    EXPECT_EQ(standin().requestsMatching("POST", kCreatePattern).size(), 1u);
}

TEST_F(WorkbenchEntryTest, TwoImportsFromTheHomePageMakeTwoProjectsThatKeepTheirOwnFiles) {
    QTemporaryDir dir;
    // The file object closes when the lambda returns, which flushes the bytes to disk before the
    // picker hands out the path. The directory must stay alive until both imports have read from
    // it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    m_picker->paths = {write(QStringLiteral("第一集.md"), "第一场"), write(QStringLiteral("第二集.txt"), "第二场")};
    m_router->go(kHomeRoutePath);
    awaitTask(importScriptFromHome(m_page, ref()));
    // Location and title are read between the two imports because the router and controller(0)
    // show only the latest one; after the second import the first values would be gone.
    const QString first = location();
    const QString firstTitle = controller(0)->currentState().projectTitle;
    awaitTask(importScriptFromHome(m_page, ref()));
    const QString second = location();
    const QString secondTitle = controller(0)->currentState().projectTitle;

    const auto posts = standin().requestsMatching("POST", kCreatePattern);
    ASSERT_EQ(posts.size(), 2u) << "each import starts a new draft and makes its own project";
    const auto pending = scope().read(pendingScriptImportsProvider);
    struct Expected {
        QString location;
        QString fileName;
        QByteArray bytes;
        std::string title;
        QString shownTitle;
    };
    const std::vector<Expected> expected = {{first, QStringLiteral("第一集.md"), "第一场", "第一集", firstTitle},
                                            {second, QStringLiteral("第二集.txt"), "第二场", "第二集", secondTitle}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        ASSERT_TRUE(e.location.startsWith(QStringLiteral("/mv-maker?project-id="))) << e.location.toStdString();
        // Takes what follows the equals sign: /mv-maker?project-id=7 gives 7. The prefix check
        // above guarantees that there is exactly this part to read.
        const qint64 projectId = e.location.section(u'=', 1).toLongLong();
        const auto file = pending->find(projectId);
        ASSERT_TRUE(file) << "the file waits for its own project";
        EXPECT_EQ(file->fileName, e.fileName);
        EXPECT_EQ(file->bytes, e.bytes);
        EXPECT_EQ(e.title, e.shownTitle.toStdString()) << "the workbench titles the project after its file";
        auto lock = standin().lockState();
        const auto* made = standin().state<standin::StandinWorkbenchProjects>().find(projectId, kUserId);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->title, e.title) << "and so does the service, for the project list";
    }
    EXPECT_NE(first, second);
    EXPECT_TRUE(m_toasts->isEmpty());
}

TEST_F(WorkbenchEntryTest, OpeningAProjectLandsOnItsWorkbenchOnceHoweverOftenItIsAsked) {
    const auto projectId = seedProject();
    m_router->go(kProfileRoutePath);
    // Holding the project request keeps the first open unfinished while the second is started.
    // Without it the first could complete early and the second would be a fresh open instead of a
    // joined one.
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    auto first = openProjectInWorkbench(m_page, QStringLiteral(" 雨夜 "), projectId, ref(), 2, false);
    // The titles differ only in surrounding blanks, and the two calls must still be treated as the
    // same open.
    auto second = openProjectInWorkbench(m_page, QStringLiteral("雨夜"), projectId, ref(), 2, false);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    standin().releaseHeldRequests();
    awaitTask(first);
    awaitTask(second);
    EXPECT_EQ(standin().requestsMatching("GET", kProjectPattern).size(), 1u) << "the second tap joined the first";
    EXPECT_EQ(location(), QStringLiteral("/mv-maker?project-id=%1").arg(projectId));
    ASSERT_TRUE(m_router->canPop()) << "pushed, not replaced";
    // One pop must lead straight back to the profile page. Had both taps pushed a page, the
    // location would still be the workbench.
    m_router->pop();
    EXPECT_EQ(location(), kProfileRoutePath);
    EXPECT_TRUE(m_toasts->isEmpty());
}

TEST_F(WorkbenchEntryTest, ADeletedProjectOpensANewDraftWithAWarningAndASupersededOpenShowsNothing) {
    m_router->go(kProfileRoutePath);
    // No project with this id was seeded, so the lookup finds nothing and the user lands on the
    // workbench path without a project-id.
    awaitTask(openProjectInWorkbench(m_page, QStringLiteral("旧作"), 999999, ref(), 1));
    EXPECT_EQ(location(), QStringLiteral("/mv-maker"));
    ASSERT_EQ(m_toasts->size(), 1);
    EXPECT_EQ(m_toasts->at(0).tone, AppFeedbackTone::warning);
    EXPECT_EQ(m_toasts->at(0).message, QStringLiteral("请求的内容不存在或已被移除，已为你开启新的创作草稿"));

    // The warning from the first half is dropped, so the final check sees only toasts caused by
    // the two competing opens.
    m_toasts->clear();
    m_router->go(kProfileRoutePath);
    const auto older = seedProject();
    const auto newer = seedProject();
    standin().injectFault("GET", kProjectPattern, standin::Fault::hold());
    auto overtaken = openProjectInWorkbench(m_page, QString(), older, ref(), 1);
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    // The newer open starts while the older one is still waiting for its reply, and it alone may
    // decide the final location.
    auto winning = openProjectInWorkbench(m_page, QString(), newer, ref(), 1);
    standin().releaseHeldRequests();
    awaitTask(winning);
    // The overtaken open is awaited too, since a toast or navigation it made late would otherwise
    // slip past the checks below.
    awaitTask(overtaken);
    EXPECT_EQ(location(), QStringLiteral("/mv-maker?project-id=%1").arg(newer));
    EXPECT_TRUE(m_toasts->isEmpty()) << "the overtaken open showed nothing";
}

TEST_F(WorkbenchEntryTest, AnUploadOnAProjectPageGoesToThatProjectAndLeavingDuringADraftsUploadKeepsTheFile) {
    const auto projectId = seedProject();
    // The project is made the active session and its page hydrated before the upload, so the file
    // goes to an existing project: one script-files request and no creation.
    ASSERT_EQ(awaitTask(store().takeOverProject(m_user, projectId)).kind, Kind::takenOver);
    hydrate(projectId);
    const auto onProject =
        awaitTask(createProjectFromScriptUpload(m_page, ref(), projectId, QStringLiteral("第二集.txt"), QByteArray("第二场")));
    EXPECT_TRUE(onProject.isApplied());
    EXPECT_TRUE(standin().requestsMatching("POST", kCreatePattern).empty()) << "the project had one already";
    EXPECT_EQ(standin().requestsMatching("POST", kProjectPattern + "/script-files").size(), 1u);

    ASSERT_EQ(awaitTask(store().startNewDraft(m_user)).kind, Kind::takenOver);
    hydrate(0);
    // The creation request is held so that the page can be destroyed while the upload is waiting
    // for its reply.
    standin().injectFault("POST", kCreatePattern, standin::Fault::hold());
    auto upload = createProjectFromScriptUpload(m_page, ref(), 0, QStringLiteral("第三集.md"), QByteArray("第三场"));
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    delete m_page;  // the user left the page
    standin().releaseHeldRequests();
    const auto left = awaitTask(upload);
    // Cancelled describes the command as seen from the page that is gone. The reply still arrives,
    // so the project exists and controller(0) carries its id.
    EXPECT_EQ(left.status, WorkbenchCommandStatus::cancelled);
    const auto created = controller(0)->currentState().projectId;
    ASSERT_TRUE(created) << "the project stays";
    EXPECT_TRUE(scope().read(pendingScriptImportsProvider)->find(*created)) << "its file waits for it";
}

}  // namespace
}  // namespace corvane
