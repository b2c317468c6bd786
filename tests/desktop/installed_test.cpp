// The programs as a user gets them: installed under a prefix of their own and
// started from the menu, with a fresh home and no FORMS_DRIVE_X. The first
// start fills the drive folder with the installed demo and shows it, saying
// nothing; the window carries its icon and the class of its desktop entry;
// messages come in the user's language; --help and --version answer from
// the install, and any other argument is refused.
#include <gtest/gtest.h>

#include <QImage>

#include <QProcess>

#include <filesystem>
#include <string>

#include "desktop.h"
#include "x_display.h"

using namespace desktop;
using support::ToolResult;
namespace fs = std::filesystem;

namespace {

struct Viewer {
    const char* name;
    QString title;
    const char* backdrop;
    QPoint surface;  // the surface's top-left corner on the screen, inside any border
};

std::ostream& operator<<(std::ostream& out, const Viewer& v) { return out << v.name; }

const Viewer viewers[] = {
    {"vantage", vantageTitle, "p2.bmp", QPoint(16, 16)},
    {"glimpse", glimpseTitle, "p.bmp", QPoint(163 + 9, 99 + 9)},
};

// Installs the build under `prefix` once for all the tests. The build's own
// record of its last install is put back afterwards.
class Install {
public:
    static const Install& get()
    {
        static Install install;
        return install;
    }
    std::string prefix;
    std::string error;

private:
    Install()
    {
        const fs::path work = fs::path(DESKTOP_BUILD_DIR) / "installed_test";
        fs::remove_all(work);
        fs::create_directories(work / "saved");
        prefix = (work / "prefix").string();
        const char* records[] = {"install_manifest.txt", "install_prefix.txt"};
        for (const char* record : records)
            if (fs::exists(fs::path(DESKTOP_BUILD_DIR) / record))
                fs::rename(fs::path(DESKTOP_BUILD_DIR) / record, work / "saved" / record);
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        const ToolResult result = support::runTool(
            cmake, "cmake", {"--install", DESKTOP_BUILD_DIR, "--prefix", QString::fromStdString(prefix)}, 120000);
        for (const char* record : records) {
            fs::remove(fs::path(DESKTOP_BUILD_DIR) / record);
            if (fs::exists(work / "saved" / record))
                fs::rename(work / "saved" / record, fs::path(DESKTOP_BUILD_DIR) / record);
        }
        if (result.exitCode != 0)
            error = "cmake --install failed:\n" + (result.out + result.err).toStdString();
        // Other packages' icons make hicolor sizes this install has none in.
        fs::create_directories(fs::path(prefix) / "share/icons/hicolor/192x192/apps");
    }
};

class Installed : public ::testing::TestWithParam<Viewer> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Install::get().error, "");
        const QString failure = x.start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        home = x.newFolder("home").toStdString();
        program = QString::fromStdString(Install::get().prefix + "/bin/" + GetParam().name);
    }

    // A user's session: a home of its own, nothing naming the drive.
    QProcessEnvironment session(const QString& language) const
    {
        QProcessEnvironment env = x.environment();
        env.insert("HOME", QString::fromStdString(home));
        for (const char* name : {"FORMS_DRIVE_X", "XDG_DATA_HOME", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(name);
        env.insert("LANG", language);
        return env;
    }

    // Output and errors, together, of a run that ends by itself.
    std::string runProgram(const QStringList& args, const QProcessEnvironment& env, int& status) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        const ToolResult result = support::runTool(process, program, args);
        status = result.exitCode;
        return result.out.toStdString();
    }

    std::string drive() const { return home + "/.local/share/forms/drives/x"; }

    support::XDisplay x;
    std::string home;
    QString program;
};

