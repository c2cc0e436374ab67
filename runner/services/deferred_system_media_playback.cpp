/*
 * Opens the system player's module at the first createPlayer call and passes that call and later
 * ones to the playback object the module makes. A failed opening is remembered, and createPlayer
 * then returns null.
 */
#include "runner/services/deferred_system_media_playback.h"

#include "platform/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace corvane::runner {

namespace {

const QString kTag = QStringLiteral("system_media");
using Factory = platform::SystemMediaPlayback* (*)();

}  // namespace

QString DeferredSystemMediaPlayback::builtModulePath() {
    // Beside the program when installed; else where the build put it.
    const QString beside = QDir(QCoreApplication::applicationDirPath())
                               .filePath(QFileInfo(QString::fromUtf8(CORVANE_SYSTEM_MEDIA_MODULE)).fileName());
    return QFileInfo::exists(beside) ? beside : QString::fromUtf8(CORVANE_SYSTEM_MEDIA_MODULE);
}

DeferredSystemMediaPlayback::DeferredSystemMediaPlayback(QString module) : m_module(std::move(module)) {}

std::unique_ptr<platform::SystemMediaPlayer> DeferredSystemMediaPlayback::createPlayer() {
    if (!m_tried) {
        // Set before the attempt, so a module that cannot be opened is tried and logged once, not
        // at each call.
        m_tried = true;
        // Kept loaded for the rest of the process: its players' code lives there.
        QLibrary library(m_module.isEmpty() ? builtModulePath() : m_module);
        // resolve loads the library when needed and gives null if the file or the symbol is
        // missing. The name must match the module's extern "C" function exactly.
        const auto create = reinterpret_cast<Factory>(library.resolve("corvaneCreateSystemMediaPlayback"));
        if (create) {
            m_playback.reset(create());
        } else {
            platform::logWarning(kTag, QStringLiteral("The system player could not be opened: ") + library.errorString());
        }
    }
    return m_playback ? m_playback->createPlayer() : nullptr;
}

}  // namespace corvane::runner
