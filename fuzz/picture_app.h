// What the picture targets set up once: drive x: in the scratch folder, and
// a Qt application on no display, for decoders and the screens' size.
#pragma once

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include "scratch.h"

namespace fuzz {

inline void startPictureApplication(int* argc, char*** argv)
{
    scratchDrive();  // drive x:
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
}

}  // namespace fuzz
