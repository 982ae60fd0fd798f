/*
 * Sorts the events of a loaded MIDI file into those to keep and those the new lyrics replace, then
 * merges the new ones in. PlanMidiLyricsSave comes first and fills a plan; ConvertKeptTextsToUtf8
 * can then re-encode the texts kept in it, and AddEditorLyrics adds the new events. The plan
 * carries the result from step to step, and the loaded file is only read.
 */
#include "karaoke/editor/midi_lyrics_rewrite.h"

#include "common/ansi_codec.h"
#include "karaoke/lyric_model.h"
#include "karaoke/midi_lyric_builder.h"
#include "karaoke/protected/kvane_lyrics.h"
#include "midifile/midi_marks.h"

#include <algorithm>

namespace {

bool isLyricEvent(const MFile2Events &e)
{
    return e.Event == 0xFF && e.Data1 == 0x05;
}

bool isTextOrLyric(const MFile2Events &e)
{
    return e.Event == 0xFF && (e.Data1 == 0x01 || e.Data1 == 0x05);
}

bool isInformation(const MFile2Events &e)
{
    return e.Msg.startsWith('@');
}

QByteArray untilNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uchar>(c) < 0x80; });
}

// The track holding the most lyric events (the lower one on a tie), else 0.
int mostLyricsTrack(const MFile2EventTable &events)
{
    std::vector<int> tracks;
    for (const MFile2Events &e : events)
        if (isLyricEvent(e))
            tracks.push_back(e.Track);
    return TrackHoldingMost(tracks, 0);
}

MFile2Events lyricEvent(const QString &text, bool utf8, quint32 tick)
{
    MFile2Events e;
    e.Event = 0xFF;
    e.Data1 = 0x05;
    e.Msg = utf8 ? text.toUtf8() : EncodeAnsi(text);
    e.Position = tick;
    return e;
}

} // namespace

MidiLyricsPlan PlanMidiLyricsSave(const TMidiFile2 &midi)
{
    const MFile2EventTable &events = midi.events();
    MidiLyricsPlan plan;
    MidiLyricSources sources;
    {
        // The build runs only to learn which events it reads as lyrics; the model it fills is
        // dropped with this block.
        LyricModel model;
        BuildMidiLyrics(model, TMidiMarks(midi), nullptr, &sources);
    }
    const bool nothingRead = sources.track < 0;
    plan.lyricTrack = nothingRead ? mostLyricsTrack(events) : sources.track;

    std::vector<bool> owned(events.size(), false);
    for (int index : sources.events)
        if (index >= 0 && static_cast<size_t>(index) < events.size())
            owned[static_cast<size_t>(index)] = true;

    // Each event's track number must be a valid index into plan.tracks below, so the count grows
    // to fit: with two tracks listed and an event on track 4, five are made.
    size_t trackCount = std::max<size_t>(midi.tracks().size(), 1);
    for (const MFile2Events &e : events)
        trackCount = std::max<size_t>(trackCount, size_t(e.Track) + 1);
    plan.tracks.resize(trackCount);
    // Format 0 can hold only one track, so it becomes 1 when there are more.
    plan.format = trackCount > 1 && midi.format() == 0 ? 1 : midi.format();

    bool utf8 = false;
    bool ansi = false;
    for (size_t i = 0; i < events.size(); ++i) {
        const MFile2Events &e = events[i];
        TMidiTrackOut &track = plan.tracks[e.Track];
        // End-of-Track leaves the event list, so events added later cannot land behind it; the
        // latest tick seen is kept instead.
        if (e.Event == 0xFF && e.Data1 == 0x2F) {
            track.endTick = std::max(track.endTick, e.Position);
            continue;
        }
        const bool lyricOfTheEditor =
            isLyricEvent(e) && !isInformation(e) && (nothingRead || e.Track == plan.lyricTrack);
        if (owned[i] || lyricOfTheEditor || IsKvaneLyricEvent(e))
            continue;
        // Pure ASCII sets neither flag because it reads the same in both encodings.
        if (isTextOrLyric(e) && IsMidiMarkText(e.Msg)) {
            const QByteArray text = untilNul(e.Msg);
            if (!IsValidUtf8(text))
                ansi = true;
            else if (!isAscii(text))
                utf8 = true;
        }
        track.events.push_back(e);
    }
    plan.keptUtf8Texts = utf8;
    plan.keptAnsiTexts = ansi;
    return plan;
}

void ConvertKeptTextsToUtf8(MidiLyricsPlan &plan)
{
    for (TMidiTrackOut &track : plan.tracks) {
        for (MFile2Events &e : track.events) {
            if (!isTextOrLyric(e) || !IsMidiMarkText(e.Msg))
                continue;
            // Only the part before the first zero byte is converted; that byte and what follows
            // are put back unchanged. Text that is already valid UTF-8 is skipped, or it would be
            // encoded twice.
            const qsizetype nul = e.Msg.indexOf('\0');
            const QByteArray text = nul < 0 ? e.Msg : e.Msg.left(nul);
            if (!IsValidUtf8(text))
                e.Msg = DecodeAnsi(text).toUtf8() + (nul < 0 ? QByteArray() : e.Msg.mid(nul));
        }
    }
    plan.keptAnsiTexts = false;
    plan.keptUtf8Texts = true;
}

void AddEditorLyrics(MidiLyricsPlan &plan, const TMidiFile2 &midi, const std::vector<TLyricMark> &lyrics,
                     const std::vector<TLyricMark> &chords, bool utf8)
{
    if (plan.tracks.empty())
        plan.tracks.resize(1);
    // A negative lyricTrack falls to track 0 and one past the end to the last track.
    const size_t index = std::min(static_cast<size_t>(std::max(plan.lyricTrack, 0)), plan.tracks.size() - 1);
    MFile2EventTable &track = plan.tracks[index].events;
    for (const TLyricMark &m : lyrics) {
        if (m.text.isEmpty())
            continue;
        QString text = m.text;
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        track.push_back(lyricEvent(text, utf8, midi.Time2TickPos(m.pos)));
    }
    for (const TLyricMark &m : chords) {
        if (!m.text.isEmpty())
            track.push_back(lyricEvent(QStringLiteral("%") + m.text, utf8, midi.Time2TickPos(m.pos)));
    }
    // The new events still carry the default track number.
    for (MFile2Events &e : track)
        e.Track = static_cast<quint16>(index);
    // The sort must be stable: events sharing a tick, say 480, keep the order in which they were
    // added.
    std::stable_sort(track.begin(), track.end(),
                     [](const MFile2Events &a, const MFile2Events &b) { return a.Position < b.Position; });
}
