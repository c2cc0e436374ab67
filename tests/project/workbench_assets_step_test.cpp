#include "app/ui/widgets/app_button.h"
#include "app/ui/widgets/app_confirm_dialog.h"
#include "app/ui/widgets/app_dialog_route.h"
#include "app/ui/widgets/app_option_menu.h"
#include "app/ui/widgets/app_pressable.h"
#include "app/ui/widgets/app_select_field.h"
#include "app/ui/widgets/app_text_area.h"
#include "app/ui/widgets/app_text_controller.h"
#include "app/ui/widgets/app_text_field.h"
#include "app/workbench/assets/asset_step_providers.h"
#include "app/workbench/assets/screens/asset_create_dialog.h"
#include "app/workbench/assets/screens/asset_detail_panel.h"
#include "app/workbench/kit/voice_picker_dialog.h"
#include "app/workbench/assets/screens/assets_step_body.h"
#include "app/workbench/assets/style_picker_dialog.h"
#include "app/workbench/kit/asset_card.h"
#include "app/workbench/kit/workbench_picker_dialog.h"
#include "app/workbench/page/workbench_step_bar.h"
#include "platform/file_dialogs.h"
#include "standin/asset_endpoints.h"
#include "standin/style_endpoints.h"
#include "app/workbench/core/project_command_queue_providers.h"
#include "app/workbench/core/workbench_controller.h"
#include "tests/media/media_test_support.h"
#include "tests/project/workbench_gate_fixture.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QImage>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::clickInWindow;
using testing::waitUntil;

const std::string kAssets = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}/assets";
// Has to stay below kAssets: strings at namespace scope in one source file are initialised in the
// order of their definitions.
const std::string kAsset = kAssets + "/{assetId}";

// The file the user picks in the system's dialog, and the place the user saves to.
class ChosenFilePicker final : public platform::FilePicker {
public:
    // Answers without showing a dialog. An empty path plays the user who cancels and gives
    // nullopt; otherwise the answer is a list holding that one path. The request is recorded
    // first, so a cancelled pick leaves its record too.
    QCoro::Task<std::optional<QStringList>> pickFiles(platform::FilePickRequest request, QWidget*) override {
        requests.push_back(request);
        if (path.isEmpty()) co_return std::nullopt;
        co_return QStringList{path};
    }
    // Read when pickFiles runs, so a test can change it between two clicks and hand over a
    // different file each time.
    QString path;
    std::vector<platform::FilePickRequest> requests;
};

class ChosenSavePanels final : public platform::FilePanels {
public:
    // Follows the same rule as the picker: an empty path means cancelled. It names the place and
    // writes nothing, so a file found there afterwards was written by the code that asked.
    QCoro::Task<std::optional<QString>> savePath(platform::SavePanelRequest request, QWidget*) override {
        requests.push_back(request);
        if (path.isEmpty()) co_return std::nullopt;
        co_return path;
    }
    // Answers as a cancelled dialog whatever is asked and, unlike savePath, leaves no record in
    // requests.
    QCoro::Task<std::optional<QString>> openPath(platform::OpenPanelRequest, QWidget*) override { co_return std::nullopt; }
    QString path;
    std::vector<platform::SavePanelRequest> requests;
};

