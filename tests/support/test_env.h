#pragma once
// Test environment shared by every suite: a private HOME per test process,
// paths of the shared sample files and the project's own fixtures, and a
// notifier that records what would have been shown to the user.

#include "common/notifier.h"

#include <QString>
#include <QStringList>

namespace testenv {

// Points HOME and the XDG folders (the runtime folder too) at a fresh
// temporary folder. Called by the test mains before the application object
// exists.
void setUpPrivateHome();
void removePrivateHome();
QString privateHome();
// A folder of that name in the private HOME, emptied or made; its path, or
// an empty string when it cannot be made.
QString emptyHomeFolder(const QString &name);

// Folder of the real-world sample files, or an empty string when absent.
QString corpusDir();
// Full path of a corpus file; empty when the corpus folder is missing.
QString corpusFile(const QString &name);
QString fixturesDir();

// Records messages instead of showing them; installed for the whole run.
class RecordingNotifier : public Notifier {
public:
    void showInfo(const QString &text) override { infos << text; }
    void showWarning(const QString &text) override { warnings << text; }
    void clear()
    {
        infos.clear();
        warnings.clear();
    }
    QStringList infos;
    QStringList warnings;
};

RecordingNotifier &notifier();

} // namespace testenv

// Skips the current test when the shared corpus is not present.
#define SKIP_WITHOUT_CORPUS()                                                                                \
    do {                                                                                                     \
        if (testenv::corpusDir().isEmpty())                                                                  \
            GTEST_SKIP() << "shared corpus folder not present";                                              \
    } while (0)
