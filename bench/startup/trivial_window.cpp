// The yardstick of the start-up bench: the least a Qt 6 widgets program does
// to show a main window, titled and sized so that the bench's probe finds it
// the way it finds the player's main window.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vonlira Gold (trivial window)"));
    window.resize(1024, 700);
    window.show();
    return QApplication::exec();
}
