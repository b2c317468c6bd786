#pragma once

// Sends WM_DELETE_WINDOW to `window` on `display` ($DISPLAY when null);
// false when that failed.
bool closeWindow(unsigned long window, const char* display = nullptr);
