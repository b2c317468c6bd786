// Both programs started on every kind of bad file at every point where they
// read one, on an X server of this test's own. A file that holds a picture
// (or a grid) in any form the runtime reads must work: the main window shows
// and closing it ends the program with status 0. Anything else must end it
// with the runtime error: the message naming reason, program path and host
// path on standard error, a box named after the program and no main window,
// and status 1 once Return dismisses the box.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "forged_pictures.h"
#include "jpeg.h"
#include "tiff_file.h"
#include "viewers.h"
#include "x_close.h"

using namespace badinput;

namespace {

// A BMP header that claims `width` x `height` pixels, plain 24-bit or RLE8.
std::string claimingHeader(std::int32_t width, std::int32_t height, bool rle)
{
    return support::bmpHeader(
        {.width = width, .height = height, .bitCount = rle ? 8 : 24, .compression = rle, .paletteSize = rle ? 256u : 0u});
}

// A picture that compresses badly, so that a third of its file is cut mid-data.
QImage noise(int width, int height)
{
    std::mt19937 random(99);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random() & 0xffffff);
    return image;
}

std::string randomBytes(std::size_t size, const std::string& avoid = "")
{
    std::mt19937 random(1234);
    std::string bytes;
    while (bytes.size() < size) {
        const char ch = char(random() & 0xff);
        if (avoid.find(ch) == std::string::npos)
            bytes += ch;
    }
    return bytes;
}

// `count` items 0, 1, 2, ..., 40 to a line.
std::string gridItems(int count)
{
    return support::gridText(count, "\r\n", [](int k) { return QByteArray::number(k); }).toStdString();
}

// How a file is spoiled, and what the program must then do.
enum class Kind {
    Missing,
    MissingFolder,
    Empty,
    TruncatedBmp,
    Png,
    Jpeg,
    Text,
    Claims100000,      // a BMP header claiming 100000 x 100000
    Claims5000,        // a BMP header claiming 5000 x 5000 with 64 bytes of pixels
    RleClaims16000,    // an RLE BMP claiming 16000 x 16000 that ends at once
    Folder,
    Unreadable,
    Fifo,
    FileAsFolder,      // a file where a folder on the way should be
    Garbage,
    Items1599,
    Items1599ThenComma,  // the last item ends in a comma, not a line end
    OneHugeLine,       // 1600 items of 12,500 characters on one 20 MB line
    Windows1251,
    Svg,               // an SVG that loads itself, under the picture's name
    Ppm,               // a PPM, a format Qt reads and the runtime does not
    Tga,               // a TGA: no magic number, and its first bytes could start a cursor file
    SymlinkLoop,       // a link to itself: opening it fails with the system's reason
    LinkToProc,        // a link to a file of /proc, which says it is empty and is not
    XbmClaims16384,    // an XBM claiming 16384 x 16384 with a few bytes
    TruncatedPng,
    TruncatedJpeg,     // a JPEG cut to a third
    ManyScans,         // a progressive JPEG of 190 scans
    JpegHeldWhole,     // 20 KB claiming 16384 x 16384, one component a scan, arithmetic-coded
    CorruptJpeg,       // 40 bytes of a JPEG's entropy-coded data overwritten
    TruncatedIco,
    OneByTallRle,      // an RLE BMP of 1 x 268,435,456 pixels
    TwoCaseMatches,    // B.BMP and b.Bmp, no b.bmp
    UnreadableFolder,  // the folder that holds the file has no permissions
    Newlines2MiB,      // a grid of 2 MiB of line breaks, then items
    NulBytes2MiB,      // a grid of 2 MiB of NUL bytes (a sparse file)
    IcoUnderstatingItsPng,  // an icon claiming 16 x 16 that holds a PNG of 16400 x 16400
    IcoOfACutPng,           // an icon whose PNG is cut in its image data
    TiffOfUnknownCompression,  // a compression scheme libtiff does not know
    TiffWithoutItsSize,     // 252 bytes claiming 8192 x 8192, a directory Qt's reader gives no size for
    TiffCutInItsStrip,      // its directory says 512 bytes of pixels, 78 are there
    GreyTiff8192,           // 8-bit grey, 8192 x 8192: more than 256 MiB once copied into 32 bits
    Heic,
    Avif,
    Jxl,
    TruncatedHeic,     // cut to two thirds, in its coded data
    TruncatedAvif,
    TruncatedJxl,
    HeicForgedItemSize,  // its items' extents claiming 4 GiB
    HeicHugeIspe,      // its image claiming 60000 x 60000
    HeicGridOfTiles,   // a grid of 256 x 256 tiles, none there
    HeicOfJpeg2000,    // its coded image said to be JPEG 2000
    JxlClaimsMillion,  // a JPEG XL header claiming 1000000 x 1000000
};

