/*
 * Takes a script file from the home page into a new workbench project. The import runs behind the
 * sign-in gate: it picks a file, reads and checks it, and only then starts a new entry, so a
 * refused file never replaces the current draft. The entry hooks then make the project, and the
 * router opens it. createProjectForImportedScript holds the project step: it waits for the
 * controller, makes the project, stores the file under its id and saves the title. After each wait
 * the page or the scope is checked again before it is used.
 */
#include "app/shell/home/script_import.h"

#include "app/shell/navigation/workbench_entry.h"
#include "app/core/app_exceptions.h"
#include "app/workbench/core/pending_script_uploads.h"
#include "app/workbench/core/workbench_project_title_save.h"
#include "app/workbench/core/workbench_controller.h"
#include "app/workbench/core/workbench_controller_providers.h"
#include "app/shell/routes_login_gate.h"
#include "platform/logger.h"
#include "platform/qt_file_dialogs.h"
#include "platform/router.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace corvane {

namespace {

// Takes what follows the last dot, in lower case, so "Act.One.TXT" counts as "txt".
QString extensionOf(const QString& path) { return QFileInfo(path).suffix().toLower(); }

}  // namespace

QString projectTitleFromFileName(const QString& fileName) {
    const QString name = fileName.trimmed();
    if (name.isEmpty()) return QStringLiteral("未命名短剧");
    const auto dot = name.indexOf(u'.');
    // Covers both no dot (-1) and a leading dot (0), where cutting would leave an empty title.
    // "ep1.final.md" has its first dot at 3 and gives "ep1".
    if (dot <= 0) return name;
    return name.left(dot);
}

QCoro::Task<std::optional<qint64>> createProjectForImportedScript(platform::ProviderRef ref, PickedScriptFile file) {
    const auto controller = ref.read(workbenchControllerProvider, 0);
    auto building = controller->ready();
    co_await std::move(building);
    // The scope may have ended during the wait above, so ref is checked before it is read again.
    // An empty file stops here, before any project is made.
    if (file.bytes.isEmpty() || !ref.mounted()) co_return std::nullopt;
    const QString title = projectTitleFromFileName(file.fileName);
    auto ensuring = controller->ensureWorkbenchProject(WorkbenchProjectCreateSource::upload, title);
    const std::optional<std::int64_t> projectId = co_await std::move(ensuring);
    if (!projectId || !ref.mounted()) co_return std::nullopt;
    // The file is stored before the title is saved, because that save suspends and the file must
    // not depend on how it ends.
    ref.read(pendingScriptImportsProvider)->put(*projectId, {.fileName = file.fileName, .bytes = file.bytes});
    // A new project is created without a title: without this rename the project list would
    // show it unnamed. The project and its file stand even when the rename fails.
    try {
        auto saving = saveProjectTitle(controller, ref, title);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        platform::logDebug(QStringLiteral("home.import_script.title_failed"), exceptionText(error));
    }
    co_return projectId;
}

QString ScriptFileRead::errorMessage() const {
    switch (status) {
    case Status::ok:
    case Status::empty:
        return {};
    case Status::wrongType:
        return kScriptFileTypeMessage;
    case Status::unreadable:
        return kScriptFileUnreadableMessage;
    case Status::tooLarge:
        return kScriptFileTooLargeMessage;
    }
    // The switch has no default, so a compiler can warn about a status it does not handle; this
    // return serves a value outside the enumerators.
    return kScriptFileUnreadableMessage;
}

