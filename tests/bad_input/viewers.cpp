#include "viewers.h"

#include <linux/capability.h>
#include <sys/prctl.h>

#include <QThread>

#include <algorithm>
#include <csignal>
#include <regex>
#include <set>

namespace badinput {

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
support::Program asAUser(const QString& path, const QString& driveDir, long long limit,
                         __rlimit_resource_t resource, long long hard)
{
    return asAUserOn(support::XSession::display(), path, driveDir, limit, resource, hard);
}

support::Program asAUserOn(const support::XDisplay& display, const QString& path, const QString& driveDir,
                           long long limit, __rlimit_resource_t resource, long long hard)
{
    support::Program program = display.program(path, driveDir);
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

const char* programName(Viewer viewer) { return viewer == Viewer::Vantage ? "vantage" : "glimpse"; }
const char* programFile(Viewer viewer) { return viewer == Viewer::Vantage ? VANTAGE_PATH : GLIMPSE_PATH; }
QString mainTitle(Viewer viewer)
{
    return viewer == Viewer::Vantage ? QStringLiteral("виртуальный") : QStringLiteral("^Form1$");
}


std::string encoded(const QImage& image, const char* format) { return support::encoded(image, format).toStdString(); }
QImage solid(int width, int height, QColor colour) { return support::solid(QSize(width, height), colour); }

void writeFile(const fs::path& path, const std::string& bytes)
{
    support::writeFile(QString::fromStdString(path.string()), QByteArray::fromStdString(bytes));
}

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
        "heif", "avif", "xl",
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

}  // namespace badinput