// The HEIF, AVIF and JPEG XL files of the table, encoded once.
const std::string& encodedOnce(const char* encoder)
{
    static std::map<std::string, std::string> made;
    std::string& bytes = made[encoder];
    if (bytes.empty())
        bytes = support::encodedWith(noise(96, 64), encoder);
    EXPECT_FALSE(bytes.empty()) << encoder;
    return bytes;
}
const std::string& heic() { return encodedOnce("heif-enc -q 80"); }
const std::string& avif() { return encodedOnce("heif-enc -A -q 80"); }
const std::string& jxl() { return encodedOnce("cjxl -d 1"); }

std::string withJpeg2000(std::string heif)
{
    for (std::size_t at = heif.find("hvc1"); at != std::string::npos && at < heif.find("mdat");
         at = heif.find("hvc1", at + 4))
        heif.replace(at, 4, "j2k1");
    return heif;
}

struct Case {
    const char* name;
    Viewer viewer;
    std::string relative;     // the file as the drive holds it
    const char* programPath;  // the same file as the program names it
    Kind kind;
    const char* reason;  // nullptr when the program must work
    const char* detail;  // what the message says after the paths, if checked
    // Also checks that the program still runs, and the box has the keyboard,
    // while the box is up.
    bool runningUnderBox = false;
};

