// The yardstick: a bare Qt Widgets window of the viewers' surface size, or
// with --maximized one that fills the screen as vantage does. For key
// presses it does the least a viewer can: each Up or Down repaints a
// rectangle of the size vantage's subject has from afar, in a new colour.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstring>

namespace {

class BareWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
            return;
        shade_ = (shade_ + 40) % 256;
        update(kSubject);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.fillRect(kSubject, QColor(shade_, 0, 0));
    }

private:
    static constexpr QRect kSubject{330, 225, 130, 90};
    int shade_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--maximized") == 0) {
        window.setGeometry(window.screen()->availableGeometry());
        window.showMaximized();
    } else {
        window.resize(761, 521);
        window.show();
    }
    return app.exec();
}
