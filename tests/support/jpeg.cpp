#include "jpeg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace support {

namespace {

// The scan script for `scans`, over `components`; empty: libjpeg's own.
std::vector<jpeg_scan_info> scriptFor(JpegScans scans, int components)
{
    std::vector<jpeg_scan_info> script;
    const auto all = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info scan{components, {0, 1, 2, 3}, ss, se, ah, al};
        script.push_back(scan);
    };
    const auto one = [&](int component, int ss, int se, int ah, int al) {
        script.push_back({1, {component, 0, 0, 0}, ss, se, ah, al});
    };
    switch (scans) {
    case JpegScans::Baseline:
    case JpegScans::Progressive: break;
    case JpegScans::EveryCoefficient:
        // The DC coefficients of all components, then each AC coefficient
        // of each component alone: as many scans as a valid script can
        // split the picture into without refining any bit.
        all(0, 0, 0, 0);
        for (int c = 0; c < components; ++c)
            for (int k = 1; k < 64; ++k)
                one(c, k, k, 0, 0);
        break;
    case JpegScans::ByComponent:
        for (int c = 0; c < components; ++c)
            one(c, 0, 63, 0, 0);
        break;
    case JpegScans::NinetyNine: {
        // DC in two halves, then AC bands of the first component: the
        // high bits of each, the low bits of each, and the rest at once.
        all(0, 0, 0, 1);
        all(0, 0, 1, 0);
        const int bands = (97 - components) / 2;
        for (int k = 1; k <= bands; ++k)
            one(0, k, k, 0, 1);
        for (int k = 1; k <= bands; ++k)
            one(0, k, k, 1, 0);
        if ((97 - components) % 2) {  // one more scan to make 99
            one(0, bands + 1, bands + 1, 0, 0);
            one(0, bands + 2, 63, 0, 0);
        } else {
            one(0, bands + 1, 63, 0, 0);
        }
        for (int c = 1; c < components; ++c)
            one(c, 1, 63, 0, 0);
        break;
    }
    }
    return script;
}

}  // namespace

QByteArray jpegBytes(const QImage& image, const JpegOptions& options)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = options.components;
    info.in_color_space = options.components == 1 ? JCS_GRAYSCALE : options.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    info.restart_interval = unsigned(options.restartInterval);
    info.arith_code = options.arithmetic;
    const std::vector<jpeg_scan_info> script = scriptFor(options.scans, options.components);
    if (options.scans == JpegScans::Progressive) {
        jpeg_simple_progression(&info);
    } else if (!script.empty()) {
        info.scan_info = script.data();
        info.num_scans = int(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    // "ICC_PROFILE\0", the segment's number from 1 and their count, then
    // its share of the profile.
    // A segment holds at most 65519 bytes of it.
    const int segments = int(std::max<qsizetype>(options.iccSegments, (options.icc.size() + 65518) / 65519));
    const qsizetype share = (options.icc.size() + segments - 1) / segments;
    for (int i = 0; i < segments && !options.icc.isEmpty(); ++i) {
        QByteArray segment("ICC_PROFILE", 12);
        segment += char(i + 1);
        segment += char(segments);
        segment += options.icc.mid(i * share, share);
        jpeg_write_marker(&info, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(segment.constData()),
                          unsigned(segment.size()));
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<JSAMPLE> row(std::size_t(image.width()) * 4);
    while (info.next_scanline < info.image_height) {
        const uchar* in = rgb.constScanLine(int(info.next_scanline));
        for (int x = 0; x < image.width(); ++x) {
            const int r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
            if (options.components == 1) {
                row[std::size_t(x)] = JSAMPLE(qGray(r, g, b));
            } else if (options.components == 4) {
                // The ink a naive conversion puts down, inverted as Adobe
                // stores it: what is left of each colour, and of black.
                const int k = std::max({r, g, b});
                const auto left = [&](int v) { return k == 0 ? 0 : v * 255 / k; };
                row[4 * std::size_t(x)] = JSAMPLE(left(r));
                row[4 * std::size_t(x) + 1] = JSAMPLE(left(g));
                row[4 * std::size_t(x) + 2] = JSAMPLE(left(b));
                row[4 * std::size_t(x) + 3] = JSAMPLE(k);
            } else {
                row[3 * std::size_t(x)] = JSAMPLE(r);
                row[3 * std::size_t(x) + 1] = JSAMPLE(g);
                row[3 * std::size_t(x) + 2] = JSAMPLE(b);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QByteArray cmykSamples(const QByteArray& jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    QByteArray samples(qsizetype(info.output_width) * info.output_height * 4, '\0');
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(samples.data()) + qsizetype(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return samples;
}

QByteArray claimingSize(QByteArray jpeg, int width, int height, qsizetype size)
{
    // The first SOFn after the start marker: its segment holds the
    // precision, then the height and the width.
    for (qsizetype at = 2; at + 9 <= jpeg.size();) {
        const auto marker = uchar(jpeg[at + 1]);
        const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width);
            break;
        }
        at += 2 + length;
    }
    while (jpeg.size() < size) {
        // A segment is its marker and then its length's worth of bytes.
        const int length = int(std::clamp<qsizetype>(size - jpeg.size() - 2, 2, 65535));
        QByteArray comment("\xff\xfe", 2);
        comment += char(length >> 8);
        comment += char(length);
        comment += QByteArray(std::max(length - 2, 0), ' ');
        jpeg.insert(2, comment);
    }
    return jpeg;
}

}  // namespace support