// A free function because its result is an argument of the fixture's base class, which is
// constructed before the fixture's own members exist. The factories make the fakes themselves
// instead of sharing one made here, so a test gets hold of them through its scope; see picker()
// and savePanels().
std::vector<platform::ProviderOverride> fileDialogOverrides() {
    std::vector<platform::ProviderOverride> overrides;
    overrides.push_back(workbenchAssetImagePickerProvider.overrideWith(
        [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<ChosenFilePicker>(); }));
    overrides.push_back(workbenchAssetSavePanelsProvider.overrideWith(
        [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePanels> { return std::make_shared<ChosenSavePanels>(); }));
    return overrides;
}

// The assets step of a signed-in user's page on the stand-in, reached through the step bar as
// the user reaches it; image tasks end on the stand-in and are followed on the manual clock.
class WorkbenchAssetsStepTest : public testing::WorkbenchGateFixture {
public:
    WorkbenchAssetsStepTest() : WorkbenchGateFixture(fileDialogOverrides()) {}

    WorkbenchWideStepList* stepList() const { return scaffold()->wideHeader()->stepList(); }
    std::vector<nlohmann::json> sentBodies(const std::string& method, const std::string& pattern) {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : standin().requestsMatching(method, pattern)) bodies.push_back(nlohmann::json::parse(request.body));
        return bodies;
    }
    // A picture file of the test's folder, for the picker to hand over.
    QString pictureFile(const QString& name, QSize size) {
        const QString path = m_files.filePath(name);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, so it cannot
        // stand in a function that returns one. The same holds for enterAssetsStep, and it is why
        // openStylePicker and openDetail report failure as null.
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Seeds a project with one copy, opens its page, clicks over to the assets step and returns
    // the project's id. It waits for the characters to be in the controller's state, so tests can
    // take personAssets.front() straight afterwards. For the same reason editCopy may empty the
    // scenes but must leave the people in place, or the wait runs out.
    std::int64_t enterAssetsStep(int width = 1440, int height = 900,
                                 const std::function<void(standin::StandinScriptCopy&)>& editCopy = {}) {
        const auto projectId = seedProject();
        seedCopies(projectId, 1);
        if (editCopy) {
            // The stored copy is edited before the page opens, so the page does not first load the
            // unedited one. The lock ends with this block, ahead of the page's own requests.
            const auto lock = standin().lockState();
            editCopy(standin().state<standin::StandinScriptCopies>().copies.at(copyIdsOf(projectId).back()));
        }
        makeActive(projectId);
        open(projectId, width, height);
        EXPECT_TRUE(waitForFrame());
        const auto page = controller(projectId);
        // Points the page at the seeded copy by hand. This has to come before the click, because
        // the step loads the assets of the copy named in scriptCopyId.
        page->setWorkbenchState(page->currentState().copyWith({.scriptCopyId = copyIdsOf(projectId).back()}));
        clickInWindow(scaffold()->wideHeader()->stepList()->button(WorkbenchStep::assets));
        // The body alone is not enough to wait for: the step can be shown before its data is in.
        EXPECT_TRUE(waitUntil([&] { return body() && !controller(projectId)->currentState().personAssets.empty(); }))
            << toastTexts().join(u'|').toStdString();
        return projectId;
    }
    // Searched anew on each call, so it is null while the step is not shown and finds the new body
    // after the page was built again, where a kept pointer would dangle.
    WorkbenchAssetsStepBody* body() const { return gate->findChild<WorkbenchAssetsStepBody*>(); }

    // Looks a widget up by object name anywhere in the window and gives null when there is none,
    // which is how tests see that a card has gone. With a T the class must fit as well as the
    // name. Boards and dialogs rebuild themselves, so look up again after a wait instead of
    // keeping the result.
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return m_window->findChild<T*>(key);
    }
    // The style picker from the board's style menu, once the catalogue has come and built the
    // board again; null when it does not open.
    StylePicker* openStylePicker(std::int64_t projectId) {
        // Both conditions matter: the model menu shows that the board was built with the
        // catalogue, and the settings show that the project's own choice was read. Clicking the
        // style menu earlier could hit a board about to be replaced.
        if (!waitUntil([&] {
                letTimePass();
                return find<AppSelectField>(QStringLiteral("workbench-assets-image-model-menu")) &&
                       controller(projectId)->currentState().generationSettings;
            }))
            return nullptr;
        // A few passes of the event loop let queued layout and rebuild work finish, so that the
        // click meets the widgets where they will stay. The short loops before clicks in the tests
        // serve the same end.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        click(find(QStringLiteral("workbench-assets-style-menu")));
        StylePicker* picker = nullptr;
        // The picker is looked up again in each round and accepted once it has categories, so a
        // caller may go straight to a category chip.
        if (!waitUntil([&] { return (picker = find<StylePicker>(QStringLiteral("style-picker"))) && !picker->categories().empty(); }))
            return nullptr;
        return picker;
    }
    // The content of the uppermost dialog, when it is a T.
    template <typename T>
    T* topDialog() const {
        // The cast gives null when another kind of dialog lies on top. Waiting for a T here
        // therefore also shows that whatever covered it has closed.
        auto* route = AppDialogRoute::topOf(m_window.get());
        return route ? qobject_cast<T*>(route->content()) : nullptr;
    }
    // Scrolled into view first, as the user would, then clicked in the window.
    void click(QWidget* widget) {
        // Lets callers pass the result of find unchecked: a null widget is recorded as a failure
        // here. The assertion leaves click alone, not the test that called it.
        ASSERT_TRUE(widget);
        testing::clickScrolledInWindow(widget);
    }
    // Says yes to the uppermost dialog, which must be a confirmation. It returns once the button
    // was clicked, not once the command ran, so callers still have to wait for the request or its
    // effect.
    void confirm() {
        ASSERT_TRUE(waitUntil([&] { return topDialog<AppConfirmDialog>() != nullptr; }));
        click(topDialog<AppConfirmDialog>()->confirmButton());
    }
    // Lets time pass for the task polling, only while no request is on the wire: the API client's
    // time-out runs on the same clock.
    void letTimePass() {
        // Meant to be called inside a waitUntil condition, moving the clock three seconds a round.
        // While a reply is outstanding the clock stands still, and so a request held by a fault
        // freezes it until the test releases the request.
        if (m_api->httpClient().activeReplyCount() == 0) m_clock.advance(3s);
    }
    // Counts requests that have arrived, answered or not. Where a test depends on what the handler
    // did, it checks the request's status as well.
    std::size_t sent(const std::string& method, const std::string& pattern) {
        return standin().requestsMatching(method, pattern).size();
    }
    std::optional<WorkbenchAsset> listed(std::int64_t projectId, WorkbenchAssetKind kind, const QString& name) {
        // Kept in a local because list below refers into it; a reference into the temporary that
        // currentState() returns would not outlive its statement.
        const WorkbenchState state = controller(projectId)->currentState();
        const auto& list = kind == WorkbenchAssetKind::scene     ? state.sceneAssets
                           : kind == WorkbenchAssetKind::character ? state.personAssets
                                                                   : state.propAssets;
        for (const auto& asset : list)
            if (asset.name == name) return asset;
        return std::nullopt;
    }
    // The cast is unchecked and holds because fileDialogOverrides put exactly this type behind the
    // provider. Anyone who changes the override must change the cast too; savePanels() rests on
    // the same pairing.
    ChosenFilePicker& picker() {
        return static_cast<ChosenFilePicker&>(*scope().read(workbenchAssetImagePickerProvider));
    }
    ChosenSavePanels& savePanels() {
        return static_cast<ChosenSavePanels&>(*scope().read(workbenchAssetSavePanelsProvider));
    }
    // Opens the detail of the asset from its card, as the user does.
    AssetDetailPanel* openDetail(const WorkbenchAsset& asset) {
        auto* card = find<AssetCard>(QStringLiteral("workbench-asset-card-") + asset.id);
        if (!card) return nullptr;
        // The pointer enters the card before its edit button is looked up, as it would in use,
        // because the card's actions go with hovering. The delete test takes the same step.
        testing::sendEnter(card);
        click(find(QStringLiteral("workbench-asset-edit-") + asset.id));
        // The pointer handed back belongs to the open dialog and is good only as long as that
        // dialog lives.
        if (!waitUntil([&] { return topDialog<AssetDetailPanel>() != nullptr; })) return nullptr;
        return topDialog<AssetDetailPanel>();
    }

    // One folder for each test, since gtest builds a new fixture object for each; QTemporaryDir
    // removes it with its files when the fixture goes.
    QTemporaryDir m_files;
};