// Writes the files a viewer needs, then spoils one as the case says.
void prepare(const Case& c, const fs::path& drive)
{
    if (c.viewer == Viewer::Vantage) {
        writeFile(drive / "p2.bmp", encoded(solid(200, 150, Qt::green), "BMP"));
        writeFile(drive / "b.bmp", encoded(solid(16, 16, Qt::red), "BMP"));
    } else {
        writeFile(drive / "p.bmp", encoded(solid(300, 300, Qt::green), "BMP"));
        writeFile(drive / "b.bmp", encoded(solid(4, 9, Qt::red), "BMP"));
        writeFile(drive / fs::path(gridRelative), gridItems(1600));
    }

    const fs::path file = drive / fs::path(c.relative);
    fs::remove(file);
    switch (c.kind) {
    case Kind::Missing: break;
    case Kind::MissingFolder: fs::remove_all(drive / fs::path(gridRelative).begin()->string()); break;
    case Kind::Empty: writeFile(file, ""); break;
    case Kind::TruncatedBmp: writeFile(file, encoded(solid(50, 50, Qt::blue), "BMP").substr(0, 200)); break;
    case Kind::Png: writeFile(file, encoded(solid(20, 10, Qt::blue), "PNG")); break;
    case Kind::Jpeg: writeFile(file, encoded(solid(20, 10, Qt::blue), "JPEG")); break;
    case Kind::Text: writeFile(file, "this is not a picture\n"); break;
    case Kind::Claims100000: writeFile(file, claimingHeader(100000, 100000, false) + std::string(64, '\x7f')); break;
    case Kind::Claims5000: writeFile(file, claimingHeader(5000, 5000, false) + std::string(64, '\x7f')); break;
    case Kind::RleClaims16000: writeFile(file, claimingHeader(16000, 16000, true) + std::string("\0\1", 2)); break;
    case Kind::Folder: fs::create_directories(file); break;
    case Kind::Unreadable:
        writeFile(file, c.viewer == Viewer::Glimpse && c.relative == gridRelative
                            ? gridItems(1600)
                            : encoded(solid(8, 8, Qt::blue), "BMP"));
        fs::permissions(file, fs::perms::none);
        break;
    case Kind::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
    case Kind::FileAsFolder:
        fs::remove_all(file.parent_path());
        writeFile(file.parent_path(), "a file, not a folder");
        break;
    case Kind::Garbage:
        // No separators in it: a grid of garbage is one item long.
        writeFile(file, randomBytes(64 * 1024, std::string(",\n\r", 3)));
        break;
    case Kind::Items1599: writeFile(file, gridItems(1599)); break;
    case Kind::Items1599ThenComma: writeFile(file, gridItems(1599).substr(0, gridItems(1599).size() - 2) + ","); break;
    case Kind::OneHugeLine: {
        std::string line;
        line.reserve(1600 * 12501);
        for (int k = 0; k < 1600; ++k)
            line += std::string(12500, char('a' + k % 26)) + (k < 1599 ? "," : "");
        writeFile(file, line);
        break;
    }
    case Kind::Svg:
        writeFile(file, "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
                        "<image href='" + file.string() + "' width='64' height='64'/></svg>\n");
        break;
    case Kind::Ppm: writeFile(file, "P6\n2 1\n255\n" + std::string(6, '\x7f')); break;
    case Kind::Tga: {
        // 2 x 1 pixels, 24-bit true colour, and the footer that Qt's decoder
        // needs to know the file.
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = 2;
        tga[14] = 1;
        tga[16] = 24;
        writeFile(file, tga + std::string(6, '\x40') + std::string(8, '\0') + "TRUEVISION-XFILE." + '\0');
        break;
    }
    case Kind::SymlinkLoop: fs::create_symlink(file.filename(), file); break;
    case Kind::LinkToProc: fs::create_symlink("/proc/self/maps", file); break;
    case Kind::XbmClaims16384:
        writeFile(file, "#define b_width 16384\n#define b_height 16384\nstatic char b_bits[] = {\n"
                            + std::string(4000, '0') + "};\n");
        break;
    case Kind::TruncatedPng: {
        const std::string png = encoded(noise(64, 64), "PNG");
        writeFile(file, png.substr(0, png.size() / 3));
        break;
    }
    case Kind::TruncatedJpeg: {
        const std::string jpeg = encoded(noise(64, 64), "JPEG");
        writeFile(file, jpeg.substr(0, jpeg.size() / 3));
        break;
    }
    case Kind::ManyScans:
        writeFile(file, support::jpegBytes(noise(64, 64), support::JpegScans::EveryCoefficient).toStdString());
        break;
    case Kind::JpegHeldWhole: {
        const support::JpegOptions byComponent{.scans = support::JpegScans::ByComponent, .arithmetic = true};
        writeFile(file, support::claimingSize(support::jpegBytes(noise(64, 64), byComponent), 16384, 16384, 20000)
                            .toStdString());
        break;
    }
    case Kind::CorruptJpeg: {
        std::string jpeg = encoded(noise(64, 64), "JPEG");
        for (std::size_t i = 0; i < 40; ++i)
            jpeg[jpeg.size() / 2 + i] = char(i % 3 == 0 ? 0xff : 0x5a + i);
        writeFile(file, jpeg);
        break;
    }
    case Kind::TruncatedIco: {
        const std::string ico = encoded(noise(64, 64), "ICO");
        writeFile(file, ico.substr(0, ico.size() / 3));
        break;
    }
    case Kind::OneByTallRle: writeFile(file, claimingHeader(1, 268435456, true) + std::string("\0\1", 2)); break;
    case Kind::TwoCaseMatches: {
        const std::string bmp = encoded(solid(8, 8, Qt::blue), "BMP");
        writeFile(file.parent_path() / "B.BMP", bmp);
        writeFile(file.parent_path() / "b.Bmp", bmp);
        break;
    }
    case Kind::UnreadableFolder:
        writeFile(file, gridItems(1600));
        fs::permissions(file.parent_path(), fs::perms::none);
        break;
    case Kind::IcoUnderstatingItsPng:
    case Kind::IcoOfACutPng: {
        // One bit a pixel: a few KiB of PNG, made once.
        static const std::string large = [] {
            QImage mono(16400, 16400, QImage::Format_Mono);
            mono.fill(1);
            return encoded(mono, "PNG");
        }();
        const std::string png = c.kind == Kind::IcoUnderstatingItsPng ? large
                                                                      : encoded(noise(64, 64), "PNG").substr(0, 2000);
        std::string ico("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14);
        for (const std::uint32_t word : {std::uint32_t(png.size()), std::uint32_t(22)})
            for (int shift = 0; shift < 32; shift += 8)
                ico += char(word >> shift & 0xff);
        writeFile(file, ico + png);
        break;
    }
    case Kind::TiffOfUnknownCompression:
        writeFile(file, support::tiffFile({.width = 64, .height = 64, .compression = 12345}));
        break;
    case Kind::TiffWithoutItsSize:
        writeFile(file, support::tiffFile({.width = 8192, .height = 8192, .photometric = false, .dataBytes = 142}));
        break;
    case Kind::TiffCutInItsStrip:
        writeFile(file, support::tiffFile({.width = 64, .height = 64, .compression = 1, .stripBytes = 512,
                                           .dataBytes = 78}));
        break;
    case Kind::GreyTiff8192: {
        static const std::string tiff = [] {
            QImage grey(8192, 8192, QImage::Format_Grayscale8);
            grey.fill(Qt::white);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "TIFF");
            writer.setCompression(1);  // LZW
            writer.write(grey);
            return bytes.toStdString();
        }();
        writeFile(file, tiff);
        break;
    }
    case Kind::Newlines2MiB: writeFile(file, std::string(2 << 20, '\n') + gridItems(1600)); break;
    case Kind::NulBytes2MiB: writeFile(file, std::string(2 << 20, '\0')); break;
    case Kind::Heic: writeFile(file, heic()); break;
    case Kind::Avif: writeFile(file, avif()); break;
    case Kind::Jxl: writeFile(file, jxl()); break;
    case Kind::TruncatedHeic: writeFile(file, heic().substr(0, heic().size() * 2 / 3)); break;
    case Kind::TruncatedAvif: writeFile(file, avif().substr(0, avif().size() * 2 / 3)); break;
    case Kind::TruncatedJxl: writeFile(file, jxl().substr(0, jxl().size() * 2 / 3)); break;
    case Kind::HeicForgedItemSize: writeFile(file, support::withForgedItemSizes(heic())); break;
    case Kind::HeicHugeIspe: writeFile(file, support::withIspe(heic(), 60000, 60000)); break;
    case Kind::HeicGridOfTiles: writeFile(file, support::withGridOfTiles(heic(), 96, 64)); break;
    case Kind::HeicOfJpeg2000: writeFile(file, withJpeg2000(heic())); break;
    case Kind::JxlClaimsMillion: writeFile(file, support::jxlClaiming(1000000, 1000000)); break;
    case Kind::Windows1251: {
        std::string items;
        for (int k = 0; k < 1600; ++k)
            items += "\"\xcf\xf0\xee\xe1\xe0 " + std::to_string(k) + "\"" + ((k + 1) % 40 ? "," : "\r\n");
        writeFile(file, items);
        break;
    }
    }
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ASSERT_TRUE(drive_.isValid()); }

    void TearDown() override
    {
        program_.kill();
        // The drive's folder goes with what a case locked in it.
        std::error_code ec;
        const fs::path grid = drive() / fs::path(gridRelative).parent_path();
        if (fs::exists(grid, ec))
            fs::permissions(grid, fs::perms::owner_all, ec);
        // Let a left-over box or window vanish before the next program starts.
        for (int i = 0; i < 100 && x().visibleWindowExists("."); ++i)
            QThread::msleep(50);
    }

    fs::path drive() const { return fs::path(drive_.path().toStdString()); }

    // For a failure message: what is on the screen, and what the program
    // said once it is stopped.
    std::string diagnosis()
    {
        std::string windows;
        for (const QString& name : x().visibleWindowNames())
            windows += " '" + name.toStdString() + "'";
        const bool running = program_.running();
        program_.kill();
        return std::string(running ? "still running" : "ended") + "; visible windows:" + windows
               + "; standard error: " + program_.standardError().toStdString();
    }

    QTemporaryDir drive_;
    support::Program program_ = asAUser(programFile(GetParam().viewer), drive_.path());
};

