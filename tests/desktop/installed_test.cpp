// The programs as a user gets them: installed under a prefix of their own and
// started from the menu, with a fresh home and no FORMS_DRIVE_X. The first
// start fills the drive folder with the installed demo and shows it, saying
// nothing; the window carries its icon and the class of its desktop entry;
// messages come in the user's language; --help and --version answer from
// the install.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "desktop_support.h"

using namespace desktop;
namespace fs = std::filesystem;

namespace {

struct Viewer {
    const char* name;
    const char* title;
    const char* backdrop;
    QPoint surface;  // the surface's top-left corner on the screen, inside any border
};

std::ostream& operator<<(std::ostream& out, const Viewer& v) { return out << v.name; }

const Viewer viewers[] = {
    {"vantage", "^Пробный виртуальный проект$", "p2.bmp", QPoint(16, 16)},
    {"glimpse", "^Form1$", "p.bmp", QPoint(163 + 9, 99 + 9)},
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
        const RunResult result =
            run({"cmake", "--install", DESKTOP_BUILD_DIR, "--prefix", prefix}, {}, 120000);
        for (const char* record : records) {
            fs::remove(fs::path(DESKTOP_BUILD_DIR) / record);
            if (fs::exists(work / "saved" / record))
                fs::rename(work / "saved" / record, fs::path(DESKTOP_BUILD_DIR) / record);
        }
        if (result.status != 0)
            error = "cmake --install failed:\n" + result.out;
        // Other packages' icons make hicolor sizes this install has none in.
        fs::create_directories(fs::path(prefix) / "share/icons/hicolor/192x192/apps");
    }
};

class Installed : public ::testing::TestWithParam<Viewer> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Install::get().error, "");
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        home = x.scratch() + "/home";
        fs::create_directories(home);
        program = Install::get().prefix + "/bin/" + GetParam().name;
    }

    // A user's session: a home of its own, nothing naming the drive.
    Env session(const std::string& language) const
    {
        Env env = x.env();
        env["HOME"] = home;
        env["FORMS_DRIVE_X"] = "";
        env["XDG_DATA_HOME"] = "";
        env["LANG"] = language;
        env["LC_ALL"] = "";
        env["LC_MESSAGES"] = "";
        env["LANGUAGE"] = "";
        return env;
    }

    // Output and errors of a run that ends by itself.
    RunResult runProgram(const std::vector<std::string>& args, Env env) const
    {
        std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", program};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv, env);
    }

    std::string drive() const { return home + "/.local/share/forms/drives/x"; }

    XServer x{QSize(1280, 800)};
    std::string home;
    std::string program;
};

TEST_P(Installed, FirstStartShowsTheDemoInAWindowOfItsOwn)
{
    const Viewer& v = GetParam();
    Process viewer({program}, session("C.UTF-8"), x.scratch() + "/viewer.log");
    const unsigned long window = x.waitForWindow(v.title);
    ASSERT_NE(window, 0u) << viewerLog(x, "viewer");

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
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = x.grab();
        return !shot.isNull() && difference(shot) == 0;
    })) << "the demo backdrop is not on the screen";

    // Tied to its desktop entry: X11's class is the entry's StartupWMClass.
    EXPECT_EQ(x.property(window, "WM_CLASS"), "\"" + std::string(v.name) + "\", \"" + v.name + "\"");
    // The installed icon, in a small size and a large one (given once the
    // window shows, so it may come a moment after).
    std::string icon;
    const auto hasSize = [&](const char* size) { return icon.find(size) != std::string::npos; };
    waitUntil([&] {
        icon = x.tool({"xprop", "-id", std::to_string(window), "_NET_WM_ICON"}).out;
        return hasSize("Icon (16 x 16)") && hasSize("Icon (128 x 128)");
    });
    for (const char* size : {"Icon (16 x 16)", "Icon (128 x 128)"})
        EXPECT_TRUE(hasSize(size)) << size << " missing from " << icon.substr(0, 200);

    // Started from the menu with nothing wrong, it says nothing.
    EXPECT_EQ(viewerLog(x, "viewer"), "");
}

TEST_P(Installed, AFolderThatIsThereIsNeverFilledAndMessagesSpeakTheUsersLanguage)
{
    const Viewer& v = GetParam();
    fs::create_directories(drive());
    // Offscreen: no box to dismiss; the line on standard error is the same.
    Env env = session("ru_RU.UTF-8");
    env["QT_QPA_PLATFORM"] = "offscreen";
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

    RunResult result = runProgram({}, env);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(result.out.find(v.name)),
              std::string(v.name) + ": " + russian + ": " + firstFile + " (" + firstHost + ")\n");
    EXPECT_TRUE(fs::is_empty(drive())) << "the demo went into a folder that was there";

    env["LANG"] = "C.UTF-8";
    result = runProgram({}, env);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(std::string(v.name) + ": " + english + ": " + firstFile), std::string::npos)
        << result.out;
}

TEST_P(Installed, AnswersHelpAndVersion)
{
    const Viewer& v = GetParam();
    const RunResult version = runProgram({"--version"}, session("C.UTF-8"));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(v.name) + " " + DESKTOP_VERSION + "\n");

    // Named the folder of drive x:, the files and the keys; made nothing.
    const RunResult help = runProgram({"--help", "ignored"}, session("C.UTF-8"));
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: " + std::string(v.name)), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(drive()), std::string::npos) << help.out;
    const auto lineOf = [&](const std::string& text) {
        const std::size_t at = help.out.find(text);
        return at == std::string::npos ? "" : help.out.substr(at, help.out.find('\n', at) - at);
    };
    EXPECT_NE(lineOf("x:\\b.bmp").find("the subject picture"), std::string::npos) << help.out;
    EXPECT_NE(lineOf("x:\\" + std::string(v.backdrop)).find("the backdrop picture"), std::string::npos)
        << help.out;
    EXPECT_NE(help.out.find("Keys: Up"), std::string::npos) << help.out;
    EXPECT_FALSE(fs::exists(drive()));

    const RunResult russian = runProgram({"-h"}, session("ru_RU.UTF-8"));
    EXPECT_EQ(russian.status, 0);
    EXPECT_NE(russian.out.find("Запуск: " + std::string(v.name)), std::string::npos) << russian.out;
    EXPECT_NE(russian.out.find("рисунок предмета"), std::string::npos) << russian.out;
}

INSTANTIATE_TEST_SUITE_P(Viewers, Installed, ::testing::ValuesIn(viewers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
