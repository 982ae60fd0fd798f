/*
 * Collects the marks of a MIDI file in one pass over its event table, then serves them by type and
 * index. Lyrics and texts are first held as raw bytes, because the encoding can be chosen only
 * when all the kept ones have been seen; time signatures need no such choice and become marks at
 * once. After decoding, each list is sorted by tick and timed through the tempo map. The lookups
 * share one function that picks the list for a type.
 */
#include "midifile/midi_marks.h"

#include "common/ansi_codec.h"
#include "common/log.h"

#include <algorithm>

namespace {

QByteArray untilNul(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QString timeSignatureText(const QByteArray &m)
{
    // The bytes are read as unsigned, so values from 0x80 up do not turn negative. Four bytes are
    // read unchecked, so the caller must test the size first.
    const auto *d = reinterpret_cast<const uchar *>(m.constData());
    // The second byte is an exponent of two: 6/8 is stored as 6 and 3, and 1 << 3 gives 8. The cap
    // of 31 keeps a wild byte from shifting past the 64-bit width, which would be undefined.
    const quint64 denominator = quint64(1) << std::min<int>(d[1], 31);
    return QStringLiteral("%1/%2 %3 %4").arg(d[0]).arg(denominator).arg(d[2]).arg(d[3]);
}

} // namespace

bool IsMidiMarkText(const QByteArray &bytes)
{
    return std::none_of(bytes.begin(), bytes.end(), [](char ch) {
        const auto c = static_cast<uchar>(ch);
        return (c < 0x20 && c != 0 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
    });
}

TMidiMarks::TMidiMarks(const TMidiFile2 &file)
{
    struct Raw {
        quint32 tick;
        QByteArray bytes;
        int track;
        int event;
    };
    std::vector<Raw> lyrics;
    std::vector<Raw> texts;
    int junk = 0;
    const MFile2EventTable &events = file.events();
    for (size_t i = 0; i < events.size(); ++i) {
        const MFile2Events &e = events[i];
        if (e.Event != 0xFF)
            continue;
        // Taken before the lists are sorted, so it still points into the event table afterwards.
        const int index = static_cast<int>(i);
        if (e.Data1 == 0x05 || e.Data1 == 0x01) {
            if (!IsMidiMarkText(e.Msg))
                ++junk;
            else
                (e.Data1 == 0x05 ? lyrics : texts).push_back({e.Position, untilNul(e.Msg), e.Track, index});
        } else if (e.Data1 == 0x58 && e.Msg.size() >= 4) {
            timeSigs_.push_back({e.Position, 0, timeSignatureText(e.Msg), e.Track, index});
        }
    }
    if (junk > 0)
        LogInt(QStringLiteral("MIDI lyric and text events that are no text, dropped"), junk);
    // An empty list passes all_of, so a file with neither lyrics nor texts counts as UTF-8.
    utf8_ = std::all_of(lyrics.begin(), lyrics.end(), [](const Raw &r) { return IsValidUtf8(r.bytes); }) &&
            std::all_of(texts.begin(), texts.end(), [](const Raw &r) { return IsValidUtf8(r.bytes); });

    const TMidiTempoMap &map = file.tempoMap();
    auto decode = [&](const std::vector<Raw> &raw, std::vector<TMidiMark> &out) {
        out.reserve(raw.size());
        for (const Raw &r : raw)
            out.push_back(
                {r.tick, 0, utf8_ ? QString::fromUtf8(r.bytes) : DecodeAnsi(r.bytes), r.track, r.event});
    };
    decode(lyrics, lyrics_);
    decode(texts, texts_);
    for (std::vector<TMidiMark> *list : {&lyrics_, &texts_, &timeSigs_}) {
        std::stable_sort(list->begin(), list->end(),
                         [](const TMidiMark &a, const TMidiMark &b) { return a.tick < b.tick; });
        for (TMidiMark &m : *list)
            m.pos = map.tickToMs(m.tick);
    }
}

const std::vector<TMidiMark> &TMidiMarks::marks(TMidiMarkType type) const
{
    // Any value other than the first two types ends at the time signatures, so there is a list to
    // refer to whatever comes in.
    switch (type) {
    case mmLyric:
        return lyrics_;
    case mmText:
        return texts_;
    case mmTimeSig:
        break;
    }
    return timeSigs_;
}

int TMidiMarks::count(TMidiMarkType type) const
{
    return static_cast<int>(marks(type).size());
}

const TMidiMark *TMidiMarks::mark(TMidiMarkType type, int index) const
{
    const std::vector<TMidiMark> &list = marks(type);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    // The pointer goes into this object's own list and is good only until the object is destroyed
    // or assigned to.
    return &list[static_cast<size_t>(index)];
}
