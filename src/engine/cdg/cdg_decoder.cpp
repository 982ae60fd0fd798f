/*
 * Turns packets into two pictures of colour indices: screen_, which holds the plain screen, and
 * bitmap_, where the same drawing lands shifted by the scroll offsets. openBytes resets the state
 * and takes the stream, renderTo works out how many packets are due, and decodePacket hands each
 * to the handler for its instruction. XOR tiles and scrolling read screen_ back, since it is free
 * of offsets, and redrawScreen copies it to bitmap_ after a change of the whole screen.
 * copyShownArgb applies the colour table last.
 */
#include "engine/cdg/cdg_decoder.h"

#include "common/bounded_read.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr quint8 kGraphicsCommand = 9;
constexpr int kTileWidth = 6;
constexpr int kTileHeight = 12;
constexpr int kBorderWidth = 6;
constexpr int kBorderHeight = 12;
// These limits keep shifted drawing inside the bitmap: the last column lands on 299 + 5 = 304 of
// 332, the last row on 215 + 11 + 16 = 242 of 248.
constexpr int kMaxHOffset = 5;
constexpr int kMaxVOffset = 11;
} // namespace

CdgDecoder::CdgDecoder()
    : screen_(kWidth * kHeight, 0), bitmap_(kBitmapWidth * kBitmapHeight, kUndrawn),
      work_(kWidth * kHeight, 0)
{
}

bool CdgDecoder::open(const QString &fileName, QString *error)
{
    // Closing first means a failed read leaves no old stream behind.
    close();
    QByteArray bytes;
    if (ReadWholeFileBounded(fileName, kMaxFileBytes, bytes, error) != BoundedRead::Ok)
        return false;
    openBytes(bytes);
    return true;
}

void CdgDecoder::openBytes(const QByteArray &stream)
{
    reset();
    stream_ = stream;
    open_ = true;
    // Integer arithmetic truncates exactly like size / 24 x 1000 / 300.
    durationMs_ = static_cast<qint32>(qint64(stream_.size()) * 1000 / (kPacketSize * 300));
    renderTo(0);
}

void CdgDecoder::close()
{
    if (!open_)
        return;
    reset();
    open_ = false;
    stream_.clear();
    durationMs_ = 0;
}

// Keeps the stream, its duration and the open state, so the same song can be rendered again from
// the start.
void CdgDecoder::reset()
{
    std::fill(screen_.begin(), screen_.end(), quint8(0));
    std::fill(bitmap_.begin(), bitmap_.end(), kUndrawn);
    colours_.fill(0);
    presetColour_ = 0;
    borderColour_ = 0;
    transparentColour_ = 0;
    hOffset_ = 0;
    vOffset_ = 0;
    clockMs_ = 0;
    packetsDecoded_ = 0;
    // The read position follows the clock, so a reset always restarts the stream.
    readPos_ = 0;
}

void CdgDecoder::renderTo(qint64 positionMs)
{
    if (!open_ || positionMs < 0)
        return;
    // With the clock at 20 and a position of 47, 27 / 10 gives 2 steps: 6 packets are due and the
    // clock goes to 40. The 7 ms left over count in the next call, so no time is lost to rounding.
    const qint64 steps = (positionMs - clockMs_) / 10;
    if (steps <= 0)
        return;
    clockMs_ += steps * 10;
    const qint64 due = steps * kPacketsPer10Ms;
    const auto *data = reinterpret_cast<const quint8 *>(stream_.constData());
    const qint64 size = stream_.size();
    for (qint64 i = 0; i < due; ++i) {
        // With 50 bytes, two packets are decoded and the position goes from 48 to 50, so later
        // calls stop here at once.
        if (readPos_ + kPacketSize > size) {
            readPos_ = size;
            break;
        }
        decodePacket(data + readPos_);
        readPos_ += kPacketSize;
        ++packetsDecoded_;
    }
}

