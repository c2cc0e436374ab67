#include "app/discover/drama_work_card.h"
#include "app/shell/navigation/workbench_entry.h"
#include "app/shell/home/home_start_actions.h"
#include "app/shell/home/script_import.h"
#include "app/shell/pages/my_dramas_page.h"
#include "app/shell/routes.h"
#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_icon_button.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/workbench/assets/screens/asset_create_dialog.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/workbench/page/workbench_headers.h"
#include "app/workbench/page/workbench_session_gate.h"
#include "app/workbench/page/workbench_page_scaffold.h"
#include "app/workbench/page/workbench_task_overlay.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "platform/router.h"
#include "standin/ai_task_route.h"
#include "standin/script_copy_endpoints.h"
#include "tests/project/workbench_scope_support.h"
#include "tests/support/scripted_file_picker.h"
#include "tests/ui/shell_test_support.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::clickInWindow;
using testing::clickScrolledInWindow;
using testing::waitUntil;

// Requests matching this are counted before and after a reopen to tell a real load from reused
// data.
const std::string kCopyDetailPattern = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";

// The whole app of a signed-in user on the stand-in, as a new user meets it: the router's shell
// in a shown window at 1440×900, every click sent to the window. The stand-in's AI tasks run on
// their own manual clock, which moves with the app's.
class WorkbenchJourneyTest : public testing::WorkbenchScopeFixture {
protected:
    WorkbenchJourneyTest() {
        // The presenter gets its own share of the list instead of a pointer to the fixture, so the
        // list lives as long as the presenter can write to it.
        auto toasts = m_toasts;
        // The two overrides replace what a test cannot watch or operate: toasts are collected as
        // texts, and the file picker answers from m_picker.
        buildSignedInRootScope(m_backend, m_user,
                               {shellToastPresenterProvider.overrideWithValue(std::make_shared<const ToastPresenter>(
                                    [toasts](QWidget*, AppToastMessage toast) { toasts->push_back(toast.message); })),
                                scriptFilePickerProvider.overrideWithValue(m_picker)});
        {
            const auto lock = standin().lockState();
            standin().state<standin::StandinScriptCopies>().setClock(m_clock.now());
            standin().state<standin::StandinAiTasks>().manualNowMs = m_clock.now();
        }
        // The router is read from the scope, so the scope with its overrides has to be built
        // first.
        m_router = scope().read(appRouterProvider);
        m_window = std::make_unique<testing::TestWindow>(1440, 900);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout makes the router's view a child of the window, so the view fills the window
        // and its clicks can be sent there.
        layout->addWidget(m_router->view());
        m_window->show();
        EXPECT_TRUE(testing::waitUntilExposed(m_window.get()));
    }
    // The window goes first, so no widget is left to react or to start something new while the
    // open requests run out. The result of the wait is discarded: a reply that does not finish in
    // time does not fail the test here.
    ~WorkbenchJourneyTest() override {
        m_window.reset();
        (void)waitUntil([this] { return m_api->httpClient().activeReplyCount() == 0; });
    }