ScriptFileRead readScriptFile(const QString& path) {
    using Status = ScriptFileRead::Status;
    const QString extension = extensionOf(path);
    if (extension != QLatin1String("txt") && extension != QLatin1String("md")) return {.status = Status::wrongType};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {.status = Status::unreadable};
    // Checked before reading, so a huge file is not loaded just to be refused. Exactly 2097152
    // bytes still pass; 2097153 do not.
    if (file.size() > kMaxScriptFileBytes) return {.status = Status::tooLarge};
    // Read one byte past the limit: a file that grew after the size check is still refused.
    QByteArray bytes = file.read(kMaxScriptFileBytes + 1);
    // This must come before the empty check: a failed read can give an empty array, which would
    // pass for an empty file and end without a message.
    if (file.error() != QFileDevice::NoError) return {.status = Status::unreadable};
    if (bytes.size() > kMaxScriptFileBytes) return {.status = Status::tooLarge};
    if (bytes.isEmpty()) return {.status = Status::empty};
    return {.status = Status::ok, .file = PickedScriptFile{.fileName = QFileInfo(path).fileName(), .bytes = std::move(bytes)}};
}

const platform::Provider<platform::FilePicker> scriptFilePickerProvider{
    QStringLiteral("scriptFilePicker"),
    [](platform::ProviderRef&) -> std::shared_ptr<platform::FilePicker> { return std::make_shared<platform::QtFilePicker>(); }};

QCoro::Task<void> importScriptFromHome(QWidget* page, platform::ProviderRef ref) {
    QPointer<QWidget> mounted(page);
    auto import = [mounted, ref]() -> QCoro::Task<void> {
        // The sign-in may have taken a while, so the page is checked before a dialog is opened
        // over it.
        if (!mounted) co_return;
        const auto toast = ref.read(shellToastPresenterProvider);
        const auto picker = ref.read(scriptFilePickerProvider);
        platform::FilePickRequest request;
        request.title = QStringLiteral("上传剧本");
        request.extensions = QStringList{QStringLiteral("txt"), QStringLiteral("md")};
        request.filterName = kScriptFileFilterName;
        const auto picked = co_await picker->pickFiles(request, mounted);
        // A cancelled pick and an empty list both end here without a toast. Of several paths only
        // the first would be read.
        if (!mounted || !picked || picked->isEmpty()) co_return;
        const auto read = readScriptFile(picked->first());
        if (read.status != ScriptFileRead::Status::ok) {
            // An empty file has no message, so the import stops without a toast.
            if (const QString message = read.errorMessage(); !message.isEmpty()) {
                (*toast)(mounted, {.tone = AppFeedbackTone::error, .message = message});
            }
            co_return;
        }

        const QString userId = requireWorkbenchUserId(ref);
        const auto hooks = ref.read(workbenchEntryHooksProvider);
        const auto entry = co_await hooks->startNewEntry(userId);
        if (!mounted) co_return;
        // Two kinds end the import: superseded silently, failed with a toast. The other two go on
        // to make the project, projectInvalid after a warning, since a draft is open in that case
        // as well.
        switch (entry.kind) {
        case WorkbenchSessionTakeoverResult::Kind::superseded:
            co_return;
        case WorkbenchSessionTakeoverResult::Kind::failed:
            (*toast)(mounted, {.tone = AppFeedbackTone::error,
                               .message = (entry.error ? entry.error : unexpectedAppError())->userMessage()});
            co_return;
        case WorkbenchSessionTakeoverResult::Kind::projectInvalid:
            (*toast)(mounted, {.tone = AppFeedbackTone::warning,
                               .message = draftOpenedAfterFailureMessage(entry.error ? *entry.error : *unexpectedAppError())});
            break;
        case WorkbenchSessionTakeoverResult::Kind::takenOver:
            break;
        }

        // The file is set here because each status other than ok has already returned.
        const auto projectId = co_await hooks->createProjectForImportedScript(*read.file);
        if (!mounted) co_return;
        if (!projectId) {
            (*toast)(mounted, {.tone = AppFeedbackTone::error, .message = kScriptImportFailedMessage});
            co_return;
        }
        if (auto* router = platform::Router::of(mounted)) navigateToWorkbenchProject(*router, projectId, true);
    };
    co_await ensureSignedInThen(page, ref, import);
}

}  // namespace corvane
