// libFuzzer target for the MIDI file reader: any bytes are read without a
// crash, a hang or a read past the data; what is read converts, decodes and
// writes back.

#include "midifile/midi_file.h"
#include "midifile/midi_marks.h"

#include <QByteArray>
#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMidiFile2 file;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!file.ReadFromData(bytes, QStringLiteral("fuzz.mid")))
        return 0;
    const TMidiMarks marks(file);
    (void)marks.count(mmLyric);
    const quint32 ms = file.Tick2TimePos(file.playTicks());
    (void)file.Time2TickPos(ms);
    MFile2EventTable events = file.events();
    if (!events.empty() && events.size() < 4096) {
        SortMidiEventList(events, 0, static_cast<int>(events.size()) - 1);
        static const QString out = QDir::tempPath() + QStringLiteral("/vonlira-fuzz-out.mid");
        file.SaveToFile(out, events, static_cast<int>(events.size()) - 1);
    }
    return 0;
}
