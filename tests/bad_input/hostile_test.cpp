// Both programs in hostile environments rather than on bad files: no memory,
// closed or broken standard streams, no display, drive folders from odd
// variables, a first start cut short, answers that cannot be written, and
// process limits too tight for a window.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "viewers.h"
#include "x_close.h"

using namespace badinput;

// A picture whose pixels do not fit in the memory the program may have: the
// runtime error names the picture and what it needed, instead of a crash, a
// picture that silently is not there, or status 0. A picture of a format
// that is decoded whole needs all its pixels at once (one that is reduced
// as it is read never does).
TEST(Hostile, RunningOutOfMemoryIsTheRuntimeError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "no TIFF decoder installed";
    QTemporaryDir drive;
    const fs::path root = drive.path().toStdString();
    writePictures(root);
    // 256 MiB decoded, at 32 bits a pixel as the colour pictures are kept
    // in: the most a picture decoded whole may cost.
    QImage colour(8192, 8192, QImage::Format_RGB32);
    ASSERT_FALSE(colour.isNull());
    colour.fill(Qt::white);
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "TIFF");
    writer.setCompression(1);  // LZW
    ASSERT_TRUE(writer.write(colour));
    colour = QImage();
    writeFile(root / "b.bmp", tiff.toStdString());

    // The least address space the programs start with (see process_limits).
    constexpr long long limit = 400LL << 20;
    support::Program program = asAUser(VANTAGE_PATH, drive.path(), limit);
    int status = -1;
    const std::string err = endThroughTheBox(program, "vantage", status);
    EXPECT_EQ(status, 1) << err;
    // The whole picture, or the reduced copy made of it, cannot be had:
    // which of the two depends on what the libraries have mapped by then.
    const std::string start = "vantage: out of memory: x:\\b.bmp (" + (root / "b.bmp").string() + "): ";
    EXPECT_EQ(err.substr(0, start.size()), start) << err;
    EXPECT_TRUE(err.ends_with(" MiB\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    support::Program russian = asAUser(VANTAGE_PATH, drive.path(), limit);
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

// Standard error a file at the file size limit (ulimit -f), or a few bytes
// short of it: the line that does not fit must not end the program with
// SIGXFSZ before its box and its status. What fits of the line is written.
TEST(Hostile, StandardErrorAtTheFileSizeLimitStillEndsThroughTheBox)
{
    QTemporaryDir drive;
    writePictures(drive.path().toStdString());
    writeFile(fs::path(drive.path().toStdString()) / "b.bmp", "BM not a bitmap");
    constexpr long long limit = 4096;
    for (const long long room : {0LL, 10LL}) {
        SCOPED_TRACE(room);
        const fs::path errors = fs::path(drive.path().toStdString()) / "errors.txt";
        writeFile(errors, std::string(std::size_t(limit - room), '#'));
        for (const Viewer viewer : {Viewer::Vantage, Viewer::Glimpse}) {
            SCOPED_TRACE(programName(viewer));
            if (viewer == Viewer::Glimpse) {
                writeFile(fs::path(drive.path().toStdString()) / "p.bmp", encoded(solid(20, 15, Qt::green), "BMP"));
                support::writeGrid(drive.path() + "/" + support::kGridFile, 1600);
            }
            fs::resize_file(errors, std::uintmax_t(limit - room));
            support::Program program = asAUser(programFile(viewer), drive.path(), limit, RLIMIT_FSIZE);
            program.process().setStandardErrorFile(QString::fromStdString(errors.string()), QIODevice::Append);
            int status = -1;
            endThroughTheBox(program, programName(viewer), status);
            EXPECT_EQ(status, 1);
            std::ifstream written(errors);
            const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.size(), std::size_t(limit));
            EXPECT_EQ(text.substr(std::size_t(limit - room)),
                      (std::string(programName(viewer)) + ": not a picture").substr(0, std::size_t(room)));
        }
    }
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
// 1 and why, not status 0. With standard output closed there is nowhere to
// answer, as into /dev/null: status 0.
TEST(Hostile, AnAnswerThatCannotBeWrittenFails)
{
    for (const Viewer viewer : {Viewer::Vantage, Viewer::Glimpse})
        for (const char* option : {"--help", "--version"}) {
            support::Program full = asAUser(programFile(viewer), {});
            full.process().setArguments({option});
            full.process().setStandardOutputFile("/dev/full");
            ASSERT_TRUE(full.start());
            ASSERT_TRUE(full.waitForExit());
            EXPECT_EQ(full.exitCode(), 1) << option;
            EXPECT_EQ(full.standardError().toStdString(),
                      std::string(programName(viewer)) + ": cannot write the answer: No space left on device\n")
                << option;

            // A file at the file size limit: the write fails, no signal.
            QTemporaryDir folder;
            support::Program limited = asAUser(programFile(viewer), {}, 1, RLIMIT_FSIZE);
            limited.process().setArguments({option});
            limited.process().setStandardOutputFile(folder.filePath("answer"));
            ASSERT_TRUE(limited.start());
            ASSERT_TRUE(limited.waitForExit());
            EXPECT_EQ(limited.exitCode(), 1) << option << " at the file size limit";
            EXPECT_EQ(limited.standardError().toStdString(),
                      std::string(programName(viewer)) + ": cannot write the answer: File too large\n")
                << option;

            support::Program closed = asAUser("/bin/sh", {});
            closed.process().setArguments({"-c", QString("exec \"$0\" %1 >&-").arg(option), programFile(viewer)});
            ASSERT_TRUE(closed.start());
            ASSERT_TRUE(closed.waitForExit());
            EXPECT_EQ(closed.exitCode(), 0) << option << " into a closed standard output";
            EXPECT_EQ(closed.standardError().toStdString(), "") << option;
        }
}

namespace {

struct Limit {
    __rlimit_resource_t resource;
    long long value;
    bool key;
    long long hard = 0;  // when higher than the soft limit
};

// Whether any of the window's pixels on `screen` is other than black.
bool windowShowsAnything(const support::XDisplay& screen, unsigned long window)
{
    const QImage grabbed = screen.grab();
    const QRect inside = screen.windowGeometry(window).intersected(grabbed.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 7)
        for (int x = inside.left(); x <= inside.right(); x += 7)
            if ((grabbed.pixel(x, y) & 0xffffff) != 0)
                return true;
    return false;
}

// Each viewer started on `screen` under each limit: it ends with one line
// and status 1, or runs normally, showing its window; never a signal, a
// hang, a black window or a page of a library's complaints.
// `outOfMemoryOnceShown`: where the programs start with room for a window
// but not for all it shows, "out of memory" and the box, before or after
// the window is mapped.
// What the runs came to, counted: a walk whose limits all end one way has
// stopped testing its edges.
struct Walked {
    int refused = 0;  // the one line before any window
    int boxes = 0;
    int shown = 0;
};

Walked walkTheLimits(const support::XDisplay& screen, const QString& drive, const std::vector<Limit>& limits,
                     const QString& busAddress, bool outOfMemoryOnceShown)
{
    Walked walked;
    for (const Viewer viewer : {Viewer::Vantage, Viewer::Glimpse})
        for (const Limit& limit : limits) {
            const std::string name = std::string(programName(viewer))
                                     + (limit.resource == RLIMIT_AS      ? " --as="
                                        : limit.resource == RLIMIT_STACK ? " --stack="
                                                                         : " --nofile=")
                                     + std::to_string(limit.value) + (limit.hard ? ":" + std::to_string(limit.hard) : "")
                                     + (limit.key ? " and a key" : "");
            SCOPED_TRACE(name);
            // The windows of the one before go first: its box is no box of this one.
            for (int i = 0; i < 100 && screen.visibleWindowExists("."); ++i)
                QThread::msleep(50);
            support::Program program =
                asAUserOn(screen, programFile(viewer), drive, limit.value, limit.resource, limit.hard);
            program.setEnv("DBUS_SESSION_BUS_ADDRESS", busAddress);
            if (!program.start()) {
                ADD_FAILURE() << "not started";
                return walked;
            }
            const QString boxTitle = "^" + QString(programName(viewer)) + "$";
            // The one line and the box, dismissed: then status 1.
            const auto endsThroughTheBox = [&] {
                ++walked.boxes;
                screen.keys({"Return"});
                EXPECT_TRUE(program.waitForExit(10000));
                EXPECT_EQ(program.exitCode(), 1);
                const QString err = program.standardError();
                EXPECT_TRUE(err.startsWith(QString(programName(viewer)) + ": out of memory")) << err.toStdString();
                EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
            };
            bool shown = false;
            bool box = false;
            for (int i = 0; i < 300 && !shown && !box && program.running(); ++i) {
                shown = screen.visibleWindowExists(mainTitle(viewer));
                box = !shown && outOfMemoryOnceShown && screen.visibleWindowExists(boxTitle);
                if (!shown && !box)
                    QThread::msleep(100);
            }
            if (box) {
                endsThroughTheBox();
                continue;
            }
            if (!shown) {
                if (!program.waitForExit(1000)) {
                    ADD_FAILURE() << "neither a window nor an end";
                    return walked;
                }
                ++walked.refused;
                const QString err = program.standardError();
                EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
                if (program.exitCode() == 127)
                    EXPECT_TRUE(err.contains("error while loading shared libraries")) << err.toStdString();
                else
                    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
                continue;
            }
            if (limit.key) {
                screen.keys({"Up"});
                QThread::msleep(300);
            }
            const unsigned long window = screen.waitForWindow(mainTitle(viewer));
            // Out of memory for the window's pixels or a key's frame, once
            // the window is mapped.
            if (outOfMemoryOnceShown && screen.waitForWindow(boxTitle, 3000)) {
                endsThroughTheBox();
                continue;
            }
            EXPECT_FALSE(screen.visibleWindowExists(boxTitle)) << "an error box";
            ++walked.shown;
            QThread::msleep(200);  // its first frame
            EXPECT_TRUE(windowShowsAnything(screen, window)) << "a black window";
            EXPECT_TRUE(program.running());
            EXPECT_EQ(program.standardError().toStdString(), "");
            EXPECT_TRUE(closeWindow(window, screen.display().toLocal8Bit().constData()));
            EXPECT_TRUE(program.waitForExit(10000));
            EXPECT_EQ(program.exitCode(), 0);
        }
    return walked;
}

// A session bus of the test's own, ended with it.
class SessionBus {
public:
    SessionBus()
    {
        bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (bus_.waitForReadyRead(10000))
            address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    }
    ~SessionBus()
    {
        bus_.kill();
        bus_.waitForFinished();
    }
    const QString& address() const { return address_; }

private:
    QProcess bus_;
    QString address_;
};

void writeWalkDrive(const fs::path& drive, const std::string& subject)
{
    writePictures(drive);
    if (!subject.empty())
        writeFile(drive / "b.bmp", subject);
    writeFile(drive / "p.bmp", encoded(solid(200, 150, Qt::green), "BMP"));
    support::writeGrid(QString::fromStdString((drive / support::kGridFile.toStdString()).string()), 1600);
}

}  // namespace

// Limits too tight for a window: each on its own, every open-file count from
// 3 to 12, stacks of 32 to 256 KiB, and address space from 64 to 512 MB,
// with and without a key. With 3 descriptors or 64 MB the system's loader
// cannot load the program: its own one line and status 127.
TEST(Hostile, TightProcessLimitsEndInOneLineOrRunNormally)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
    // A session bus, as on a desktop: Qt's accessibility waits on it.
    const SessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no session bus";
    QTemporaryDir drive;
    writeWalkDrive(drive.path().toStdString(), {});

    std::vector<Limit> limits;
    for (long long files = 3; files <= 12; ++files)
        limits.push_back({RLIMIT_NOFILE, files, false});
    // A soft limit the hard one lets the program raise: it runs.
    limits.push_back({RLIMIT_NOFILE, 10, true, 1024});
    // Stacks too small for Qt's start-up, and one the hard limit lets grow.
    // (Below about 32 KiB the system's loader itself may overflow.)
    for (const long long bytes : {32768, 65536, 262144})
        limits.push_back({RLIMIT_STACK, bytes, true});
    limits.push_back({RLIMIT_STACK, 65536, true, 8 << 20});
    for (long long megabytes = 64; megabytes <= 512; megabytes += 32)
        for (const bool key : {false, true})
            limits.push_back({RLIMIT_AS, megabytes * 1000 * 1000, key});
    const Walked walked = walkTheLimits(x(), drive.path(), limits, bus.address(), false);
    EXPECT_GT(walked.refused, 0);
    EXPECT_GT(walked.shown, 0);
}

// The address space again on a 7680 x 4320 screen, whose window's pixels
// alone are 127 MiB, with a subject of 16384 x 16384: from the least the
// runtime asks for to where everything fits. In between, the window's
// pixels, the subject, its halves or a drawing surface run out in turn:
// each is the box, never a crash.
TEST(Hostile, TightAddressSpaceOnALargeScreenEndsInOneLineOrShows)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limits leave";
#endif
    const SessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no session bus";
    support::XDisplay large;
    const QString why = large.start({.screen = {7680, 4320}});
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    QTemporaryDir drive;
    QImage subject(16384, 16384, QImage::Format_RGB32);
    ASSERT_FALSE(subject.isNull());
    subject.fill(Qt::blue);
    writeWalkDrive(drive.path().toStdString(), encoded(subject, "PNG"));
    subject = QImage();
    // Below the least and just above it, then where the window's pixels
    // run out, and finely where the rest runs out and all fits (measured:
    // about 670 to 700 MB), a key pressed at every other.
    constexpr long long leastMegabytes = (400LL << 20) / 1000 / 1000;  // 419
    std::vector<long long> megabytes{leastMegabytes - 3, leastMegabytes + 5, 504, 584, 664};
    for (long long step = 672; step <= 712; step += 8)
        megabytes.push_back(step);
    megabytes.insert(megabytes.end(), {736, 760});
    std::vector<Limit> limits;
    for (std::size_t i = 0; i < megabytes.size(); ++i)
        limits.push_back({RLIMIT_AS, megabytes[i] * 1000 * 1000, i % 2 == 1});
    const Walked walked = walkTheLimits(large, drive.path(), limits, bus.address(), true);
    EXPECT_GT(walked.refused, 0);
    EXPECT_GT(walked.boxes, 0);
    EXPECT_GT(walked.shown, 0);
}
