#include "forms/application.h"

#include <QApplication>

#include "dispatch.h"
#include "forms/drive.h"

namespace forms {

struct Application::Impl {
    Impl(int& argc, char** argv) : app(argc, argv) {}
    QApplication app;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {}

Application::~Application() = default;

int Application::run(Form& startup)
{
    ensureDriveFolder('x');
    return runForm(startup);
}

}  // namespace forms
