/*
 * Compares Qt's platform name with "wayland" exactly; other names give false.
 */
#include <QGuiApplication>

#include "desktop/window_system.h"

namespace forms {

bool teardownCanHang() { return QGuiApplication::platformName() == QLatin1String("wayland"); }

}  // namespace forms
