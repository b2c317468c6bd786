// What the runtime makes of the process's limits before Qt starts.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process_limits.h"

namespace {

long mappedKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::atol(line.c_str() + 7);
    return -1;
}

}  // namespace

// Under a limit on the address space, a thread's first allocation takes no
// malloc arena of its own (64 MiB of the limit each): only its stack.
TEST(ProcessLimits, ThreadsShareTheirAllocationsUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has allocators of its own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(4) << 30;
            setrlimit(RLIMIT_AS, &limit);
            forms::requireProcessLimits("test");
            // Its stack is 8 MiB; an arena of its own would be 64 more.
            const long before = mappedKiB();
            long grewKiB = 0;
            std::thread([&] {
                void* held = std::malloc(1000);
                grewKiB = mappedKiB() - before;
                std::free(held);
            }).join();
            std::_Exit(grewKiB < 32 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
