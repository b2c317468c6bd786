// Address space held from start-up for the message box of a runtime error.
#pragma once

namespace forms {

// A program that ran out of memory, or of address space under a limit,
// still needs some for the box: its window, its icon, perhaps a thread.
// Qt does not check every allocation it makes for them. The room is held
// with no memory behind it, and given back just before the box is shown.
void holdRoomForTheBox();
void giveRoomForTheBox();

}  // namespace forms
