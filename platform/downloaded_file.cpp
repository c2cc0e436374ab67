#include "platform/downloaded_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace corvane::platform {

struct DownloadedFile::State {
    QString path;
    bool saved = false;

    ~State() {
        if (!saved) QFile::remove(path);
    }
};

namespace {

constexpr qint64 kCopyChunk = 256 * 1024;

bool copyWhole(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunk);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) return false;
        if (target.write(chunk) != chunk.size()) return false;
    }
    return target.commit();
}

}  // namespace

DownloadedFile DownloadedFile::createTemporary(const QString& folder) {
    const QDir in = folder.isEmpty() ? QDir::temp() : QDir(folder);
    QTemporaryFile file(in.filePath(QStringLiteral("corvane-download-XXXXXX")));
    file.setAutoRemove(false);
    if (!file.open()) return {};
    file.close();
    DownloadedFile made;
    made.m_state = std::make_shared<State>();
    made.m_state->path = file.fileName();
    return made;
}

QString DownloadedFile::path() const { return m_state ? m_state->path : QString(); }

qint64 DownloadedFile::size() const { return m_state ? QFileInfo(m_state->path).size() : 0; }

QByteArray DownloadedFile::readHead(qint64 maxBytes) const {
    if (!m_state) return {};
    QFile file(m_state->path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(maxBytes);
}

std::optional<QByteArray> DownloadedFile::readAllUpTo(qint64 maxBytes) const {
    if (size() > maxBytes) return std::nullopt;
    QByteArray bytes = readHead(maxBytes + 1);
    if (bytes.size() > maxBytes) return std::nullopt;
    return bytes;
}

bool DownloadedFile::saveTo(const QString& target) {
    if (!m_state || m_state->saved || target.isEmpty() || QFileInfo(target).isDir()) return false;
    // An atomic rename replaces a file the user chose to overwrite; across volumes it fails
    // (QFile::rename would then copy in place, leaving half a file when the copy breaks off).
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(m_state->path).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), failed);
    if (!failed) {
        // The temporary file was private to the user while it downloaded; the saved one is theirs
        // to share, as a file they made themselves would be.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                          QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        m_state->saved = true;
        return true;
    }
    if (!copyWhole(m_state->path, target)) return false;
    QFile::remove(m_state->path);
    m_state->saved = true;
    return true;
}

bool DownloadedFile::isSaved() const { return m_state && m_state->saved; }

}  // namespace corvane::platform