// Follows a delete from the request to the card and on to the controller's list, then creates a
// prop and follows its image task. The closing checks ask that neither command leaves the step
// blocked.
TEST_F(WorkbenchAssetsStepTest, ADeletedCardGoesAndANewAssetArrivesWithItsMainImage) {
    const auto projectId = enterAssetsStep();
    // A copy taken before the delete, so its id and name can still be compared once the page has
    // dropped the asset.
    const WorkbenchAsset doomed = controller(projectId)->currentState().personAssets.front();
    auto* card = find<AssetCard>(QStringLiteral("workbench-asset-card-") + doomed.id);
    ASSERT_TRUE(card);
    testing::sendEnter(card);
    click(find(QStringLiteral("workbench-asset-delete-") + doomed.id));
    confirm();
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return sent("POST", kAsset + "/delete") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("workbench-asset-card-") + doomed.id) == nullptr; }))
        << "the card goes once the service removed it";
    EXPECT_FALSE(listed(projectId, WorkbenchAssetKind::character, doomed.name));

    click(find(QStringLiteral("workbench-assets-section-prop-add")));
    ASSERT_TRUE(waitUntil([&] { return topDialog<AssetCreateDialog>() != nullptr; }));
    auto* dialog = topDialog<AssetCreateDialog>();
    // The blanks around the name are deliberate: the body checked below must carry it trimmed, as
    // 旧邮包.
    dialog->titleText()->setText(QStringLiteral("  旧邮包 "));
    dialog->descriptionText()->setText(QStringLiteral("磨破的帆布邮包"));
    click(dialog->findChild<QWidget*>(QStringLiteral("asset-upload-submit")));
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return sent("POST", kAssets) == 1; }));
    const auto created = nlohmann::json::parse(standin().requestsMatching("POST", kAssets).front().body);
    EXPECT_EQ(created.value("name", std::string()), "旧邮包");
    // Nobody entered the kind in the dialog; it follows from the section whose add button opened
    // it.
    EXPECT_EQ(created.value("kind", std::string()), "prop");
    // Its main image is drawn by a task the page follows until the picture is there.
    ASSERT_TRUE(waitUntil([&] {
        // The prop can be listed before its picture exists, so its name alone would end the wait
        // too early. It must also have stopped pending and have an image address.
        letTimePass();
        const auto prop = listed(projectId, WorkbenchAssetKind::prop, QStringLiteral("旧邮包"));
        return prop && !prop->isPending && !prop->imageUrl.isEmpty();
    })) << toastTexts().join(u'|').toStdString();
    const auto prop = listed(projectId, WorkbenchAssetKind::prop, QStringLiteral("旧邮包"));
    EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("workbench-asset-card-") + prop->id) != nullptr; }));
    // Once its picture is there the step is idle again: generate is offered anew.
    EXPECT_TRUE(waitUntil([&] {
        letTimePass();
        const auto state = controller(projectId)->currentState();
        return state.busy == WorkbenchBusy::none && !state.blockingTask;
    })) << static_cast<int>(controller(projectId)->currentState().busy) << " "
        << controller(projectId)->currentState().blockingTask.has_value();
    EXPECT_TRUE(find(QStringLiteral("workbench-assets-section-character-generate"))->isEnabled());
    // 失败 means failed, so this filter picks out toasts that report a failure. On a mismatch the
    // message prints the toasts shown, which usually names the cause faster than the assertion
    // does. The same check closes many of the tests below.
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// Asks twice in one test: the first confirmation is cancelled and must send nothing, the second is
// accepted and must send one batch. Because the count starts from zero both times, a request
// leaked by the no would also spoil the check after the yes.
TEST_F(WorkbenchAssetsStepTest, GeneratingAllCharactersRunsTheKindsBatchAfterAYes) {
    const auto projectId = enterAssetsStep();
    const std::string batch = kAssets + "/{kind}/main-images/generate";
    click(find(QStringLiteral("workbench-assets-section-character-generate")));
    ASSERT_TRUE(waitUntil([&] { return topDialog<AppConfirmDialog>() != nullptr; }));
    click(topDialog<AppConfirmDialog>()->cancelButton());
    // There is no event to wait for when nothing should happen. Twenty passes of the event loop
    // give a wrongly sent request time to reach the log before the count is read.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sent("POST", batch), 0U) << "no is no";

    click(find(QStringLiteral("workbench-assets-section-character-generate")));
    confirm();
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return sent("POST", batch) == 1; }));
    // The page's character kind is called person in the service's path, so the segment cannot be
    // derived from the enumerator's name.
    EXPECT_NE(standin().requestsMatching("POST", batch).front().path.find("/person/"), std::string::npos);
    // Idle and answered have to hold in the same round: the log shows the request before its
    // answer is there, so a count of 1 says nothing about the end of the run.
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        return controller(projectId)->currentState().busy == WorkbenchBusy::none &&
               standin().requestsMatching("POST", batch).front().status.has_value();
    }));
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// Runs a batch to its end and then a single asset's image task. The generate button serves as the
// witness, since it stays disabled if either of the two leaves its blocking state behind.
TEST_F(WorkbenchAssetsStepTest, AnAssetAddedAfterABatchLeavesTheStepIdle) {
    const auto projectId = enterAssetsStep();
    const std::string batch = kAssets + "/{kind}/main-images/generate";
    click(find(QStringLiteral("workbench-assets-section-character-generate")));
    confirm();
    // The request having arrived is too early to go on. Both the add button and the generate
    // button must be enabled again before the next command is given.
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        return sent("POST", batch) == 1 && find(QStringLiteral("workbench-assets-section-scene-add"))->isEnabled() &&
               find<AppButton>(QStringLiteral("workbench-assets-section-character-generate"))->isEnabled();
    }));
    click(find(QStringLiteral("workbench-assets-section-scene-add")));
    ASSERT_TRUE(waitUntil([&] { return topDialog<AssetCreateDialog>() != nullptr; }));
    topDialog<AssetCreateDialog>()->titleText()->setText(QStringLiteral("Harbor at dawn"));
    click(topDialog<AssetCreateDialog>()->findChild<QWidget*>(QStringLiteral("asset-upload-submit")));
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        const auto scene = listed(projectId, WorkbenchAssetKind::scene, QStringLiteral("Harbor at dawn"));
        return scene && !scene->imageUrl.isEmpty();
    }));
    // The picture being there does not yet mean the step is free, so the button gets a wait of its
    // own. If it stays disabled, the message prints busy, blockingTask and assetRegenerationActive
    // in that order.
    EXPECT_TRUE(waitUntil([&] {
        letTimePass();
        return find<AppButton>(QStringLiteral("workbench-assets-section-character-generate"))->isEnabled();
    })) << static_cast<int>(controller(projectId)->currentState().busy) << " "
        << controller(projectId)->currentState().blockingTask.has_value() << " "
        << controller(projectId)->currentState().assetRegenerationActive;
}