void CdgDecoder::decodePacket(const quint8 *packet)
{
    // Only the low six bits of a byte carry graphics; the upper two belong to other subcode
    // channels.
    if ((packet[0] & 0x3F) != kGraphicsCommand)
        return;
    // The handlers read up to data[15], which is byte 19 of the packet.
    const quint8 *data = packet + 4;
    switch (packet[1] & 0x3F) {
    case MemoryPreset:
        memoryPreset(data);
        break;
    case BorderPreset:
        borderPreset(data);
        break;
    case TileBlock:
        tileBlock(data, false);
        break;
    case ScrollPreset:
        scroll(data, true);
        break;
    case ScrollCopy:
        scroll(data, false);
        break;
    case DefineTransparent:
        transparentColour_ = data[0] & 0x0F;
        break;
    case LoadColoursLow:
        loadColours(data, 0);
        break;
    case LoadColoursHigh:
        loadColours(data, 8);
        break;
    case TileBlockXor:
        tileBlock(data, true);
        break;
    default:
        break;
    }
}

void CdgDecoder::memoryPreset(const quint8 *data)
{
    const quint8 colour = data[0] & 0x0F;
    presetColour_ = colour;
    borderColour_ = colour;
    // Discs repeat the preset up to 15 times; only the first one paints.
    if ((data[1] & 0x0F) != 0)
        return;
    std::fill(screen_.begin(), screen_.end(), colour);
    redrawScreen();
}

void CdgDecoder::borderPreset(const quint8 *data)
{
    const quint8 colour = data[0] & 0x0F;
    borderColour_ = colour;
    // Border pixels are drawn where they belong, without the scroll offsets.
    auto drawBorder = [this, colour](int x, int y) {
        screen_[y * kWidth + x] = colour;
        bitmap_[(y + kShownTop) * kBitmapWidth + x] = colour;
    };
    // The side strips take the full height, so the loop below leaves out their columns and draws
    // no corner twice.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kBorderWidth; ++x) {
            drawBorder(x, y);
            drawBorder(kWidth - kBorderWidth + x, y);
        }
    }
    for (int y = 0; y < kBorderHeight; ++y) {
        for (int x = kBorderWidth; x < kWidth - kBorderWidth; ++x) {
            drawBorder(x, y);
            drawBorder(x, kHeight - kBorderHeight + y);
        }
    }
}

void CdgDecoder::tileBlock(const quint8 *data, bool xorMode)
{
    const quint8 colour0 = data[0] & 0x0F;
    const quint8 colour1 = data[1] & 0x0F;
    const int top = (data[2] & 0x1F) * kTileHeight;
    const int left = (data[3] & 0x3F) * kTileWidth;
    // The fields can name 32 rows and 64 columns, but only 18 by 50 tiles fit. Row 17 starts at
    // 204 and is drawn; row 18 would start at 216, past the end of screen_.
    if (top > kHeight - kTileHeight || left > kWidth - kTileWidth)
        return;
    for (int i = 0; i < kTileHeight; ++i) {
        const quint8 bits = data[4 + i];
        const int y = top + i;
        for (int j = 0; j < kTileWidth; ++j) {
            const int x = left + j;
            // Bit 5 is the leftmost pixel: 0x20 sets only the first one to colour1.
            quint8 index = (bits >> (5 - j)) & 1 ? colour1 : colour0;
            // Both values are below 16, so the result is too. Drawing the same tile twice restores
            // the picture: 5 ^ 3 = 6, and 6 ^ 3 = 5.
            if (xorMode)
                index ^= screen_[y * kWidth + x];
            drawPixel(x, y, index);
        }
    }
}

