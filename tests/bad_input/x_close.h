#pragma once

// Sends WM_DELETE_WINDOW to `window` on $DISPLAY; false when that failed.
bool closeWindow(unsigned long window);