// One open panel goes through four actions, and their order matters: the upload fills the slot
// that is then downloaded and chosen as the video reference. The voice comes first and is checked
// on the form.
TEST_F(WorkbenchAssetsStepTest, TheDetailPanelTakesAVoiceUploadsDownloadsAndChoosesTheVideoReference) {
    const auto projectId = enterAssetsStep();
    const WorkbenchAsset person = controller(projectId)->currentState().personAssets.front();
    AssetDetailPanel* panel = openDetail(person);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->currentAsset().id, person.id);

    // The voice picker lists the service's voices; the one tapped and confirmed goes on the form.
    click(find(QStringLiteral("asset-detail-voice")));
    ASSERT_TRUE(waitUntil([&] { return topDialog<WorkbenchPickerDialog>() != nullptr; }));
    const auto rows = topDialog<WorkbenchPickerDialog>()->findChildren<VoicePickerOptionTile*>(
        QRegularExpression(QStringLiteral("^asset-voice-option-")));
    ASSERT_GE(rows.size(), 2) << "the stand-in's catalogue";
    // What follows the prefix is the voice's id, so asset-voice-option-abc would give abc. That is
    // the value the form must hold after the confirm.
    const QString voiceId = rows[1]->objectName().mid(QStringLiteral("asset-voice-option-").size());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(rows[1]->pressable());
    ASSERT_TRUE(waitUntil([&] { return rows[1]->isSelected(); }));
    click(topDialog<WorkbenchPickerDialog>()->findChild<QWidget*>(QString::fromLatin1(WorkbenchPickerDialogActions::kConfirmKey)));
    // Comparing with the earlier pointer proves two things at once: the picker has closed, and the
    // panel below is still the same object with its form intact.
    ASSERT_TRUE(waitUntil([&] { return topDialog<AssetDetailPanel>() == panel && panel->form().voiceId == voiceId; }));
    EXPECT_FALSE(find<QLabel>(QStringLiteral("asset-detail-voice-name"))->text().isEmpty());

    // Uploading a picture into the three-view slot sends the file and shows what came back.
    const QString png = m_files.filePath(QStringLiteral("三视图.png"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(png));
    // Set before the click, since the fake answers from this field as soon as it is asked.
    picker().path = png;
    // Widget names count the slots from 1, while slotImageUrls and selectedIndex count from 0. So
    // asset-grid-upload-2 fills slotImageUrls[1], choosing it gives selectedIndex 1, and the
    // service knows it as three_view.
    click(find(QStringLiteral("asset-grid-upload-2")));
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return sent("POST", kAsset + "/image-slots/{slotType}/upload") == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        // The size is tested first because the list may still be shorter than the slot asked for.
        return panel->currentAsset().slotImageUrls.size() > 1 && !panel->currentAsset().slotImageUrls[1].isEmpty();
    }));
    EXPECT_NE(standin().requestsMatching("POST", kAsset + "/image-slots/{slotType}/upload").front().path.find("three_view"),
              std::string::npos);

    // Downloading it writes the service's bytes where the user chose.
    const QString saved = m_files.filePath(QStringLiteral("saved.png"));
    savePanels().path = saved;
    click(find(QStringLiteral("asset-grid-download-2")));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }));
    EXPECT_FALSE(QImage(saved).isNull()) << "a picture, written whole";

    // Choosing it as the video reference is sent and kept.
    click(find(QStringLiteral("asset-grid-select-2")));
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return sent("POST", kAsset + "/selected-video-reference") == 1; }));
    // The choice is sent before the panel knows of it; the id on the current asset shows that the
    // answer came back and was taken over.
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return panel->currentAsset().selectedVideoReferenceImageId.has_value(); }));
    EXPECT_EQ(panel->selectedIndex(), 1);
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// Covers a slot's whole way from confirmed request to running task to finished picture, with the
// panel open throughout. The test itself decides when the task ends.
TEST_F(WorkbenchAssetsStepTest, AViewSlotIsRegeneratedAndTheOpenPanelFollowsItsTask) {
    const auto projectId = enterAssetsStep();
    const WorkbenchAsset scene = controller(projectId)->currentState().sceneAssets.front();
    {
        const auto lock = standin().lockState();
        // Held tasks stay open until finishAssetTask is called. Without this the task could end
        // before the panel was seen busy, and the wait for the busy slot would depend on timing.
        standin().state<standin::StandinAssetImages>().holdTasks = true;
    }
    AssetDetailPanel* panel = openDetail(scene);
    ASSERT_TRUE(panel);
    // Time passes in the waits below, and the dialog could be destroyed meanwhile. The QPointer
    // then turns null and the condition is simply false, where the raw pointer would be read after
    // its object had gone.
    QPointer<AssetDetailPanel> guard(panel);
    ASSERT_TRUE(find(QStringLiteral("asset-grid-regenerate-3")));
    ASSERT_TRUE(find(QStringLiteral("asset-grid-regenerate-3"))->isEnabled()) << "the seeded scene has its main image";
    click(find(QStringLiteral("asset-grid-regenerate-3")));
    confirm();
    const std::string generate = kAsset + "/image-slots/generate";
    // Answered, not only arrived: the stand-in logs a request before its handler makes the task.
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        const auto requests = standin().requestsMatching("POST", generate);
        return requests.size() == 1 && requests.front().status.has_value();
    }));
    // The request names the slot by type, not by number: the button ending in 3 must send
    // medium_shot. A body without the field gives an empty string and fails.
    EXPECT_EQ(nlohmann::json::parse(standin().requestsMatching("POST", generate).front().body).value("slotType", std::string()),
              "medium_shot");
    // The busy set counts from 1 like the widget names, so 3 here and slotImageUrls[2] further
    // down are the same slot.
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return guard && guard->slotActivity().busy.contains(3); })) << "the running slot shows busy";

    std::int64_t taskId = 0;
    {
        // One lock spans the search and the finish, so the task found is still open when it is
        // ended.
        const auto lock = standin().lockState();
        // The test does not know the task's id, so it takes the one still open. Zero is kept to
        // mean that none was found, which the assertion after the loop reports.
        for (const auto& [id, task] : standin().state<standin::StandinAssetImages>().tasks)
            if (task.isOpen()) taskId = id;
        ASSERT_NE(taskId, 0);
        standin::finishAssetTask(standin(), taskId);
    }
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        return guard && !guard->slotActivity().busy.contains(3) && guard->currentAsset().slotImageUrls.size() > 2 &&
               !guard->currentAsset().slotImageUrls[2].isEmpty();
    })) << toastTexts().join(u'|').toStdString();
}

