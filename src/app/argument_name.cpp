/*
 * Finds a name that does not survive decoding and encoding back, then looks it up by its raw
 * bytes, since the decoded text would name no file.
 */
#include "app/argument_name.h"

#include "common/texts.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

QString UndecodableNameProblem(const QByteArray &argument)
{
    if (argument.isEmpty() || QFile::encodeName(QFile::decodeName(argument)) == argument)
        return QString();
    struct stat info {};
    if (::stat(argument.constData(), &info) != 0)
        return QString();
    // Gives "/" and "a" for "/a", and "." for a bare "a", where the -1 makes mid(0) the whole
    // argument.
    const qsizetype slash = argument.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : argument.left(slash);
    const QByteArray name = argument.mid(slash + 1);
    return LngText("LngFileNameNotUtf8",
                   "The name of this file is not valid UTF-8 text, so it cannot be opened; rename it: "
                   "%1\nFolder: %2")
        .arg(QFile::decodeName(name.isEmpty() ? argument : name),
             QDir(QFile::decodeName(folder)).absolutePath());
}
