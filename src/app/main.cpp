// The program's entry: data folders, options, the main window, and the save
// of the options at exit.

#include "common/options.h"
#include "common/paths.h"
#include "shell/widgets/message_box_notifier.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vonlira Gold"));

    MessageBoxNotifier notifier;
    SetNotifier(&notifier);

    SetupDataPaths(EmbeddedMode);
    QString error;
    if (!CreateDataFolders(EmbeddedMode, &error)) {
        notifier.showInfo(error);
        return 1;
    }
    LOAD_OPTIONS();

    QMainWindow window;
    window.setWindowTitle(QApplication::applicationName());
    window.resize(1024, 700);
    notifier.setParentWidget(&window);
    window.show();

    QObject::connect(&app, &QApplication::aboutToQuit, [] { SAVE_OPTIONS(); });
    const int rc = app.exec();
    SetNotifier(nullptr);
    return rc;
}
