/*
 * Saves a video code as a small five-line text file and gets it back. Saving checks the caption,
 * the folder and the code in that order, and only then builds the lines and writes them; each
 * refusal is shown to the user and ends the work. Reading splits the file into lines, accepts it
 * by its line count and takes the first line. YtbCodeSubstitution is applied once on the way out
 * and once on the way in, so the round trip relies on it undoing itself.
 */
#include "online/videos/ytb_file.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"
#include "online/videos/video_code.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

QStringList textLines(const QByteArray &bytes)
{
    QString text = DecodeUtf8OrAnsi(bytes);
    // CR LF has to go first: were single CRs replaced before it, "a\r\nb" would become "a\n\nb"
    // and count three lines instead of two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    // split() on an empty string gives one empty line, so an empty file needs this exit to count 0
    // lines.
    if (text.isEmpty())
        return {};
    // Just one final break is removed, so "a\n" is one line but "a\n\n" is two.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

bool readAll(const QString &path, QByteArray *bytes)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        // The range 32 to 126 also shuts out line breaks, which would push the later lines of the
        // file down. An empty text passes.
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    }
    return true;
}

QString saveError(const QString &reason)
{
    return LngText("LngYtbFileSaveError", "Save error: ") + reason;
}

} // namespace

QString SafeFileName(const QString &name, QString *error)
{
    static const QString kBad = QStringLiteral("\t\n\r \"*/:<>?\\|");
    QString out;
    bool inRun = false;
    for (const QChar c : name) {
        if (kBad.contains(c)) {
            // For example, a: "b" turns into "a b": the colon, blank and first quote form one run
            // and give one blank, and the blank from the last quote is trimmed off.
            if (!inRun)
                out += ' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    out = out.trimmed();
    if (out.isEmpty() && error)
        *error = LngText("LngYtbFileNameEmpty", "File name is emplty, cannot save this file: ") + name;
    return out;
}

int CountFileLines(const QString &path)
{
    QByteArray bytes;
    if (!readAll(path, &bytes))
        return 0;
    // An empty file also gives 0, so the result alone does not tell it from an unreadable one.
    return static_cast<int>(textLines(bytes).size());
}

bool WriteYtbFile(const QString &path, const QString &code, const QString &title, const QString &line3,
                  const QString &line4, const QString &line5, QString *error)
{
    // An empty reason means success from here on; both the ASCII check and WriteFileAtomic report
    // failure by filling it.
    QString reason;
    // The check below looks at the code after substitution, since that is the form stored in the
    // file.
    const QString line1 = YtbCodeSubstitution(code);
    if (!isPlainAscii(line1)) {
        reason =
            LngText("LngYtbFileCodeNotAscii", "the video code holds characters that are not plain ASCII");
    } else {
        QByteArray bytes;
        for (const QString &line : {line1, title, line3, line4, line5})
            bytes += EncodeAnsi(line) + "\r\n";
        WriteFileAtomic(path, bytes, &reason);
    }
    if (!reason.isEmpty()) {
        LogText(QStringLiteral("WriteYtbFile"), reason);
        ShowInfoMessage(saveError(reason));
        if (error)
            *error = reason;
        return false;
    }
    ShowInfoMessage(LngText("LngYtbFileSaved", "Saved :") + title);
    return true;
}

QString ReadYtbCode(const QString &path)
{
    QByteArray bytes;
    if (!readAll(path, &bytes))
        return QString();
    const QStringList lines = textLines(bytes);
    const qsizetype n = lines.size();
    // A file made by CreateYtbFile counts 5: its two empty lines count, the break after "-" does
    // not. A count of 0 is refused too, so first() below always has a line to return.
    if (!((n >= 1 && n <= 3) || (n >= 5 && n <= 9)))
        return QString();
    return lines.first();
}

QString VideoCodeOfYtbFile(const QString &path)
{
    return YtbCodeSubstitution(ReadYtbCode(path)).trimmed();
}

QString CreateYtbFile(const QString &caption, const QString &code, const QString &folder)
{
    // The caption is made safe on its own, so that a caption of nothing but
    // unsafe characters is refused rather than saved as a hidden ".YTB".
    QString why;
    const QString safeCaption = SafeFileName(caption, &why);
    if (safeCaption.isEmpty()) {
        ShowInfoMessage(saveError(why));
        return QString();
    }
    const QString name = safeCaption + QStringLiteral(".YTB");
    const QFileInfo dir(folder);
    if (folder.isEmpty() || !dir.isDir() || !dir.isWritable()) {
        ShowInfoMessage(saveError(LngText("LngYtbFileFolderNotWritable", "the folder %1 cannot be written")
                                      .arg(QDir::toNativeSeparators(folder))));
        return QString();
    }
    const ParsedVideoCode parsed = ParseVideoCode(code);
    if (!parsed.valid) {
        ShowInfoMessage(saveError(LngText("LngYtbFileNoVideoCode", "no valid video code is playing")));
        return QString();
    }
    // Only the code and its start offset are stored, whatever else came with it.
    QString stored = parsed.code;
    // An offset of 42 is stored as "?start=42"; an offset of 0 adds nothing.
    if (parsed.startOffset > 0)
        stored += QStringLiteral("?start=") + QString::number(parsed.startOffset);
    const QString path = QDir(folder).filePath(name);
    // WriteYtbFile shows its own success or error message, so none is added here. The title line
    // gets the file name with its extension.
    if (!WriteYtbFile(path, stored, name, QString(), QString(), QStringLiteral("-")))
        return QString();
    return path;
}

QString CreateYtbFile(const QString &caption, const QString &code)
{
    return CreateYtbFile(caption, code, PathBesideExe(QStringLiteral("SONGS")));
}
