/*
 * Loads the toolkit's Chinese catalogue and installs it on the application, where the translator
 * stays as a named child that marks the work as done for later calls.
 */
#include "app/ui/toolkit_translations.h"

#include "platform/logger.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace corvane {

namespace {

const QString kTranslatorName = QStringLiteral("toolkit-translations");
const QString kCatalog = QStringLiteral("qtbase_zh_CN");

}  // namespace

bool loadToolkitTranslations(QCoreApplication& application) {
    if (application.findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly)) return true;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // On failure the unique_ptr frees the translator and no named child is left, so a later call
    // tries again.
    if (!translator->load(kCatalog, folder)) {
        platform::logWarning(QStringLiteral("startup.toolkit_translations"),
                             QStringLiteral("no ") + kCatalog + QStringLiteral(" in ") + folder);
        return false;
    }
    translator->setObjectName(kTranslatorName);
    translator->setParent(&application);
    // The application owns the translator since setParent(), so the unique_ptr has to let go or it
    // would be deleted twice.
    QCoreApplication::installTranslator(translator.release());
    return true;
}

}  // namespace corvane
