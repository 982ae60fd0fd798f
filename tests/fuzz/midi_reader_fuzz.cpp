// libFuzzer target for the MIDI file reader: any bytes are read without a
// crash, a hang or a read past the data; what is read converts, decodes and
// writes back.

#include "fuzz_support.h"

#include "midifile/midi_file.h"
#include "midifile/midi_marks.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString out = fuzz::setUp("midi_reader") + QStringLiteral("/out.mid");
    TMidiFile2 file;
    if (!file.ReadFromData(fuzz::bytes(data, size), QStringLiteral("fuzz.mid")))
        return 0;
    const TMidiMarks marks(file);
    (void)marks.count(mmLyric);
    const quint32 ms = file.Tick2TimePos(file.playTicks());
    (void)file.Time2TickPos(ms);
    MFile2EventTable events = file.events();
    if (!events.empty() && events.size() < 4096) {
        SortMidiEventList(events, 0, static_cast<int>(events.size()) - 1);
        file.SaveToFile(out, events, static_cast<int>(events.size()) - 1);
    }
    return 0;
}
