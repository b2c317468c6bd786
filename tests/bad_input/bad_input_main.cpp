#include <gtest/gtest.h>

#include "x_display.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Owned and torn down by gtest after the last test, failed or not.
    ::testing::AddGlobalTestEnvironment(new support::XSession("bad_input_tests"));
    return RUN_ALL_TESTS();
}

