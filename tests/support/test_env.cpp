/*
 * Gives the test process a throwaway home by creating a folder and pointing environment variables
 * into it, then builds paths from the shared g_home. setUpPrivateHome() must come before
 * emptyHomeFolder(), which would otherwise delete and create below the filesystem root.
 */
#include "test_env.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace testenv {

namespace {
QString g_home;
} // namespace

void setUpPrivateHome()
{
    // mkdtemp fills in the X's in place, so the template must be a writable string.
    std::string templ = QDir::tempPath().toStdString() + "/vonlira-test-XXXXXX";
    char *made = mkdtemp(templ.data());
    if (!made)
        std::abort();
    g_home = QString::fromLocal8Bit(made);
    const QByteArray home = g_home.toLocal8Bit();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").constData(), 1);
    // An inherited value could lead the documents folder out of the private home.
    unsetenv("XDG_DOCUMENTS_DIR");
    // Qt wants a runtime folder only its user may enter; the sound server's
    // address comes from PULSE_SERVER when a run provides one.
    const QByteArray runtime = home + "/run";
    if (mkdir(runtime.constData(), 0700) != 0)
        std::abort();
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    // A platform chosen by the run is kept; otherwise no display is needed.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QDir().mkpath(g_home + "/Documents");
}

void removePrivateHome()
{
    // An empty path means the current directory to QDir, so without this check a call before setup
    // would delete the working folder.
    if (!g_home.isEmpty())
        QDir(g_home).removeRecursively();
    g_home.clear();
}

QString privateHome()
{
    return g_home;
}

QString emptyHomeFolder(const QString &name)
{
    const QString path = g_home + '/' + name;
    QDir(path).removeRecursively();
    return QDir().mkpath(path) ? path : QString();
}

QString corpusDir()
{
    const QString dir = QStringLiteral(VONLIRA_CORPUS_DIR);
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

QString corpusFile(const QString &name)
{
    const QString dir = corpusDir();
    return dir.isEmpty() ? QString() : dir + '/' + name;
}

QString fixturesDir()
{
    return QStringLiteral(VONLIRA_FIXTURES_DIR);
}

RecordingNotifier &notifier()
{
    static RecordingNotifier n;
    return n;
}

} // namespace testenv
