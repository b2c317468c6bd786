#include <gtest/gtest.h>

#include "stage.h"

namespace {

// Ends the displays the tests started, after the last test, failed or not.
class Stages : public ::testing::Environment {
public:
    void TearDown() override { scenarios::Stage::stopAll(); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Stages);  // owned by gtest
    return RUN_ALL_TESTS();
}
