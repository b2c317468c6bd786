// How the bad-input tests start a viewer and see it end: as a user without
// the capabilities that let root read past permissions, on the suite's X
// server, in English or in Russian; and the few files every test writes.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drive.h"
#include "x_display.h"

namespace badinput {

namespace fs = std::filesystem;

// Root reads any file: without these two capabilities it is held to a
// file's permissions as its owner. Called in a child before exec.
void dropFileCapabilities();

// A viewer as the tests start it, with `driveDir` as its drive x:: it dies
// with the test run, holds no capability to read past permissions, and has
// `limit` of the process resource `resource` (address space by default) if
// given, with a hard limit of `hard` where that is higher.
support::Program asAUser(const QString& path, const QString& driveDir, long long limit = 0,
                         __rlimit_resource_t resource = RLIMIT_AS, long long hard = 0);
// The same on another X display than the suite's.
support::Program asAUserOn(const support::XDisplay& display, const QString& path, const QString& driveDir,
                           long long limit = 0, __rlimit_resource_t resource = RLIMIT_AS, long long hard = 0);

support::XDisplay& x();

enum class Viewer { Vantage, Glimpse };
const char* programName(Viewer viewer);
const char* programFile(Viewer viewer);
// The main window's title, as a pattern (vantage's is in Russian).
QString mainTitle(Viewer viewer);

inline const std::string gridRelative = support::kGridFile.toStdString();

// Bytes of files, good and bad.
std::string encoded(const QImage& image, const char* format);
QImage solid(int width, int height, QColor colour);
void writeFile(const fs::path& path, const std::string& bytes);
// vantage's two pictures, good ones.
void writePictures(const fs::path& drive);

// Runs a viewer to its end through the runtime error: its box is dismissed
// with Return. Returns its standard error; `status` its exit status.
std::string endThroughTheBox(support::Program& program, const QString& name, int& status);

// The program run as a Russian user would run it. No locale of the system
// needs to be there: the runtime finds the language from the variables.
void inRussian(support::Program& program);
// The words in Latin letters a message left in English, once the paths and
// other text it quotes (`quoted`) are taken out. Format names, units, the
// variables it names and the "x" between sizes belong in any language.
std::string englishWords(std::string line, const std::vector<std::string>& quoted);

}  // namespace badinput
