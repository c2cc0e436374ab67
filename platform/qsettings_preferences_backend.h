#pragma once

#include "platform/preferences_backend.h"

#include <QString>

#include <memory>

namespace corvane::platform {

// Preferences in one QSettings file. The file is JSON, so integers, reals, truth values, texts
// and lists of texts come back as the kind they were stored as on every platform (an ini file
// would turn them all into text).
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

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

}  // namespace corvane::platform
