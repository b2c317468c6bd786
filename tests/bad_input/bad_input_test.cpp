// Both programs started on every kind of bad file at every point where they
// read one, on an X server of this test's own. A file that holds a picture
// (or a grid) in any form the runtime reads must work: the main window shows
// and closing it ends the program with status 0. Anything else must end it
// with the runtime error: the message naming reason, program path and host
// path on standard error, a box named after the program and no main window,
// and status 1 once Return dismisses the box.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "drive.h"
#include "jpeg.h"
#include "x_close.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

// Root reads any file: without these two capabilities it is held to a
// file's permissions as its owner, so files without them can be tried.
// Dropped from the bounding set, as root gets the rest back at exec.
void dropFileCapabilities()
{
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
}

// A viewer as the tests start it, with `driveDir` as its drive x:: it dies
// with the test run, holds no capability to read past permissions, and has
// `limit` of the process resource `resource` (address space by default)
// if given, with a hard limit of `hard` where that is higher.
support::Program asAUser(const QString& path, const QString& driveDir, long long limit = 0,
                         __rlimit_resource_t resource = RLIMIT_AS, long long hard = 0)
{
    support::Program program = support::XSession::display().program(path, driveDir);
    program.process().setChildProcessModifier([limit, resource, hard] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        dropFileCapabilities();
        if (limit) {
            const rlimit both{rlim_t(limit), rlim_t(std::max(limit, hard))};
            ::setrlimit(resource, &both);
        }
    });
    return program;
}

support::XDisplay& x() { return support::XSession::display(); }

enum class Viewer { Vantage, Glimpse };

const char* programName(Viewer viewer) { return viewer == Viewer::Vantage ? "vantage" : "glimpse"; }
const char* programFile(Viewer viewer) { return viewer == Viewer::Vantage ? VANTAGE_PATH : GLIMPSE_PATH; }
// The main window's title, as a pattern (vantage's is in Russian).
QString mainTitle(Viewer viewer)
{
    return viewer == Viewer::Vantage ? QStringLiteral("виртуальный") : QStringLiteral("^Form1$");
}

const std::string gridRelative = support::kGridFile.toStdString();

// Bytes of files, good and bad.
std::string encoded(const QImage& image, const char* format) { return support::encoded(image, format).toStdString(); }
QImage solid(int width, int height, QColor colour) { return support::solid(QSize(width, height), colour); }

void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + std::size_t(k)] = char(value >> (8 * k) & 0xff);
}

