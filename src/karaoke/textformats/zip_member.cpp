/*
 * Reads a zip member through one chunk loop that hands the bytes to a sink; the in-memory reader
 * and the file extractor are two such sinks. Before a member is opened, its stat is checked for a
 * usable encryption method and, for a full read, for a claimed size within the limit. The loop
 * then counts the real bytes against both the limit and the claim. A failure at any step reaches
 * the caller as false plus a reason.
 */
#include "karaoke/textformats/zip_member.h"

#include "common/ansi_codec.h"
#include "common/log.h"

#include <QSaveFile>

#include <algorithm>

namespace {

// Read buffer: the memory a read takes, whatever the member claims.
constexpr qint64 kChunkBytes = 256 * 1024;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The name is fetched as raw bytes and decoded here, not by libzip. Without a name the index
// stands in, so the log shows #3 for index 3.
QString memberName(zip_t *za, zip_uint64_t index)
{
    const char *raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    return raw ? DecodeUtf8OrAnsi(QByteArray(raw)) : QStringLiteral("#%1").arg(index);
}

// The member's stat when it may be opened; else logs why it is skipped and
// gives the reason.
bool statReadable(zip_t *za, zip_uint64_t index, zip_stat_t &st, QString *reason)
{
    zip_stat_init(&st);
    QString why;
    if (zip_stat_index(za, index, 0, &st) != 0) {
        why = QString::fromLocal8Bit(zip_strerror(za));
    } else if (!(st.valid & ZIP_STAT_ENCRYPTION_METHOD)) {
        // libzip marks in valid which stat fields it filled in; without this bit the method field
        // must not be read.
        why = QStringLiteral("encryption method unknown");
    } else if (st.encryption_method != ZIP_EM_NONE && st.encryption_method != ZIP_EM_TRAD_PKWARE) {
        why = QStringLiteral("encryption method 0x%1 not supported")
                  .arg(st.encryption_method, 4, 16, QLatin1Char('0'));
    } else {
        return true;
    }
    LogText(QStringLiteral("zip member skipped"), memberName(za, index) + QStringLiteral(": ") + why);
    setError(reason, why);
    return false;
}

} // namespace

bool ZipMemberReadable(zip_t *za, zip_uint64_t index)
{
    zip_stat_t st;
    return statReadable(za, index, st, nullptr);
}

bool ReadZipMemberChunks(zip_t *za, zip_uint64_t index, const ZipMemberRead &how, const ZipChunkSink &sink,
                         QString *error)
{
    zip_stat_t st;
    if (!statReadable(za, index, st, error))
        return false;
    const bool sizeKnown = st.valid & ZIP_STAT_SIZE;
    const quint64 claimed = sizeKnown ? quint64(st.size) : 0;
    // Refuses an oversized member before it is opened. A prefix read skips this, since it may take
    // the start of a longer member.
    if (!how.prefix && sizeKnown && claimed > quint64(how.maxBytes)) {
        setError(error,
                 QStringLiteral("the member claims %1 bytes, more than %2").arg(claimed).arg(how.maxBytes));
        return false;
    }
    zip_file_t *zf = how.password.isEmpty()
                         ? zip_fopen_index(za, index, 0)
                         : zip_fopen_index_encrypted(za, index, 0, how.password.constData());
    if (!zf) {
        setError(error, QString::fromLocal8Bit(zip_strerror(za)));
        return false;
    }
    QByteArray buffer(kChunkBytes, Qt::Uninitialized);
    qint64 got = 0;
    bool ok = false;
    for (;;) {
        // A prefix of 300,000 bytes asks for 262,144, then 37,856, then 0, which ends the loop
        // with success if the reads come back full. A full read asks for whole chunks, so that
        // bytes beyond the limit show up and are refused.
        const qint64 want = how.prefix ? std::min(kChunkBytes, how.maxBytes - got) : kChunkBytes;
        if (want <= 0) { // the prefix is complete
            ok = true;
            break;
        }
        const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(want));
        if (n < 0) {
            setError(error, QString::fromLocal8Bit(zip_file_strerror(zf)));
            break;
        }
        if (n == 0) {
            // End of data is a success only if the count matches the claimed size, when there is
            // one. A prefix that is complete before this point is not compared with the claim.
            ok = !sizeKnown || quint64(got) == claimed;
            if (!ok)
                setError(error, QStringLiteral("the member ends after %1 bytes, its header claims %2")
                                    .arg(got)
                                    .arg(claimed));
            break;
        }
        // Written as a subtraction because got + n could overflow when maxBytes is the largest
        // qint64. In a prefix read n cannot exceed the remainder.
        if (n > how.maxBytes - got) {
            setError(error, QStringLiteral("the member holds more than %1 bytes").arg(how.maxBytes));
            break;
        }
        if (sizeKnown && quint64(got + n) > claimed) {
            setError(
                error,
                QStringLiteral("the member holds more than the %1 bytes its header claims").arg(claimed));
            break;
        }
        // The sink has set the reason itself; ok is still false, so the read fails after the
        // member is closed.
        if (!sink(QByteArrayView(buffer.constData(), n), error))
            break;
        got += n;
    }
    zip_fclose(zf);
    return ok;
}

bool ReadZipMemberBytes(zip_t *za, zip_uint64_t index, const ZipMemberRead &how, QByteArray &data,
                        QString *error)
{
    data.clear();
    const bool ok = ReadZipMemberChunks(
        za, index, how,
        [&data](QByteArrayView chunk, QString *) {
            data.append(chunk);
            return true;
        },
        error);
    // Chunks appended before the failure are dropped, so no partial member reaches the caller.
    if (!ok)
        data.clear();
    return ok;
}

bool ExtractZipMember(zip_t *za, zip_uint64_t index, const ZipMemberRead &how, const QString &target,
                      QString *error, const std::function<void(qint64 written)> &progress)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so the early
    // returns leave an existing target untouched.
    QSaveFile out(target);
    // Unbuffered, so a short write (disk full) is seen at the chunk that fails.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, out.errorString());
        return false;
    }
    qint64 written = 0;
    const bool ok = ReadZipMemberChunks(
        za, index, how,
        [&](QByteArrayView chunk, QString *why) {
            if (out.write(chunk.data(), chunk.size()) != chunk.size()) {
                setError(why, out.errorString());
                return false;
            }
            written += chunk.size();
            if (progress)
                progress(written);
            return true;
        },
        error);
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        setError(error, out.errorString());
        return false;
    }
    return true;
}
