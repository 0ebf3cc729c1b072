#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <QApplication>

#include "PrivateHome.h"
#include "X11/X11Leftovers.h"

// These tests run on the private desktop of scripts/x11-fixture, which the test fixture
// starts; its display is read from the fixture's state folder.
int main(int argc, char** argv) {
    wharfline::test::usePrivateHome();
#ifdef WHARFLINE_TEST_LOCPATH
    qputenv("LOCPATH", WHARFLINE_TEST_LOCPATH);
#endif
    bool listing = false;
    for (int index = 1; index < argc; ++index) {
        if (std::strncmp(argv[index], "--gtest_list_tests", 18) == 0) listing = true;
    }
    testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    std::ifstream file(std::string(WHARFLINE_X11_STATE) + "/display");
    std::string display;
    if (!(file >> display) || display.empty()) {
        std::cerr << "no test X server: run these tests through ctest, whose fixture starts one "
                     "(or start it with scripts/x11-fixture start " WHARFLINE_X11_STATE ")\n";
        return 1;
    }
    qputenv("DISPLAY", display.c_str());
    platform::test::markRun();
    // The desktop's own runtime folder, for Qt and the test clients.
    qputenv("XDG_RUNTIME_DIR", WHARFLINE_X11_STATE "/runtime");
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Widgets, for the Dock panels.
    QApplication application(argc, argv);
    // Appended after the printer, it looks before the printer reports the test's end.
    testing::UnitTest::GetInstance()->listeners().Append(new platform::test::LeftoverGuard);
    return RUN_ALL_TESTS();
}