// Changes one setting through the board's menu and another through the footer's dialog. The second
// save is then checked against the first, because both go to the same context route.
TEST_F(WorkbenchAssetsStepTest, TheBoardsModelMenusSaveTheProjectsSettings) {
    const auto projectId = enterAssetsStep();
    const std::string context = "/api/mobile/v2/workbench/projects/{id}/context";
    const auto answeredPuts = [&] {
        std::size_t answered = 0;
        // The optional's has_value adds 0 or 1, so requests still on the wire are not counted.
        for (const auto& request : standin().requestsMatching("PUT", context)) answered += request.status.has_value();
        return answered;
    };
    // Rows count from 0, so row 1 is the second entry and the menu needs more than one. The menu
    // is read straight after the trigger is clicked, without a wait. A failed assertion leaves
    // this lambda alone, and the caller's next wait then runs out.
    const auto choose = [&](AppSelectField* field, int row) {
        ASSERT_TRUE(field);
        click(field->trigger());
        ASSERT_TRUE(field->menu());
        ASSERT_GT(field->menu()->count(), row);
        click(field->menu()->row(row));
    };

    // The menus offer the catalogue once it has come.
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        return find<AppSelectField>(QStringLiteral("workbench-assets-image-model-menu")) &&
               controller(projectId)->currentState().generationSettings;
    }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    choose(find<AppSelectField>(QStringLiteral("workbench-assets-image-model-menu")), 1);
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return answeredPuts() == 1; }));
    EXPECT_EQ(nlohmann::json::parse(standin().requestsMatching("PUT", context).front().body).value("imageModelId", 0), 12);
    // An answered request is not yet a finished save. The next choice waits until the saving flag
    // is off and the state holds the new model, so the two saves do not overlap.
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        const auto state = controller(projectId)->currentState();
        return !state.savingGenerationSettings && state.generationSettings->imageModelId == 12;
    }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();

    // The footer's video menu opens the settings; a changed resolution is saved.
    click(find(QStringLiteral("workbench-assets-footer-model-menu")));
    ASSERT_TRUE(waitUntil([&] { return find<AppSelectField>(QStringLiteral("workbench-video-resolution-select")); }));
    choose(find<AppSelectField>(QStringLiteral("workbench-video-resolution-select")), 1);
    click(find(QStringLiteral("workbench-video-settings-confirm")));
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return answeredPuts() == 2; }));
    EXPECT_EQ(nlohmann::json::parse(standin().requestsMatching("PUT", context).back().body).value("videoResolution", std::string()),
              "1080p");
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        // The image model is checked again beside the resolution: the second save must not put
        // back the model chosen by the first.
        const auto settings = controller(projectId)->currentState().generationSettings;
        return settings && settings->imageModelId == 12 && settings->videoResolution == QStringLiteral("1080p");
    }));
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// Goes from an empty form to a style chosen for the project: create it, find it in the picker that
// stayed open, mark it, confirm, and wait for the saved settings.
TEST_F(WorkbenchAssetsStepTest, AStyleCreatedFromThePickerShowsInItAndIsChosen) {
    const auto projectId = enterAssetsStep();
    StylePicker* picker = openStylePicker(projectId);
    ASSERT_TRUE(picker);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(find(QStringLiteral("style-category-chip-自定义")));
    // The card for creating a style is looked up after this, so the custom category must be the
    // current one first.
    ASSERT_TRUE(waitUntil([&] { return picker->currentCategory() && picker->currentCategory()->name == QStringLiteral("自定义"); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(find(QStringLiteral("create-custom-style-card")));
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("custom-style-dialog")); }));
    auto* name = find<AppTextField>(QStringLiteral("custom-style-name"));
    auto* prompt = find<AppTextArea>(QStringLiteral("custom-style-prompt"));
    ASSERT_TRUE(name && prompt);
    click(name->lineEdit());
    // Both texts go in through the inner editors. The submit button turning enabled afterwards
    // shows that the dialog took them.
    testing::typeText(name->lineEdit(), QStringLiteral("冷调"));
    click(prompt->plainTextEdit());
    testing::typeText(prompt->plainTextEdit(), QStringLiteral("冷蓝光，薄雾"));
    ASSERT_TRUE(waitUntil([&] { return find<AppButton>(QStringLiteral("CustomStyleSubmitButton"))->isEnabled(); }));
    click(find(QStringLiteral("CustomStyleSubmitButton")));

    // Its reference picture is drawn first; then the open picker lists it.
    std::optional<std::int64_t> created;
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        if (!picker) return false;
        // The service hands out the style's id, so the test learns it by searching the picker's
        // categories for the name it typed. The id alone does not end the wait; the card named
        // after it must have been built too.
        for (const auto& tab : picker->categories())
            for (const auto& entry : tab.entries)
                if (entry.name == QStringLiteral("冷调")) created = entry.styleId;
        return created && find(QStringLiteral("storyboard-desktop-style-card-") + QString::number(*created));
    })) << toastTexts().join(u'|').toStdString();
    EXPECT_EQ(sent("POST", "/api/mobile/v2/workbench/styles"), 1u);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(find(QStringLiteral("storyboard-desktop-style-card-") + QString::number(*created)));
    // The picker keeps the id as text while the categories and the page's state keep a number,
    // hence the conversion.
    ASSERT_TRUE(waitUntil([&] { return picker->chosenStyle() && picker->chosenStyle()->id == QString::number(*created); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(find(QStringLiteral("workbench-picker-dialog-confirm")));
    // Tapping a card marks the style inside the picker; the project has it after the confirm. The
    // wait also asks for the saving flag to be off, so the settings read next are the settled
    // ones.
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        const auto state = controller(projectId)->currentState();
        return state.selectedStyle && state.selectedStyle->styleId == *created && !state.savingGenerationSettings;
    }));
    EXPECT_EQ(controller(projectId)->currentState().generationSettings->styleId, *created);
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// A confirmed delete leaves the open picker once the reloaded list no longer has the style.
TEST_F(WorkbenchAssetsStepTest, ADeletedCustomStyleLeavesTheOpenPicker) {
    {
        // Stored before the page opens, so the catalogue the picker reads already contains it. Its
        // owner is the signed-in user, and the id 9050 is part of the names of the card and delete
        // button used below.
        const auto lock = standin().lockState();
        standin().state<standin::StandinStyles>().customStyles.push_back(
            {.styleId = 9050, .ownerId = kUserId, .name = "雾蓝", .prompt = "雾", .taskStatus = "none", .createdAt = 1, .updatedAt = 1});
    }
    const auto projectId = enterAssetsStep();
    // The picker builds its content again on each change; the one shown is the visible one.
    const auto shown = [&](const QString& key) -> QWidget* {
        // During a rebuild the old and the new widget can both exist under one name, and a plain
        // search might return the old one. Null means that no visible widget has the name, which
        // is how the end of the card is seen.
        for (auto* widget : m_window->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    };
    StylePicker* picker = openStylePicker(projectId);
    ASSERT_TRUE(picker);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(shown(QStringLiteral("style-category-chip-自定义")));
    const QString card = QStringLiteral("storyboard-desktop-style-card-9050");
    ASSERT_TRUE(waitUntil([&] { return shown(card) && shown(QStringLiteral("delete-custom-style-9050")); }));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    click(shown(QStringLiteral("delete-custom-style-9050")));
    ASSERT_TRUE(waitUntil([&] { return topDialog<AppConfirmDialog>() != nullptr; }));
    click(topDialog<AppConfirmDialog>()->confirmButton());
    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        return !shown(card);
    })) << toastTexts().join(u'|').toStdString();
    EXPECT_EQ(sent("DELETE", "/api/mobile/v2/workbench/styles/{id}"), 1u);
    // The picker object outlives the rebuilding of its content, so the pointer from before the
    // delete still serves. An empty set shows that the mark for a running delete was taken off
    // again.
    EXPECT_TRUE(picker->deletingIds().empty());
}

