#include "karaoke/textformats/second_track.h"

#include "audio/audio_api.h"
#include "common/log.h"
#include "common/player_state.h"
#include "karaoke/textformats/sylt_reader.h"

#include <QFileInfo>

QByteArray SecondTrackData;

namespace {

constexpr qint64 kGeobSearchBytes = 10000;
constexpr qint64 kObjectOffset = 268; // from the 1-based position of "WAIMP3"
constexpr int kMinimumTrackBytes = 1024;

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
    const qint64 frameSize = DecodeSize4(sizeBytes.constData(), true);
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
