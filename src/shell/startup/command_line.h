#pragma once
// The program's command line: the two switches of the embedded karaoke-screen
// mode with the host's port, or the file to open once start-up is done.
// Thread: UI thread, once at program start.

#include <QString>
#include <QStringList>

inline constexpr char kEmbeddedSwitch[] = "-refvldjai";
inline constexpr char kEmbeddedNoMidiSwitch[] = "-refvldjainomidi";

// The exit status of a command line that cannot be used.
inline constexpr int kBadCommandLineStatus = 2;

struct CommandLine {
    QStringList arguments; // without the program's own name
    bool embedded = false;
    bool noMidi = false;
    quint16 port = 0; // embedded mode: the host's TCP port
    QString fileName; // normal mode: the first argument, when there is one
    QStringList ignored; // the arguments after those the mode uses
    QString error;    // not empty: the program ends with this message and status 2
};

// Reads the arguments (the program's name left out). The first argument alone
// selects the embedded mode, compared exactly; any other first argument is a
// file name. The embedded mode needs the port as the second argument.
// Whatever follows (the file, or the switch and its port) is ignored.
CommandLine ParseCommandLine(const QStringList &arguments);

// The line that names the ignored arguments (at most the first few of
// them, then their count); empty when there are none.
QString IgnoredArgumentsText(const QStringList &ignored);

// A decimal whole number from 1 to 65535, digits only.
bool ParsePort(const QString &text, quint16 &port);

// The embedded mode without the built-in sound banks ("-refvldjainomidi").
extern bool NoMidiMode;

// The command line the program started with (set by ApplyCommandLine).
extern CommandLine StartupCommandLine;

// Sets EmbeddedMode, NoMidiMode and StartupCommandLine.
void ApplyCommandLine(const CommandLine &commandLine);
