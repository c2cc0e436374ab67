#include "app/workbench/assets/style_providers.h"

#include "app/core/app_error.h"
#include "app/ui/toast/app_toast.h"
#include "app/workbench/assets/custom_style_dialog.h"
#include "app/workbench/assets/project_generation_settings_commands.h"
#include "app/workbench/assets/style_picker_dialog.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_providers.h"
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
        auto catalogue = co_await service->fetchStyles();
        next = {.status = WorkbenchStyleCatalogueLoad::Status::loaded, .catalogue = std::move(catalogue)};
    } catch (const std::exception& error) {
        next = {.status = WorkbenchStyleCatalogueLoad::Status::failed, .errorMessage = QString::fromUtf8(error.what())};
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

void refreshWorkbenchStyles(platform::ProviderScope& scope) {
    scope.invalidate(workbenchStyleCatalogueProvider);
    scope.invalidate(workbenchCustomStylesProvider);
}

StyleController makeStyleController(platform::ProviderScope& scope, WorkbenchController& controller) {
    auto service = scope.read(workbenchStyleServiceProvider);
    auto clock = scope.read(workbenchClockProvider);
    auto api = scope.read(workbenchV2ApiHandleProvider)->client;
    return StyleController({.target = controller.commitTarget().shared_from_this(),
                            .create = [service](WorkbenchStyleCreateRequest request) { return service->createStyle(request); },
                            .remove = [service](std::int64_t id) { return service->deleteStyle(id); },
                            .observer = pollingStyleReferenceObserver(std::move(api), std::move(clock)),
                            .refreshWorkbenchData = [&scope] { refreshWorkbenchStyles(scope); },
                            .newClientMutationId = generateUuidV4});
}

}  // namespace corvane

namespace corvane {
namespace {

QCoro::Task<void> chooseStyle(std::shared_ptr<ProjectGenerationSettingsCommands> commands, QPointer<QWidget> screen,
                              StylePickerEntry entry) {
    const auto outcome = co_await commands->chooseProjectVisualStyle(
        {.styleId = entry.styleId, .name = entry.name, .prompt = entry.prompt, .imageUrl = entry.imageUrl,
         .isCustom = entry.isCustom});
    if (const auto text = commandOutcomeMessage(outcome); text && screen) showErrorToast(screen, *text);
}

}  // namespace

void showWorkbenchCustomStyleDialog(QWidget* context, platform::ProviderScope& scope,
                                    std::shared_ptr<WorkbenchController> controller) {
    auto style = std::make_shared<StyleController>(makeStyleController(scope, *controller));
    auto picker = scope.read(workbenchStyleImagePickerProvider);
    auto service = scope.read(workbenchStyleServiceProvider);
    QPointer<QWidget> screen(context);
    const auto settings = controller->currentState().generationSettings;
    showCustomStyleDialog(
        context, {.save = [style](QString name, QString prompt, bool generate, std::optional<std::int64_t> model,
                                  QString url) { return style->saveStyle(name, prompt, generate, model, url); },
                  .uploadReference = [picker, service, screen] {
                      return pickAndUploadStyleReference(picker, service, screen.data());
                  },
                  .imageModelId = settings ? std::optional(settings->imageModelId) : std::nullopt});
}

QCoro::Task<void> showWorkbenchStylePicker(QWidget* context, platform::ProviderScope& scope,
                                           std::shared_ptr<WorkbenchController> controller) {
    QPointer<QWidget> screen(context);
    refreshWorkbenchStyles(scope);
    auto store = scope.read(workbenchStyleCatalogueProvider);
    while (store->state().status == WorkbenchStyleCatalogueLoad::Status::loading) {
        co_await qCoro(store.get(), &platform::NotifierBase::changed);
    }
    if (!screen) co_return;
    const auto catalogue = store->state().catalogue.value_or(WorkbenchStyleCatalogue{});
    const WorkbenchState state = controller->currentState();
    const auto selected = state.generationSettings ? state.generationSettings->styleId : std::nullopt;
    auto style = std::make_shared<StyleController>(makeStyleController(scope, *controller));
    auto commands = std::make_shared<ProjectGenerationSettingsCommands>(
        controller->commitTarget().shared_from_this(), *scope.read(projectContextSaveServiceProvider));
    platform::ProviderScope* scopePointer = &scope;
    showStylePickerDialog(context, buildStylePickerTabs(catalogue), selected,
                          {.choose = [commands, screen](const StylePickerEntry& entry) { chooseStyle(commands, screen, entry); },
                           .remove = [style](std::int64_t id) { return style->deleteStyle(id); },
                           .create = [screen, scopePointer, controller] {
                               if (screen) showWorkbenchCustomStyleDialog(screen, *scopePointer, controller);
                           }});
}

}  // namespace corvane
