#include "app/workbench/assets/style_providers.h"

#include "app/core/app_error.h"
#include "app/core/crash_report_zone.h"
#include "app/ui/toast/app_toast.h"
#include "app/workbench/assets/custom_style_dialog.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/style_picker_dialog.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_providers.h"
#include "app/workbench/core/workbench_task_supervisor_providers.h"
#include "platform/qt_file_dialogs.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace corvane {

WorkbenchStyleCatalogueStore::WorkbenchStyleCatalogueStore(std::shared_ptr<const WorkbenchStyleService> service)
    : platform::Notifier<WorkbenchStyleCatalogueLoad>(WorkbenchStyleCatalogueLoad{}), m_service(std::move(service)) {
    load();
}

QCoro::Task<void> WorkbenchStyleCatalogueStore::load() {
    const auto alive = m_alive;
    const auto service = m_service;
    QPointer self(this);
    WorkbenchStyleCatalogueLoad next;
    try {
        auto fetching = service->fetchStyles();
        WorkbenchStyleCatalogue catalogue = co_await std::move(fetching);
        next.status = WorkbenchStyleCatalogueLoad::Status::loaded;
        next.catalogue = std::move(catalogue);
    } catch (const std::exception& error) {
        next.status = WorkbenchStyleCatalogueLoad::Status::failed;
        next.errorMessage = QString::fromUtf8(error.what());
    }
    if (!self) co_return;
    setState(std::move(next));
}

const platform::Provider<const WorkbenchStyleService> workbenchStyleServiceProvider{
    QStringLiteral("workbenchStyleService"), [](platform::ProviderRef& ref) {
        return std::make_shared<const WorkbenchStyleService>(ref.watch(workbenchV2ApiHandleProvider)->client);
    }};

const platform::Provider<WorkbenchStyleCatalogueStore> workbenchStyleCatalogueProvider{
    QStringLiteral("workbenchStyleCatalogue"), [](platform::ProviderRef& ref) {
        return std::make_shared<WorkbenchStyleCatalogueStore>(ref.watch(workbenchStyleServiceProvider));
    }};

const platform::Provider<WorkbenchCustomStylesNotifier> workbenchCustomStylesProvider{
    QStringLiteral("workbenchCustomStyles"), [](platform::ProviderRef& ref) {
        auto catalogue = ref.watch(workbenchStyleCatalogueProvider);
        auto custom = std::make_shared<WorkbenchCustomStylesNotifier>(std::vector<WorkbenchCustomStyle>{});
        auto follow = [weak = std::weak_ptr(custom), catalogue = catalogue.get()] {
            if (auto target = weak.lock(); target && catalogue->state().catalogue)
                target->setState(catalogue->state().catalogue->customStyles);
        };
        follow();
        QObject::connect(catalogue.get(), &platform::NotifierBase::changed, custom.get(), follow);
        return custom;
    }};

const platform::Provider<platform::FilePicker> workbenchStyleImagePickerProvider{
    QStringLiteral("workbenchStyleImagePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};

QCoro::Task<std::optional<QString>> pickAndUploadStyleReference(std::shared_ptr<platform::FilePicker> picker,
                                                                std::shared_ptr<const WorkbenchStyleService> service,
                                                                QWidget* parent) {
    if (!picker) co_return std::nullopt;
    QPointer screen(parent);
    platform::FilePickRequest request{.title = QStringLiteral("选择参考图"),
                                      .extensions = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                                     QStringLiteral("webp")},
                                      .filterName = QStringLiteral("图片")};
    const auto picked = co_await picker->pickFiles(request, parent);
    if (!picked || picked->isEmpty()) co_return std::nullopt;
    QFile file(picked->first());
    if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) co_return std::nullopt;
    std::optional<QString> url;
    QString failure;
    try {
        url = co_await service->uploadReferenceImage(QFileInfo(file.fileName()).fileName(), bytes);
    } catch (const AppError& error) {
        failure = error.userMessage();
    } catch (...) {
        failure = AppUserFacingError::forKind(AppErrorKind::unexpected).message;
    }
    if (!failure.isEmpty() && screen) showErrorToast(screen, failure);
    co_return url;
}

void refreshWorkbenchStyles(platform::ProviderRef ref) {
    ref.invalidate(workbenchStyleCatalogueProvider);
    ref.invalidate(workbenchCustomStylesProvider);
}

StyleController makeStyleController(platform::ProviderRef ref, WorkbenchController& controller) {
    auto service = ref.read(workbenchStyleServiceProvider);
    auto observer = [ref]() -> std::shared_ptr<const WorkbenchTaskObserver> {
        return ref.mounted() ? ref.read(workbenchTaskObserverProvider) : nullptr;
    };
    return StyleController({.target = controller.commitTarget().shared_from_this(),
                            .create = [service](WorkbenchStyleCreateRequest request) { return service->createStyle(request); },
                            .remove = [service](std::int64_t id) { return service->deleteStyle(id); },
                            .observer = supervisedStyleReferenceObserver(observer),
                            .refreshWorkbenchData = [ref] { refreshWorkbenchStyles(ref); },
                            .newClientMutationId = generateUuidV4});
}

}  // namespace corvane

