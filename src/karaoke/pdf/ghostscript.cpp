#include "karaoke/pdf/ghostscript.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace {

// The API's entry points as the library exports them (C calling convention).
using GsNewInstance = int (*)(void **instance, void *callerHandle);
using GsDeleteInstance = void (*)(void *instance);
using GsStdin = int (*)(void *callerHandle, char *buf, int len);
using GsStdout = int (*)(void *callerHandle, const char *str, int len);
using GsSetStdio = int (*)(void *instance, GsStdin in, GsStdout out, GsStdout err);
using GsInitWithArgs = int (*)(void *instance, int argc, char **argv);
using GsExit = int (*)(void *instance);

// What a run returns when the command line ended with "quit": a normal end.
constexpr int kGsErrorQuit = -101;

std::mutex &runMutex()
{
    static std::mutex m;
    return m;
}

// Guarded by runMutex.
QString &lastOutput()
{
    static QString text;
    return text;
}

QStringList &libraryNames()
{
    static QStringList names;
    return names;
}

QStringList defaultLibraryNames()
{
    return {QStringLiteral("libgs.so.10"), QStringLiteral("libgs.so")};
}

int gsStdin(void *, char *, int)
{
    return 0; // never any input
}

// Every chunk is kept: Ghostscript may write a line in several pieces.
int gsStdout(void *callerHandle, const char *str, int len)
{
    if (callerHandle && str && len > 0)
        static_cast<QByteArray *>(callerHandle)->append(str, len);
    return len;
}

class Library {
public:
    Library()
    {
        // Called with runMutex held.
        QStringList names = libraryNames();
        if (names.isEmpty())
            names = defaultLibraryNames();
        // Kept mapped after the last run closes it (RTLD_NODELETE): unloading
        // Ghostscript and the libraries it brought drops their thread-local
        // storage while the threads' records of it stay, which the leak
        // checker of the sanitizer builds trips over; and the next page
        // needs them again anyway.
        for (const QString &name : names) {
            handle_ = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (handle_)
                break;
        }
    }
    ~Library()
    {
        if (handle_)
            dlclose(handle_);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    bool loaded() const { return handle_ != nullptr; }
    template <typename F> F symbol(const char *name) const
    {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }

private:
    void *handle_ = nullptr;
};

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

// One run with runMutex held; `output` receives what it printed.
bool runLocked(const QList<QByteArray> &args, QString &output)
{
    output.clear();
    lastOutput().clear();
    if (args.isEmpty())
        return false;
    Library lib;
    if (!lib.loaded())
        return false;
    const auto newInstance = lib.symbol<GsNewInstance>("gsapi_new_instance");
    const auto setStdio = lib.symbol<GsSetStdio>("gsapi_set_stdio");
    const auto initWithArgs = lib.symbol<GsInitWithArgs>("gsapi_init_with_args");
    const auto exitInstance = lib.symbol<GsExit>("gsapi_exit");
    const auto deleteInstance = lib.symbol<GsDeleteInstance>("gsapi_delete_instance");
    if (!newInstance || !setStdio || !initWithArgs || !exitInstance || !deleteInstance)
        return false;

    QByteArray printed;
    void *instance = nullptr;
    if (newInstance(&instance, &printed) != 0 || !instance)
        return false;
    setStdio(instance, gsStdin, gsStdout, gsStdout);

    // Ghostscript takes non-const strings; it does not keep them after the run.
    QList<QByteArray> owned = args;
    std::vector<char *> argv;
    argv.reserve(owned.size() + 1);
    for (QByteArray &a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int code = initWithArgs(instance, static_cast<int>(owned.size()), argv.data());
    const int exitCode = exitInstance(instance);
    if (code == kGsErrorQuit)
        code = exitCode;
    deleteInstance(instance);
    output = QString::fromLocal8Bit(printed);
    lastOutput() = output;
    return code >= 0;
}

} // namespace

bool RunGhostscript(const QList<QByteArray> &args)
{
    std::lock_guard<std::mutex> lock(runMutex());
    QString output;
    return runLocked(args, output);
}

QString GsOutput()
{
    std::lock_guard<std::mutex> lock(runMutex());
    return lastOutput();
}

QByteArray PostScriptStringBody(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        if (c == '\\' || c == '(' || c == ')')
            out.append('\\');
        out.append(c);
    }
    return out;
}

QList<QByteArray> PdfPageCountArgs(const QString &pdfFile)
{
    const QByteArray path = pathBytes(pdfFile);
    // Reading is allowed for this one file only. ":" separates the entries
    // of a permission list, so it becomes the wildcard "*" there.
    QByteArray permitted = path;
    permitted.replace(':', '*');
    return {QByteArrayLiteral("gs"),
            QByteArrayLiteral("-q"),
            QByteArrayLiteral("-dSAFER"),
            QByteArrayLiteral("-dNODISPLAY"),
            QByteArrayLiteral("-dBATCH"),
            QByteArrayLiteral("--permit-file-read=") + permitted,
            QByteArrayLiteral("-c"),
            "(" + PostScriptStringBody(path) + ") (r) file runpdfbegin pdfpagecount = quit"};
}

QList<QByteArray> RenderPdfPageArgs(const QString &pdfFile, const QString &jpegFile, int page)
{
    // "%" starts a page-number format in an output file name.
    QByteArray out = pathBytes(jpegFile);
    out.replace('%', "%%");
    const QByteArray number = QByteArray::number(page);
    return {QByteArrayLiteral("gs"),
            QByteArrayLiteral("-dNOPAUSE"),
            QByteArrayLiteral("-dBATCH"),
            QByteArrayLiteral("-dSAFER"),
            QByteArrayLiteral("-sDEVICE=jpeg"),
            QByteArrayLiteral("-r150"),
            QByteArrayLiteral("-sOutputFile=") + out,
            QByteArrayLiteral("-dFirstPage=") + number,
            QByteArrayLiteral("-dLastPage=") + number,
            QByteArrayLiteral("-dGraphicsAlphaBits=4"),
            QByteArrayLiteral("-f"),
            pathBytes(pdfFile)};
}

int LastIntegerLine(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const int value = line.toInt(&ok);
        if (ok)
            return value;
    }
    return -1;
}

bool RenderPdfPage(const QString &pdfFile, const QString &jpegFile, int page)
{
    if (page < 1 || pdfFile.isEmpty() || jpegFile.isEmpty())
        return false;
    // A picture of an earlier page must never pass for this one.
    QFile::remove(jpegFile);
    const bool ok = RunGhostscript(RenderPdfPageArgs(pdfFile, jpegFile, page));
    const QFileInfo written(jpegFile);
    if (ok && written.isFile() && written.size() > 0)
        return true;
    QFile::remove(jpegFile);
    return false;
}

int GetPdfPageCount(const QString &pdfFile)
{
    if (pdfFile.isEmpty() || !QFileInfo(pdfFile).isFile())
        return -1;
    QString output;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(runMutex());
        ok = runLocked(PdfPageCountArgs(pdfFile), output);
    }
    // Warnings may precede the count; an error text or a failed run is no
    // count. A document Ghostscript cannot make sense of is reported with
    // errors and 0 pages: no page can be shown, so it counts as unreadable.
    const int count = ok ? LastIntegerLine(output) : -1;
    return count > 0 ? count : -1;
}

void SetGhostscriptLibraryNames(const QStringList &names)
{
    std::lock_guard<std::mutex> lock(runMutex());
    libraryNames() = names;
}
