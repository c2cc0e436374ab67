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
    : WorkbenchStyleListNotifier(WorkbenchStyleCatalogueLoad{}), m_service(std::move(service)) {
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

const platform::Provider<WorkbenchStyleListNotifier> workbenchStyleListProvider{
    QStringLiteral("workbenchStyleList"), [](platform::ProviderRef& ref) {
        auto list = std::make_shared<WorkbenchStyleListNotifier>(ref.read(workbenchStyleCatalogueProvider)->state());
        std::weak_ptr<WorkbenchStyleListNotifier> weak = list;
        ref.listen(workbenchStyleCatalogueProvider, [weak](WorkbenchStyleCatalogueStore& store) {
            const auto alive = weak.lock();
            if (!alive) return;
            WorkbenchStyleCatalogueLoad next = store.state();
            // A reload keeps the styles shown until its answer replaces them.
            if (!next.catalogue) next.catalogue = alive->state().catalogue;
            alive->setState(std::move(next));
        });
        return list;
    }};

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

// The project's style from the option the picker applied, as the catalogue describes it.
std::optional<WorkbenchVisualStyle> visualStyleOf(const WorkbenchStyleCatalogueLoad& load, const WorkbenchStyleOption& option) {
    if (!load.catalogue) return std::nullopt;
    for (const auto& tab : buildStylePickerTabs(*load.catalogue))
        for (const auto& entry : tab.entries)
            if (QString::number(entry.styleId) == option.id)
                return WorkbenchVisualStyle{.styleId = entry.styleId, .name = entry.name, .prompt = entry.prompt,
                                            .imageUrl = entry.imageUrl, .isCustom = entry.isCustom};
    return std::nullopt;
}

QCoro::Task<void> chooseStyle(std::shared_ptr<ProjectGenerationSettingsCommands> commands, QPointer<QWidget> screen,
                              WorkbenchVisualStyle style) {
    auto choosing = commands->chooseProjectVisualStyle(std::move(style));
    const WorkbenchCommandOutcome<> outcome = co_await std::move(choosing);
    if (const auto text = commandOutcomeMessage(outcome); text && screen) showErrorToast(screen, *text);
}

QCoro::Task<bool> saveStyleThen(std::shared_ptr<StyleController> style, QString name, QString prompt, bool generate,
                                std::optional<std::int64_t> model, QString url, std::function<void()> onSaved) {
    auto saving = style->saveStyle(std::move(name), std::move(prompt), generate, model, std::move(url));
    const bool saved = co_await std::move(saving);
    if (saved && onSaved) onSaved();
    co_return saved;
}

QCoro::Task<QString> uploadStyleReference(std::shared_ptr<const WorkbenchStyleService> service, QString fileName,
                                          QByteArray bytes) {
    QString url = co_await service->uploadReferenceImage(std::move(fileName), std::move(bytes));
    co_return url;
}

}  // namespace

void showWorkbenchCustomStyleDialog(QWidget* context, platform::ProviderRef ref,
                                    std::shared_ptr<WorkbenchController> controller, std::function<void()> onSaved) {
    auto style = std::make_shared<StyleController>(makeStyleController(ref, *controller));
    auto service = ref.read(workbenchStyleServiceProvider);
    showCustomStyleDialog(
        context, {.save = [style, onSaved](QString name, QString prompt, bool generate,
                                           std::optional<std::int64_t> model, QString url) {
                      return saveStyleThen(style, std::move(name), std::move(prompt), generate, model, std::move(url),
                                           onSaved);
                  },
                  .upload = [service](QString fileName, QByteArray bytes) {
                      return uploadStyleReference(service, std::move(fileName), std::move(bytes));
                  },
                  .picker = ref.read(workbenchStyleImagePickerProvider),
                  .settings = ref.read(workbenchStyleListProvider)});
}

QCoro::Task<void> showWorkbenchStylePicker(QWidget* context, platform::ProviderRef ref,
                                           std::shared_ptr<WorkbenchController> controller) {
    QPointer<QWidget> screen(context);
    refreshWorkbenchStyles(ref);
    const WorkbenchState state = controller->currentState();
    std::optional<std::int64_t> current;
    if (state.generationSettings) current = state.generationSettings->styleId;
    auto style = std::make_shared<StyleController>(makeStyleController(ref, *controller));
    auto commands = pageSettingsCommands(ref, *controller);
    auto list = ref.read(workbenchStyleListProvider);
    std::weak_ptr<WorkbenchStyleListNotifier> weakList = list;
    showStylePickerDialog(
        context, list, current,
        {.apply = [commands, screen, weakList](const WorkbenchStyleOption& option) {
             const auto alive = weakList.lock();
             if (!alive) return;
             if (auto chosen = visualStyleOf(alive->state(), option)) runInZone(chooseStyle(commands, screen, *chosen));
         },
         .remove = [style](std::int64_t id) { return style->deleteStyle(id); },
         .create = [screen, ref, controller] {
             if (screen) showWorkbenchCustomStyleDialog(screen, ref, controller);
         },
         .retry = [ref] { refreshWorkbenchStyles(ref); }});
    co_return;
}

}  // namespace corvane