namespace corvane {
namespace {

QCoro::Task<void> chooseStyle(std::shared_ptr<ProjectGenerationSettingsCommands> commands, QPointer<QWidget> screen,
                              StylePickerEntry entry) {
    // Named, not a temporary of the co_await: GCC 12 may destroy such a temporary twice.
    WorkbenchVisualStyle style{.styleId = entry.styleId, .name = entry.name, .prompt = entry.prompt,
                               .imageUrl = entry.imageUrl, .isCustom = entry.isCustom};
    auto choosing = commands->chooseProjectVisualStyle(std::move(style));
    const WorkbenchCommandOutcome<> outcome = co_await std::move(choosing);
    if (const auto text = commandOutcomeMessage(outcome); text && screen) showErrorToast(screen, *text);
}

// The catalogue once the store has loaded it (empty when its load failed).
QCoro::Task<WorkbenchStyleCatalogue> loadedCatalogue(platform::ProviderRef ref) {
    const std::shared_ptr<WorkbenchStyleCatalogueStore> store = ref.read(workbenchStyleCatalogueProvider);
    // Named values only around the waits: GCC 12 may destroy a temporary of a coroutine twice.
    while (store->state().status == WorkbenchStyleCatalogueLoad::Status::loading) {
        auto changed = qCoro(store.get(), &platform::NotifierBase::changed);
        co_await std::move(changed);
    }
    WorkbenchStyleCatalogue catalogue;
    if (store->state().catalogue) catalogue = *store->state().catalogue;
    co_return catalogue;
}

// A style saved from the picker's create card shows in the open picker.
QCoro::Task<void> showSavedStyleIn(platform::ProviderRef ref, QPointer<StylePicker> picker) {
    auto loading = loadedCatalogue(ref);
    const WorkbenchStyleCatalogue catalogue = co_await std::move(loading);
    if (picker) picker->setTabs(buildStylePickerTabs(catalogue));
}

QCoro::Task<bool> saveStyleThen(std::shared_ptr<StyleController> style, QString name, QString prompt, bool generate,
                                std::optional<std::int64_t> model, QString url, std::function<void()> onSaved) {
    auto saving = style->saveStyle(std::move(name), std::move(prompt), generate, model, std::move(url));
    const bool saved = co_await std::move(saving);
    if (saved && onSaved) onSaved();
    co_return saved;
}

}  // namespace

void showWorkbenchCustomStyleDialog(QWidget* context, platform::ProviderRef ref,
                                    std::shared_ptr<WorkbenchController> controller, std::function<void()> onSaved) {
    auto style = std::make_shared<StyleController>(makeStyleController(ref, *controller));
    auto picker = ref.read(workbenchStyleImagePickerProvider);
    auto service = ref.read(workbenchStyleServiceProvider);
    QPointer<QWidget> screen(context);
    const auto settings = controller->currentState().generationSettings;
    showCustomStyleDialog(
        context, {.save = [style, onSaved](QString name, QString prompt, bool generate,
                                           std::optional<std::int64_t> model, QString url) {
                      return saveStyleThen(style, std::move(name), std::move(prompt), generate, model, std::move(url),
                                           onSaved);
                  },
                  .uploadReference = [picker, service, screen] {
                      return pickAndUploadStyleReference(picker, service, screen.data());
                  },
                  .imageModelId = settings ? std::optional(settings->imageModelId) : std::nullopt});
}

QCoro::Task<void> showWorkbenchStylePicker(QWidget* context, platform::ProviderRef ref,
                                           std::shared_ptr<WorkbenchController> controller) {
    QPointer<QWidget> screen(context);
    refreshWorkbenchStyles(ref);
    auto loading = loadedCatalogue(ref);
    const WorkbenchStyleCatalogue catalogue = co_await std::move(loading);
    if (!screen) co_return;
    const WorkbenchState state = controller->currentState();
    std::optional<std::int64_t> selected;
    if (state.generationSettings) selected = state.generationSettings->styleId;
    auto style = std::make_shared<StyleController>(makeStyleController(ref, *controller));
    auto commands = pageSettingsCommands(ref, *controller);
    auto shown = std::make_shared<QPointer<StylePicker>>();
    *shown = showStylePickerDialog(
        context, buildStylePickerTabs(catalogue), selected,
        {.choose = [commands, screen](const StylePickerEntry& entry) { chooseStyle(commands, screen, entry); },
         .remove = [style](std::int64_t id) { return style->deleteStyle(id); },
         .create = [screen, ref, controller, shown] {
             if (!screen) return;
             showWorkbenchCustomStyleDialog(screen, ref, controller, [ref, shown] { runInZone(showSavedStyleIn(ref, *shown)); });
         }});
}

}  // namespace corvane