// A BMP header (file and info header, 54 bytes) for the given claims.
std::string bmpHeader(std::uint32_t width, std::uint32_t height, int bitCount, std::uint32_t compression,
                      std::uint32_t paletteSize)
{
    std::string bytes(54 + 4 * paletteSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 10, std::uint32_t(bytes.size()));
    put32(bytes, 14, 40);
    put32(bytes, 18, width);
    put32(bytes, 22, height);
    bytes[26] = 1;
    bytes[28] = char(bitCount);
    put32(bytes, 30, compression);
    put32(bytes, 46, paletteSize);
    return bytes;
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

void writeFile(const fs::path& path, const std::string& bytes)
{
    support::writeFile(QString::fromStdString(path.string()), QByteArray::fromStdString(bytes));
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
    TruncatedIco,
    OneByTallRle,      // an RLE BMP of 1 x 268,435,456 pixels
    TwoCaseMatches,    // B.BMP and b.Bmp, no b.bmp
    UnreadableFolder,  // the folder that holds the file has no permissions
    Newlines2MiB,      // a grid of 2 MiB of line breaks, then items
    NulBytes2MiB,      // a grid of 2 MiB of NUL bytes (a sparse file)
};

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
    case Kind::Claims100000: writeFile(file, bmpHeader(100000, 100000, 24, 0, 0) + std::string(64, '\x7f')); break;
    case Kind::Claims5000: writeFile(file, bmpHeader(5000, 5000, 24, 0, 0) + std::string(64, '\x7f')); break;
    case Kind::RleClaims16000: writeFile(file, bmpHeader(16000, 16000, 8, 1, 256) + std::string("\0\1", 2)); break;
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
    case Kind::TruncatedIco: {
        const std::string ico = encoded(noise(64, 64), "ICO");
        writeFile(file, ico.substr(0, ico.size() / 3));
        break;
    }
    case Kind::OneByTallRle: writeFile(file, bmpHeader(1, 268435456, 8, 1, 256) + std::string("\0\1", 2)); break;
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
    case Kind::Newlines2MiB: writeFile(file, std::string(2 << 20, '\n') + gridItems(1600)); break;
    case Kind::NulBytes2MiB: writeFile(file, std::string(2 << 20, '\0')); break;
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

// The program run as a Russian user would run it. No locale of the system
// needs to be there: the runtime finds the language from the variables.
void inRussian(support::Program& program)
{
    program.setEnv("LANG", "ru_RU.UTF-8");
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        program.removeEnv(variable);
}

// The words in Latin letters a message left in English, once the paths and
// other text it quotes (`quoted`) are taken out. Format names, units, the
// variables it names and the "x" between sizes belong in any language.
std::string englishWords(std::string line, const std::vector<std::string>& quoted)
{
    for (const std::string& text : quoted)
        for (std::size_t at; !text.empty() && (at = line.find(text)) != std::string::npos;)
            line.erase(at, text.size());
    static const std::set<std::string> allowed = {
        "bmp", "png", "jpeg", "gif", "ico", "cur", "tiff", "webp", "svg", "ppm", "tga", "xbm", "x",
        "mib", "forms_drive_x", "display", "home"};
    std::string english;
    const std::regex word("[A-Za-z_]+");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), word); it != std::sregex_iterator(); ++it) {
        std::string lower = it->str();
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (!allowed.contains(lower))
            english += (english.empty() ? "" : " ") + it->str();
    }
    return english;
}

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
        {"truncated_ico", Kind::TruncatedIco, "not a picture"},
        {"rle_1_by_268435456", Kind::OneByTallRle, "picture too large"},
        {"two_names_match_without_case", Kind::TwoCaseMatches, "file not found"},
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

void writePictures(const fs::path& drive)
{
    writeFile(drive / "p2.bmp", encoded(solid(200, 150, Qt::green), "BMP"));
    writeFile(drive / "b.bmp", encoded(solid(16, 16, Qt::red), "BMP"));
}

// Runs a viewer to its end through the runtime error: its box is dismissed
// with Return. Returns its standard error; `status` its exit status.
std::string endThroughTheBox(support::Program& program, const QString& name, int& status)
{
    EXPECT_TRUE(program.start()) << program.errorString().toStdString();
    const unsigned long box = x().waitForWindow("^" + name + "$", 60000);
    EXPECT_NE(box, 0u) << "no message box; " << program.standardError().toStdString();
    if (box)
        x().keys({"Return"});
    if (!program.waitForExit(10000)) {
        ADD_FAILURE() << "still running after the box";
        program.kill();
    }
    status = program.exitCode();
    for (int i = 0; i < 100 && x().visibleWindowExists("."); ++i)
        QThread::msleep(50);
    return program.standardError().toStdString();
}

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

