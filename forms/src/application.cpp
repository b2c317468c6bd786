#include "forms/application.h"

#include <QApplication>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "dispatch.h"
#include "forms/form.h"
#include "form_window.h"
#include "forms/drive.h"

namespace forms {

struct Application::Impl {
    Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

namespace {

// The default folder of a drive is made on first start, so the user has a
// place to put the pictures. A folder the user names is never made, and an
// existing one is left as it is; failing here is not fatal, as the missing
// file is reported when it is read.
void ensureDriveFolder(char letter)
{
    const std::string variable = std::string("FORMS_DRIVE_") + char(std::toupper(letter));
    if (const char* mapped = std::getenv(variable.c_str()); mapped && *mapped)
        return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = driveRoot(letter);
    if (fs::exists(root, ec))
        return;
    if (fs::create_directories(root, ec))
        fs::permissions(root, fs::perms::owner_all, ec);
}

}  // namespace

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

Application::~Application() = default;

int Application::run(Form& startup)
{
    ensureDriveFolder('x');
    dispatch(startup.Load);
    if (programFailed())
        return 1;
    startup.window().showForm();
    const int status = QApplication::exec();
    return programFailed() ? 1 : status;
}

}  // namespace forms
