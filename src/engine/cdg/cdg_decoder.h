#pragma once
// Decodes a CD+G graphics stream (24-byte subcode packets, 300 per second)
// into a picture of colour indices and a 16-entry colour table. Decoding is
// pulled with the song position: each renderTo() decodes only the packets due
// since the last call; going back needs reset() and a fresh render.
//
// The picture is a 332 x 248 bitmap of indices: the screen is drawn at row
// + 16 with the scroll offsets, border pixels without them, and the shown
// area is the 300 x 216 rectangle at (0, 16). Colours are looked up only when
// the picture is handed out, so a colour-table load recolours every pixel.
//
// Thread: whichever thread owns the object (the UI thread for the program's
// decoder); no locking.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CdgDecoder {
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 216;
    static constexpr int kBitmapWidth = kWidth + 32;
    static constexpr int kBitmapHeight = kHeight + 32;
    static constexpr int kShownTop = 16;
    static constexpr int kPacketSize = 24;
    static constexpr int kPacketsPer10Ms = 3;
    // Bitmap index of a pixel nothing has drawn since the last reset: transparent.
    static constexpr quint8 kUndrawn = 16;
    // The largest file open() reads (64 MiB). CD+G is 7,200 bytes a second of
    // song, about 26 MB an hour: 64 MiB is over two and a half hours.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // Instruction values (instruction byte & 0x3F).
    enum Instruction : quint8 {
        MemoryPreset = 1,
        BorderPreset = 2,
        TileBlock = 6,
        ScrollPreset = 20,
        ScrollCopy = 24,
        DefineTransparent = 28,
        LoadColoursLow = 30,
        LoadColoursHigh = 31,
        TileBlockXor = 38,
    };

    CdgDecoder();

    // Resets, then reads the whole file. False with the reason when it cannot
    // be read or is over kMaxFileBytes; the decoder is then closed.
    bool open(const QString &fileName, QString *error = nullptr);
    // Resets and decodes from a stream held in memory.
    void openBytes(const QByteArray &stream);
    // Resets and forgets the stream.
    void close();
    bool isOpen() const { return open_; }

    // Clears the screen, the picture, the colour table, the colours and offsets,
    // and puts the packet clock and the read position back to the start.
    void reset();
    // Puts the read position back to the first packet.
    void rewind() { readPos_ = 0; }
    // Decodes the packets due up to positionMs. Nothing happens when no stream
    // is open, the position is negative or behind the packet clock. Past the
    // end of the stream nothing more is decoded; a partial last packet is ignored.
    void renderTo(qint64 positionMs);

    // Playing time of the stream: size / 24 packets at 300 per second, truncated.
    qint32 durationMs() const { return durationMs_; }
    // Milliseconds already decoded, a multiple of 10.
    qint64 clockMs() const { return clockMs_; }
    // Packets decoded since the last reset.
    qint64 packetsDecoded() const { return packetsDecoded_; }

    // Applies one 24-byte packet.
    void decodePacket(const quint8 *packet);

    // The bitmap of indices, kBitmapWidth x kBitmapHeight, row stride kBitmapWidth.
    const quint8 *bitmap() const { return bitmap_.data(); }
    quint8 bitmapIndex(int x, int y) const { return bitmap_[y * kBitmapWidth + x]; }
    // The screen of indices 0 to 15, kWidth x kHeight.
    quint8 screenIndex(int x, int y) const { return screen_[y * kWidth + x]; }
    // 16 entries of 0x00RRGGBB.
    const std::array<quint32, 16> &colourTable() const { return colours_; }
    // The ARGB value of a bitmap index: the table entry, opaque; kUndrawn is 0.
    quint32 argbOfIndex(quint8 index) const;
    // Writes the shown 300 x 216 area as ARGB (0xAARRGGBB) words; stride in words.
    void copyShownArgb(quint32 *dest, int strideWords) const;

    int presetColour() const { return presetColour_; }
    int borderColour() const { return borderColour_; }
    int transparentColour() const { return transparentColour_; }
    int horizontalOffset() const { return hOffset_; }
    int verticalOffset() const { return vOffset_; }

private:
    void memoryPreset(const quint8 *data);
    void borderPreset(const quint8 *data);
    void tileBlock(const quint8 *data, bool xorMode);
    void scroll(const quint8 *data, bool preset);
    void loadColours(const quint8 *data, int first);
    void redrawScreen();
    void drawPixel(int x, int y, quint8 index)
    {
        screen_[y * kWidth + x] = index;
        bitmap_[(y + vOffset_ + kShownTop) * kBitmapWidth + x + hOffset_] = index;
    }

    std::vector<quint8> screen_;
    std::vector<quint8> bitmap_;
    std::vector<quint8> work_;
    std::array<quint32, 16> colours_{};
    int presetColour_ = 0;
    int borderColour_ = 0;
    int transparentColour_ = 0;
    int hOffset_ = 0;
    int vOffset_ = 0;

    QByteArray stream_;
    bool open_ = false;
    qint64 readPos_ = 0;
    qint64 clockMs_ = 0;
    qint64 packetsDecoded_ = 0;
    qint32 durationMs_ = 0;
};
