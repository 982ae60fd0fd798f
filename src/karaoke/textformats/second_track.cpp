#include "karaoke/textformats/second_track.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/player_state.h"
#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/sylt_reader.h"

#include <QFileInfo>

QByteArray SecondTrackData;

namespace {

constexpr qint64 kGeobSearchBytes = 10000;
constexpr qint64 kObjectOffset = 268; // from the 1-based position of "WAIMP3"
constexpr int kMinimumTrackBytes = 1024;

// The size of the frame whose header starts at 0-based offset `frame`, from
// its size bytes. Sizes are syncsafe in ID3v2.4 tags and plain 32-bit numbers
// in v2.3 ones; a v2.3 size that runs past its tag while the syncsafe reading
// ends inside it was written the v2.4 way and is read so. A frame found
// without a v2.3 tag at the start of the file is read as syncsafe.
qint64 geobFrameSize(const QString &fileName, qint64 frame, const QByteArray &sizeBytes)
{
    const qint64 syncsafe = DecodeSize4(sizeBytes.constData(), true);
    QByteArray head;
    ReadFilePortion(fileName, 0, kId3HeaderSize, head);
    if (!head.startsWith("ID3") || quint8(head.at(3)) != 3)
        return syncsafe;
    const qint64 plain = DecodeSize4(sizeBytes.constData(), false);
    const qint64 tagEnd = kId3HeaderSize + qint64(SyncsafeToUInt32(head.constData() + 6));
    const qint64 dataStart = frame + kId3HeaderSize;
    return dataStart + plain > tagEnd && dataStart + syncsafe <= tagEnd ? syncsafe : plain;
}

} // namespace

QByteArray Read_Geob_Frame(const QString &fileName, QByteArray &bytes)
{
    bytes.clear();
    const qint64 g = FindInFile(fileName, "GEOB", kGeobSearchBytes);
    LogInt(QStringLiteral("Geob Inizio"), qint32(g));
    if (g <= 0)
        return bytes;
    QByteArray sizeBytes;
    if (ReadFilePortion(fileName, g + 3, g + 7, sizeBytes).size() != 4)
        return bytes;
    const qint64 frameSize = geobFrameSize(fileName, g - 1, sizeBytes);
    const qint64 w = FindInFile(fileName, "WAIMP3", kGeobSearchBytes);
    if (w <= 0)
        return bytes;
    // The frame's data runs from offset g + 9 for frameSize bytes: "WAIMP3"
    // must lie in it, and the object inside the file.
    const qint64 frameEnd = g + 9 + frameSize;
    const qint64 start = w + kObjectOffset;
    const qint64 end = frameSize + w - 5;
    const qint64 fileSize = QFileInfo(fileName).size();
    if (w - 1 < g + 9 || w - 1 >= frameEnd || start >= end || end > fileSize)
        return bytes;
    ReadFilePortion(fileName, start, end, bytes);
    return bytes;
}

AudioHandle LoadMp3PlusTrack(const QString &fileName)
{
    Read_Geob_Frame(fileName, SecondTrackData);
    if (SecondTrackData.size() <= kMinimumTrackBytes)
        return 0;
    LogLine(QStringLiteral("Mp3+ find"));
    const AudioHandle source =
        audio::streamCreateMemory(SecondTrackData, audio::StreamUnicode | audio::StreamDecode);
    if (source == 0)
        return 0;
    const AudioHandle tempo = audio::tempoCreate(source, audio::TempoFreeSource);
    if (tempo == 0) {
        audio::streamFree(source);
        return 0;
    }
    LogLine(QStringLiteral("Mp3+ loaded"));
    return tempo;
}

void DropSecondTrackData()
{
    SecondTrackData.clear();
}
