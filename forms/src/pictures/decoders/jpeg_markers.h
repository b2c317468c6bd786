// A JPEG's markers, walked before libjpeg reads it: how many scans it has,
// and which frame it is.
#pragma once

namespace forms {

// The most scans a JPEG may have (see jpeg_markers.cpp).
extern const int maxJpegScans;

struct JpegMarkers {
    int scans = 0;      // its SOS markers
    int frame = 0;      // the code of its first SOFn marker; 0 if none
    int precision = 0;  // of the samples, as that frame gives it
};

// The markers of the JPEG open on `fd`, found by following its marker
// segments and skipping the entropy-coded data between them, up to its EOI
// marker or its end.
JpegMarkers jpegMarkers(int fd);
// Its scans only.
inline int jpegScans(int fd) { return jpegMarkers(fd).scans; }

}  // namespace forms