TEST_P(Installed, FirstStartShowsTheDemoInAWindowOfItsOwn)
{
    const Viewer& v = GetParam();
    support::Program viewer(program, session("C.UTF-8"));
    ASSERT_TRUE(viewer.start());
    const unsigned long window = x.waitForWindow(v.title);
    ASSERT_NE(window, 0u) << viewer.standardError().toStdString();

    // The drive folder was made and filled with the demo, which is on screen:
    // the backdrop from the surface's top-left corner at its own size.
    const QImage backdrop(QString::fromStdString(drive() + "/" + v.backdrop));
    ASSERT_FALSE(backdrop.isNull()) << "no demo in " << drive();
    EXPECT_TRUE(fs::exists(drive() + "/b.bmp"));
    const QRect sample(v.surface + QPoint(40, 40), QSize(200, 150));
    const auto difference = [&](const QImage& shot) {
        long sum = 0;
        for (int y = sample.top(); y <= sample.bottom(); y += 5)
            for (int x = sample.left(); x <= sample.right(); x += 5) {
                const QRgb s = shot.pixel(x, y), b = backdrop.pixel(x - v.surface.x(), y - v.surface.y());
                sum += std::abs(qRed(s) - qRed(b)) + std::abs(qGreen(s) - qGreen(b))
                       + std::abs(qBlue(s) - qBlue(b));
            }
        return sum;
    };
    EXPECT_TRUE(support::waitUntil([&] {
        const QImage shot = x.grab();
        return !shot.isNull() && difference(shot) == 0;
    })) << "the demo backdrop is not on the screen";

    // Tied to its desktop entry: X11's class is the entry's StartupWMClass.
    EXPECT_EQ(x.windowProperty(window, "WM_CLASS").toStdString(), "\"" + std::string(v.name) + "\", \"" + v.name + "\"");
    // The installed icon, in a small size and a large one (given once the
    // window shows, so it may come a moment after).
    std::string icon;
    const auto hasSize = [&](const char* size) { return icon.find(size) != std::string::npos; };
    support::waitUntil([&] {
        icon = x.run("xprop", {"-id", QString::number(window), "_NET_WM_ICON"}).out.toStdString();
        return hasSize("Icon (16 x 16)") && hasSize("Icon (128 x 128)");
    });
    for (const char* size : {"Icon (16 x 16)", "Icon (128 x 128)"})
        EXPECT_TRUE(hasSize(size)) << size << " missing from " << icon.substr(0, 200);

    // Started from the menu with nothing wrong, it says nothing: read once
    // it has ended (a window destroyed ends it as a close does), when all it
    // wrote is in.
    EXPECT_EQ(x.run("xdotool", {"windowclose", QString::number(window)}).exitCode, 0);
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_EQ((viewer.standardError() + viewer.standardOutput()).toStdString(), "");
}

TEST_P(Installed, AFolderThatIsThereIsNeverFilledAndMessagesSpeakTheUsersLanguage)
{
    const Viewer& v = GetParam();
    fs::create_directories(drive());
    // Offscreen: no box to dismiss; the line on standard error is the same.
    QProcessEnvironment env = session("ru_RU.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string missing = "x:\\" + std::string(v.backdrop);
    const std::string host = drive() + "/" + v.backdrop;
    const std::string firstFile = std::string(v.name) == "glimpse"
                                      ? "x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic"
                                      : missing;
    const std::string firstHost = std::string(v.name) == "glimpse"
                                      ? drive() + "/Игровые проекты/Rockpool/library/tarn1.pic"
                                      : host;
    const std::string russian = std::string(v.name) == "glimpse" ? "путь не найден" : "файл не найден";
    const std::string english = std::string(v.name) == "glimpse" ? "path not found" : "file not found";

    int status = 0;
    std::string out = runProgram({}, env, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.substr(out.find(v.name)),
              std::string(v.name) + ": " + russian + ": " + firstFile + " (" + firstHost + ")\n");
    EXPECT_TRUE(fs::is_empty(drive())) << "the demo went into a folder that was there";

    env.insert("LANG", "C.UTF-8");
    out = runProgram({}, env, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(std::string(v.name) + ": " + english + ": " + firstFile), std::string::npos) << out;
}

TEST_P(Installed, AnswersHelpAndVersion)
{
    const Viewer& v = GetParam();
    int status = -1;
    const std::string version = runProgram({"--version"}, session("C.UTF-8"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(version, std::string(v.name) + " " + DESKTOP_VERSION + "\n");

    // Named the folder of drive x:, the files and the keys; made nothing.
    const std::string help = runProgram({"--help", "ignored"}, session("C.UTF-8"), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("Usage: " + std::string(v.name)), std::string::npos) << help;
    EXPECT_NE(help.find(drive()), std::string::npos) << help;
    const auto lineOf = [&](const std::string& text) {
        const std::size_t at = help.find(text);
        return at == std::string::npos ? "" : help.substr(at, help.find('\n', at) - at);
    };
    EXPECT_NE(lineOf("x:\\b.bmp").find("the subject picture"), std::string::npos) << help;
    EXPECT_NE(lineOf("x:\\" + std::string(v.backdrop)).find("the backdrop picture"), std::string::npos)
        << help;
    EXPECT_NE(help.find("Keys: Up"), std::string::npos) << help;
    EXPECT_FALSE(fs::exists(drive()));
    // What the design draws that surprises a new user, each with its reason.
    const bool isVantage = std::string(v.name) == "vantage";
    const char* const drawn[] = {
        isVantage ? "stretched to the shape of the surfaces, about 1.46 to 1, whatever its own proportions"
                  : "stretched to a square, whatever its own proportions",
        isVantage ? "a fixed area of 761 by 521 pixels" : "a fixed square of 401 by 401 pixels",
        "shows only its top-left corner, at its own size",
        "shows only its first frame",
        "reproduced as it was made",
    };
    for (const char* words : drawn)
        EXPECT_NE(help.find(words), std::string::npos) << words << " not in:\n" << help;

    const std::string russian = runProgram({"-h"}, session("ru_RU.UTF-8"), status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(russian.find("Запуск: " + std::string(v.name)), std::string::npos) << russian;
    EXPECT_NE(russian.find("рисунок предмета"), std::string::npos) << russian;
    EXPECT_NE(russian.find(isVantage ? "растянут по форме поверхностей" : "растянут в квадрат"), std::string::npos)
        << russian;
}

// A shell without XDG_RUNTIME_DIR (root's, a service's): Qt falls back to a
// runtime folder of its own and says so, about a folder the programs do not
// use. A start says nothing there, and one that fails its one line alone,
// in the user's language.
TEST_P(Installed, WithoutARuntimeFolderAStartSaysNothingMore)
{
    const Viewer& v = GetParam();
    QProcessEnvironment env = session("C.UTF-8");
    env.remove("XDG_RUNTIME_DIR");
    support::Program viewer(program, env);
    ASSERT_TRUE(viewer.start());
    const unsigned long window = x.waitForWindow(v.title);
    ASSERT_NE(window, 0u) << viewer.standardError().toStdString();
    EXPECT_TRUE(support::waitUntil([&] { return fs::exists(drive() + "/b.bmp"); }));
    // Ended (a window destroyed ends it as a close does), so that all it
    // wrote has been read.
    EXPECT_EQ(x.run("xdotool", {"windowclose", QString::number(window)}).exitCode, 0);
    ASSERT_TRUE(viewer.waitForExit());
    EXPECT_EQ(viewer.exitCode(), 0);
    EXPECT_EQ((viewer.standardError() + viewer.standardOutput()).toStdString(), "");

    fs::remove_all(drive());
    fs::create_directories(drive());
    QProcessEnvironment russian = session("ru_RU.UTF-8");
    russian.remove("XDG_RUNTIME_DIR");
    russian.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess failing;
    failing.setProcessEnvironment(russian);
    const ToolResult failed = support::runTool(failing, program, {});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err.count('\n'), 1) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.startsWith(QString(v.name) + ": ")) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QString::fromUtf8("не найден"))) << failed.err.toStdString();
}

