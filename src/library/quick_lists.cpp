/*
 * Keeps the performer's current song list in globals and moves it between memory and disk. The
 * encoder and decoder turn the list into bytes and back, the read and write functions add file
 * access, logging and messages, and the remaining functions edit the list or store it under a
 * name. F10ListNames is a snapshot that ListF10Files takes of the store folder, and SalvaNuovaF10
 * looks names up in it, so the folder should be listed before a save under a name.
 */
#include "library/quick_lists.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/bounded_read.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

Tf10ListArray F10List;
// Set when a song is added, even if F10IniFile was written at once, and cleared by a full read or
// a save under a name. WriteF10ListFile leaves it alone, so its callers decide.
bool F10ListChanged = false;
std::array<QString, kMaxNamedF10Lists> F10ListNames;

namespace {

void appendInt(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}

// Reads an int32 at `pos`; false when fewer than 4 bytes remain.
bool readInt(const QByteArray &in, qsizetype &pos, qint32 &v)
{
    // On failure neither `pos` nor `v` changes.
    if (in.size() - pos < 4)
        return false;
    v = qFromLittleEndian<qint32>(in.constData() + pos);
    pos += 4;
    return true;
}

QString storePath(const QString &name)
{
    return QDir(StoreFolder).filePath(name + QStringLiteral(".f10"));
}

QStringList storedF10Files()
{
    QStringList paths;
    const QStringList names = QDir(StoreFolder).entryList({QStringLiteral("*.f10")}, QDir::Files);
    for (const QString &n : names)
        paths << QDir(StoreFolder).filePath(n);
    // Plain code-unit comparison, independent of the locale: "B.f10" comes before "a.f10".
    std::sort(paths.begin(), paths.end()); // ordinal
    return paths;
}

} // namespace

QByteArray EncodeF10List(const Tf10ListArray &list, bool oldFormat)
{
    QByteArray out;
    appendInt(out, static_cast<qint32>(list.size()));
    for (const Tf10list &e : list) {
        // Windows-1252 when it holds the name and its bytes do not read back
        // as other UTF-8 text ("ï»¿" is the bytes of U+FEFF), else UTF-8.
        bool fits = true;
        QByteArray name = EncodeAnsi(e.filename, &fits);
        // "é" becomes the single byte E9, which is not valid UTF-8, so it stays as it is. "Ã©"
        // becomes C3 A9, which would read back as "é", so it is stored as UTF-8 instead.
        if (!fits || DecodeStoredText(name) != e.filename)
            name = e.filename.toUtf8();
        appendInt(out, static_cast<qint32>(name.size()));
        out.append(name);
        if (!oldFormat)
            appendInt(out, e.IdOrList);
    }
    return out;
}

bool DecodeF10List(const QByteArray &bytes, bool oldFormat, Tf10ListArray &list)
{
    list.clear();
    qsizetype pos = 0;
    qint32 count = 0;
    if (!readInt(bytes, pos, count) || count < 0)
        return false;
    // The smallest entry has an empty name: a length word, plus the id word in the new format. A
    // new-format file of 20 bytes holds at most (20 - 4) / 8 = 2 entries, so a count of 3 is
    // refused.
    const qsizetype minEntry = oldFormat ? 4 : 8;
    if (count > (bytes.size() - pos) / minEntry)
        return false; // more entries than the file can hold
    list.resize(count);
    LogLine(QStringLiteral("SongF10List -> set lenght"));
    for (qint32 i = 0; i < count; ++i) {
        qint32 len = 0;
        if (!readInt(bytes, pos, len) || len < 0 || len > bytes.size() - pos)
            return false;
        list[i].filename = DecodeStoredText(bytes.mid(pos, len));
        pos += len;
        if (!oldFormat && !readInt(bytes, pos, list[i].IdOrList)) {
            list[i].IdOrList = 0;
            return false;
        }
    }
    return true;
}

bool WriteF10ListFile(const QString &Path)
{
    // The new format is written whatever format the list was read from, so a list taken from the
    // old file is converted by its first save.
    QString error;
    if (WriteFileAtomic(Path, EncodeF10List(F10List), &error))
        return true;
    LogText(QStringLiteral("WriteF10ListFile"), error);
    ShowInfoMessage(LngText("LngCannotSaveF10List", "ERROR :Cannot save F10 list"));
    return false;
}

