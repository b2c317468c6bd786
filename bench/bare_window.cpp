// The yardstick for start-up: a bare Qt Widgets window of the viewers' size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(761, 521);
    window.show();
    return app.exec();
}
