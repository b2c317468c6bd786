#include <gtest/gtest.h>

#include "wayland_suite.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Owned and torn down by gtest after the last test, failed or not.
    ::testing::AddGlobalTestEnvironment(new wayland::SuiteSession);
    return RUN_ALL_TESTS();
}
