/*
 * Feeds a MIDI stream's notes and time signatures to a TChordDetector and copies the chords it
 * finds into the song's chord table. The detector is built with the stream's tick resolution, so
 * that is read first, and both kinds of events are added before Detect runs. Each event carries
 * its tick and its time in milliseconds. Errors travel as exceptions up to DetectSongChords, which
 * logs them and returns 0 so that the song start can go on.
 */
#include "engine/player/chord_detection.h"

#include "audio/audio_api.h"
#include "audio/midi/midi_api.h"
#include "chords/chord_marks.h"
#include "common/log.h"
#include "engine/player/song_start.h"

#include <cmath>

namespace {

quint32 streamMs(AudioHandle stream, qint64 bytes)
{
    const double seconds = audio::channelBytes2Seconds(stream, bytes);
    // Written as a negated test so that a NaN gives 0 too, as do zero and negative results.
    if (!(seconds > 0))
        return 0;
    const double ms = std::round(seconds * 1000.0);
    // Converting a double too large for quint32 is undefined, so long times stop at the largest
    // value. In range, 1.2346 s gives 1235.
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<quint32>(ms);
}

} // namespace

int GetStreamPpqn(AudioHandle stream)
{
    float ppqn = 0;
    if (!audio::channelGetAttribute(stream, audio::AttribMidiPpqn, ppqn))
        throw EChordDetectorBassError(
            QStringLiteral("Impossibile leggere PPQN (BASS error %1)").arg(audio::errorCode()).toStdString());
    // The upper test matters where long has 64 bits and the value might not fit an int. An
    // attribute of 0.4 rounds to 0 and so gives 480.
    const long rounded = std::lround(ppqn);
    return rounded > 0 && rounded <= 0x7FFFFFFF ? static_cast<int>(rounded) : 480;
}

void AddStreamNotes(TChordDetector &detector, AudioHandle stream)
{
    std::vector<audio::MidiEvent> events;
    if (audio::midiStreamGetEvents(stream, -1, audio::MidiEventNote, &events) <= 0)
        return;
    for (const audio::MidiEvent &e : events) {
        // The key is in the low byte of param and the velocity in the next: 0x643C is key 60 at
        // velocity 100.
        if (((e.param >> 8) & 0xFF) == 0)
            continue; // a note off
        TMidiNoteOn note;
        note.TimeTicks = e.tick;
        note.TimeMs = streamMs(stream, e.pos);
        note.Channel = static_cast<TMidiChannel>(e.chan & 0x0F);
        note.Note = static_cast<quint8>(e.param & 0x7F);
        detector.AddNoteOn(note);
    }
}

void AddStreamTimeSignatures(TChordDetector &detector, AudioHandle stream)
{
    std::vector<audio::MidiMark> atBytes;
    std::vector<audio::MidiMark> atTicks;
    // The marks are asked for twice, once with byte positions for the milliseconds and once with
    // ticks. The two lists are paired by index, so if their counts differ no time signature is
    // added at all.
    const int count = audio::midiStreamGetMarks(stream, -1, audio::MidiMarkTimeSig, &atBytes);
    const int tickCount =
        audio::midiStreamGetMarks(stream, -1, audio::MidiMarkTimeSig | audio::MidiMarkTick, &atTicks);
    if (count <= 0 || count != tickCount || atBytes.size() != atTicks.size())
        return;
    for (size_t i = 0; i < atBytes.size(); ++i) {
        const QString &text = atBytes[i].text;
        if (text.isEmpty())
            continue;
        TMidiTactChange tact;
        if (!ParseTimeSignatureMark(text, tact.Nominator, tact.Denominator))
            continue;
        tact.TimeTicks = atTicks[i].pos;
        tact.TimeMs = streamMs(stream, atBytes[i].pos);
        detector.AddTactChange(tact);
    }
}

std::vector<TChordEvent> DetectStreamChords(AudioHandle stream)
{
    return DetectStreamChordsChecked(stream, DefaultChordDetectorOptions());
}

std::vector<TChordEvent> DetectStreamChordsChecked(AudioHandle stream, const TChordDetectorOptions &options)
{
    if (stream == 0)
        throw EChordDetectorBassError("HSTREAM non valido (= 0)");
    return DetectStreamChordsWith(stream, options);
}

std::vector<TChordEvent> DetectStreamChordsWith(AudioHandle stream, const TChordDetectorOptions &options)
{
    TChordDetector detector(GetStreamPpqn(stream), options);
    AddStreamNotes(detector, stream);
    AddStreamTimeSignatures(detector, stream);
    return detector.Detect(true);
}

int DetectSongChords(AudioHandle stream, ChordTrack &track)
{
    // Cleared before anything can fail, so every early return leaves no chords of an earlier song
    // behind.
    ClearChordMarks(track);
    if (stream == 0)
        return 0;
    std::vector<TChordEvent> chords;
    try {
        chords = DetectStreamChords(stream);
    } catch (const std::exception &e) {
        // The song plays without chords.
        LogText(QStringLiteral("Chord detection"), QString::fromStdString(e.what()));
        return 0;
    } catch (...) {
        LogLine(QStringLiteral("Chord detection failed"));
        return 0;
    }
    // Chords beyond the table's size are dropped from the end of the detector's list.
    const int count = static_cast<int>(std::min<size_t>(chords.size(), kChordTableSize));
    for (int i = 0; i < count; ++i) {
        const TChordEvent &c = chords[static_cast<size_t>(i)];
        track.ChordMarks.set(i, AUDIO_MARK{c.TimeMs, c.ChordName});
    }
    return count;
}

void InstallChordDetector()
{
    SetChordDetector(DetectSongChords);
}