TEST_P(BadInput, EndsWithTheRuntimeErrorOrWorks)
{
    const Case& c = GetParam();
    prepare(c, drive());
    const QString name = programName(c.viewer);
    ASSERT_TRUE(program_.start()) << program_.errorString().toStdString();

    if (!c.reason) {
        const unsigned long window = x().waitForWindow(mainTitle(c.viewer));
        ASSERT_NE(window, 0u) << "no main window; " << diagnosis();
        EXPECT_FALSE(x().visibleWindowExists("^" + name + "$")) << "a message box is up";
        ASSERT_TRUE(closeWindow(window));
        ASSERT_TRUE(program_.waitForExit(10000)) << "still running after its window was closed";
        const std::string err = program_.standardError().toStdString();
        EXPECT_EQ(program_.exitCode(), 0) << err;
        EXPECT_EQ(err, "") << "a picture that works says nothing";
        return;
    }

    const unsigned long box = x().waitForWindow("^" + name + "$");
    ASSERT_NE(box, 0u) << "no message box; " << diagnosis();
    EXPECT_FALSE(x().visibleWindowExists(mainTitle(c.viewer))) << "the main window shows";
    if (c.runningUnderBox) {
        EXPECT_TRUE(program_.running()) << "ended before the message was answered";
        ASSERT_TRUE(x().waitForFocus(box)) << "the box never got the keyboard focus";
    }
    ASSERT_NO_FATAL_FAILURE(x().pressKeys({"Return"}));
    ASSERT_TRUE(program_.waitForExit(5000)) << "still running 5 s after Return dismissed the box";
    const std::string err = program_.standardError().toStdString();
    EXPECT_EQ(program_.exitCode(), 1) << err;
    const std::string host = (drive() / fs::path(c.relative)).string();
    const std::string line = name.toStdString() + ": " + c.reason + ": " + c.programPath + " (" + host + ")"
                             + (c.detail ? std::string(": ") + c.detail : "");
    EXPECT_NE(err.find(line), std::string::npos) << "expected: " << line << "\nstandard error: " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "not one line: " << err;
}

