/*
 * Checks reading text files by number, from Open through Input to Close, against real files on a
 * scratch drive. Each test makes its own drive, and file numbers are shared by the whole process,
 * so a test that opens number 1 closes it before ending.
 */
#include <gtest/gtest.h>

#include "forms/error.h"
#include "forms/textinput.h"
#include "test_support.h"

using namespace forms;

using fixtures::errorOf;

TEST(TextInput, ReadsItemsInOrderThenFailsPastTheEnd)
{
    fixtures::ScratchDrive drive;
    const auto host = drive.write("grid.txt", "1,two\n3\n");
    // The name differs in case from the file on disk, so the lookup must ignore case to find it.
    Open("x:\\GRID.TXT", 1);
    Variant a, b, c;
    Input(1, a);
    Input(1, b);
    Input(1, c);
    EXPECT_EQ(a, Variant(std::int16_t(1)));
    EXPECT_EQ(b, Variant(std::string("two")));
    EXPECT_EQ(c, Variant(std::int16_t(3)));
    const RuntimeError past = errorOf([] {
        Variant d;
        Input(1, d);
    });
    EXPECT_EQ(past.code(), ErrorCode::InputPastEndOfFile);
    // The subject must name both the path the program used and the host file behind it.
    EXPECT_NE(past.subject().find("x:\\GRID.TXT"), std::string::npos);
    EXPECT_NE(past.subject().find(host.string()), std::string::npos);
    Close(1);
}

TEST(TextInput, OpenReportsWhatIsMissing)
{
    fixtures::ScratchDrive drive;
    // Creates dir as well, so the rows can tell a missing file from a missing folder.
    drive.write("dir/other.txt", "");
    const struct {
        const char* path;
        ErrorCode code;
    } rows[] = {
        {"x:\\dir\\missing.txt", ErrorCode::FileNotFound},
        {"x:\\nodir\\missing.txt", ErrorCode::PathNotFound},
        {"x:\\dir", ErrorCode::FileNotFound},
        {"x:\\..\\outside.txt", ErrorCode::PathNotFound},
    };
    // Every Open here must fail, which is why number 1 can be used again for each row without a
    // Close.
    for (const auto& row : rows) {
        const RuntimeError e = errorOf([&] { Open(row.path, 1); });
        EXPECT_EQ(e.code(), row.code) << row.path << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(row.path), std::string::npos) << e.what();
    }
}

TEST(TextInput, FileNumbersAreCheckedAndReusableAfterClose)
{
    fixtures::ScratchDrive drive;
    drive.write("a.txt", "1");
    Open("x:\\a.txt", 1);
    EXPECT_EQ(errorOf([] { Open("x:\\a.txt", 1); }).code(), ErrorCode::FileAlreadyOpen);
    Close(1);
    EXPECT_EQ(errorOf([] {
                  Variant v;
                  Input(1, v);
              }).code(),
              ErrorCode::BadFileNumber);
    EXPECT_EQ(errorOf([] { Open("x:\\a.txt", 0); }).code(), ErrorCode::BadFileNumber);
    // Succeeds only if Close released the number.
    Open("x:\\a.txt", 1);
    Close(1);
}
