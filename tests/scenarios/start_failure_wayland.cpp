// Both viewers failing at start-up as native Wayland clients: a box named
// after the program, no main window, the program still running while the
// box is up, and status 1 with the one message once Return answers it.
#include <QDir>
#include <QFile>

#include "frames.h"
#include "scene.h"
#include "session.h"
#include "stage.h"

using namespace scenarios;

namespace {

struct FailureCase {
    const char* row;
    const char* program;
    const char* name;  // the box's title
    QString mainTitle;
    void (*prepareDrive)(const QString& drive);
    // Spoils the drive prepareDrive wrote.
    void (*spoil)(const QString& drive);
    QString fileName;  // what the message names
    QString message;   // the message up to the host path
    QString hostFile;  // the file below the drive
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.row; }

class StartFailureWayland : public ViewerScenario, public ::testing::WithParamInterface<FailureCase> {
protected:
    StartFailureWayland() : ViewerScenario(Backend::Wayland, GetParam().program, GetParam().mainTitle) {}

    // Return to the focused message box until the program ends.
    void answerBox()
    {
        // A box the compositor has focused may not have taken the keyboard in
        // the program yet; another Return does no harm once it is gone.
        for (int tries = 0; tries < 3; ++tries) {
            ASSERT_NO_FATAL_FAILURE(pressKeys({"Return"}));
            if (program.waitForExit(5000))
                return;
        }
        FAIL() << "still running after Return";
    }
};

TEST_P(StartFailureWayland, ShowsMessageBoxAndExitsWithStatusOne)
{
    const FailureCase& c = GetParam();
    const wayland::Session& session = waylandSession();
    ASSERT_NO_FATAL_FAILURE(c.prepareDrive(drive));
    ASSERT_NO_FATAL_FAILURE(c.spoil(drive));
    ASSERT_TRUE(program.start());

    const QString boxTitle = c.name;
    const auto box = session.waitForWindow([&](const wayland::Window& w) { return w.title == boxTitle; });
    ASSERT_TRUE(box) << "no message box; stderr: " << program.standardError().toStdString();
    for (const wayland::Window& w : session.windows())
        EXPECT_NE(w.title, c.mainTitle) << "main window shown despite the failure";
    EXPECT_TRUE(program.running()) << "ended before the message was answered";

    ASSERT_TRUE(session.waitForFocus(boxTitle));
    ASSERT_NO_FATAL_FAILURE(answerBox());
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.errorLineWith(c.fileName).toStdString(),
              (c.message + " (" + QDir(drive).filePath(c.hostFile) + ")").toStdString())
        << program.standardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Viewers, StartFailureWayland,
    ::testing::Values(
        FailureCase{"VantageMissingSubject", VANTAGE_PATH, "vantage", e2e::vantage::kTitle, e2e::vantage::prepareDrive,
                    [](const QString& drive) { ASSERT_TRUE(QFile::remove(QDir(drive).filePath("b.bmp"))); },
                    "b.bmp", "vantage: file not found: x:\\b.bmp", "b.bmp"},
        FailureCase{"GlimpseShortGridFile", GLIMPSE_PATH, "glimpse", e2e::glimpse::kTitle, e2e::glimpse::prepareDrive,
                    [](const QString& drive) { e2e::writeGrid(QDir(drive).filePath(e2e::glimpse::kGrid), 1599); },
                    "tarn1.pic",
                    "glimpse: input past end of file: x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic",
                    e2e::glimpse::kGrid}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.row); });

}  // namespace
