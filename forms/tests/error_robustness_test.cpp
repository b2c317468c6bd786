// The runtime error under strain: names with bytes that are not UTF-8 (or a
// NUL), failures while the error is being reported, and failures that are
// not runtime errors at all. Each still ends the program with status 1 and
// the whole message.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "window/dispatch.h"
#include "core/room_for_the_box.h"
#include "forms/error.h"
#include "forms/form.h"
#include "forms/picture.h"
#include "forms/textinput.h"
#include "pictures/picture_data.h"
#include "test_support.h"

using namespace forms;
namespace fs = std::filesystem;

using fixtures::errorOf;

namespace {

// What `f` writes to standard error.
std::string standardErrorOf(const std::function<void()>& f)
{
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* capture = std::tmpfile();
    ::dup2(::fileno(capture), 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::rewind(capture);
    std::string text;
    for (int ch; (ch = std::fgetc(capture)) != EOF;)
        text += char(ch);
    std::fclose(capture);
    return text;
}

// The exit status of a program whose Load is `load` (which fails, so the
// window is never shown and no event loop runs).
int loadStatus(const std::function<void()>& load)
{
    const fixtures::NotFailed notFailed;
    Form form({});
    form.Load = load;
    return runForm(form);
}

}  // namespace

TEST(OddNames, BytesThatAreNotUtf8ReachTheFileAndTheMessageUnchanged)
{
    fixtures::ScratchDrive drive;
    const std::string odd = "b\xff\xfe.bmp";
    drive.write(odd, fixtures::bmpFile(3, 2, 24, false, [](int, int) { return 0xff0000u; }));

    // Found as written and without regard to the case of its ASCII letters,
    // and never mistaken for a name with other odd bytes.
    EXPECT_EQ(LoadPicture("x:\\" + odd).pixelWidth(), 3);
    EXPECT_EQ(LoadPicture("x:\\B\xff\xfe.BMP").pixelWidth(), 3);
    const RuntimeError other = errorOf([] { LoadPicture("x:\\b\xfe\xfe.bmp"); });
    EXPECT_EQ(other.code(), ErrorCode::FileNotFound) << other.what();

    const struct {
        std::string programPath;
        std::string hostRelative;
        ErrorCode code;
    } rows[] = {
        {"x:\\\xc3\x28.bmp", "\xc3\x28.bmp", ErrorCode::FileNotFound},
        {"x:\\odd\xff\\b.bmp", "odd\xff/b.bmp", ErrorCode::PathNotFound},
        {"x:\\\xed\xa0\x80.pic", "\xed\xa0\x80.pic", ErrorCode::FileNotFound},
    };
    for (const auto& row : rows) {
        const std::string host = (drive.root() / row.hostRelative).string();
        const std::string expected = row.programPath + " (" + host + ")";
        const RuntimeError picture = errorOf([&] { LoadPicture(row.programPath); });
        EXPECT_EQ(picture.code(), row.code) << picture.what();
        EXPECT_EQ(picture.subject(), expected);
        const RuntimeError text = errorOf([&] { Open(row.programPath, 1); });
        EXPECT_EQ(text.code(), row.code) << text.what();
        EXPECT_EQ(text.subject(), expected);

        // The default report writes the bytes as they are.
        const std::string written = standardErrorOf([&] { reportError(picture); });
        EXPECT_EQ(written, QCoreApplication::applicationName().toStdString() + ": "
                               + picture.what() + "\n");
    }
}

TEST(OddNames, ANulByteEndsNoNameEarly)
{
    fixtures::ScratchDrive drive;
    drive.writeImage("b.bmp", fixtures::solidImage(3, 2, Qt::red));
    // The system would read these as the folder above the drive and as b.bmp.
    for (const std::string& path : {std::string("x:\\..\0", 6), std::string("x:\\b.bmp\0.txt", 13)}) {
        const RuntimeError e = errorOf([&] { LoadPicture(path); });
        EXPECT_EQ(e.code(), ErrorCode::PathNotFound) << e.what();
        EXPECT_NE(e.subject().find("\\0"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find('\0'), std::string::npos);
    }
}

TEST(ReportingTheError, AFailureWhileReportingStillEndsTheProgramWithTheMessage)
{
    int reports = 0;
    setErrorReporter([&](const RuntimeError&) {
        ++reports;
        // Another handler raising while the first error is up is ignored ...
        dispatch([] { raise(ErrorCode::Overflow, "second"); });
        // ... and so is a reporter that fails itself.
        throw std::runtime_error("the reporter broke");
    });
    int status = 0;
    const std::string written = standardErrorOf([&] {
        status = loadStatus([] { raise(ErrorCode::FileNotFound, "x:\\b.bmp (/drive/b.bmp)"); });
    });
    setErrorReporter({});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(written, "file not found: x:\\b.bmp (/drive/b.bmp)\n");
}

TEST(ReportingTheError, WhatEscapesAHandlerBecomesTheRuntimeError)
{
    fixtures::ErrorRecorder recorder;
    const std::vector<std::string>& reported = recorder.errors;
    const std::function<void()> failures[] = {
        [] { throw std::out_of_range("vector index"); },
        [] { (void)fs::file_size("/nonexistent/forms/file"); },
        [] { throw std::bad_alloc(); },
        [] { throw 42; },
    };
    for (const auto& failure : failures)
        EXPECT_EQ(loadStatus(failure), 1);
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[0], "invalid operation: vector index");
    EXPECT_NE(reported[1].find("/nonexistent/forms/file"), std::string::npos) << reported[1];
    EXPECT_EQ(reported[2], "out of memory");
    EXPECT_EQ(reported[3], "invalid operation: an unknown failure");
}

// A program that ran out of address space under a limit still has room for
// the message box: held from the start, given back just before the box.
TEST(ReportingTheError, RoomForTheBoxIsLeftWhenTheAddressSpaceRunsOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            holdRoomForTheBox();
            fixtures::leaveAddressSpace(std::int64_t(8) << 20);
            constexpr std::size_t MiB = std::size_t(1) << 20;
            while (::mmap(nullptr, MiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
            }
            const bool ranOut = ::mmap(nullptr, 16 * MiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                == MAP_FAILED;
            giveRoomForTheBox();
            const bool roomAgain = ::mmap(nullptr, 16 * MiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                                          0) != MAP_FAILED;
            std::_Exit(ranOut && roomAgain ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A runtime error raised while a window paints is reported once the
// painting is over, not under the painter: the box hides the window, and
// the painter would end on pixels that are gone.
TEST(ReportingTheError, AnErrorWhilePaintingIsReportedOnceThePaintingIsOver)
{
    fixtures::ErrorRecorder recorder;
    struct Failing : QWidget {
        std::size_t reportedWhilePainting = 0;
        const std::vector<std::string>* reported = nullptr;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            dispatchWhilePainting([] { forms::raise(ErrorCode::OutOfMemory, "a drawing surface"); });
            dispatchWhilePainting([] { throw std::bad_alloc(); });
            reportedWhilePainting = reported->size();
        }
    } window;
    window.reported = &recorder.errors;
    window.resize(40, 30);
    (void)window.grab();
    EXPECT_EQ(window.reportedWhilePainting, 0u);
    EXPECT_FALSE(programState().failed);
    QCoreApplication::processEvents();
    // The first ends the program; the second finds it failed.
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"out of memory: a drawing surface"});
}

// Pixels that are had but leave Qt no room under an address-space limit
// are out of memory: Qt's next unchecked allocation would crash.
TEST(ReportingTheError, PixelsThatLeaveQtNoRoomAreOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fixtures::leaveAddressSpace(std::int64_t(36) << 20);
            // Qt is left 16 MiB: 8 MiB leaves 28, and 16 MiB more is had
            // but leaves 12.
            const QImage first = requirePixels(QImage(1024, 2048, QImage::Format_RGB32), {1024, 2048}, "first");
            QImage second(1024, 4096, QImage::Format_RGB32);
            const bool had = !second.isNull();
            bool outOfMemory = false;
            try {
                (void)requirePixels(std::move(second), {1024, 4096}, "second");
            } catch (const RuntimeError& error) {
                outOfMemory = error.code() == ErrorCode::OutOfMemory;
            }
            std::_Exit(!first.isNull() && had && outOfMemory ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
