/*
 * Walks a SoundFont's chunk headers in one forward pass and answers yes or no, without unpacking
 * the preset records. One Reader carries the position through the INFO, sample and preset lists,
 * each helper starting where the one before it stopped, so their order is fixed. The first
 * mismatch ends the walk.
 */
#include "audio/midi/font_layout.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace audio::midi {

namespace {

// A cursor over the bytes; every read past the end fails.
struct Reader {
    const char *data;
    qint64 size;
    qint64 pos = 0;

    bool chunk(char id[4], qint64 &length)
    {
        // Positions are 64-bit while a stored length has 32 bits, so these sums cannot overflow.
        // The length read here is not compared with the data; the callers do that.
        if (pos + 8 > size)
            return false;
        std::memcpy(id, data + pos, 4);
        length = qFromLittleEndian<quint32>(data + pos + 4);
        pos += 8;
        return true;
    }
    bool id(const char *want)
    {
        if (pos + 4 > size || std::memcmp(data + pos, want, 4) != 0)
            return false;
        pos += 4;
        return true;
    }
    bool skip(qint64 count)
    {
        if (count < 0 || pos + count > size)
            return false;
        pos += count;
        return true;
    }
    quint16 word(qint64 at) const { return qFromLittleEndian<quint16>(data + at); }
};

// A LIST of the given kind; `length` is what follows its kind.
bool list(Reader &r, const char *kind, qint64 &length)
{
    char id[4];
    if (!r.chunk(id, length) || std::memcmp(id, "LIST", 4) != 0 || !r.id(kind))
        return false;
    // The stored length counts the four bytes of the kind just read: a stored 4 leaves 0, an empty
    // list, and less than 4 is refused.
    length -= 4;
    return length >= 0;
}

bool isTextItem(const char id[4])
{
    static constexpr std::array<const char *, 9> kItems = {"isng", "INAM", "irom", "ICRD", "IENG",
                                                           "IPRD", "ICOP", "ICMT", "ISFT"};
    for (const char *item : kItems)
        if (std::memcmp(id, item, 4) == 0)
            return true;
    return false;
}

bool infoList(Reader &r)
{
    qint64 left = 0;
    if (!list(r, "INFO", left))
        return false;
    while (left > 0) {
        char id[4];
        qint64 length = 0;
        if (!r.chunk(id, length) || r.pos + length > r.size)
            return false;
        if (std::memcmp(id, "ifil", 4) == 0) {
            // 2.x, or 3.x (compressed samples).
            const quint16 major = length == 4 ? r.word(r.pos) : 0;
            // An ifil whose length is not 4 came out as 0 above, so this one test refuses both
            // cases.
            if (major < 2 || major > 3)
                return false;
        } else if (std::memcmp(id, "iver", 4) == 0) {
            if (length != 4)
                return false;
        } else if (!isTextItem(id) || (std::memcmp(id, "ICMT", 4) != 0 && length > 256) || length > 65536 ||
                   length % 2) {
            return false;
        }
        // Cannot fail, as the bounds were tested above. An item running past the list makes left
        // negative, which ends the loop and fails the final test for 0.
        r.skip(length);
        left -= 8 + length;
    }
    return left == 0;
}

bool sampleList(Reader &r)
{
    qint64 length = 0;
    if (!list(r, "sdta", length))
        return false;
    if (length == 0)
        return true; // no samples
    const qint64 end = r.pos + length;
    char id[4];
    qint64 samples = 0;
    // With fewer than 8 bytes in the list, length - 8 is negative, so even an empty smpl chunk is
    // refused.
    if (!r.chunk(id, samples) || std::memcmp(id, "smpl", 4) != 0 || samples > length - 8)
        return false;
    // Goes to the list's end, not the smpl chunk's, so whatever follows the samples in the list is
    // passed over.
    return r.skip(end - r.pos);
}

bool presetList(Reader &r)
{
    struct Records {
        const char *id;
        qint64 size;
        bool needsOne;
    };
    static constexpr std::array<Records, 9> kChunks = {{{"phdr", 38, true},
                                                        {"pbag", 4, true},
                                                        {"pmod", 10, false},
                                                        {"pgen", 4, false},
                                                        {"inst", 22, false},
                                                        {"ibag", 4, false},
                                                        {"imod", 10, false},
                                                        {"igen", 4, false},
                                                        {"shdr", 46, false}}};
    qint64 left = 0;
    if (!list(r, "pdta", left))
        return false;
    for (const Records &c : kChunks) {
        char id[4];
        qint64 length = 0;
        // A phdr record is 38 bytes: a length of 76 is two records, 77 is refused.
        if (!r.chunk(id, length) || std::memcmp(id, c.id, 4) != 0 || length % c.size ||
            (c.needsOne && length == 0))
            return false;
        left -= 8 + length;
        if (left < 0 || !r.skip(length))
            return false;
    }
    return true;
}

} // namespace

bool hasSoundFontLayout(const QByteArray &bytes)
{
    Reader r{bytes.constData(), bytes.size()};
    char id[4];
    qint64 length = 0;
    // The form's length leaves out its own 8-byte header: 1000 bytes of data must state 992.
    if (!r.chunk(id, length) || std::memcmp(id, "RIFF", 4) != 0 || !r.id("sfbk") || length != r.size - 8)
        return false;
    return infoList(r) && sampleList(r) && presetList(r);
}

} // namespace audio::midi
