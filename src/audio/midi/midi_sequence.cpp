/*
 * Turns a parsed MIDI file, or a ready list of typed events, into one sequence ordered by tick,
 * with its tempo map and length. For a file, the event table is split into tracks, merged by a
 * stable sort, and each event goes by its status byte to the channel, SysEx or meta translator.
 * The selected RPN of each channel carries over from event to event, so translation has to follow
 * the merged order. The meta step also notes the tracks of the marks, which are paired at the end
 * with texts that TMidiMarks extracts separately.
 */
#include "audio/midi/midi_sequence.h"

#include "common/ansi_codec.h"
#include "midifile/midi_marks.h"

#include <algorithm>

namespace audio::midi {

namespace {

// Both 7-bit halves at 127, the null RPN. It fails the test for 0 to 2, so data entry then passes
// as a plain control. Selecting RPN 0 takes both halves: controller 101 with 0 gives 0x007F, then
// 100 with 0 gives 0.
constexpr quint16 kNoRpn = 0x3FFF;

QByteArray untilNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

// Controllers that have an event type of their own.
quint32 controllerEvent(quint8 cc)
{
    switch (cc) {
    case 0:
        return MidiEventBank;
    case 1:
        return MidiEventModulation;
    case 7:
        return MidiEventVolume;
    case 10:
        return MidiEventPan;
    case 11:
        return MidiEventExpression;
    case 32:
        return MidiEventBankLsb;
    case 64:
        return MidiEventSustain;
    case 67:
        return MidiEventSoft;
    case 91:
        return MidiEventReverb;
    case 93:
        return MidiEventChorus;
    case 120:
        return MidiEventSoundOff;
    case 121:
        return MidiEventResetCtrl;
    case 123:
    // By the MIDI standard the omni, mono and poly mode changes also end the sounding notes.
    case 124:
    case 125:
    case 126:
    case 127:
        return MidiEventNotesOff;
    default:
        return 0;
    }
}

// Roland part number of a GS address (40 1p xx) to a MIDI channel.
int gsPartChannel(quint8 p)
{
    // Part 0 is the tenth channel, index 9, so parts 1 to 9 move down to 0 to 8; from 10 on, part
    // and index agree.
    if (p == 0)
        return 9;
    if (p <= 9)
        return p - 1;
    return p <= 15 ? p : -1;
}

} // namespace

void MidiSequence::translateChannelMessage(quint8 status, quint8 d1, quint8 d2, quint32 tick, quint16 track,
                                           std::array<quint16, 16> &rpn, std::vector<SeqEvent> &out)
{
    const quint8 ch = status & 0x0F;
    const auto add = [&](quint32 type, quint32 param) { out.push_back({tick, type, param, ch, track}); };
    switch (status & 0xF0) {
    case 0x80:
        // The velocity byte stays 0, which marks the release; a note-on with velocity 0 gives the
        // same param.
        add(MidiEventNote, d1);
        break;
    case 0x90:
        // Key in the low byte, velocity above it: key 60 at velocity 100 gives 0x643C.
        add(MidiEventNote, d1 | (quint32(d2) << 8));
        break;
    case 0xB0: {
        // A selector replaces its own half of the number and keeps the other. It does not leave
        // the case, so it also goes out as a control event below.
        if (d1 == 101) {
            rpn[ch] = static_cast<quint16>((d2 << 7) | (rpn[ch] & 0x7F));
        } else if (d1 == 100) {
            rpn[ch] = static_cast<quint16>((rpn[ch] & 0x3F80) | d2);
        } else if (d1 == 98 || d1 == 99) {
            rpn[ch] = kNoRpn; // a non-registered parameter is selected
        } else if (d1 == 6 && rpn[ch] <= 2) {
            // Fine tune is widened to 14 bits: a data byte of 64 becomes 8192, the middle of the
            // range.
            if (rpn[ch] == 0)
                add(MidiEventPitchRange, d2);
            else if (rpn[ch] == 1)
                add(MidiEventFineTune, quint32(d2) << 7);
            else
                add(MidiEventCoarseTune, d2);
            // Leaves here so that the same data entry is not sent a second time as a plain
            // control.
            break;
        }
        const quint32 type = controllerEvent(d1);
        if (type == MidiEventSoundOff || type == MidiEventResetCtrl || type == MidiEventNotesOff)
            add(type, 0);
        else if (type)
            add(type, d2);
        else
            add(MidiEventControl, d1 | (quint32(d2) << 8));
        break;
    }
    case 0xC0:
        add(MidiEventProgram, d1);
        break;
    case 0xD0:
        add(MidiEventChanPres, d1);
        break;
    case 0xE0:
        // The low seven bits come first: 0x00 0x40 gives 8192, the wheel at rest.
        add(MidiEventPitch, d1 | (quint32(d2) << 7));
        break;
    default: // key pressure is not played
        break;
    }
}

bool MidiSequence::translateSysEx(const QByteArray &msg, quint32 tick, quint16 track, SeqEvent &out)
{
    // The bytes start after the leading F0. The result in out is overwritten even when false is
    // returned, so use it only on true.
    const auto *m = reinterpret_cast<const uchar *>(msg.constData());
    const qsizetype n = msg.size();
    out = SeqEvent{tick, MidiEventSystem, 0, 0, track};
    // m[1], the device ID, is not compared: 7E 7F 09 01 and 7E 10 09 01 both select GM1.
    if (n >= 4 && m[0] == 0x7E && m[2] == 0x09 && (m[3] == 0x01 || m[3] == 0x03)) {
        out.param = m[3] == 0x01 ? MidiSystemGM1 : MidiSystemGM2;
        return true;
    }
    if (n >= 7 && m[0] == 0x43 && (m[1] & 0xF0) == 0x10 && m[2] == 0x4C && m[3] == 0 && m[4] == 0 &&
        m[5] == 0x7E && m[6] == 0) {
        out.param = MidiSystemXG;
        return true;
    }
    if (n >= 8 && m[0] == 0x41 && m[2] == 0x42 && m[3] == 0x12 && m[4] == 0x40) {
        if (m[5] == 0x00 && m[6] == 0x7F && m[7] == 0x00) {
            out.param = MidiSystemGS;
            return true;
        }
        // Address 40 1p 15 sets a part's drum use; any map but 0 counts as drums. With p = 0 and
        // value 2 this gives channel 9, param 1.
        if ((m[5] & 0xF0) == 0x10 && m[6] == 0x15) {
            const int ch = gsPartChannel(m[5] & 0x0F);
            if (ch < 0)
                return false;
            out.type = MidiEventDrums;
            out.chan = static_cast<quint8>(ch);
            out.param = m[7] != 0 ? 1 : 0;
            return true;
        }
    }
    return false;
}

namespace {

// An event of the file's table with the track it came from.
struct TrackEvent {
    // Points into the file's own table, so the file must stay alive and unchanged while these are
    // used.
    const MFile2Events *e;
    quint16 track;
};

// The table holds the tracks one after the other; a track ends at its
// end-of-track event or where the ticks start again.
std::vector<TrackEvent> eventsWithTracks(const TMidiFile2 &file)
{
    std::vector<TrackEvent> raw;
    raw.reserve(file.events().size());
    quint16 track = 0;
    quint32 lastTick = 0;
    bool trackEnded = false;
    for (const MFile2Events &e : file.events()) {
        // Ticks 0, 480, 0 put the third event on a new track even without an end event between.
        if (trackEnded || e.Position < lastTick) {
            // A track holding nothing but its end event still takes a number.
            if (!raw.empty() || trackEnded)
                ++track;
            trackEnded = false;
        }
        lastTick = e.Position;
        // The number moves on only when another event follows, so the last end event adds no
        // track.
        if (e.Event == 0xFF && e.Data1 == 0x2F) {
            trackEnded = true;
            continue;
        }
        raw.push_back({&e, track});
    }
    return raw;
}

// Where the marks come from: the track of each lyric, text and time-signature
// event the mark list keeps, and the markers themselves.
struct MarkSources {
    // Indexed by mark type. Entry i must belong to mark i of the TMidiMarks list, so both have to
    // skip the same events.
    std::array<std::vector<quint16>, 5> tracks;
    std::vector<SeqMark> markers;
};

void translateMetaEvent(const MFile2Events &e, quint16 track, std::vector<SeqEvent> &events,
                        MarkSources &marks)
{
    // Three bytes, highest first, in microseconds per quarter note: 07 A1 20 is 500000, or 120
    // beats a minute.
    if (e.Data1 == 0x51 && e.Msg.size() >= 3) {
        const auto *m = reinterpret_cast<const uchar *>(e.Msg.constData());
        events.push_back(
            {e.Position, MidiEventTempo, (quint32(m[0]) << 16) | (quint32(m[1]) << 8) | m[2], 0, track});
    } else if (e.Data1 == 0x05) {
        // The marks drop events that are not text: so do their tracks.
        if (IsMidiMarkText(e.Msg))
            marks.tracks[MidiMarkLyric].push_back(track);
    } else if (e.Data1 == 0x01) {
        if (IsMidiMarkText(e.Msg))
            marks.tracks[MidiMarkText].push_back(track);
    } else if (e.Data1 == 0x58 && e.Msg.size() >= 4) {
        marks.tracks[MidiMarkTimeSig].push_back(track);
    } else if (e.Data1 == 0x06) {
        marks.markers.push_back({e.Position, track, DecodeUtf8OrAnsi(untilNul(e.Msg))});
    }
}

// Lyric, text and time-signature texts as the lyric model reads them;
// both lists are in the same order (by tick, then file order).
void fillMarks(MidiSequence &seq, const TMidiFile2 &file, MarkSources &sources)
{
    const TMidiMarks textMarks(file);
    for (quint32 type : {MidiMarkLyric, MidiMarkText, MidiMarkTimeSig}) {
        const auto &list = textMarks.marks(static_cast<TMidiMarkType>(type));
        const auto &tracks = sources.tracks[type];
        auto &out = seq.marks[type];
        out.reserve(list.size());
        // Paired by position; a mark without a noted track falls back to track 0.
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back({list[i].tick, i < tracks.size() ? tracks[i] : 0, list[i].text});
    }
    // Has to come before the loop below, or the markers would be missing from markOrder.
    seq.marks[MidiMarkMarker] = std::move(sources.markers);

    for (quint32 type = 0; type < seq.marks.size(); ++type)
        for (quint32 i = 0; i < seq.marks[type].size(); ++i)
            seq.markOrder.push_back({seq.marks[type][i].tick, type, i});
    // Stable, so marks on one tick stay ordered by type, then by index.
    std::stable_sort(seq.markOrder.begin(), seq.markOrder.end(),
                     [](const SeqMarkRef &a, const SeqMarkRef &b) { return a.tick < b.tick; });
}

} // namespace

MidiSequence MidiSequence::fromFile(const TMidiFile2 &file)
{
    MidiSequence seq;
    seq.tempoMap = file.tempoMap();
    seq.ppqn = seq.tempoMap.ticksPerUnit();
    seq.lengthTicks = file.playTicks();

    std::vector<TrackEvent> raw = eventsWithTracks(file);
    seq.trackCount = raw.empty() ? 0 : raw.back().track + 1;
    // Stable, so events on one tick keep their file order: a bank select stays ahead of its
    // program change.
    std::stable_sort(raw.begin(), raw.end(),
                     [](const TrackEvent &a, const TrackEvent &b) { return a.e->Position < b.e->Position; });

    std::array<quint16, 16> rpn;
    rpn.fill(kNoRpn);
    // Each source event yields at most one sequence event, so this is enough room.
    seq.events.reserve(raw.size());
    MarkSources marks;
    for (const TrackEvent &r : raw) {
        const MFile2Events &e = *r.e;
        if (e.Event < 0xF0) {
            translateChannelMessage(e.Event, e.Data1, e.Data2, e.Position, r.track, rpn, seq.events);
        } else if (e.Event == 0xF0) {
            SeqEvent s;
            if (translateSysEx(e.Msg, e.Position, r.track, s))
                seq.events.push_back(s);
        } else if (e.Event == 0xFF) {
            translateMetaEvent(e, r.track, seq.events, marks);
        }
    }
    fillMarks(seq, file, marks);
    return seq;
}

MidiSequence MidiSequence::fromEvents(const std::vector<MidiEvent> &events, quint32 ppqn)
{
    MidiSequence seq;
    seq.ppqn = ppqn;
    seq.trackCount = 1;
    std::vector<TTempoData> tempos;
    quint32 length = 0;
    bool ended = false;
    for (const MidiEvent &e : events) {
        // The end event sets the length, even before earlier entries: with events at 0 and 960 and
        // the end at 480, the length is 480 and the one at 960 is removed below.
        if (e.event == MidiEventEnd) {
            length = e.tick;
            ended = true;
            break;
        }
        if (e.chan > 15)
            continue;
        seq.events.push_back({e.tick, e.event, e.param, static_cast<quint8>(e.chan), 0});
        // A zero tempo stays in the events but is kept out of the tempo map.
        if (e.event == MidiEventTempo && e.param > 0)
            tempos.push_back({e.tick, 0, e.param});
        length = std::max(length, e.tick);
    }
    std::stable_sort(seq.events.begin(), seq.events.end(),
                     [](const SeqEvent &a, const SeqEvent &b) { return a.tick < b.tick; });
    // An event exactly on the end tick stays.
    if (ended) // events past the end never play
        seq.events.erase(std::remove_if(seq.events.begin(), seq.events.end(),
                                        [&](const SeqEvent &e) { return e.tick > length; }),
                         seq.events.end());
    seq.lengthTicks = length;
    // The cap comes before the cast, which alone would wrap 66016 to 480.
    seq.tempoMap = TMidiTempoMap::build(static_cast<quint16>(std::min<quint32>(ppqn, 0x7FFF)),
                                        std::move(tempos), length);
    return seq;
}

} // namespace audio::midi
