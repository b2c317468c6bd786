// The yardstick for start-up: a bare Qt Widgets window of the viewers'
// surface size, or with --maximized one that fills the screen as vantage does.
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "--maximized") == 0) {
        window.setGeometry(window.screen()->availableGeometry());
        window.showMaximized();
    } else {
        window.resize(761, 521);
        window.show();
    }
    return app.exec();
}
