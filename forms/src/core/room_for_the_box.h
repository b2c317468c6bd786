// Address space held from start-up for the message box of a runtime error,
// and kept free beside a picture's pixels for what Qt needs after them.
#pragma once

#include <cstddef>

namespace forms {

// A program that ran out of memory, or of address space under a limit,
// still needs some for the box: its window, its icon, perhaps a thread.
// Qt does not check every allocation it makes for them. The room is held
// with no memory behind it, and given back just before the box is shown.
void holdRoomForTheBox();
void giveRoomForTheBox();

// Whether, under a limit on the address space, room is still left for what
// Qt allocates without checking while a window runs (the icon's pixels in
// every size, glyphs, events). Pixels that took the last of it are given
// back as out of memory: had anyway, the next of those allocations crashes
// (seen when the window's icon was set just after them).
bool roomLeftForQt();
// Whether, under a limit on the address space, `bytes` more can be had
// beside the room left for Qt: for a thread a library starts and waits for
// without checking that it started (libde265's hangs for ever).
bool roomLeftBesideQt(std::size_t bytes);

}  // namespace forms
