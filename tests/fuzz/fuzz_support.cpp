/*
 * Gives fuzz targets a private folder under /tmp and points the process's home and XDG directories
 * into it. setUp must run first, since it creates the folder, prepares the data paths and installs
 * the silent notifier and prompter. The other helpers build inputs there and abort the process
 * when a check fails.
 */
#include "fuzz_support.h"

#include "common/notifier.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

namespace {

class SilentNotifier : public Notifier {
public:
    void showInfo(const QString &) override {}
    void showWarning(const QString &) override {}
};

// Answers every question with "no" and every folder pick with "cancelled",
// at once.
class SilentPrompter : public Prompter {
public:
    void askYesNo(const QString &, std::function<void(bool)> answer) override { answer(false); }
    void pickFolder(const QString &, const QString &, std::function<void(const QString &)> answer) override
    {
        answer(QString());
    }
};

QString &dir()
{
    static QString path;
    return path;
}

void removeScratch()
{
    if (!dir().isEmpty())
        QDir(dir()).removeRecursively();
}

// Abort raises SIGABRT, which a fuzzer records as a crash. It also skips atexit handlers, so the
// scratch folder stays on disk after a failure.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace

// Only the first call does the work; later calls return the same folder and ignore their name.
const QString &setUp(const char *name)
{
    if (!dir().isEmpty())
        return dir();
    // mkdtemp overwrites the six X characters in place, so the template must be a writable string.
    std::string templ = "/tmp/vonlira-fuzz-" + std::string(name) + '-' + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(templ.data()))
        fail("cannot make the private folder in /tmp");
    dir() = QString::fromLocal8Bit(templ.c_str());
    // Registered after the static path in dir() was constructed, so it runs before that string is
    // destroyed.
    std::atexit(removeScratch);

    const QByteArray home = (dir() + QStringLiteral("/home")).toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(home) + QStringLiteral("/Documents"));
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.constData(), 1);
    // An inherited value could point outside the private home.
    unsetenv("XDG_DOCUMENTS_DIR");

    SetupDataPaths(false, QString::fromLocal8Bit(home) + QStringLiteral("/Documents"));
    QString error;
    if (!CreateDataFolders(false, &error))
        fail("cannot make the data folders");

    // Static because the pointers handed over below must stay valid after setUp returns.
    static SilentNotifier notifier;
    static SilentPrompter prompter;
    SetNotifier(&notifier);
    SetPrompter(&prompter);
    return dir();
}

const QString &scratchDir()
{
    return dir();
}

// Copies the input, so the result does not depend on the fuzzer's buffer.
QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure too, so a target does not go on with a truncated input.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write an input file in the private folder");
}

void require(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace fuzz
