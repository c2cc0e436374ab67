/*
 * Drives a file dialog through the Qt event loop and checks which file name comes back when the
 * user just presses Enter. Each case builds a request, starts savePath, waits for a visible
 * dialog, sends it Return and awaits the path. The cases share one panel object and one parent
 * window, so a dialog has to be gone before the next case starts.
 */
#include "platform/qt_file_dialogs.h"

#include "tests/support/await_task.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

// Searches the top-level widgets because savePath hands back a task, not the dialog. Hidden
// dialogs are passed over, so null means none is on screen.
QFileDialog* shownFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// The name the user accepts with Enter is the one the app suggested: the dialog's filter must not
// swap its extension for the filter's first one.
TEST(SavePanelTest, EnterSavesUnderTheSuggestedNameWhateverTheFilterOrder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
    struct Case {
        QString suggested;
        QStringList extensions;
        QString expected;
    };
    // The png case has jpg as the filter's first extension, so a swap would yield 林夏.jpg. JPEG
    // must also keep its capitals.
    const std::vector<Case> cases{
        {QStringLiteral("林夏.png"), images, QStringLiteral("林夏.png")},
        {QStringLiteral("林夏.jpg"), images, QStringLiteral("林夏.jpg")},
        {QStringLiteral("林夏.JPEG"), images, QStringLiteral("林夏.JPEG")},
        {QStringLiteral("旧信重现.mp4"), {QStringLiteral("mp4")}, QStringLiteral("旧信重现.mp4")},
    };
    QtFilePanels panels;
    QWidget parent;
    parent.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested.toStdString());
        SavePanelRequest request;
        request.title = QStringLiteral("保存");
        request.directory = folder.path();
        request.suggestedName = c.suggested;
        request.filterName = QStringLiteral("Files");
        request.extensions = c.extensions;
        auto saving = panels.savePath(request, &parent);
        ASSERT_TRUE(testing::waitUntil([] { return shownFileDialog() != nullptr; }));
        QTest::keyClick(shownFileDialog(), Qt::Key_Return);
        const std::optional<QString> path = testing::awaitTask(saving);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(QFileInfo(*path).fileName().toStdString(), c.expected.toStdString());
        // Otherwise the next case could find this dialog still visible and send its key press
        // there.
        ASSERT_TRUE(testing::waitUntil([] { return shownFileDialog() == nullptr; }));
    }
}

}  // namespace
}  // namespace corvane::platform