// A picture whose pixels do not fit in the memory the program may have: the
// runtime error names the picture and what it needed, instead of a crash, a
// picture that silently is not there, or status 0.
TEST(Hostile, RunningOutOfMemoryIsTheRuntimeError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    QTemporaryDir drive;
    const fs::path root = drive.path().toStdString();
    writePictures(root);
    // 256 MiB decoded as grey, 1 GiB as the colour pictures are kept in.
    QImage grey(16384, 16384, QImage::Format_Grayscale8);
    ASSERT_FALSE(grey.isNull());
    grey.fill(128);
    writeFile(root / "b.bmp", encoded(grey, "PNG"));
    grey = QImage();

    // The program itself takes about 300 MiB.
    support::Program program = asAUser(VANTAGE_PATH, drive.path(), 900LL << 20);
    int status = -1;
    const std::string err = endThroughTheBox(program, "vantage", status);
    EXPECT_EQ(status, 1) << err;
    const std::string line = "vantage: out of memory: x:\\b.bmp (" + (root / "b.bmp").string()
                             + "): 16384 x 16384 pixels, 1024 MiB\n";
    EXPECT_EQ(err, line);

    support::Program russian = asAUser(VANTAGE_PATH, drive.path(), 900LL << 20);
    inRussian(russian);
    const std::string said = endThroughTheBox(russian, "vantage", status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_EQ(englishWords(said, {"vantage", "x:\\b.bmp", (root / "b.bmp").string()}), "") << said;
}

// Started with standard error closed, the program must not hand descriptor
// 2 to its X connection and write its message into it.
TEST(Hostile, ClosedStandardStreamsStillEndThroughTheBox)
{
    QTemporaryDir drive;
    writePictures(drive.path().toStdString());
    fs::remove(fs::path(drive.path().toStdString()) / "b.bmp");
    for (const char* closing : {"2>&-", "0<&- 1>&- 2>&-"}) {
        support::Program program = asAUser("/bin/sh", drive.path());
        program.process().setArguments({"-c", QString("exec \"$0\" ") + closing, VANTAGE_PATH});
        int status = -1;
        endThroughTheBox(program, "vantage", status);
        EXPECT_EQ(status, 1) << closing;
    }
}

// Standard error a pipe that nobody reads any more: writing the message
// there must not end the program before its box and its status.
TEST(Hostile, StandardErrorIntoABrokenPipeStillEndsThroughTheBox)
{
    QTemporaryDir drive;
    writePictures(drive.path().toStdString());
    fs::remove(fs::path(drive.path().toStdString()) / "b.bmp");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const int unread = ends[1];
    support::Program program = asAUser(VANTAGE_PATH, drive.path());
    program.process().setChildProcessModifier([unread] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        dropFileCapabilities();
        ::dup2(unread, 2);
    });
    int status = -1;
    endThroughTheBox(program, "vantage", status);
    ::close(unread);
    EXPECT_EQ(status, 1);
}

// No display to open: one line and status 1, not Qt's abort and its page.
TEST(Hostile, NoDisplayIsOneLine)
{
    const struct {
        const char* program;
        const char* display;  // nullptr: unset
        const char* reason;
    } cases[] = {
        {VANTAGE_PATH, nullptr, "DISPLAY is not set"},
        {GLIMPSE_PATH, "", "DISPLAY is not set"},
        {VANTAGE_PATH, "not a display", "no X server accepts a client at DISPLAY=not a display"},
        {GLIMPSE_PATH, ":4095", "no X server accepts a client at DISPLAY=:4095"},
    };
    QTemporaryDir drive;
    writePictures(drive.path().toStdString());
    for (const auto& c : cases) {
        support::Program program = asAUser(c.program, drive.path());
        program.removeEnv("DISPLAY");
        if (c.display)
            program.setEnv("DISPLAY", c.display);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForExit(20000));
        const std::string name = fs::path(c.program).filename().string();
        // A crash reads -1.
        EXPECT_EQ(program.exitCode(), 1) << name << " " << (c.display ? c.display : "unset");
        EXPECT_EQ(program.standardError().toStdString(), name + ": cannot open the display: " + c.reason + "\n");

        support::Program russian = asAUser(c.program, drive.path());
        inRussian(russian);
        russian.removeEnv("DISPLAY");
        if (c.display)
            russian.setEnv("DISPLAY", c.display);
        ASSERT_TRUE(russian.start());
        ASSERT_TRUE(russian.waitForExit(20000));
        EXPECT_EQ(russian.exitCode(), 1) << name;
        const std::string said = russian.standardError().toStdString();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(englishWords(said, {name, c.display ? c.display : ""}), "") << said;
    }
}

