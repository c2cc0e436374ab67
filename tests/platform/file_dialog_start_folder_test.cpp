/*
 * Checks which folder a file dialog opens in: the one asked for, else the last one used if it
 * still exists, else the one that suits the file extensions, else the home folder. ScopedHome
 * points HOME and XDG_CONFIG_HOME at a temporary folder for the length of a test, so the standard
 * folders resolve to ones the test creates.
 */
#include "platform/qt_file_dialogs.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

// A home of its own, so the user's folders are the test's.
class ScopedHome {
public:
    // Members initialise in declaration order, so the temporary folder exists and the old values
    // are saved before the body overwrites the variables.
    ScopedHome() : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~ScopedHome() {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    void make(const QString& name) const { QDir().mkpath(path(name)); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_config;
};

TEST(FileDialogStartFolderTest, TheAskedFolderThenTheLastOneThenWhereFilesOfTheKindLive) {
    ScopedHome home;
    // The folder "gone" is not created, so the case that names it as last used falls through to
    // Pictures.
    for (const char* name : {"Pictures", "Videos", "Documents", "last"}) home.make(QString::fromLatin1(name));
    // The upper-case JPG must still count as an image in the cases that expect Pictures.
    const QStringList images{QStringLiteral("png"), QStringLiteral("JPG")};
    const QStringList scripts{QStringLiteral("txt"), QStringLiteral("md")};
    struct Case {
        const char* name;
        QString asked;
        QString lastUsed;
        QStringList extensions;
        QString expected;
    };
    const std::vector<Case> cases{
        {"the asked folder wins", QStringLiteral("/tmp"), home.path(QStringLiteral("last")), images, QStringLiteral("/tmp")},
        {"then the last folder used", {}, home.path(QStringLiteral("last")), scripts, home.path(QStringLiteral("last"))},
        {"a last folder that is gone", {}, home.path(QStringLiteral("gone")), images, home.path(QStringLiteral("Pictures"))},
        {"images open in pictures", {}, {}, images, home.path(QStringLiteral("Pictures"))},
        {"videos open in videos", {}, {}, {QStringLiteral("mp4")}, home.path(QStringLiteral("Videos"))},
        {"scripts open in documents", {}, {}, scripts, home.path(QStringLiteral("Documents"))},
        {"any file opens in documents", {}, {}, {}, home.path(QStringLiteral("Documents"))},
        {"a mixed list is not images", {}, {}, {QStringLiteral("png"), QStringLiteral("txt")},
         home.path(QStringLiteral("Documents"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileDialogStartFolder(c.asked, c.lastUsed, c.extensions), c.expected);
    }
}

TEST(FileDialogStartFolderTest, WithoutTheUsersFoldersTheHomeFolderNotTheWorkingOne) {
    ScopedHome home;
    EXPECT_EQ(fileDialogStartFolder({}, {}, {QStringLiteral("png")}), QDir::homePath());
    // path({}) ends in a slash, which absolutePath() drops so that the two strings can match.
    EXPECT_EQ(QDir::homePath(), QDir(home.path({})).absolutePath());
}

}  // namespace
}  // namespace corvane::platform
