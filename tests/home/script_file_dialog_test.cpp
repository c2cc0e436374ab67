/*
 * Drives the script upload from the home page's button through the real file dialog, checks its
 * texts, filter and mode, then cancels. The dialog is found among the application's top-level
 * widgets, so each step that opens or closes it is awaited by polling. After the cancel, the
 * harness's journal, toasts and route show whether anything was started.
 */
#include "app/shell/home/home_page.h"
#include "app/shell/home/home_start_actions.h"
#include "app/startup_sequence.h"
#include "platform/router.h"
#include "tests/home/home_test_support.h"
#include "tests/ui/shell_test_support.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::HomeHarness;

QFileDialog* shownFileDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Top-level widgets include hidden ones, so visibility is part of the test; a closed
        // dialog that still exists counts as gone.
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// "上传剧本" opens the app's file dialog as the user meets it: in Chinese, offering script files
// by name, and a cancel leaves the page as it was. Set CORVANE_SCREENSHOTS to a folder to keep
// a picture of it.
TEST(ScriptFileDialogTest, UploadScriptOpensAChineseDialogForScriptFilesAndCancelDoesNothing) {
    testing::ScopedReducedMotion still;
    ensureWidgetBinding();  // start-up's toolkit step: the toolkit's translations
    // The system picker replaces the preset answers that the import tests use. Signing in comes
    // next because a signed-out user meets the login before the picker.
    HomeHarness harness({.flags = {}, .loginSucceeds = false, .systemFilePicker = true});
    harness.signIn();
    QWidget* window = harness.showApp(1440, 900);
    ASSERT_TRUE(corvane::testing::waitUntilExposed(window));
    ASSERT_TRUE(harness.waitForHomeContent());

    testing::clickInWindow(harness.homePage()->startActions()->uploadScriptButton());
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (dialog = shownFileDialog()) != nullptr; }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("上传剧本"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("剧本文件 (*.txt *.md)")});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));

    // Unset and empty both skip the picture. The folder must already exist, as saving does not
    // create it.
    if (const QString folder = qEnvironmentVariable("CORVANE_SCREENSHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(QDir(folder).filePath(QStringLiteral("script-file-dialog.png"))));
    }

    testing::clickInWindow(cancel);
    ASSERT_TRUE(testing::waitUntil([] { return shownFileDialog() == nullptr; }));
    // Lets work queued by the closing dialog run, so that a wrongly started import could show up
    // below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness.journal->entryCalls().isEmpty()) << "a cancelled pick starts nothing";
    EXPECT_TRUE(harness.toasts->isEmpty());
    EXPECT_EQ(harness.router().location(), QStringLiteral("/"));
}

}  // namespace
}  // namespace corvane
