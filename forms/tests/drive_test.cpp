#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "platform/first_start.h"
#include "forms/drive.h"
#include "forms/error.h"
#include "test_support.h"

using namespace forms;
namespace fs = std::filesystem;

TEST(Drive, DefaultRootFollowsXdgDataHome)
{
    const std::string saved = std::getenv("FORMS_DRIVE_X") ? std::getenv("FORMS_DRIVE_X") : "";
    unsetenv("FORMS_DRIVE_X");
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(driveRoot('x'), fs::path("/data/home/forms/drives/x"));
    EXPECT_EQ(driveRoot('X'), fs::path("/data/home/forms/drives/x"));
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(driveRoot('d'), fs::path("/home/me/.local/share/forms/drives/d"));
    setenv("FORMS_DRIVE_D", "/elsewhere", 1);
    EXPECT_EQ(driveRoot('d'), fs::path("/elsewhere"));
    // A relative one is taken from where the program started, so that
    // messages and the box name the folder in full.
    setenv("FORMS_DRIVE_D", "drv/base", 1);
    EXPECT_EQ(driveRoot('d'), fs::current_path() / "drv/base");
    unsetenv("FORMS_DRIVE_D");
    // The XDG rules: a relative XDG_DATA_HOME is ignored; a HOME that is
    // unset, empty or relative gives no folder at all.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(driveRoot('d'), fs::path("/home/me/.local/share/forms/drives/d"));
    unsetenv("XDG_DATA_HOME");
    for (const char* home : {"", "relative", static_cast<const char*>(nullptr)}) {
        if (home)
            setenv("HOME", home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(driveRoot('d'), fs::path()) << (home ? home : "unset");
    }
    setenv("HOME", "/home/me", 1);
    if (!saved.empty())
        setenv("FORMS_DRIVE_X", saved.c_str(), 1);
}

TEST(Drive, MapsComponentsAndMatchesNamesWithoutRegardToCase)
{
    fixtures::ScratchDrive drive;
    drive.write("Игровые проекты/Rockpool/library/tarn1.pic", "1");
    drive.write("p2.bmp", "");
    const fs::path root = drive.root();

    EXPECT_EQ(hostPath("x:\\p2.bmp"), root / "p2.bmp");
    EXPECT_EQ(hostPath("X:\\P2.BMP"), root / "p2.bmp");
    EXPECT_EQ(hostPath("x:\\игровые ПРОЕКТЫ\\rockpool\\LIBRARY\\tarn1.pic"),
              root / fs::u8path("Игровые проекты/Rockpool/library/tarn1.pic"));
    EXPECT_EQ(hostPath("x:/a/./b/../p2.bmp"), root / "a" / "p2.bmp");
    // Missing names stay as written, so the error names them.
    EXPECT_EQ(hostPath("x:\\missing\\b.bmp"), root / "missing" / "b.bmp");
    EXPECT_EQ(hostPath("/abs/host/path"), fs::path("/abs/host/path"));
}

TEST(Drive, ANameAsWrittenWinsAndSeveralMatchesAreAnError)
{
    fixtures::ScratchDrive drive;
    drive.write("B.BMP", "1");
    drive.write("b.Bmp", "2");
    EXPECT_EQ(hostPath("x:\\B.BMP"), drive.root() / "B.BMP");
    EXPECT_EQ(hostPath("x:\\b.Bmp"), drive.root() / "b.Bmp");
    try {
        hostPath("x:\\b.bmp");
        ADD_FAILURE() << "an ambiguous name was mapped";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), ErrorCode::FileNotFound);
        EXPECT_NE(std::string(e.what()).find("B.BMP, b.Bmp"), std::string::npos) << e.what();
    }
    // Folders alike, as "path not found".
    drive.write("Ab/1", "");
    drive.write("aB/1", "");
    EXPECT_EQ(hostPath("x:\\aB\\1"), drive.root() / "aB" / "1");
    try {
        hostPath("x:\\ab\\1");
        ADD_FAILURE() << "an ambiguous folder was mapped";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code(), ErrorCode::PathNotFound);
        EXPECT_NE(std::string(e.what()).find("Ab, aB"), std::string::npos) << e.what();
    }
}

TEST(Drive, DotDotNeverClimbsAboveTheDrive)
{
    fixtures::ScratchDrive drive;
    for (const char* path : {"x:\\..\\etc\\passwd", "x:\\a\\..\\..\\b", "x:..", "x:\\.\\..\\"}) {
        try {
            hostPath(path);
            ADD_FAILURE() << path << " was mapped";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.code(), ErrorCode::PathNotFound) << path;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(Drive, FollowsSymbolicLinksTheUserPlacedThere)
{
    fixtures::ScratchDrive drive;
    fixtures::ScratchDrive outside;  // now drive X maps onto `outside`
    drive.write("real/b.bmp", "x");
    fs::create_directory_symlink(drive.root() / "real", outside.root() / "link");
    EXPECT_TRUE(fs::exists(hostPath("x:\\LINK\\b.bmp")));
}

// The default folder is made on first use, filled with the demo whole or
// not at all; a folder the user named, or one that is there, is left alone.
TEST(Drive, TheDefaultFolderIsMadeOnFirstUseWholeOrNotAtAll)
{
    fixtures::ScratchDrive scratch;  // a private home for this test
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", scratch.root().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    const fs::path folder = scratch.root() / ".local/share/forms/drives/x";
    const fs::path demo = scratch.root() / "demo";
    fs::create_directories(demo / "sub");
    std::ofstream(demo / "p2.bmp") << std::string(100000, 'p');
    std::ofstream(demo / "sub/b.bmp") << "b";
    const auto madeFolders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    };

    setenv("FORMS_DRIVE_X", (scratch.root() / "named").c_str(), 1);
    makeDriveFolderWith('x', demo);
    EXPECT_FALSE(fs::exists(scratch.root() / "named"));  // a named folder is the user's to make
    EXPECT_FALSE(fs::exists(folder));
    unsetenv("FORMS_DRIVE_X");

    // A copy cut short by a file size limit: reported, and nothing is left
    // that a later start would take for the drive.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 50000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const RuntimeError cut = fixtures::errorOf([&] { makeDriveFolderWith('x', demo); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(cut.code(), ErrorCode::DiskFull);
    EXPECT_EQ(cut.subject(), "drive x: cannot be made at " + folder.string() + " (File too large)");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(madeFolders().empty());

    makeDriveFolderWith('x', demo);
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::file_size(folder / "p2.bmp"), 100000u);
    EXPECT_TRUE(fs::exists(folder / "sub/b.bmp"));
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(madeFolders(), std::vector<std::string>{"x"});

    fs::remove(folder / "p2.bmp");
    makeDriveFolderWith('x', demo);
    EXPECT_FALSE(fs::exists(folder / "p2.bmp")) << "a folder that was there was filled";

    setenv("HOME", savedHome.c_str(), 1);
}