    // Pages left behind can still hold a widget with the same key, so hidden matches are passed
    // over and the first visible one is taken. A widget scrolled out of sight still counts as
    // visible to Qt, which is why some callers use clickScrolledInWindow. Gives null if nothing
    // matches.
    template <typename T = QWidget>
    T* shown(const QString& key) {
        for (auto* widget : m_window->findChildren<T*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    // A timeout is recorded as a failure but does not end the test, because the function has to
    // return a value; the result is then null, and callers that dereference it check first.
    template <typename T = QWidget>
    T* waitForShown(const QString& key) {
        T* found = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (found = shown<T>(key)) != nullptr; })) << key.toStdString();
        return found;
    }
    WorkbenchSessionGate* shownGate() {
        for (auto* gate : m_window->findChildren<WorkbenchSessionGate*>())
            if (gate->isVisible()) return gate;
        return nullptr;
    }
    // Waits past the gate's other views until the workbench frame itself is up. After a timeout
    // the result is whatever the last look found, so it may be null.
    WorkbenchSessionGate* waitForFrame() {
        WorkbenchSessionGate* gate = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            gate = shownGate();
            return gate && gate->view() == WorkbenchSessionGate::View::frame;
        }));
        // Gives queued work such as layout requests a chance to run before callers click by
        // position.
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        return gate;
    }

    // Moves every clock a second at a time, whenever no request is on the wire, until done.
    [[nodiscard]] bool runClocksUntil(const std::function<bool()>& done) {
        return waitUntil([&] {
            // Asked before the clocks are touched, so time stops as soon as the goal is reached.
            if (done()) return true;
            // Time stands still while a request is out, so a reply is not overtaken by a jump of
            // the clock, and also while the app has no timer waiting, as there would be nothing to
            // fire.
            if (m_api->httpClient().activeReplyCount() == 0 && m_clock.pendingCount() > 0) {
                {
                    // The service moves first, so that a poll fired by the app's clock below meets
                    // a service already at the new second. The lock's scope ends before that,
                    // because a timer may send a request that needs this state to be answered.
                    const auto lock = standin().lockState();
                    standin().state<standin::StandinScriptCopies>().advanceClock(1000);
                    auto& tasks = standin().state<standin::StandinAiTasks>();
                    tasks.manualNowMs = tasks.nowMs() + 1000;
                }
                m_clock.advance(1s);
            }
            // The goal is not checked right after the step; the next round does it, once the
            // events set off by the timers have had their turn.
            return false;
        });
    }
    // The shown workbench page has a card of the asset on its board.
    bool showsAssetCard(std::int64_t assetId) {
        // The search stays inside the gate that is shown, so a card on a page kept in the
        // background does not count.
        auto* gate = shownGate();
        return gate && gate->view() == WorkbenchSessionGate::View::frame &&
               gate->findChild<QWidget*>(QStringLiteral("workbench-asset-card-%1").arg(assetId)) != nullptr;
    }
    // Compares whole texts with the toasts collected since the test began. The list is not
    // cleared, so a text seen once keeps matching: a second generateScriptFromHome in the same
    // test would be satisfied by the first one's toast.
    bool toasted(const QString& text) { return std::find(m_toasts->begin(), m_toasts->end(), text) != m_toasts->end(); }

    // 开始创作 on the home page, an idea typed into the draft's composer and 生成剧本, until the
    // script is in: the project the draft became.
    std::int64_t generateScriptFromHome(const QString& idea) {
        m_router->go(kHomeRoutePath);
        clickScrolledInWindow(waitForShown(QStringLiteral("home-start-creation")));
        auto* gate = waitForFrame();
        if (!gate) return 0;
        auto* input = waitForShown<AppTextArea>(QStringLiteral("workbench-idea-input"));
        if (!input) return 0;
        clickInWindow(input);
        testing::typeText(input->plainTextEdit(), idea);
        auto* generate = waitForShown<AppButton>(QStringLiteral("workbench-generate-script"));
        if (!generate) return 0;
        // The button takes clicks only once it is enabled, which follows the typed idea with some
        // delay.
        EXPECT_TRUE(waitUntil([&] { return generate->isEnabled(); }));
        clickInWindow(generate);
        EXPECT_TRUE(runClocksUntil([&] { return toasted(QStringLiteral("剧本生成完成")); })) << m_toasts->join(u'|').toStdString();
        return controller(0)->currentState().projectId.value_or(0);
    }

    // 返回首页 from the workbench, then 我的短剧 in the sidebar and the project's card.
    void reopenFromMyDramas(std::int64_t projectId) {
        clickInWindow(waitForShown(QString::fromLatin1(kWorkbenchBackHomeKey)));
        ASSERT_TRUE(waitUntil([&] { return m_router->state().location() == kHomeRoutePath; }));
        goToMyDramas();
        auto* card = waitForShown<DramaWorkCard>(DramaWorkCard::keyFor(projectId));
        ASSERT_NE(card, nullptr);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        clickInWindow(card);
        // The location proves that the click hit the right card; whether the page has finished
        // loading is left to the caller, who follows up with waitForFrame.
        ASSERT_TRUE(waitUntil([&] {
            return m_router->state().location() == QStringLiteral("/mv-maker?project-id=%1").arg(projectId);
        }));
    }

    // The wide header's title as the user reads it.
    QString headerTitle() {
        auto* title = shown<WorkbenchTitleButton>(QString::fromLatin1(WorkbenchTitleButton::kKey));
        return title ? title->text() : QStringLiteral("(no title shown)");
    }
    // The sidebar item's key is built from the route path it leads to, so the key and the location
    // checked below cannot drift apart.
    void goToMyDramas() {
        clickInWindow(waitForShown(QStringLiteral("home-sidebar-item-") + kMyDramasRoutePath));
        ASSERT_TRUE(waitUntil([&] { return m_router->state().location() == kMyDramasRoutePath; }));
    }

    std::shared_ptr<testing::ScriptedFilePicker> m_picker = std::make_shared<testing::ScriptedFilePicker>();
    std::shared_ptr<platform::InMemoryPreferencesBackend> m_backend = std::make_shared<platform::InMemoryPreferencesBackend>();
    QString m_user = QString::fromLatin1(kUserId);
    std::shared_ptr<QStringList> m_toasts = std::make_shared<QStringList>();
    std::shared_ptr<platform::Router> m_router;
    std::unique_ptr<testing::TestWindow> m_window;
};