// Where drive x: is when nothing names it: the XDG rules, no folder made in
// "/" or the current folder, and a path with a line break in one line.
TEST(Hostile, DriveFolderFromTheEnvironment)
{
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    const fs::path home = root / "home";
    const fs::path cwd = root / "cwd";
    const fs::path odd = root / "a\nb";
    fs::create_directories(cwd);
    fs::create_directories(odd);
    const std::string noFolder =
        "vantage: path not found: x:\\p2.bmp (drive x: has no folder: set FORMS_DRIVE_X to one, or HOME to an absolute path)\n";
    const struct {
        const char* name;
        std::map<QString, QString> set;  // everything else about drives is unset
        std::string line;
        fs::path existing;  // a drive folder that is there already, if any
    } cases[] = {
        {"home_unset", {}, noFolder, {}},
        // A HOME that is not there is not made, nor anything under it.
        {"home_missing", {{"HOME", QString::fromStdString((root / "missing").string())}},
         "vantage: path not found: x:\\p2.bmp (" + (root / "missing").string()
             + "/.local/share/forms/drives/x/p2.bmp)\n",
         {}},
        {"home_empty", {{"HOME", ""}}, noFolder, {}},
        {"home_relative", {{"HOME", "home"}}, noFolder, {}},
        // The drive folder under HOME is there already (empty), so nothing
        // fills it and the message names where the relative one was not.
        {"xdg_data_home_relative", {{"HOME", QString::fromStdString(home.string())}, {"XDG_DATA_HOME", "data"}},
         "vantage: file not found: x:\\p2.bmp (" + home.string() + "/.local/share/forms/drives/x/p2.bmp)\n",
         home / ".local/share/forms/drives/x"},
        {"line_break_in_the_drive", {{"FORMS_DRIVE_X", QString::fromStdString(odd.string())}},
         "vantage: file not found: x:\\p2.bmp (" + root.string() + "/a\\nb/p2.bmp)\n", {}},
        // A relative folder is named in full, from where the program started.
        {"drive_named_relatively", {{"FORMS_DRIVE_X", "drv/base"}},
         "vantage: path not found: x:\\p2.bmp (" + (cwd / "drv/base/p2.bmp").string() + ")\n", {}},
        // The data folder, through a link, is one the user may not write in:
        // the reason is that, not a file that is missing.
        {"xdg_data_home_not_writable", {{"XDG_DATA_HOME", QString::fromStdString((root / "link").string())}},
         "vantage: permission denied: drive x: cannot be made at " + (root / "link/forms/drives/x").string()
             + " (Permission denied)\n",
         {}},
    };
    fs::create_directories(root / "locked");
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(root / "locked", root / "link");
    const bool rootHadLocal = fs::exists("/.local/share/forms");
    for (const auto& c : cases) {
        if (!c.existing.empty())
            fs::create_directories(c.existing);
        support::Program program = asAUser(VANTAGE_PATH, {});
        for (const char* variable : {"FORMS_DRIVE_X", "XDG_DATA_HOME", "HOME"})
            program.removeEnv(variable);
        for (const auto& [variable, value] : c.set)
            program.setEnv(variable, value);
        program.process().setWorkingDirectory(QString::fromStdString(cwd.string()));
        int status = -1;
        const std::string err = endThroughTheBox(program, "vantage", status);
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(err, c.line) << c.name;
        EXPECT_TRUE(fs::is_empty(cwd)) << c.name << ": made a folder in the current one";
        if (!c.existing.empty()) {
            EXPECT_TRUE(fs::is_empty(c.existing)) << c.name << ": a folder that was there was filled";
        }
    }
    // The advice about the variables, in Russian.
    support::Program russian = asAUser(VANTAGE_PATH, {});
    for (const char* variable : {"FORMS_DRIVE_X", "XDG_DATA_HOME", "HOME"})
        russian.removeEnv(variable);
    inRussian(russian);
    russian.process().setWorkingDirectory(QString::fromStdString(cwd.string()));
    int status = -1;
    const std::string said = endThroughTheBox(russian, "vantage", status);
    EXPECT_EQ(status, 1) << said;
    EXPECT_EQ(englishWords(said, {"vantage", "x:\\p2.bmp"}), "") << said;
    EXPECT_EQ(fs::exists("/.local/share/forms"), rootHadLocal) << "made a folder in /";
    EXPECT_FALSE(fs::exists(root / "missing")) << "made the missing HOME";
}

