#pragma once
// The program's composition root: hands each subsystem the pieces of the
// others it calls back into, gives the loading form the factory of every
// long-lived window, and ends the run in its fixed order. main() makes one
// around its message loop; the composition's test makes the same one and
// asks which hooks it left empty.
//
// Thread: UI thread; made after the application object, the notifier and
// the prompter are installed, and gone before they are.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class MessageBoxNotifier;
class OnlineVideoWiring;
class SingleInstance;
class TFormLoading;
class TwMainW;

// Why a file a second start hands over is refused, as the running copy
// answers it (the disk's view of it: there, a regular file, readable, not
// empty, of a kind the player knows); empty to take it.
QString HandedOverFileProblem(const QString &path);

class ProgramComposition {
public:
    // Wires every subsystem and prepares the loading form, which makes the
    // windows once shown. `instance` hears hand-overs (null in the embedded
    // mode). `boxes`, when given, learns the main window, which then owns
    // the message boxes.
    ProgramComposition(bool embedded, SingleInstance *instance, MessageBoxNotifier *boxes);
    // Ends the run: the video engine unwired, the windows freed, the MIDI
    // port closed, the audio layer and the shared tables finished
    // (FinalizeAll) and the player's event target freed.
    ~ProgramComposition();
    ProgramComposition(const ProgramComposition &) = delete;
    ProgramComposition &operator=(const ProgramComposition &) = delete;

    TFormLoading &loading() { return *loading_; }
    // The main window once the loading form made it; null before and after.
    TwMainW *mainWindow() const { return mainWindow_.data(); }
    // Closes the main window as its close box does, without the exit
    // question (nobody is there to answer it), and ends the message loop;
    // boxes waiting for the user are answered Cancel / No first:
    // also before the main window exists, and when another top-level
    // window is still shown.
    void closeForExit();

    // Every hook entry the composition leaves empty, as "Table.entry". The
    // tables of windows not made (yet, or in this mode) are not listed, but
    // the entries those windows fill in the shared tables are.
    QStringList missingHooks() const;

private:
    void wireSubsystems();
    void wireOnlineServices();
    void setWindowFactories(bool embedded, SingleInstance *instance);
    // Keeps the empty entries of a table handed over by value.
    void noteHandedOver(const char *table, const QStringList &missing);

    MessageBoxNotifier *boxes_ = nullptr;
    std::unique_ptr<OnlineVideoWiring> onlineVideos_;
    QPointer<TwMainW> mainWindow_;
    std::unique_ptr<TFormLoading> loading_;
    QStringList handedOverMissing_;
};
