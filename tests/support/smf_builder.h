/*
 * Track calls append a delta time and event bytes to one buffer and return the track, so they
 * chain. chunk() puts the tag and length before that buffer, and file() joins the header and the
 * chunks in vector order. Nothing is validated or added: a track has an end event only if the test
 * calls end().
 */
#pragma once
// Builds Standard MIDI File bytes for the tests (and the benchmarks' songs),
// event by event, so each test shows exactly the bytes it feeds the reader.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <vector>

namespace smf {

inline QByteArray varLen(quint32 v)
{
    QByteArray out;
    out.prepend(static_cast<char>(v & 0x7F));
    // Seven bits go in per byte, last byte first, and only the last byte has its top bit clear.
    // For 200, 0x48 is stored, then 1 with the top bit goes before it: 81 48. Zero still yields
    // one byte.
    while ((v >>= 7) != 0)
        out.prepend(static_cast<char>((v & 0x7F) | 0x80));
    return out;
}

// Writes the low `bytes` bytes, highest first, dropping higher bits: be(500000, 3) gives 07 A1 20.
// `bytes` must not exceed 4, the width of the shifted value.
inline QByteArray be(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// The bytes of one track chunk's data.
class Track {
public:
    // Raw bytes after a delta (status and data, running status allowed).
    Track &raw(quint32 delta, std::initializer_list<int> bytes)
    {
        data_ += varLen(delta);
        for (int b : bytes)
            data_.append(static_cast<char>(b));
        return *this;
    }
    Track &rawBytes(quint32 delta, const QByteArray &bytes)
    {
        data_ += varLen(delta) + bytes;
        return *this;
    }
    Track &meta(quint32 delta, int type, const QByteArray &payload)
    {
        data_ += varLen(delta);
        data_.append('\xFF');
        data_.append(static_cast<char>(type));
        data_ += varLen(static_cast<quint32>(payload.size()));
        data_ += payload;
        return *this;
    }
    Track &lyric(quint32 delta, const QByteArray &text) { return meta(delta, 0x05, text); }
    Track &text(quint32 delta, const QByteArray &text) { return meta(delta, 0x01, text); }
    Track &tempo(quint32 delta, quint32 usPerQuarter) { return meta(delta, 0x51, be(usPerQuarter, 3)); }
    Track &noteOn(quint32 delta, int ch, int note, int vel) { return raw(delta, {0x90 | ch, note, vel}); }
    // `ch` counts from 0 and must stay below 16, as 0x80 | 16 would become 0x90, a note-on.
    Track &noteOff(quint32 delta, int ch, int note) { return raw(delta, {0x80 | ch, note, 0}); }
    Track &end(quint32 delta = 0) { return meta(delta, 0x2F, QByteArray()); }

    const QByteArray &data() const { return data_; }
    QByteArray chunk() const
    {
        return QByteArray("MTrk") + be(static_cast<quint32>(data_.size()), 4) + data_;
    }

private:
    QByteArray data_;
};

inline QByteArray header(int format, int tracks, quint16 division)
{
    return QByteArray("MThd") + be(6, 4) + be(format, 2) + be(tracks, 2) + be(division, 2);
}

inline QByteArray file(int format, quint16 division, const std::vector<Track> &tracks)
{
    QByteArray out = header(format, static_cast<int>(tracks.size()), division);
    for (const Track &t : tracks)
        out += t.chunk();
    return out;
}

} // namespace smf
