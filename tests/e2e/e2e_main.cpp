#include <gtest/gtest.h>

#include "x_session.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Owned and torn down by gtest after the last test, failed or not.
    ::testing::AddGlobalTestEnvironment(new support::XSession("e2e_tests"));
    return RUN_ALL_TESTS();
}