std::vector<Case> cases()
{
    struct PicturePoint {
        const char* name;
        Viewer viewer;
        const char* file;
        const char* programPath;
    };
    const PicturePoint points[] = {
        {"vantage_backdrop", Viewer::Vantage, "p2.bmp", "x:\\p2.bmp"},
        {"vantage_subject", Viewer::Vantage, "b.bmp", "x:\\b.bmp"},
        {"glimpse_backdrop", Viewer::Glimpse, "p.bmp", "x:\\p.bmp"},
        {"glimpse_subject", Viewer::Glimpse, "b.bmp", "x:\\b.bmp"},
    };
    const struct {
        const char* name;
        Kind kind;
        const char* reason;
        bool runningUnderBox = false;
        const char* detail = nullptr;
    } pictureKinds[] = {
        {"missing", Kind::Missing, "file not found", true},
        {"empty", Kind::Empty, "not a picture"},
        {"truncated_bmp", Kind::TruncatedBmp, "not a picture"},
        {"png", Kind::Png, nullptr},
        {"jpeg", Kind::Jpeg, nullptr},
        {"text", Kind::Text, "not a picture"},
        {"claims_100000_square", Kind::Claims100000, "picture too large"},
        {"claims_5000_square_with_64_bytes", Kind::Claims5000, "not a picture"},
        {"rle_claims_16000_square", Kind::RleClaims16000, "not a picture"},
        {"folder", Kind::Folder, "file not found"},
        {"unreadable", Kind::Unreadable, "permission denied"},
        {"fifo", Kind::Fifo, "file not found"},
        {"garbage", Kind::Garbage, "not a picture"},
        {"svg_that_loads_itself", Kind::Svg, "not a picture", false, "svg pictures are not read"},
        {"ppm", Kind::Ppm, "not a picture", false, "ppm pictures are not read"},
        {"tga", Kind::Tga, "not a picture", false, "tga pictures are not read"},
        {"link_to_itself", Kind::SymlinkLoop, "file not found", false,
         "cannot be read (Too many levels of symbolic links)"},
        {"link_to_proc", Kind::LinkToProc, "not a picture", false, "no picture format that is read"},
        {"xbm_claims_16384_square", Kind::XbmClaims16384, "not a picture"},
        {"truncated_png", Kind::TruncatedPng, "not a picture"},
        {"truncated_jpeg", Kind::TruncatedJpeg, "not a picture"},
        {"progressive_jpeg_of_190_scans", Kind::ManyScans, "not a picture"},
        {"jpeg_held_whole_claims_16384_square", Kind::JpegHeldWhole, "picture too large", false,
         "16384 x 16384 pixels, more than 256 MiB: multi-scan JPEG pictures are decoded whole"},
        {"corrupt_jpeg", Kind::CorruptJpeg, "not a picture", false, "the image data is broken"},
        {"truncated_ico", Kind::TruncatedIco, "not a picture"},
        {"ico_understating_its_png", Kind::IcoUnderstatingItsPng, "picture too large", false,
         "16400 x 16400 pixels, more than 16384 x 16384"},
        // Nothing of libpng's or libtiff's own words beside the one line.
        {"ico_of_a_cut_png", Kind::IcoOfACutPng, "not a picture", false, "the image data is broken"},
        {"tiff_of_unknown_compression", Kind::TiffOfUnknownCompression, "not a picture", false,
         "the image data is broken"},
        {"tiff_without_its_size", Kind::TiffWithoutItsSize, "not a picture", false,
         "252 bytes cannot hold 8192 x 8192 pixels"},
        {"tiff_cut_in_its_strip", Kind::TiffCutInItsStrip, "not a picture", false,
         "the file ends before its pixel data (200 of 634 bytes)"},
        {"grey_tiff_of_8192_square", Kind::GreyTiff8192, "picture too large", false,
         "8192 x 8192 pixels, more than 256 MiB: TIFF pictures are decoded whole"},
        {"rle_1_by_268435456", Kind::OneByTallRle, "picture too large"},
        {"two_names_match_without_case", Kind::TwoCaseMatches, "file not found"},
        {"heic", Kind::Heic, nullptr},
        {"avif", Kind::Avif, nullptr},
        {"jxl", Kind::Jxl, nullptr},
        {"truncated_heic", Kind::TruncatedHeic, "not a picture"},
        {"truncated_avif", Kind::TruncatedAvif, "not a picture"},
        {"truncated_jxl", Kind::TruncatedJxl, "not a picture", false, "the file ends before the picture is complete"},
        {"heic_forged_item_size", Kind::HeicForgedItemSize, "not a picture"},
        {"heic_ispe_60000_square", Kind::HeicHugeIspe, "picture too large", false,
         "60000 x 60000 pixels, more than 16384 x 16384"},
        {"heic_grid_of_65536_tiles", Kind::HeicGridOfTiles, "not a picture"},
        {"heic_of_jpeg_2000", Kind::HeicOfJpeg2000, "not a picture", false,
         "HEIF pictures with JPEG 2000 images are not read"},
        {"jxl_claims_1000000_square", Kind::JxlClaimsMillion, "picture too large", false,
         "1000000 x 1000000 pixels, a side longer than 65535"},
    };
    std::vector<Case> all;
    for (const PicturePoint& point : points)
        for (const auto& kind : pictureKinds)
            all.push_back({nullptr, point.viewer, point.file, point.programPath, kind.kind, kind.reason,
                           kind.detail, kind.runningUnderBox});
    // Names last: the strings must outlive the cases.
    static std::vector<std::string> names;
    for (const PicturePoint& point : points)
        for (const auto& kind : pictureKinds)
            names.push_back(std::string(point.name) + "_" + kind.name);

    const char* gridPath = "x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic";
    const struct {
        const char* name;
        Kind kind;
        const char* reason;
        bool runningUnderBox = false;
    } gridKinds[] = {
        {"missing_folder", Kind::MissingFolder, "path not found"},
        {"missing", Kind::Missing, "file not found"},
        {"1599_items", Kind::Items1599, "input past end of file", true},
        {"1599_items_then_a_comma", Kind::Items1599ThenComma, "input past end of file"},
        {"empty", Kind::Empty, "input past end of file"},
        {"garbage", Kind::Garbage, "input past end of file"},
        {"link_to_proc", Kind::LinkToProc, "input past end of file"},
        {"folder", Kind::Folder, "file not found"},
        {"fifo", Kind::Fifo, "file not found"},
        {"unreadable", Kind::Unreadable, "permission denied"},
        {"unreadable_folder", Kind::UnreadableFolder, "permission denied"},
        {"file_as_folder", Kind::FileAsFolder, "path not found"},
        {"2mib_of_line_breaks", Kind::Newlines2MiB, "item too long"},
        {"2mib_of_nul_bytes", Kind::NulBytes2MiB, "item too long"},
        {"one_20mb_line", Kind::OneHugeLine, nullptr},
        {"windows_1251", Kind::Windows1251, nullptr},
    };
    for (const auto& kind : gridKinds) {
        all.push_back({nullptr, Viewer::Glimpse, gridRelative, gridPath, kind.kind, kind.reason, nullptr,
                       kind.runningUnderBox});
        names.push_back(std::string("glimpse_grid_") + kind.name);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i].name = names[i].c_str();
    return all;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

std::vector<Case> errorCases()
{
    std::vector<Case> failing;
    std::ranges::copy_if(cases(), std::back_inserter(failing), [](const Case& c) { return c.reason; });
    return failing;
}

class BadInputInRussian : public BadInput {};

// Every message of the table in Russian: the same one line, with nothing in
// English but the paths.
TEST_P(BadInputInRussian, SaysAllInRussian)
{
    const Case& c = GetParam();
    prepare(c, drive());
    inRussian(program_);
    int status = -1;
    const std::string err = endThroughTheBox(program_, programName(c.viewer), status);
    EXPECT_EQ(status, 1) << err;
    const std::string description = std::string(c.programPath) + " (" + (drive() / fs::path(c.relative)).string() + ")";
    const std::string start = programName(c.viewer) + std::string(": ");
    ASSERT_EQ(err.rfind(start, 0), 0u) << err;
    EXPECT_NE(err.find(description), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "not one line: " << err;
    // Names the message lists, of other files of the folder.
    std::vector<std::string> quoted = {description};
    std::error_code ec;
    const fs::path folder = (drive() / fs::path(c.relative)).parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        quoted.push_back(it->path().filename().string());
    EXPECT_EQ(englishWords(err.substr(start.size()), quoted), "") << err;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Files, BadInputInRussian, ::testing::ValuesIn(errorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

