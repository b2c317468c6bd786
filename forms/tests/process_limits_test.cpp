// What the runtime makes of the process's limits before Qt starts.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/process_limits.h"
#include "test_support.h"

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
            // A thread with a stack of 1 MiB, whatever `ulimit -s` says: an
            // arena of its own would be 64 MiB more.
            struct Measure {
                std::int64_t before = forms::fixtures::addressSpaceMapped();
                std::int64_t grew = 0;
            } measure;
            pthread_attr_t attributes;
            pthread_attr_init(&attributes);
            pthread_attr_setstacksize(&attributes, std::size_t(1) << 20);
            pthread_t thread;
            const auto firstAllocation = [](void* data) -> void* {
                auto* m = static_cast<Measure*>(data);
                void* held = std::malloc(1000);
                m->grew = forms::fixtures::addressSpaceMapped() - m->before;
                std::free(held);
                return nullptr;
            };
            if (pthread_create(&thread, &attributes, firstAllocation, &measure) != 0)
                std::_Exit(2);
            pthread_join(thread, nullptr);
            std::_Exit(measure.grew < std::int64_t(32) << 20 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Under a limit on the address space, a thread's stack is the usual 8 MiB
// even where `ulimit -s` (which sets the default at start) says 64: each
// is reserved whole against the limit.
TEST(ProcessLimits, ThreadStacksAreTheUsualSizeUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer has allocators of its own";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // As a start under `ulimit -s 65536` leaves it.
            pthread_attr_t attributes;
            pthread_getattr_default_np(&attributes);
            pthread_attr_setstacksize(&attributes, std::size_t(64) << 20);
            pthread_setattr_default_np(&attributes);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(4) << 30;
            setrlimit(RLIMIT_AS, &limit);
            forms::requireProcessLimits("test");
            std::size_t stack = 0;
            pthread_getattr_default_np(&attributes);
            pthread_attr_getstacksize(&attributes, &stack);
            std::_Exit(stack == std::size_t(8) << 20 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
