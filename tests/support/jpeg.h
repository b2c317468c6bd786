// JPEG files written by libjpeg itself, for the scan scripts Qt's writer
// cannot be asked for.
#pragma once

#include <QByteArray>
#include <QImage>

namespace support {

enum class JpegScans {
    Baseline,          // one scan
    Progressive,       // libjpeg's own progression: ten scans for colour
    EveryCoefficient,  // progressive, a scan for each coefficient of each
                       // component: 190 scans
};

// `image` as a colour JPEG; with a restart marker every `restartInterval`
// MCUs when it is not 0.
QByteArray jpegBytes(const QImage& image, JpegScans scans, int restartInterval = 0);

}  // namespace support