TEST_F(WorkbenchJourneyTest, AProjectGeneratedInThisRunReopensFromMyDramasWithTheServicesData) {
    const auto projectId = generateScriptFromHome(QStringLiteral("一个灯塔看守人"));
    ASSERT_GT(projectId, 0);
    // The generated copy is applied and the page moves on to the assets step by itself.
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("workbench-step-body-assets")) != nullptr; }))
        << "the page stayed on the script step";
    EXPECT_EQ(controller(0)->currentState().currentStep, WorkbenchStep::assets);
    // Taken before leaving the page; the reopened page must push the count above it.
    const auto detailsBefore = standin().requestsMatching("GET", kCopyDetailPattern).size();
    reopenFromMyDramas(projectId);

    auto* gate = waitForFrame();
    ASSERT_NE(gate, nullptr);
    // The reopened page is keyed by the project id, unlike the draft's page, so its state has to
    // be read through controller(projectId).
    EXPECT_EQ(gate->sessionKey(), projectId);
    const auto state = controller(projectId)->currentState();
    EXPECT_EQ(state.currentStep, WorkbenchStep::assets) << "opened at the project's resume step";
    EXPECT_TRUE(state.scriptCopyId) << "with the service's current copy";
    EXPECT_GT(standin().requestsMatching("GET", kCopyDetailPattern).size(), detailsBefore)
        << "the copy's data was loaded from the service, not taken from the earlier page";
    EXPECT_FALSE(toasted(QStringLiteral("素材加载失败，请稍后重试"))) << m_toasts->join(u'|').toStdString();
    // The same condition was checked above without stopping; here it must stop the test, because
    // the id is dereferenced next.
    ASSERT_TRUE(state.scriptCopyId);

    // Meanwhile the project changes on the service (another device adds a prop); the next open
    // shows it, not the page as it was left.
    std::int64_t addedProp = 0;
    {
        const auto lock = standin().lockState();
        auto& copies = standin().state<standin::StandinScriptCopies>();
        auto* copy = copies.findCopy(projectId, *state.scriptCopyId);
        ASSERT_NE(copy, nullptr);
        addedProp = copies.nextAssetId++;
        copy->props.push_back({.assetId = addedProp, .kind = "prop", .name = "旧船票"});
    }
    // The first reopened page is the one on screen here, and it was loaded before the prop
    // existed. The card can therefore only appear if opening the project again fetches it anew.
    reopenFromMyDramas(projectId);
    EXPECT_TRUE(waitUntil([&] { return showsAssetCard(addedProp); }))
        << "the second open showed the page as it was left";

}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// The issue's own steps: a script generated from the home page, a prop added on the board, the
// preview and back: the prop is still on the board.
TEST_F(WorkbenchJourneyTest, APropAddedOnTheBoardIsThereAfterThePreviewAndBack) {
    const auto projectId = generateScriptFromHome(QStringLiteral("一个灯塔看守人"));
    ASSERT_GT(projectId, 0);
    auto* gate = waitForFrame();
    ASSERT_NE(gate, nullptr);
    auto* steps = gate->scaffold()->wideHeader()->stepList();
    auto* add = waitForShown(QStringLiteral("workbench-assets-section-prop-add"));
    ASSERT_NE(add, nullptr);
    clickScrolledInWindow(add);
    AssetCreateDialog* dialog = nullptr;
    // The dialog is taken from the topmost route over the window. The cast gives null for a route
    // with other content, so the wait goes on until the asset dialog is there.
    ASSERT_TRUE(waitUntil([&] {
        auto* route = AppDialogRoute::topOf(m_window.get());
        return (dialog = route ? qobject_cast<AssetCreateDialog*>(route->content()) : nullptr) != nullptr;
    }));
    dialog->titleText()->setText(QStringLiteral("旧邮包"));
    clickScrolledInWindow(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-submit")));
    std::optional<WorkbenchAsset> added;
    // The prop is looked up by name because its id is not known in advance. Being listed is not
    // enough: it must no longer be pending, and the workbench must be neither busy nor held by a
    // blocking task, or the steps clicked below might not respond.
    ASSERT_TRUE(runClocksUntil([&] {
        for (const auto& prop : controller(0)->currentState().propAssets)
            if (prop.name == QStringLiteral("旧邮包") && !prop.isPending) added = prop;
        const auto state = controller(0)->currentState();
        return added.has_value() && state.busy == WorkbenchBusy::none && !state.blockingTask;
    })) << "its main image is drawn";
    const auto card = QStringLiteral("workbench-asset-card-") + added->id;
    ASSERT_TRUE(waitUntil([&] { return shown(card) != nullptr; }));
    {
        // Stands in for generating a storyboard, which this test does not play through. The mark
        // is set on the service's copies of this project here and, below, on the state the open
        // page already holds.
        const auto lock = standin().lockState();
        for (auto& [id, copy] : standin().state<standin::StandinScriptCopies>().copies)
            if (copy.projectId == projectId) copy.storyboardGenerated = true;
    }
    controller(0)->setWorkbenchState(controller(0)->currentState().copyWith({.storyboardGenerated = true}));

    // Both step changes are confirmed in the controller's state before going on; otherwise the
    // final check could find the card on a board that was never left.
    clickInWindow(steps->button(WorkbenchStep::preview));
    ASSERT_TRUE(waitUntil([&] { return controller(0)->currentState().currentStep == WorkbenchStep::preview; }))
        << m_toasts->join(u'|').toStdString();
    clickInWindow(steps->button(WorkbenchStep::assets));
    ASSERT_TRUE(waitUntil([&] { return controller(0)->currentState().currentStep == WorkbenchStep::assets; }))
        << m_toasts->join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([&] { return shown(card) != nullptr; })) << "the new prop is gone";
}

