#include "core/room_for_the_box.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace forms {

namespace {

// A thread's stack and the box's window with room to spare.
constexpr std::size_t kRoom = std::size_t(32) << 20;
void* room = nullptr;

// The icon in all its sizes is under 1 MiB on its way to the window
// system; the rest is a margin.
constexpr std::size_t kRoomForQt = std::size_t(16) << 20;

}  // namespace

void holdRoomForTheBox()
{
    if (room)
        return;
    // Never written to, so it is charged to no one's memory: only to the
    // address space a limit counts.
    void* held = ::mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (held != MAP_FAILED)
        room = held;
}

void giveRoomForTheBox()
{
    if (room)
        ::munmap(room, kRoom);
    room = nullptr;
}

bool roomLeftBesideQt(std::size_t bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    // What is mapped, as the system counts it against the limit: the first
    // field of statm, in pages. Read, not probed with a mapping of the
    // room's size, which for a moment would take it from other threads.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;  // nothing to tell by: as before the check
    char text[64] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return true;
    const unsigned long long mapped = std::strtoull(text, nullptr, 10) * (unsigned long long)::sysconf(_SC_PAGESIZE);
    return mapped + kRoomForQt + bytes <= limit.rlim_cur;
}

bool roomLeftForQt() { return roomLeftBesideQt(0); }

}  // namespace forms