// Enters the step by its own steps because enterAssetsStep waits for a character, and this copy
// has none. With all three lists empty, the click alone must start the generation, without a
// confirmation.
TEST_F(WorkbenchAssetsStepTest, EnteringTheStepOfACopyWithoutAssetsAsksForThemFromTheScript) {
    const auto projectId = seedProject();
    seedCopies(projectId, 1);
    const auto copyId = copyIdsOf(projectId).back();
    {
        // All three lists are emptied before the page opens, so what it loads is a copy with no
        // asset of any kind.
        const auto lock = standin().lockState();
        auto& copy = standin().state<standin::StandinScriptCopies>().copies.at(copyId);
        copy.people.clear();
        copy.scenes.clear();
        copy.props.clear();
    }
    makeActive(projectId);
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    const auto page = controller(projectId);
    page->setWorkbenchState(page->currentState().copyWith({.scriptCopyId = copyId}));
    clickInWindow(scaffold()->wideHeader()->stepList()->button(WorkbenchStep::assets));
    const std::string batch = kAssets + "/{kind}/main-images/generate";
    ASSERT_TRUE(waitUntil([&] { letTimePass(); return sent("POST", batch) == 1; })) << toastTexts().join(u'|').toStdString();
    EXPECT_NE(standin().requestsMatching("POST", batch).front().path.find("/scene/"), std::string::npos)
        << "the whole script's run starts with the scenes";
    EXPECT_TRUE(waitUntil([&] { return body() != nullptr; }));
    // The stand-in has nothing to draw for an empty copy; the run ends and frees the page.
    EXPECT_TRUE(waitUntil([&] {
        letTimePass();
        const auto state = controller(projectId)->currentState();
        return standin().requestsMatching("POST", batch).front().status && !state.blockingTask &&
               state.busy == WorkbenchBusy::none;
    }));
}

TEST_F(WorkbenchAssetsStepTest, TheVoicePickerSaysSoWhenThereIsNoVoice) {
    {
        const auto lock = standin().lockState();
        // An empty array and not a null value: the service answers normally, with nothing in its
        // list.
        standin().state<standin::StandinAssetImages>().voices = nlohmann::json::array();
    }
    const auto projectId = enterAssetsStep();
    AssetDetailPanel* panel = openDetail(controller(projectId)->currentState().personAssets.front());
    ASSERT_TRUE(panel);
    click(find(QStringLiteral("asset-detail-voice")));
    ASSERT_TRUE(waitUntil([&] { return topDialog<WorkbenchPickerDialog>() != nullptr; }));
    auto* picker = topDialog<WorkbenchPickerDialog>();
    EXPECT_TRUE(picker->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^asset-voice-option-"))).isEmpty());
    // The hint is looked for by its text among the dialog's labels and compared with the constant
    // the widget itself uses, so a reworded hint needs no change here.
    QStringList texts;
    for (auto* label : picker->findChildren<QLabel*>()) texts.append(label->text());
    EXPECT_TRUE(texts.contains(VoicePickerBody::kEmptyText));
    auto* confirm = picker->findChild<AppButton*>(QString::fromLatin1(WorkbenchPickerDialogActions::kConfirmKey));
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->isEnabled()) << "nothing to confirm";
}

// Entering the step of a project whose script text has not arrived reads the copy's script scope
// first (the pre-load), once, and then the step's own data; a page that holds its text goes
// straight to the step's data.
TEST_F(WorkbenchAssetsStepTest, EnteringTheStepWithoutTheScriptTextPreloadsItOnceAndEnters) {
    const std::string detail = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";
    // The flag preloads is the expected outcome for the given scriptText; the name appears in
    // failure messages through SCOPED_TRACE.
    struct Case {
        const char* name;
        QString scriptText;
        bool preloads;
    };
    for (const Case& c : {Case{"no script text yet", QString(), true}, Case{"the text is there", QStringLiteral("第一幕 雨夜"), false}}) {
        SCOPED_TRACE(c.name);
        const auto projectId = seedProject();
        seedCopies(projectId, 1);
        makeActive(projectId);
        open(projectId);
        ASSERT_TRUE(waitForFrame());
        const auto page = controller(projectId);
        // A project without a version counts as 0 and stops the test here, before a missing
        // pre-load could be blamed on the step.
        ASSERT_GE(page->projectVersion().value_or(0), 1) << "the project has saved content";
        WorkbenchState shown = page->currentState().copyWith({.scriptCopyId = copyIdsOf(projectId).back()});
        shown.scriptContent = c.scriptText;
        page->setWorkbenchState(shown);
        // Taken after the page has opened and just before the click, so reads made while opening
        // are left out.
        const auto before = sent("GET", detail);
        clickInWindow(stepList()->button(WorkbenchStep::assets));
        ASSERT_TRUE(waitUntil([&] {
            const auto state = page->currentState();
            return body() && state.currentStep == WorkbenchStep::assets && !state.personAssets.empty();
        })) << toastTexts().join(u'|').toStdString();
        // Settling first gives a second, unwanted read time to arrive before anything is counted.
        settle();
        // The pre-load is the script scope's load: once, or not at all.
        const bool preloaded = page->stepLoads()->isNewest(projectId, page->sessionGeneration(), QStringLiteral("script"), 1);
        // The last argument asks about load number 1 of the script scope in this session. The
        // answer is true after exactly one load and false if there was none or if a second one
        // followed.
        EXPECT_EQ(preloaded, c.preloads);
        // The difference is 1 in both cases: with a pre-load the step uses what that read, and
        // without one it reads the detail itself. A result of 2 would mean the pre-loaded answer
        // was thrown away.
        EXPECT_EQ(sent("GET", detail) - before, 1u) << "the step's own load takes what the pre-load read";
        EXPECT_EQ(scaffold()->header().currentStep, WorkbenchStep::assets);
        EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
    }
}