// An imported script names its project after the file: the header says so as soon as the
// workbench opens, not "未命名短剧".
TEST_F(WorkbenchJourneyTest, AnImportedScriptsWorkbenchIsHeadedWithTheFilesName) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("雨夜来信.md"));
    {
        // The inner scope closes the file, so its bytes are written out before the app reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("第一场 夜 外\n林夏拾起一封旧信。");
    }
    // The answer has to be set before the click, since the upload button asks the picker for it.
    // The project's expected title is the file name without folder and ".md".
    m_picker->answer = QStringList{path};
    m_router->go(kHomeRoutePath);
    clickScrolledInWindow(waitForShown(QString::fromLatin1(HomeStartActions::kUploadScriptKey)));
    ASSERT_NE(waitForFrame(), nullptr);
    const auto projectId = controller(0)->currentState().projectId;
    ASSERT_TRUE(projectId);
    // The service is checked before the header, so a failure shows whether the name was never
    // stored or just not displayed.
    ASSERT_TRUE(waitUntil([&] { return storedProject(*projectId).title == "雨夜来信"; })) << "the service holds the name";
    EXPECT_TRUE(waitUntil([&] { return headerTitle() == QStringLiteral("雨夜来信"); })) << headerTitle().toStdString();
}

// A project renamed in 我的短剧 opens under its new name, whichever earlier page of it is kept.
TEST_F(WorkbenchJourneyTest, AProjectRenamedInMyDramasOpensUnderItsNewName) {
    const auto projectId = seedProject([](auto& project) { project.title = "雾港夜行"; });
    m_router->go(kHomeRoutePath);
    goToMyDramas();
    auto* card = waitForShown<DramaWorkCard>(DramaWorkCard::keyFor(projectId));
    ASSERT_NE(card, nullptr);
    clickInWindow(card);
    ASSERT_NE(waitForFrame(), nullptr);
    // Opening the project under its old name first is what leaves an earlier page of it behind,
    // which the final open must not show unchanged.
    EXPECT_TRUE(waitUntil([&] { return headerTitle() == QStringLiteral("雾港夜行"); })) << headerTitle().toStdString();

    clickInWindow(waitForShown(QString::fromLatin1(kWorkbenchBackHomeKey)));
    ASSERT_TRUE(waitUntil([&] { return m_router->state().location() == kHomeRoutePath; }));
    goToMyDramas();
    card = waitForShown<DramaWorkCard>(DramaWorkCard::keyFor(projectId));
    ASSERT_NE(card, nullptr);
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    clickInWindow(card->actionsButton());
    ASSERT_TRUE(waitUntil([&] { return card->actionsMenu() && card->actionsMenu()->isVisible(); }));
    AppOptionMenu* menu = card->actionsMenu();
    // The row is found by its label, not by a fixed position, so adding or moving menu entries
    // does not break the test; -1 means there is no such row.
    int rename = -1;
    for (int i = 0; i < menu->count(); ++i)
        if (menu->row(i)->accessibleLabel() == QStringLiteral("重命名")) rename = i;
    ASSERT_GE(rename, 0);
    clickInWindow(menu->row(rename));
    auto* field = waitForShown<AppTextField>(QStringLiteral("my-dramas-rename-input"));
    ASSERT_NE(field, nullptr);
    clickInWindow(field->editor());
    // The editor already holds the old name. Without selecting and deleting it, the typed text
    // would be added to it.
    QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    testing::typeText(field->editor(), QStringLiteral("雾港夜行（终）"));
    clickInWindow(waitForShown(QStringLiteral("my-dramas-rename-save")));
    ASSERT_TRUE(waitUntil([&] { return storedProject(projectId).title == "雾港夜行（终）"; }));
    // The card is looked up afresh on each try, since the list may replace its widgets after the
    // rename and leave the old pointer dangling. The dialog must be gone too, or the click that
    // follows would land on it instead of the card.
    ASSERT_TRUE(waitUntil([&] {
        card = shown<DramaWorkCard>(DramaWorkCard::keyFor(projectId));
        return card && card->item().name == QStringLiteral("雾港夜行（终）") && !AppDialogRoute::topOf(m_window.get());
    }));
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    clickInWindow(card);
    ASSERT_NE(waitForFrame(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return headerTitle() == QStringLiteral("雾港夜行（终）"); })) << headerTitle().toStdString();
}

}  // namespace
}  // namespace corvane
