// The demo files, each drawn from fixed numbers (no clock, no real
// randomness), so they come out byte-identical on every run.
#pragma once

#include <QByteArray>
#include <QImage>

namespace demo {

QImage paintLandscape();      // p2.bmp
QImage paintGallery();        // p.bmp
QImage paintFramedPicture();  // b.bmp
QByteArray tarnMap();         // tarn1.pic

}  // namespace demo
