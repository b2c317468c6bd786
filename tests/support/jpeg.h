// JPEG files written by libjpeg itself, for the scan scripts, entropy
// coding and colour spaces Qt's writer cannot be asked for.
#pragma once

#include <QByteArray>
#include <QImage>

namespace support {

enum class JpegScans {
    Baseline,          // one scan
    Progressive,       // libjpeg's own progression: ten scans for colour
    EveryCoefficient,  // progressive, a scan for each coefficient of each
                       // component: 190 scans
    ByComponent,       // sequential, a scan for each component alone
    NinetyNine,        // progressive, 99 scans over every component:
                       // each band of coefficients sent in two halves
};

struct JpegOptions {
    JpegScans scans = JpegScans::Baseline;
    int restartInterval = 0;  // MCUs; 0: no restart markers
    bool arithmetic = false;  // arithmetic coding instead of Huffman's
    // 1: grey; 3: YCbCr; 4: CMYK as Adobe's programs write it, every
    // sample inverted (0 is full ink), with Adobe's marker.
    int components = 3;
    int quality = 75;
    QByteArray icc;        // an ICC profile, in APP2 segments
    int iccSegments = 1;   // into how many it is split, if it fits
};

// `image` as a JPEG.
QByteArray jpegBytes(const QImage& image, const JpegOptions& options);
inline QByteArray jpegBytes(const QImage& image, JpegScans scans, int restartInterval = 0)
{
    return jpegBytes(image, JpegOptions{.scans = scans, .restartInterval = restartInterval});
}

// The samples of a CMYK JPEG as libjpeg decodes them, 4 bytes a pixel, rows
// one after another.
QByteArray cmykSamples(const QByteArray& jpeg);

// `jpeg` with its frame saying `width` x `height` pixels, and comments after
// its start marker that make the file `size` bytes long (where it is
// shorter): what a file claims is then checked before a byte of its data
// is decoded.
QByteArray claimingSize(QByteArray jpeg, int width, int height, qsizetype size = 0);

}  // namespace support