// The user picks the storyboard, then comes back to the step the page shows before its data is
// in: the storyboard's late answer does not move the page, nor is its step sent to the service.
TEST_F(WorkbenchAssetsStepTest, TwoQuickStepSwitchesApplyOnlyTheSecond) {
    // Without scenes the storyboard reads the copy's asset groups (its detail) before it is entered.
    const auto projectId = enterAssetsStep(1440, 900, [](standin::StandinScriptCopy& copy) {
        // The copy counts as having a storyboard, so that step can be entered. The people are left
        // alone because enterAssetsStep waits for them.
        copy.storyboardGenerated = true;
        copy.scenes.clear();
    });
    const auto page = controller(projectId);
    ASSERT_TRUE(page->currentState().storyboardGenerated);
    ASSERT_TRUE(page->currentState().sceneAssets.empty());
    // Entering the assets step may still be sending its own step to the service. Settling puts
    // that before the count, so the bodies looked at later belong to the two quick clicks.
    settle();
    const std::string currentStep = "/api/mobile/v2/workbench/projects/{id}/current-step";
    const auto stepsSent = sentBodies("PUT", currentStep).size();

    const std::string detail = "/api/mobile/v2/workbench/projects/{id}/script-copies/{copyId}";
    // Placed before the click so that the storyboard's read is caught on arrival.
    standin().injectFault("GET", detail, standin::Fault::hold());
    clickInWindow(stepList()->button(WorkbenchStep::storyboard));
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1)) << "the storyboard's data is on its way";
    clickInWindow(stepList()->button(WorkbenchStep::assets));
    // Released after the return to the assets step, which makes the storyboard's answer the late
    // one. The waits that follow let that answer arrive and take effect before anything is
    // checked.
    standin().releaseHeldRequests();
    ASSERT_TRUE(waitUntil([&] { return standin().requestsMatching("GET", detail).back().status.has_value(); }));
    settle();

    EXPECT_EQ(page->currentState().currentStep, WorkbenchStep::assets);
    EXPECT_EQ(scaffold()->header().currentStep, WorkbenchStep::assets);
    const auto bodies = sentBodies("PUT", currentStep);
    // Starts at the earlier count, so older requests are skipped. The storyboard is step 3 in
    // these bodies; sending nothing at all passes as well.
    for (std::size_t i = stepsSent; i < bodies.size(); ++i)
        EXPECT_NE(bodies[i].value("step", 0), 3) << "the storyboard was never the step";
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// On a page that is still a draft the first asset makes the project, once, and the asset is
// created on that project's copy with its main image.
TEST_F(WorkbenchAssetsStepTest, AnAssetCreatedOnADraftMakesOneProjectAndLandsOnIt) {
    ASSERT_EQ(testing::awaitTask(store().startNewDraft(m_user)).kind, WorkbenchSessionTakeoverResult::Kind::takenOver);
    open(std::nullopt);
    ASSERT_TRUE(waitForFrame());
    // A draft is addressed by project id 0, and this page keeps answering to 0 after its project
    // has been made, which is why the later lookups still use listed(0, ...).
    const auto draft = controller(0);
    const QString script = QStringLiteral("第一集 雨夜的邮局\n林夏在柜台后发现一封旧信。");
    draft->setWorkbenchState(draft->currentState().copyWith({.pastedScriptText = script, .scriptContent = script}));
    clickInWindow(stepList()->button(WorkbenchStep::assets));
    ASSERT_TRUE(waitUntil([&] { return body() != nullptr; }));
    const auto projectsBefore = storedProjectCount();

    // The new project's copy is the one the service makes for it; the test makes it once the
    // project is there. The create dialog asks for a copy first, so on a draft the command comes
    // from the page's asset commands themselves.
    const std::string copyList = "/api/mobile/v2/workbench/projects/{id}/script-copies";
    // Stops the command between making the project and reading its copies. In that gap the test
    // can add the copy that the command will then find.
    standin().injectFault("GET", copyList, standin::Fault::hold());
    // The task runs while the waits below turn the event loop, and it is kept so that its outcome
    // can be checked at the end. The blanks in the name are there to be trimmed, as in the create
    // dialog.
    auto creating = scope().read(assetStepControllerProvider, std::int64_t(0))
                        ->createScriptCopyAsset(WorkbenchAssetKind::prop, QStringLiteral(" 旧邮包 "), QString());
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1)) << toastTexts().join(u'|').toStdString();
    // The id is already in the state while the copy list is held, so the project was made before
    // its copies were asked for.
    const auto projectId = draft->currentState().projectId;
    ASSERT_TRUE(projectId);
    seedCopies(*projectId, 1);
    const auto copyId = copyIdsOf(*projectId).back();
    // The list is answered after the release and therefore includes the copy seeded above.
    standin().releaseHeldRequests();

    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        const auto prop = listed(0, WorkbenchAssetKind::prop, QStringLiteral("旧邮包"));
        return prop && !prop->isPending && !prop->imageUrl.isEmpty();
    })) << toastTexts().join(u'|').toStdString();
    EXPECT_EQ(sent("POST", "/api/mobile/v2/workbench/projects"), 1u);
    // Checked on both sides: one create request was sent, and the store grew by one.
    EXPECT_EQ(storedProjectCount(), projectsBefore + 1);
    const auto created = standin().requestsMatching("POST", kAssets);
    ASSERT_EQ(created.size(), 1u);
    // Both ids must stand in the path: for project 7 and copy 9 that is
    // /projects/7/script-copies/9/assets. A request still addressed to the draft would carry a
    // different project.
    EXPECT_NE(created.front().path.find("/projects/" + std::to_string(*projectId) + "/script-copies/" +
                                        std::to_string(copyId) + "/assets"),
              std::string::npos);
    {
        const auto lock = standin().lockState();
        const auto& props = standin().state<standin::StandinScriptCopies>().copies.at(copyId).props;
        EXPECT_TRUE(std::any_of(props.begin(), props.end(), [](const auto& p) { return p.name == "旧邮包"; }));
    }
    EXPECT_EQ(draft->currentState().projectId, projectId);
    EXPECT_EQ(draft->currentState().scriptCopyId, copyId) << "the page shows the copy the asset is on";
    const auto prop = listed(0, WorkbenchAssetKind::prop, QStringLiteral("旧邮包"));
    EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("workbench-asset-card-") + prop->id) != nullptr; }));
    // Moved because awaiting uses the task up. By now the prop is on the page, so this mainly
    // checks that the command reports itself as applied.
    EXPECT_EQ(testing::awaitTask(std::move(creating)), WorkbenchCommandOutcome<>::applied());
    EXPECT_TRUE(waitUntil([&] {
        letTimePass();
        return draft->currentState().busy == WorkbenchBusy::none;
    }));
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// Uploads into one slot wait their turn on the project's queue; of two that wait, only the later
// is sent, after the one on the wire.
TEST_F(WorkbenchAssetsStepTest, TwoQuickUploadsForOneSlotSendOnlyTheLaterAfterTheFirst) {
    // Three clicks are made and two uploads must reach the service. The first is kept on the wire
    // by a fault, the second waits on the queue, and the third takes the second's place there.
    const auto projectId = enterAssetsStep();
    const WorkbenchAsset person = controller(projectId)->currentState().personAssets.front();
    AssetDetailPanel* panel = openDetail(person);
    ASSERT_TRUE(panel);
    const std::string upload = kAsset + "/image-slots/{slotType}/upload";

    standin().injectFault("POST", upload, standin::Fault::hold());
    picker().path = pictureFile(QStringLiteral("first.png"), QSize(32, 24));
    click(find(QStringLiteral("asset-grid-upload-2")));
    // The first upload must really be on the wire before the next click. While merely waiting it
    // could be replaced like the second one.
    ASSERT_TRUE(testing::waitUntilHeld(standin(), 1));
    // The three pictures differ in size, 32 by 24, 40 by 30 and 48 by 36, which is how the stored
    // ones are told apart later.
    picker().path = pictureFile(QStringLiteral("second.png"), QSize(40, 30));
    click(find(QStringLiteral("asset-grid-upload-2")));
    picker().path = pictureFile(QStringLiteral("third.png"), QSize(48, 36));
    click(find(QStringLiteral("asset-grid-upload-2")));
    // One upload is held and two more were asked for, so a count of 1 and not 2 shows the
    // replacement.
    ASSERT_TRUE(waitUntil([&] { return scope().read(projectCommandQueueProvider)->waitingCount(projectId) == 1; }))
        << "the later upload took the waiting one's place";
    standin().releaseHeldRequests();

    ASSERT_TRUE(waitUntil([&] {
        letTimePass();
        const auto requests = standin().requestsMatching("POST", upload);
        return requests.size() == 2 && requests.back().status.has_value() &&
               controller(projectId)->currentState().busy == WorkbenchBusy::none;
    })) << toastTexts().join(u'|').toStdString();
    // Gives the replaced upload a last chance to be sent before the count is taken again.
    settle();
    EXPECT_EQ(standin().requestsMatching("POST", upload).size(), 2u);
    // What the service took into the slot, in order: the first picture, then the third.
    std::vector<QSize> stored;
    {
        const auto lock = standin().lockState();
        for (const auto& [id, image] : standin().state<standin::StandinAssetImages>().images) {
            if (image.sourceType == "upload" && QString::number(image.assetId) == person.id)
                stored.push_back(QImage::fromData(QByteArray::fromStdString(image.bytes)).size());
        }
    }
    EXPECT_EQ(stored, (std::vector<QSize>{QSize(32, 24), QSize(48, 36)}));
    EXPECT_TRUE(toastTexts().filter(QStringLiteral("失败")).isEmpty()) << toastTexts().join(u'|').toStdString();
}

