// tag_jpeg: a copy of a JPEG with one segment added after its start, the
// coded pixels byte for byte the same, so that scripts/bench-pictures can
// set a tagged photo beside the very same photo untagged.
//
//   tag_jpeg <in.jpg> <out.jpg> display-p3|orientation-<1..8>
//
// display-p3: an APP2 ICC profile of Display P3 as phones write it (P3's
// primaries, D65, sRGB's curve), made by lcms2; orientation-N: an APP1
// Exif block holding only the orientation tag.
#include <lcms2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes displayP3()
{
    const cmsCIExyY d65{0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    Bytes icc;
    cmsUInt32Number size = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
        icc.resize(size);
        cmsSaveProfileToMem(profile, icc.data(), &size);
    }
    if (profile)
        cmsCloseProfile(profile);
    return icc;
}

// A marker segment: its kind, then its length (which counts itself).
Bytes segment(unsigned char marker, const Bytes& payload)
{
    const std::size_t length = payload.size() + 2;
    Bytes out{0xff, marker, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length & 255)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes iccSegment(const Bytes& icc)
{
    const char name[] = "ICC_PROFILE";  // with its terminating zero
    Bytes payload(name, name + sizeof name);
    payload.push_back(1);  // chunk 1
    payload.push_back(1);  // of 1
    payload.insert(payload.end(), icc.begin(), icc.end());
    return segment(0xe2, payload);
}

Bytes orientationSegment(int orientation)
{
    // "Exif\0\0", a big-endian TIFF header, one directory of one entry.
    Bytes payload{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                  0, 1,                       // one entry
                  0x01, 0x12, 0, 3, 0, 0, 0, 1,  // orientation, SHORT, count 1
                  0, static_cast<unsigned char>(orientation), 0, 0,
                  0, 0, 0, 0};  // no next directory
    return segment(0xe1, payload);
}

int usage()
{
    std::fprintf(stderr, "usage: tag_jpeg <in.jpg> <out.jpg> display-p3|orientation-<1..8>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const std::string tag = argv[3];
    Bytes added;
    if (tag == "display-p3") {
        const Bytes icc = displayP3();
        if (icc.empty() || icc.size() > 65000) {
            std::fprintf(stderr, "tag_jpeg: lcms2 made no Display P3 profile\n");
            return 1;
        }
        added = iccSegment(icc);
    } else if (tag.size() == 13 && tag.compare(0, 12, "orientation-") == 0 && tag[12] >= '1' && tag[12] <= '8') {
        added = orientationSegment(tag[12] - '0');
    } else {
        return usage();
    }
    std::ifstream in(argv[1], std::ios::binary);
    const Bytes jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (jpeg.size() < 4 || jpeg[0] != 0xff || jpeg[1] != 0xd8) {
        std::fprintf(stderr, "tag_jpeg: %s: not a JPEG\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(jpeg.data()), 2);
    out.write(reinterpret_cast<const char*>(added.data()), std::streamsize(added.size()));
    out.write(reinterpret_cast<const char*>(jpeg.data() + 2), std::streamsize(jpeg.size() - 2));
    if (!out.flush()) {
        std::fprintf(stderr, "tag_jpeg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
