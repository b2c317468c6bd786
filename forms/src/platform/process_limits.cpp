#include "platform/process_limits.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/translation.h"
#include "files/program_end.h"
#include "forms/error.h"

namespace forms {

namespace {

// Qt opens a few descriptors for its display connection and wake-ups, one
// for each plugin it loads, fonts and pictures besides: a few dozen at
// most. The usual soft limit is 1024.
constexpr rlim_t neededFiles = 64;
// A window with its libraries (HEIF, AV1 and JPEG XL decoders among them)
// maps about 200 MiB, 300 with a large picture on a 3840 x 2160 screen, the
// message box and a thread's stack more. Well below this (about 240 MiB on
// that screen), allocations inside Qt fail where it does not check them (a
// crash), or a thread it waits for never starts; the rest is a margin for
// screens and libraries not measured.
constexpr rlim_t neededAddressSpace = rlim_t(400) << 20;
// Qt's start-up and its decoders use tens of KiB of the main thread's stack
// (the usual limit is 8 MiB): below this it overflows, a crash.
constexpr rlim_t neededStack = rlim_t(1) << 20;
constexpr std::size_t threadStack = std::size_t(8) << 20;

[[noreturn]] void tooTight(const char* program, ErrorCode code, const std::string& detail)
{
    // Before Qt, and with nothing to spare.
    endAtOnceOnError(std::string(program) + ": " + translatedText(reasonText(code)) + ": " + detail + "\n");
}

// The soft limit of `resource` raised to `needed` where the hard limit
// allows; when it cannot be, how much may be had.
std::optional<rlim_t> shortOf(__rlimit_resource_t resource, rlim_t needed)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur >= needed)
        return std::nullopt;
    rlimit raised = limit;
    raised.rlim_cur = needed;
    if (limit.rlim_max >= needed && ::setrlimit(resource, &raised) == 0)
        return std::nullopt;
    return limit.rlim_max < needed ? limit.rlim_max : limit.rlim_cur;
}

}  // namespace

void requireProcessLimits(const char* program)
{
    if (const auto files = shortOf(RLIMIT_NOFILE, neededFiles))
        tooTight(program, ErrorCode::TooManyOpenFiles,
                 translatedText(QT_TRANSLATE_NOOP("forms", "at most %1 files may be open, and %2 are needed"),
                                std::uint64_t(*files), std::uint64_t(neededFiles)));
    if (const auto stack = shortOf(RLIMIT_STACK, neededStack))
        tooTight(program, ErrorCode::OutOfMemory,
                 translatedText(QT_TRANSLATE_NOOP("forms", "the stack is limited to %1 KiB, and %2 KiB are needed"),
                                std::uint64_t(*stack >> 10), std::uint64_t(neededStack >> 10)));
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return;
    // Each thread's first allocation would give it a malloc arena of its
    // own, reserving 64 MiB of address space whether used or not: four of
    // them were half of what a window mapped, and how many a run made
    // depended on which thread came first. Under a limit they share one.
    ::mallopt(M_ARENA_MAX, 1);
    // Each thread's stack is reserved whole against the limit, as large as
    // `ulimit -s` says: at 64 MiB a decoder's few threads took what the
    // pictures needed. Threads here need no more than the usual 8 MiB.
    pthread_attr_t threads;
    if (::pthread_getattr_default_np(&threads) == 0) {
        std::size_t stack = 0;
        if (::pthread_attr_getstacksize(&threads, &stack) == 0 && stack > threadStack
            && ::pthread_attr_setstacksize(&threads, threadStack) == 0)
            ::pthread_setattr_default_np(&threads);
        ::pthread_attr_destroy(&threads);
    }
    if (space.rlim_cur < neededAddressSpace)
        tooTight(program, ErrorCode::OutOfMemory,
                 translatedText(QT_TRANSLATE_NOOP("forms", "the address space is limited to %1 MiB, and %2 MiB are needed"),
                                std::uint64_t(space.rlim_cur >> 20), std::uint64_t(neededAddressSpace >> 20)));
}

}  // namespace forms
