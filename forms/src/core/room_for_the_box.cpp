#include "core/room_for_the_box.h"

#include <sys/mman.h>

#include <cstddef>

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

bool roomLeftForQt()
{
    // Asked of the system itself, which counts every mapping the limit does.
    void* probe = ::mmap(nullptr, kRoomForQt, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    ::munmap(probe, kRoomForQt);
    return true;
}

}  // namespace forms