// The programs take no file names or options: the first argument other than
// --help and --version gets one line on standard error saying so and where
// the pictures are read, status 2, and nothing is made, not even the drive
// folder a first start makes.
TEST_P(Installed, AnArgumentIsRefusedInOneLineAndMakesNothing)
{
    const std::string name = GetParam().name;
    const std::string english = name + ": takes no arguments (\"%1\"): it reads its pictures from drive x:, the folder "
                                + drive() + "; " + name + " --help says more\n";
    const std::string russian = name + ": аргументы не принимаются («%1»): рисунки читаются с диска x:, из папки "
                                + drive() + "; подробнее: " + name + " --help\n";
    struct Row {
        QStringList args;
        const char* language;
        const std::string& line;
        std::string shown;  // the argument as the line shows it
    };
    const Row rows[] = {
        {{"photo.jpg"}, "C.UTF-8", english, "photo.jpg"},
        {{"--bogus", "--help"}, "C.UTF-8", english, "--bogus"},
        {{"--"}, "C.UTF-8", english, "--"},
        {{"two\nlines"}, "C.UTF-8", english, "two\\nlines"},
        {{"фото.jpg"}, "ru_RU.UTF-8", russian, "фото.jpg"},
    };
    for (const Row& row : rows) {
        QProcess process;
        process.setProcessEnvironment(session(row.language));
        const ToolResult result = support::runTool(process, program, row.args);
        const std::string args = row.args.join(' ').toStdString();
        EXPECT_EQ(result.exitCode, 2) << args;
        QString expected = QString::fromStdString(row.line);
        EXPECT_EQ(result.err.toStdString(), expected.replace("%1", QString::fromStdString(row.shown)).toStdString());
        EXPECT_EQ(result.out.toStdString(), "") << args;
        EXPECT_TRUE(fs::is_empty(home)) << args << ": something was made in the home";
    }
}

INSTANTIATE_TEST_SUITE_P(Viewers, Installed, ::testing::ValuesIn(viewers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