void CdgDecoder::scroll(const quint8 *data, bool preset)
{
    const quint8 fill = data[0] & 0x0F;
    const int h = data[1] & 0x3F;
    const int v = data[2] & 0x3F;
    hOffset_ = std::min(h & 0x07, kMaxHOffset);
    vOffset_ = std::min(v & 0x0F, kMaxVOffset);

    // 1 moves right or down, 2 left or up; 0 and 3 do not move.
    const int hCommand = (h & 0x30) >> 4;
    const int vCommand = (v & 0x30) >> 4;
    const int dx = hCommand == 1 ? kTileWidth : hCommand == 2 ? -kTileWidth : 0;
    const int dy = vCommand == 1 ? kTileHeight : vCommand == 2 ? -kTileHeight : 0;
    if (dx == 0 && dy == 0)
        return; // the new offsets apply to later drawing only

    for (int y = 0; y < kHeight; ++y) {
        // Adding kHeight keeps the remainder from going negative: row 0 moved by -12 goes to 204.
        const int ty = (y + dy + kHeight) % kHeight;
        const quint8 *src = &screen_[y * kWidth];
        quint8 *dst = &work_[ty * kWidth];
        // A horizontal move with wrap-around is two block copies per row.
        const int split = (kWidth - dx) % kWidth; // source column that lands on column 0
        // For dx = 6 split is 294: columns 294 to 299 go to the left edge and the rest follows
        // from column 6. For dx = 0 the second copy is empty.
        std::memcpy(dst, src + split, kWidth - split);
        std::memcpy(dst + kWidth - split, src, split);
    }
    // The strips that wrapped round are painted over with the fill colour; a scroll copy keeps
    // them.
    if (preset) {
        if (dy > 0)
            std::fill(work_.begin(), work_.begin() + dy * kWidth, fill);
        else if (dy < 0)
            std::fill(work_.end() + dy * kWidth, work_.end(), fill);
        if (dx != 0) {
            const int first = dx > 0 ? 0 : kWidth + dx;
            for (int y = 0; y < kHeight; ++y)
                std::fill_n(&work_[y * kWidth + first], std::abs(dx), fill);
        }
    }
    // work_ now holds the old picture, which needs no clearing because the next move overwrites
    // every row.
    screen_.swap(work_);
    redrawScreen();
}

void CdgDecoder::loadColours(const quint8 *data, int first)
{
    for (int i = 0; i < 8; ++i) {
        const quint32 a = data[2 * i];
        const quint32 b = data[2 * i + 1];
        // The bytes 0x2D and 0x1A give red 11, green 5 and blue 10. Times 17, which takes 15 to
        // 255, that is 0xBB55AA.
        const quint32 red = (a & 0x3F) >> 2;
        const quint32 green = ((a & 0x03) << 2) | ((b & 0x3F) >> 4);
        const quint32 blue = b & 0x0F;
        colours_[first + i] = (red * 17) << 16 | (green * 17) << 8 | blue * 17;
    }
}

void CdgDecoder::redrawScreen()
{
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(&bitmap_[(y + vOffset_ + kShownTop) * kBitmapWidth + hOffset_], &screen_[y * kWidth],
                    kWidth);
    }
}

quint32 CdgDecoder::argbOfIndex(quint8 index) const
{
    return index < 16 ? 0xFF000000u | colours_[index] : 0u;
}

void CdgDecoder::copyShownArgb(quint32 *dest, int strideWords) const
{
    // With 256 entries any index byte can be looked up without a test; those from 16 up, kUndrawn
    // among them, stay 0.
    std::array<quint32, 256> lut{};
    for (int i = 0; i < 16; ++i)
        lut[i] = 0xFF000000u | colours_[i];
    for (int y = 0; y < kHeight; ++y) {
        // The offsets are left out here, which is what makes them visible: with a vertical offset
        // of 3, screen row 0 sits in bitmap row 19 and shows as row 3.
        const quint8 *row = &bitmap_[(y + kShownTop) * kBitmapWidth];
        quint32 *out = dest + qint64(y) * strideWords;
        for (int x = 0; x < kWidth; ++x)
            out[x] = lut[row[x]];
    }
}
