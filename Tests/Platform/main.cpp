/*
 * Runs the Platform tests under a Qt application, setting the environment first because Qt chooses
 * its platform plugin during construction.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "PrivateHome.h"

int main(int argc, char** argv) {
    wharfline::test::usePrivateHome();
#ifdef WHARFLINE_TEST_LOCPATH
    qputenv("LOCPATH", WHARFLINE_TEST_LOCPATH);
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
