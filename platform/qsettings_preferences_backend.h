#pragma once

#include "platform/preferences_backend.h"

#include <QString>

#include <memory>
#include <optional>

namespace corvane::platform {

// Preferences in one QSettings file. The file is JSON, so integers, reals, truth values, texts
// and lists of texts come back as the kind they were stored as on every platform (an ini file
// would turn them all into text).
//
// A file that is not such a JSON object (cut short, overwritten, edited by hand) would stop every
// start of the app; readAll moves it aside as "<file>.damaged" (the last one kept), reads no
// preferences and says where it kept it (damagedStoreKeptAt). The next write starts a new file.
class QSettingsPreferencesBackend : public PreferencesBackend {
public:
    // Preferences kept in filePath; tests use a file in a temporary folder.
    explicit QSettingsPreferencesBackend(QString filePath);

    // The app's usual per-user settings location, named after the application's organisation
    // and application names.
    static std::unique_ptr<QSettingsPreferencesBackend> forCurrentUser();

    QCoro::Task<PreferenceMap> readAll() override;
    QCoro::Task<bool> set(QString key, PreferenceValue value) override;
    QCoro::Task<bool> remove(QString key) override;
    std::optional<QString> damagedStoreKeptAt() const override { return m_damagedKeptAt; }

    const QString& filePath() const { return m_filePath; }

private:
    void setAsideDamagedFile();

    QString m_filePath;
    std::optional<QString> m_damagedKeptAt;
    // The damaged file could not be moved: it stays, unread and never written over.
    bool m_damagedInPlace = false;
};

}  // namespace corvane::platform