// WM_NAME, which older tools read, holds the title in an encoding that says
// what it is, whatever the program's locale; under LANG=C Qt's own is UTF-8
// bytes labelled Latin-1.
TEST(Hostile, WindowNameReadsTheSameInAnyLocale)
{
    QTemporaryDir drive;
    writePictures(drive.path().toStdString());
    support::Program program = asAUser(VANTAGE_PATH, drive.path());
    program.setEnv("LANG", "C");
    program.setEnv("LC_ALL", "C");
    ASSERT_TRUE(program.start());
    const unsigned long window = x().waitForWindow(mainTitle(Viewer::Vantage));
    ASSERT_NE(window, 0u) << program.standardError().toStdString();

    const support::ToolResult xprop = support::runTool("xprop", {"-id", QString::number(window), "WM_NAME"});
    ASSERT_EQ(xprop.exitCode, 0) << xprop.err.toStdString();
    EXPECT_EQ(xprop.out.trimmed(), QStringLiteral("WM_NAME(COMPOUND_TEXT) = \"Пробный виртуальный проект\""));

    ASSERT_TRUE(closeWindow(window));
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_EQ(program.exitCode(), 0);
}

// A first start cut short by a file size limit says so and leaves no
// half-filled drive folder: the next start fills it whole.
TEST(Hostile, AnInterruptedFirstStartLeavesNoHalfFilledDrive)
{
    QTemporaryDir home;
    const fs::path data = fs::path(home.path().toStdString()) / ".local/share/forms/drives";
    support::Program cut = asAUser(VANTAGE_PATH, {}, 300000, RLIMIT_FSIZE);
    cut.removeEnv("FORMS_DRIVE_X");
    cut.removeEnv("XDG_DATA_HOME");
    cut.setEnv("HOME", home.path());
    int status = -1;
    const std::string err = endThroughTheBox(cut, "vantage", status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "vantage: disk full: drive x: cannot be made at " + (data / "x").string() + " (File too large)\n");
    ASSERT_TRUE(fs::is_directory(data));
    EXPECT_TRUE(fs::is_empty(data)) << "something of the copy was left";

    support::Program whole = asAUser(VANTAGE_PATH, {});
    whole.removeEnv("FORMS_DRIVE_X");
    whole.removeEnv("XDG_DATA_HOME");
    whole.setEnv("HOME", home.path());
    ASSERT_TRUE(whole.start());
    const unsigned long window = x().waitForWindow(mainTitle(Viewer::Vantage));
    ASSERT_NE(window, 0u) << whole.standardError().toStdString();
    EXPECT_TRUE(fs::exists(data / "x/p2.bmp") && fs::exists(data / "x/b.bmp"));
    EXPECT_TRUE(closeWindow(window));
    EXPECT_TRUE(whole.waitForExit(10000));
}

// An answer that cannot be written (a full disk) is no answer given: status
// 1 and why, not status 0.
TEST(Hostile, AnAnswerThatCannotBeWrittenFails)
{
    for (const Viewer viewer : {Viewer::Vantage, Viewer::Glimpse})
        for (const char* option : {"--help", "--version"}) {
            support::Program program = asAUser(programFile(viewer), {});
            program.process().setArguments({option});
            program.process().setStandardOutputFile("/dev/full");
            ASSERT_TRUE(program.start());
            ASSERT_TRUE(program.waitForExit());
            EXPECT_EQ(program.exitCode(), 1) << option;
            EXPECT_EQ(program.standardError().toStdString(),
                      std::string(programName(viewer)) + ": cannot write the answer: No space left on device\n")
                << option;
        }
}

