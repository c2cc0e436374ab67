#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // CTest sets this too; a test binary run by hand must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // As the program: no Qt::AA_ShareOpenGLContexts; the first video player makes the share context.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
