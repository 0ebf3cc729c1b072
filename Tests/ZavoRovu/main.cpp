#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "PrivateHome.h"

int main(int argc, char** argv) {
    wharfline::test::usePrivateHome();
#ifdef WHARFLINE_TEST_LOCPATH
    setenv("LOCPATH", WHARFLINE_TEST_LOCPATH, 0);
#endif
    // As the application does: the process locale comes from the environment, and
    // nothing in the core may depend on it.
    std::setlocale(LC_ALL, "");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
