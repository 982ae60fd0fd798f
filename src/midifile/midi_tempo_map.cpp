/*
 * Builds a table of tempo changes with the time of each, and converts a tick or a time by finding
 * the entry in force and running on from it at that entry's tempo. With an SMPTE division the
 * tempos play no part and time is a plain proportion of ticks. A map that did not come from
 * build() has no ticks per unit and converts everything to 0.
 */
#include "midifile/midi_tempo_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

quint16 TMidiTempoMap::ticksOfDivision(quint16 division)
{
    if (!isSmpteDivision(division))
        return division;
    // Frames per second (the first byte is minus the rate) times ticks per frame.
    const quint16 hi = division >> 8;
    const quint16 lo = division & 0xFF;
    // For 0xE728 the high byte 0xE7 leaves 103 after the mask, 128 - 103 is 25 frames, and 25 * 40
    // gives 1000 ticks per second.
    return static_cast<quint16>((128 - (hi & 0x7F)) * lo);
}

quint32 TMidiTempoMap::roundToU32(double value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0))
        return 0;
    const double r = std::nearbyint(value); // the default rounding mode: to nearest, ties to even
    // The limit is tested before the cast, since casting a double too large for quint32 is
    // undefined.
    if (r >= static_cast<double>(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(r);
}

namespace {
double tempoOf(const TTempoData &e)
{
    // A tempo of 0 counts as one microsecond per quarter note, which keeps msToTickExact from
    // dividing by zero.
    return e.Tempo == 0 ? 1.0 : static_cast<double>(e.Tempo);
}
} // namespace

TMidiTempoMap TMidiTempoMap::build(quint16 division, std::vector<TTempoData> tempoEvents, quint32 lengthTicks)
{
    TMidiTempoMap map;
    map.smpte_ = isSmpteDivision(division);
    map.ticks_ = ticksOfDivision(division);

    std::stable_sort(tempoEvents.begin(), tempoEvents.end(),
                     [](const TTempoData &a, const TTempoData &b) { return a.TickPos < b.TickPos; });
    for (const TTempoData &e : tempoEvents) {
        if (!map.entries_.empty() && map.entries_.back().TickPos == e.TickPos)
            map.entries_.back() = e; // the last tempo at one tick wins
        else
            map.entries_.push_back(e);
    }
    if (map.entries_.empty())
        map.entries_.push_back({0, 0, kDefaultTempo});
    // Without ticks per unit nothing can be timed: the entries stay in the map, but the divisions
    // below are skipped.
    if (map.ticks_ == 0)
        return map;

    const double unit = map.ticks_;
    if (map.smpte_) {
        for (TTempoData &e : map.entries_)
            e.TimePos = roundToU32(e.TickPos / unit * 1000.0);
        map.lengthMs_ = roundToU32(lengthTicks / unit * 1000.0);
        return map;
    }
    // The running time stays unrounded; each entry keeps its rounded time.
    double v = map.entries_[0].TickPos / unit * (kDefaultTempo / 1000.0);
    map.entries_[0].TimePos = roundToU32(v);
    for (size_t i = 1; i < map.entries_.size(); ++i) {
        const TTempoData &prev = map.entries_[i - 1];
        // The stretch up to an entry runs at the tempo of the one before. With 480 ticks per
        // quarter and tempo 500,000, a gap of 960 ticks adds 960 / 480 * 500,000 / 1000 = 1000 ms.
        v += (map.entries_[i].TickPos - prev.TickPos) / unit * tempoOf(prev) / 1000.0;
        map.entries_[i].TimePos = roundToU32(v);
    }
    const TTempoData &last = map.entries_.back();
    // A song length before the last tempo event is not subtracted: the length in milliseconds is
    // then the time of that event.
    if (lengthTicks > last.TickPos)
        v += (lengthTicks - last.TickPos) / unit * tempoOf(last) / 1000.0;
    map.lengthMs_ = roundToU32(v);
    return map;
}

double TMidiTempoMap::tickToMsExact(double tick) const
{
    if (ticks_ == 0 || !(tick > 0.0))
        return 0.0;
    const double unit = ticks_;
    if (smpte_)
        return tick / unit * 1000.0;
    // The last entry whose tick is at most the given tick.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), tick,
                               [](double t, const TTempoData &e) { return t < e.TickPos; });
    // Ticks before the first tempo event run at the default tempo, as build() assumed when it
    // timed that event.
    if (it == entries_.begin())
        return tick / unit * (kDefaultTempo / 1000.0);
    const TTempoData &e = *(it - 1);
    // Starts from the entry's rounded time, the same anchor that msToTickExact uses.
    return e.TimePos + (tick - e.TickPos) / unit * tempoOf(e) / 1000.0;
}

quint32 TMidiTempoMap::tickToMs(quint32 tick) const
{
    return roundToU32(tickToMsExact(tick));
}

double TMidiTempoMap::msToTickExact(double ms) const
{
    if (ticks_ == 0 || !(ms > 0.0) || entries_.empty())
        return 0.0;
    const double unit = ticks_;
    if (smpte_)
        return ms * unit / 1000.0;
    // The first entry may lie after tick 0. Times before it are handled here, so the search below
    // can start at the second entry and still have one to step back to.
    if (ms < entries_[0].TimePos)
        return ms * unit / (kDefaultTempo / 1000.0);
    // The entry before the first one (from the second on) whose time exceeds ms.
    auto it = std::upper_bound(entries_.begin() + 1, entries_.end(), ms,
                               [](double t, const TTempoData &e) { return t < e.TimePos; });
    // Entries less than a millisecond apart can share a rounded time; upper_bound then leads to
    // the last of them.
    const TTempoData &e = *(it - 1);
    return e.TickPos + unit * (ms - e.TimePos) * 1000.0 / tempoOf(e);
}

quint32 TMidiTempoMap::msToTick(quint32 ms) const
{
    return roundToU32(msToTickExact(ms));
}