bool ReadF10ListFile(const QString &Path, bool OldFormat)
{
    // A quick list of thousands of songs is a few hundred kilobytes.
    constexpr qint64 kMaxBytes = 64 * 1024 * 1024;
    QByteArray bytes;
    QString why;
    const BoundedRead read = ReadWholeFileBounded(Path, kMaxBytes, bytes, &why);
    LogBool(QStringLiteral("Created : "), read != BoundedRead::Missing && read != BoundedRead::Unreadable);
    if (read == BoundedRead::TooLarge)
        LogText(QStringLiteral("ReadF10ListFile"), Path + QStringLiteral(": ") + why);
    // Up to here F10List is untouched, so a missing, unreadable or oversized file leaves the
    // current list in place. A damaged one replaces it below with what could be decoded.
    if (read != BoundedRead::Ok)
        return false;
    Tf10ListArray list;
    const bool ok = DecodeF10List(bytes, OldFormat, list);
    F10List = list;
    if (!ok) {
        LogText(QStringLiteral("ReadF10ListFile"), QStringLiteral("damaged quick-list file kept: ") + Path);
        return false;
    }
    F10ListChanged = false;
    return true;
}

void AddToF10List(const QString &FileName, bool NoSave, qint32 IdOrList)
{
    F10List.append({FileName, IdOrList});
    if (!NoSave)
        WriteF10ListFile(F10IniFile);
    F10ListChanged = true;
}

void RemoveFromF10List(int Index)
{
    // Works on memory alone; no file is written here. Removing the last song also clears
    // F10ListChanged, as nothing is left to store.
    if (Index < 0 || Index >= F10List.size())
        return;
    F10List.removeAt(Index);
    F10ListChanged = !F10List.isEmpty();
}

void ListF10Files()
{
    const QStringList paths = storedF10Files();
    // completeBaseName drops just the last suffix, so "a.b.f10" is listed as "a.b", the name it
    // was saved under.
    for (int i = 0; i < kMaxNamedF10Lists; ++i)
        F10ListNames[i] = i < paths.size() ? QFileInfo(paths[i]).completeBaseName() : QString();
}

bool IsValidF10ListName(const QString &name)
{
    const QString t = name.trimmed();
    return !t.isEmpty() && !name.contains('/') && !name.contains('\\') &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

void SalvaNuovaF10(const QString &Name)
{
    if (!IsValidF10ListName(Name)) {
        ShowInfoMessage(LngText("LngF10ListNameInvalid", "This name cannot be used for an F10 list:") +
                        QStringLiteral("\r\n") + Name);
        return;
    }
    // Unused slots are empty and cannot match, because an empty name was refused above.
    const bool exists = std::find(F10ListNames.begin(), F10ListNames.end(), Name) != F10ListNames.end();
    if (exists) {
        Prompter *p = CurrentPrompter();
        if (!p)
            return;
        const QString question = Name + QStringLiteral("\n\r") +
                                 LngText("LngF10AlreadyExistOverwrite", "F10 already exist, Overwrite?");
        // Name is captured by value, so the answer may arrive after this function has returned;
        // the list is written as it stands at that moment.
        p->askYesNo(question, [Name](bool yes) {
            if (yes && WriteF10ListFile(storePath(Name)))
                F10ListChanged = false;
        });
        return;
    }
    // Counts the files on disk, since F10ListNames has no room to show more than its own slots.
    if (storedF10Files().size() >= kMaxNamedF10Lists) {
        ShowInfoMessage(
            LngText("LngF10ListsSpaceFull", "F10 lists space is full delete or overwrite a list before"));
        return;
    }
    QDir().mkpath(StoreFolder);
    if (!WriteF10ListFile(storePath(Name)))
        return;
    F10ListChanged = false;
    ShowInfoMessage(LngText("LngNewF10ListCreated", "New F10 list created") + QStringLiteral(" :\r\n") +
                    Name);
    // Without this the next save under the same name would not ask before overwriting.
    ListF10Files();
}

void LoadStartupF10List()
{
    // The old file is tried when the new one does not exist, not when it is damaged.
    if (QFileInfo::exists(F10IniFile))
        ReadF10ListFile(F10IniFile, false);
    else if (QFileInfo::exists(F10OldIniFile))
        ReadF10ListFile(F10OldIniFile, true);
    if (F10List.isEmpty())
        F10_CURRENTNAME = QStringLiteral("F10-List1");
    else
        F10ListChanged = true;
    LogLine(QStringLiteral("LOAD_F10 ok"));
}
