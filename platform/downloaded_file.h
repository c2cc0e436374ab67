#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace corvane::platform {

// A downloaded body waiting in a temporary file for the user to say where it goes. Copies share
// the file; it is removed when the last copy is dropped without having been saved.
class DownloadedFile {
public:
    DownloadedFile() = default;

    // A new empty file in the folder (empty: the system's temporary folder); a null file when
    // none can be made.
    static DownloadedFile createTemporary(const QString& folder = {});

    bool isNull() const { return !m_state; }
    QString path() const;
    qint64 size() const;
    bool isEmpty() const { return size() <= 0; }
    // At most maxBytes from the start.
    QByteArray readHead(qint64 maxBytes) const;
    // The whole file, when it holds no more than maxBytes; none otherwise.
    std::optional<QByteArray> readAllUpTo(qint64 maxBytes) const;

    // Moves the file to target, replacing what is there: a rename where target lies on the same
    // volume, else a copy through QSaveFile, so target is either whole or as it was. False when
    // it could not be saved; the temporary file then stays until dropped.
    bool saveTo(const QString& target);
    bool isSaved() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace corvane::platform
