// The wizard's tests need one QApplication for the whole program; they run on
// the platform the test property names (offscreen). Listing the tests, as the
// build does to find them, needs no platform at all.
#include <gtest/gtest.h>

#include <QApplication>

// Qt and fontconfig keep caches for the life of the process that the leak
// checker of the sanitizer build would report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6\nleak:libglib\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
