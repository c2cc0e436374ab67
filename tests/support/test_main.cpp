#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks are overwritten before they wait in quarantine. AddressSanitizer does not check
// reads inside Qt's own code; with the stale fields gone, such a read after free (an object
// deleted while Qt walks a widget's children) crashes here as it does in optimised builds.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "max_free_fill_size=4096";
}
#endif

int main(int argc, char** argv) {
    // CTest sets this too; a test binary run by hand must not need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // As the program: no Qt::AA_ShareOpenGLContexts; the first video player makes the share context.
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