// Limits too tight for a window: each on its own, every open-file count from
// 3 to 12 and address space from 64 to 512 MB, with and without a key. The
// program ends with one line and status 1, or runs normally; never a
// signal, a hang or a page of a library's complaints. With 3 descriptors or
// 64 MB the system's loader cannot load the program: its own one line and
// status 127.
TEST(Hostile, TightProcessLimitsEndInOneLineOrRunNormally)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
    // A session bus, as on a desktop: Qt's accessibility waits on it.
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << "no session bus";
    const QString busAddress = QString::fromUtf8(bus.readLine()).trimmed();
    QTemporaryDir drive;
    writePictures(drive.path().toStdString());
    writeFile(fs::path(drive.path().toStdString()) / "p.bmp", encoded(solid(200, 150, Qt::green), "BMP"));
    support::writeGrid(drive.path() + "/" + support::kGridFile, 1600);

    struct Limit {
        __rlimit_resource_t resource;
        long long value;
        bool key;
        long long hard = 0;  // when higher than the soft limit
    };
    std::vector<Limit> limits;
    for (long long files = 3; files <= 12; ++files)
        limits.push_back({RLIMIT_NOFILE, files, false});
    // A soft limit the hard one lets the program raise: it runs.
    limits.push_back({RLIMIT_NOFILE, 10, true, 1024});
    for (long long megabytes = 64; megabytes <= 512; megabytes += 32)
        for (const bool key : {false, true})
            limits.push_back({RLIMIT_AS, megabytes * 1000 * 1000, key});
    for (const Viewer viewer : {Viewer::Vantage, Viewer::Glimpse})
        for (const Limit& limit : limits) {
            const std::string name = std::string(programName(viewer)) + (limit.resource == RLIMIT_AS ? " --as=" : " --nofile=")
                                     + std::to_string(limit.value) + (limit.hard ? ":" + std::to_string(limit.hard) : "")
                                     + (limit.key ? " and a key" : "");
            SCOPED_TRACE(name);
            support::Program program =
                asAUser(programFile(viewer), drive.path(), limit.value, limit.resource, limit.hard);
            program.setEnv("DBUS_SESSION_BUS_ADDRESS", busAddress);
            ASSERT_TRUE(program.start());
            bool shown = false;
            for (int i = 0; i < 200 && !shown && program.running(); ++i)
                shown = x().visibleWindowExists(mainTitle(viewer)) || (QThread::msleep(100), false);
            if (!shown) {
                ASSERT_TRUE(program.waitForExit(1000)) << "neither a window nor an end";
                const QString err = program.standardError();
                EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
                if (program.exitCode() == 127)
                    EXPECT_TRUE(err.contains("error while loading shared libraries")) << err.toStdString();
                else
                    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
                continue;
            }
            if (limit.key) {
                x().keys({"Up"});
                QThread::msleep(300);
            }
            EXPECT_TRUE(program.running());
            EXPECT_FALSE(x().visibleWindowExists("^" + QString(programName(viewer)) + "$")) << "an error box";
            EXPECT_EQ(program.standardError().toStdString(), "");
            EXPECT_TRUE(closeWindow(x().waitForWindow(mainTitle(viewer))));
            EXPECT_TRUE(program.waitForExit(10000));
            EXPECT_EQ(program.exitCode(), 0);
        }
    bus.kill();
    bus.waitForFinished();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Owned and torn down by gtest after the last test, failed or not.
    ::testing::AddGlobalTestEnvironment(new support::XSession("bad_input_tests"));
    return RUN_ALL_TESTS();
}
