/*
 * Saving and repairing share writeBoth, which replaces the files from bytes in memory and removes
 * the record last. WriteHistoryPair takes those bytes from its caller and stores the record first;
 * RepairHistoryPairs decodes them from a record found on disk. Writes and removals pass through
 * fileStep, so a test step sees them in order. Whole contents are rewritten, so repeating a
 * half-done run gives the same files.
 */
#include "library/history_pair.h"

#include "common/atomic_write.h"
#include "common/bounded_read.h"
#include "common/log.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kRecordMagic("VLHISTORYPAIR1");
const QString kRecordSuffix = QStringLiteral(".pending");
// A run's lists hold a line per song: thousands of songs are under a MiB.
constexpr qint64 kMaxRecordBytes = qint64(64) << 20;

std::function<bool(const QString &, const QByteArray *)> &testStep()
{
    static std::function<bool(const QString &, const QByteArray *)> step;
    return step;
}

bool fileStep(const QString &path, const QByteArray *bytes, QString *error)
{
    if (testStep())
        return testStep()(path, bytes);
    if (bytes)
        return WriteFileAtomic(path, *bytes, error);
    // A file that is already gone counts as removed; only one still present after the attempt is a
    // failure.
    if (QFile::remove(path) || !QFileInfo::exists(path))
        return true;
    if (error)
        *error = QStringLiteral("cannot remove ") + path;
    return false;
}

QString basePath(const QString &txtPath)
{
    return txtPath.chopped(4); // ".txt"
}

QByteArray encodeRecord(const QByteArray &txt, const QByteArray &csv)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    // Writer and reader pin the same stream version, so a record left by one build decodes in
    // another built with a different Qt.
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData(kRecordMagic.constData(), int(kRecordMagic.size()));
    out << txt << csv;
    return record;
}

bool decodeRecord(const QByteArray &record, QByteArray &txt, QByteArray &csv)
{
    if (!record.startsWith(kRecordMagic))
        return false;
    QDataStream in(record.mid(kRecordMagic.size()));
    in.setVersion(QDataStream::Qt_6_0);
    in >> txt >> csv;
    // A cut-off record fails the status check, and bytes left after the two arrays fail atEnd.
    return in.status() == QDataStream::Ok && in.atEnd();
}

// Both files, the table first, then the record goes.
bool writeBoth(const QString &base, const QByteArray &txt, const QByteArray &csv, QString *error)
{
    // Each early return leaves the record in place, so a later repair can write both files again.
    if (!csv.isEmpty() && !fileStep(base + QStringLiteral(".csv"), &csv, error))
        return false;
    if (!txt.isEmpty() && !fileStep(base + QStringLiteral(".txt"), &txt, error))
        return false;
    return fileStep(base + kRecordSuffix, nullptr, error);
}

} // namespace

bool WriteHistoryPair(const QString &txtPath, const QByteArray &txt, const QString &csvPath,
                      const QByteArray &csv, QString *error)
{
    Q_ASSERT(basePath(txtPath) == csvPath.chopped(4));
    Q_UNUSED(csvPath);
    const QString base = basePath(txtPath);
    const QByteArray record = encodeRecord(txt, csv);
    if (!fileStep(base + kRecordSuffix, &record, error))
        return false;
    // False from here still leaves the record on disk: the next RepairHistoryPairs may complete
    // this save.
    return writeBoth(base, txt, csv, error);
}

int RepairHistoryPairs(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    int repaired = 0;
    const QDir dir(folder);
    const QStringList records = dir.entryList({QStringLiteral("*") + kRecordSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : records) {
        const QString path = dir.filePath(name);
        QByteArray record;
        QString why;
        QByteArray txt;
        QByteArray csv;
        if (ReadWholeFileBounded(path, kMaxRecordBytes, record, &why) != BoundedRead::Ok ||
            !decodeRecord(record, txt, csv)) {
            LogText(QStringLiteral("RepairHistoryPairs"), path + QStringLiteral(" kept, unreadable ") + why);
            continue;
        }
        // Dropping the suffix gives the shared base: "a.pending" becomes "a", then "a.csv" and
        // "a.txt".
        if (!writeBoth(path.chopped(kRecordSuffix.size()), txt, csv, &why)) {
            LogText(QStringLiteral("RepairHistoryPairs"), path + QStringLiteral(": ") + why);
            continue;
        }
        LogText(QStringLiteral("RepairHistoryPairs"), QStringLiteral("completed ") + path);
        ++repaired;
    }
    return repaired;
}

void SetHistoryPairFileStep(std::function<bool(const QString &, const QByteArray *)> step)
{
    testStep() = std::move(step);
}