// The regeneration prompt is the copy's draft: typed on the step, it is there again when the page
// is built anew.
TEST_F(WorkbenchAssetsStepTest, ARegenerationPromptTypedOnTheStepStaysWhenThePageIsBuiltAgain) {
    // The text is typed on one page and read from the next one, so it must have been kept outside
    // the widget that took it.
    const auto projectId = enterAssetsStep();
    auto* input = find<AppTextArea>(QStringLiteral("workbench-assets-regeneration-input"));
    ASSERT_TRUE(input);
    // Cleared first so that text already in the field cannot mix with what is typed.
    input->controller()->setText(QString());
    testing::typeText(input->plainTextEdit(), QStringLiteral("让结局更温暖"));
    EXPECT_EQ(input->controller()->text(), QStringLiteral("让结局更温暖"));
    // Turns null by itself when the old input is destroyed, so it can be asked about afterwards
    // without touching freed memory.
    const QPointer<AppTextArea> first(input);

    // The user leaves for the home page and opens the project again: a new page, a new step.
    open(projectId);
    ASSERT_TRUE(waitForFrame());
    ASSERT_TRUE(waitUntil([&] { return body() != nullptr; }));
    auto* again = find<AppTextArea>(QStringLiteral("workbench-assets-regeneration-input"));
    ASSERT_TRUE(again);
    // Told apart by life, not by address: the new input may be allocated where the old one was freed.
    EXPECT_TRUE(first.isNull() || first.data() != again) << "the step was built again";
    EXPECT_EQ(again->controller()->text(), QStringLiteral("让结局更温暖"));
    // The picture is there for people to look at; the result of saving it is not checked.
    m_window->grab().save(testing::screenshotPath(QStringLiteral("workbench_assets_regeneration_prompt_1440.png")));
}

}  // namespace
}  // namespace corvane
