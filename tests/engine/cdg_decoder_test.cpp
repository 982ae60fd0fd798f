// CD+G decoding: the instruction table on packets built here, the packet
// clock, the end of the stream, backward seeks and the corpus file.

#include "engine/cdg/cdg_decoder.h"
#include "engine/cdg/cdg_graphics.h"
#include "test_env.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using Packet = std::array<quint8, CdgDecoder::kPacketSize>;

// Builds CD+G packets by hand, runs them through CdgDecoder and compares the picture it keeps. The
// small helpers each make one packet, stream() joins them, and decodeAll() opens the bytes and
// renders past their end. Results are read from two places: screenIndex() gives the 300 x 216
// screen without scroll offsets, while bitmapIndex() gives the larger drawing, where the shown
// area starts 16 rows down and is shifted by the offsets. The last tests go through the shared
// decoder behind CdgOpen, CdgRenderTo and CdgClose. A packet has its command in byte 0, its
// instruction in byte 1 and its data from byte 4; the other bytes stay zero.
Packet makePacket(quint8 instruction, std::initializer_list<quint8> data, quint8 command = 9)
{
    Packet p{};
    p[0] = command;
    p[1] = instruction;
    int i = 4;
    for (quint8 d : data)
        p[i++] = d;
    return p;
}

// A repeat other than 0 marks the packet as a repetition, which sets the colour registers but does
// not paint.
Packet memoryPreset(quint8 colour, quint8 repeat = 0)
{
    return makePacket(CdgDecoder::MemoryPreset, {colour, repeat});
}

// Row and column count tiles of 12 lines by 6 pixels, not pixels. The same bits go to all 12
// lines: 0x3F gives a tile wholly in c1, 0 one wholly in c0.
Packet tile(quint8 c0, quint8 c1, quint8 row, quint8 col, quint8 bits, bool xorMode = false)
{
    Packet p = makePacket(xorMode ? CdgDecoder::TileBlockXor : CdgDecoder::TileBlock, {c0, c1, row, col});
    // The two colours, the row and the column take bytes 4 to 7, so the lines fill bytes 8 to 19.
    for (int i = 0; i < 12; ++i)
        p[8 + i] = bits;
    return p;
}

// In h and v the high half is the move (0x10 right or down, 0x20 left or up) and the low half the
// fine offset. Preset fills the uncovered strip with the fill colour, copy wraps the picture
// round.
Packet scroll(bool preset, quint8 fill, quint8 h, quint8 v)
{
    return makePacket(preset ? CdgDecoder::ScrollPreset : CdgDecoder::ScrollCopy, {fill, h, v});
}

// Colours as 4-bit components packed the way the colour-table load expects.
Packet colours(bool high, std::initializer_list<std::array<int, 3>> rgb)
{
    Packet p = makePacket(high ? CdgDecoder::LoadColoursHigh : CdgDecoder::LoadColoursLow, {});
    int i = 0;
    for (const auto &c : rgb) {
        // Green is split across the two bytes. For {0, 5, 10} the first byte is 0x01, the upper
        // two bits of 5, and the second is 0x1A, its lower two bits followed by blue. Colours not
        // listed stay zero and load as black.
        p[4 + 2 * i] = quint8((c[0] << 2) | (c[1] >> 2));
        p[4 + 2 * i + 1] = quint8(((c[1] & 3) << 4) | c[2]);
        ++i;
    }
    return p;
}

QByteArray stream(std::initializer_list<Packet> packets)
{
    QByteArray out;
    for (const Packet &p : packets)
        out.append(reinterpret_cast<const char *>(p.data()), p.size());
    return out;
}

// The 10 seconds on top make sure the last packet is reached, since the duration is rounded down
// to whole milliseconds. Opening starts from a blank picture, so one decoder can be used for
// several streams in a row.
void decodeAll(CdgDecoder &d, const QByteArray &bytes)
{
    d.openBytes(bytes);
    d.renderTo(d.durationMs() + 10'000);
}

// Shown index at screen pixel (x, y) with the current offsets.
quint8 shown(const CdgDecoder &d, int x, int y)
{
    // Reads the bitmap where the screen pixel should appear. After a scroll that moves the picture
    // it must agree with screenIndex(); with zero offsets, screen pixel (0, 0) is bitmap row 16.
    return d.bitmapIndex(x + d.horizontalOffset(), y + d.verticalOffset() + CdgDecoder::kShownTop);
}

TEST(CdgDecoder, PacketsOfOtherCommandsChangeNothing)
{
    CdgDecoder d;
    Packet p = memoryPreset(5);
    p[0] = 0x08;
    decodeAll(d, stream({p}));
    EXPECT_EQ(d.presetColour(), 0);
    // Undrawn is a value of its own, different from colour 0, so a pixel never painted can be told
    // from one painted in the first colour.
    EXPECT_EQ(d.bitmapIndex(10, 30), CdgDecoder::kUndrawn);
    // The upper two bits of the command byte are not part of the command.
    p[0] = 0xC9;
    decodeAll(d, stream({p}));
    // 0xC9 without its upper two bits is 9, so this time the packet counts.
    EXPECT_EQ(d.screenIndex(10, 10), 5);
}

TEST(CdgDecoder, MemoryPresetPaintsOnlyWithoutRepeatCount)
{
    CdgDecoder d;
    decodeAll(d, stream({memoryPreset(3)}));
    EXPECT_EQ(d.presetColour(), 3);
    EXPECT_EQ(d.borderColour(), 3);
    EXPECT_EQ(d.screenIndex(0, 0), 3);
    EXPECT_EQ(d.screenIndex(299, 215), 3);
    EXPECT_EQ(d.bitmapIndex(0, 16), 3);
    EXPECT_EQ(d.bitmapIndex(299, 231), 3);
    // Row 15 is just above the shown area, which covers rows 16 to 231; a preset must not paint
    // outside it.
    EXPECT_EQ(d.bitmapIndex(0, 15), CdgDecoder::kUndrawn);

    // The first packet paints with 3, the second only changes the registers to 7, so the screen
    // has to stay at 3 for each of the 15 repeat values.
    for (quint8 repeat = 1; repeat <= 15; ++repeat) {
        decodeAll(d, stream({memoryPreset(3), memoryPreset(7, repeat)}));
        EXPECT_EQ(d.presetColour(), 7);
        EXPECT_EQ(d.borderColour(), 7);
        EXPECT_EQ(d.screenIndex(100, 100), 3) << int(repeat);
    }
}

TEST(CdgDecoder, BorderPresetIgnoresOffsets)
{
    CdgDecoder d;
    // Offsets 3 and 4 without a move, then the border.
    decodeAll(d,
              stream({memoryPreset(1), scroll(false, 0, 3, 4), makePacket(CdgDecoder::BorderPreset, {9})}));
    EXPECT_EQ(d.borderColour(), 9);
    struct Case {
        int x, y;
        quint8 screen;
    };
    // Pairs of neighbours on each side of the edge: the border is 6 pixels wide at the left and
    // right (5 in, 6 out; 294 in, 293 out) and 12 lines high at the top and bottom (11 in, 12 out;
    // 204 in, 203 out).
    const Case cases[] = {{0, 0, 9},    {5, 100, 9},  {6, 100, 1},   {294, 100, 9}, {293, 100, 1},
                          {100, 11, 9}, {100, 12, 1}, {100, 204, 9}, {100, 203, 1}, {299, 215, 9}};
    for (const Case &c : cases) {
        EXPECT_EQ(d.screenIndex(c.x, c.y), c.screen) << c.x << "," << c.y;
        if (c.screen == 9) {
            // Only the 16 rows above the shown area are added, not the offsets 3 and 4: the border
            // stays in place while the picture shifts.
            EXPECT_EQ(d.bitmapIndex(c.x, c.y + 16), 9) << c.x << "," << c.y;
        }
    }
}

TEST(CdgDecoder, TileBlockBitsAndLimits)
{
    CdgDecoder d;
    // 0b101100: pixels 0, 2 and 3 take colour 1.
    decodeAll(d, stream({tile(2, 7, 1, 2, 0x2C)}));
    // The highest of the six bits is the leftmost pixel. Row 1, column 2 puts the tile at x = 12,
    // y = 12.
    const quint8 expect[6] = {7, 2, 7, 7, 2, 2};
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(d.screenIndex(12 + j, 12 + i), expect[j]) << j << "," << i;
    }
    EXPECT_EQ(d.screenIndex(11, 12), 0);
    EXPECT_EQ(d.bitmapIndex(12, 28), 7);

    struct Case {
        quint8 row, col;
        bool drawn;
    };
    // Rows 0 to 17 and columns 0 to 49 are drawn; anything beyond is dropped.
    const Case cases[] = {{17, 0, true}, {18, 0, false}, {0, 49, true}, {0, 50, false}, {31, 63, false}};
    for (const Case &c : cases) {
        decodeAll(d, stream({tile(0, 4, c.row, c.col, 0x3F)}));
        const int x = std::min(c.col * 6, 294), y = std::min(c.row * 12, 204);
        EXPECT_EQ(d.screenIndex(x, y) == 4, c.drawn) << int(c.row) << "," << int(c.col);
    }
}

TEST(CdgDecoder, TileBlockXorCombinesWithScreen)
{
    CdgDecoder d;
    // 0x20 sets only the leftmost pixel, so that one is combined with colour 8 (5 ^ 8 = 13) and
    // the others with colour 1 (5 ^ 1 = 4).
    decodeAll(d, stream({memoryPreset(5), tile(1, 8, 0, 0, 0x20, true)}));
    EXPECT_EQ(d.screenIndex(0, 0), 5 ^ 8);
    EXPECT_EQ(d.screenIndex(1, 0), 5 ^ 1);
    EXPECT_EQ(d.bitmapIndex(1, 16), 5 ^ 1);
}

TEST(CdgDecoder, ScrollOffsetsWithoutMoveRepaintNothing)
{
    CdgDecoder d;
    // The offsets 7 and 15 are held to their largest values, 5 and 11. The high halves are zero,
    // so nothing moves and the fill colour 6 is not used.
    decodeAll(d, stream({memoryPreset(2), scroll(true, 6, 7, 15)}));
    EXPECT_EQ(d.horizontalOffset(), 5);
    EXPECT_EQ(d.verticalOffset(), 11);
    EXPECT_EQ(d.screenIndex(0, 0), 2);
    EXPECT_EQ(d.bitmapIndex(0, 16), 2);                       // old drawing stays
    // The last shown pixel under the new offsets: 299 + 5 and 231 + 11. The preset only painted up
    // to 299 and 231.
    EXPECT_EQ(d.bitmapIndex(304, 242), CdgDecoder::kUndrawn); // not repainted
    // Later drawing uses the offsets.
    d.decodePacket(tile(0, 3, 0, 0, 0x3F).data());
    EXPECT_EQ(d.bitmapIndex(5, 16 + 11), 3);
}

TEST(CdgDecoder, ScrollMovesWithWrapAndFill)
{
    // A marker tile at tile (row 1, column 1), then one scroll.
    struct Case {
        const char *name;
        bool preset;
        quint8 h, v;
        int markX, markY;   // where the marker's top-left lands
        int stripX, stripY; // a pixel of the uncovered strip
        quint8 strip;       // its index afterwards
    };
    // The marker starts at (6, 12); a move shifts it by 6 pixels sideways or 12 lines up or down,
    // so "right" gives x = 12 and "up" gives y = 0. The strip is 9, the fill colour, for a preset
    // and 1, the colour of the opposite edge, for a copy.
    const Case cases[] = {
        {"preset right", true, 0x10, 0, 12, 12, 0, 100, 9},
        {"preset left", true, 0x20, 0, 0, 12, 299, 100, 9},
        {"preset down", true, 0, 0x10, 6, 24, 100, 0, 9},
        {"preset up", true, 0, 0x20, 6, 0, 100, 215, 9},
        {"copy right", false, 0x10, 0, 12, 12, 0, 100, 1},
        {"copy up", false, 0, 0x20, 6, 0, 100, 215, 1},
    };
    for (const Case &c : cases) {
        CdgDecoder d;
        // The first and last rows and the last column carry colour 1 so that a wrap shows.
        QByteArray s = stream({memoryPreset(0), tile(4, 4, 1, 1, 0)});
        // These edge tiles do not touch the marker at row 1, column 1, so it keeps its colour
        // until the scroll.
        for (int col = 0; col < 50; ++col)
            s += stream({tile(1, 1, 17, quint8(col), 0), tile(1, 1, 0, quint8(col), 0)});
        for (int row = 0; row < 18; ++row)
            s += stream({tile(1, 1, quint8(row), 49, 0)});
        s += stream({scroll(c.preset, 9, c.h, c.v)});
        decodeAll(d, s);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.screenIndex(c.markX, c.markY), 4);
        EXPECT_EQ(shown(d, c.markX, c.markY), 4);
        EXPECT_EQ(d.screenIndex(c.stripX, c.stripY), c.strip);
        EXPECT_EQ(shown(d, c.stripX, c.stripY), c.strip);
    }
}

TEST(CdgDecoder, ScrollRedrawsWithNewOffsets)
{
    CdgDecoder d;
    // The high halves move the tile from (0, 0) to (6, 12), and the low halves set the offsets 3
    // and 2. The redraw then has to place it at x = 6 + 3 and y = 12 + 2 + 16 in the bitmap.
    decodeAll(d, stream({memoryPreset(2), tile(0, 6, 0, 0, 0x3F), scroll(false, 0, 0x10 | 3, 0x10 | 2)}));
    EXPECT_EQ(d.horizontalOffset(), 3);
    EXPECT_EQ(d.verticalOffset(), 2);
    EXPECT_EQ(d.screenIndex(6, 12), 6);
    EXPECT_EQ(d.bitmapIndex(6 + 3, 12 + 2 + 16), 6);
}

TEST(CdgDecoder, ColourTablesAndTransparentColour)
{
    CdgDecoder d;
    decodeAll(d, stream({colours(false, {{15, 0, 0}, {0, 15, 0}, {0, 0, 15}, {1, 2, 3}}),
                         colours(true, {{15, 15, 15}, {0, 5, 10}}),
                         makePacket(CdgDecoder::DefineTransparent, {0x1C})}));
    // The low load fills entries 0 to 7 and the high one 8 to 15. Each 4-bit part is doubled into
    // a byte, so 5 becomes 0x55. Entry 4 was not listed and is black.
    const auto &t = d.colourTable();
    EXPECT_EQ(t[0], 0xFF0000u);
    EXPECT_EQ(t[1], 0x00FF00u);
    EXPECT_EQ(t[2], 0x0000FFu);
    EXPECT_EQ(t[3], 0x112233u);
    EXPECT_EQ(t[4], 0u);
    EXPECT_EQ(t[8], 0xFFFFFFu);
    EXPECT_EQ(t[9], 0x0055AAu);
    // Only the low four bits of 0x1C are used.
    EXPECT_EQ(d.transparentColour(), 0x0C);
}

TEST(CdgDecoder, ColourLoadRecoloursDrawnPixels)
{
    CdgDecoder d;
    decodeAll(d, stream({colours(false, {{0, 0, 0}, {15, 0, 0}}), memoryPreset(1),
                         colours(false, {{0, 0, 0}, {0, 0, 15}})}));
    std::vector<quint32> argb(CdgDecoder::kWidth * CdgDecoder::kHeight);
    d.copyShownArgb(argb.data(), CdgDecoder::kWidth);
    // The preset painted with colour 1 while it was red. The second load makes it blue without a
    // repaint, because the picture keeps indexes and looks the colours up when it is copied out.
    EXPECT_EQ(argb[0], 0xFF0000FFu);
    EXPECT_EQ(argb.back(), 0xFF0000FFu);
    // Undrawn pixels come out fully transparent, not black.
    EXPECT_EQ(d.argbOfIndex(CdgDecoder::kUndrawn), 0u);
}

TEST(CdgDecoder, PacketClockAndDuration)
{
    CdgDecoder d;
    QByteArray s;
    for (int i = 0; i < 300; ++i)
        s += stream({makePacket(0, {})});
    d.openBytes(s);
    EXPECT_EQ(d.durationMs(), 1000);
    d.reset();
    d.renderTo(95);
    // 300 packets make a second, so 27 packets are 90 ms. Packet 28 would be complete at 93.3 ms,
    // yet it is not taken at 95: the clock moves in steps longer than one packet.
    EXPECT_EQ(d.packetsDecoded(), 27);
    EXPECT_EQ(d.clockMs(), 90);
    // An earlier time is ignored; going back takes an explicit reset and rewind, as the seek test
    // does.
    d.renderTo(50); // behind the clock
    EXPECT_EQ(d.packetsDecoded(), 27);
    d.renderTo(-10);
    EXPECT_EQ(d.clockMs(), 90);
    // 7,210 bytes: 300 whole packets and a partial one.
    s.append(10, '\0');
    d.openBytes(s);
    // 7,210 bytes at 7,200 a second are 1,001.4 ms, so the partial packet adds to the duration
    // although it is not decoded.
    EXPECT_EQ(d.durationMs(), 1001);
}

TEST(CdgDecoder, NothingIsDecodedPastTheEnd)
{
    // The last whole packet toggles a tile; a partial packet follows.
    CdgDecoder d;
    QByteArray s = stream({tile(0, 1, 0, 0, 0x3F, true), tile(0, 1, 0, 0, 0x3F, true)});
    const Packet partial = tile(0, 1, 0, 0, 0x3F, true);
    // 20 bytes hold the whole tile data, so a decoder that took the partial packet would visibly
    // toggle the tile a third time. Two toggles leave 0, three would leave 1.
    s.append(reinterpret_cast<const char *>(partial.data()), 20);
    d.openBytes(s);
    d.renderTo(10'000);
    EXPECT_EQ(d.packetsDecoded(), 2);
    EXPECT_EQ(d.screenIndex(0, 0), 0);
    // Rendering on after the end must not run the last packet again, which would toggle the tile
    // back to 1.
    d.renderTo(20'000);
    EXPECT_EQ(d.packetsDecoded(), 2);
    EXPECT_EQ(d.screenIndex(0, 0), 0);
}

TEST(CdgDecoder, BackwardSeekGivesTheFreshPicture)
{
    QByteArray s = stream({colours(false, {{0, 0, 0}, {15, 0, 0}, {0, 15, 0}}), memoryPreset(1)});
    for (int i = 0; i < 60; ++i)
        s += stream({tile(1, 2, quint8(i % 18), quint8(i % 50), quint8(i), true)});
    // These come after 62 packets, beyond the 200 ms compared below (about 60 packets). The seek
    // therefore has to undo the offsets, the colour load and the border, and not just the tiles.
    s += stream({scroll(true, 2, 0x13, 0x15), colours(false, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}),
                 makePacket(CdgDecoder::BorderPreset, {2})});
    for (int i = 0; i < 30; ++i)
        s += stream({tile(2, 0, quint8(i % 18), quint8(i % 50), quint8(~i))});

    CdgDecoder fresh;
    fresh.openBytes(s);
    fresh.renderTo(200);

    CdgDecoder seeked;
    seeked.openBytes(s);
    // Runs through all 95 packets first, so that every later change is in place before going back.
    seeked.renderTo(10'000);
    seeked.reset();
    seeked.rewind();
    seeked.renderTo(200);

    EXPECT_EQ(seeked.packetsDecoded(), fresh.packetsDecoded());
    EXPECT_EQ(seeked.colourTable(), fresh.colourTable());
    EXPECT_EQ(seeked.horizontalOffset(), fresh.horizontalOffset());
    // Compares the whole bitmap, including the parts outside the shown area, where leftovers of
    // the border or the scroll could hide.
    EXPECT_EQ(0,
              memcmp(seeked.bitmap(), fresh.bitmap(), CdgDecoder::kBitmapWidth * CdgDecoder::kBitmapHeight));
}

TEST(CdgGraphics, UnreadableFileIsReported)
{
    // The notifier is shared, so messages from earlier tests are dropped before the count is
    // checked.
    testenv::notifier().clear();
    EXPECT_FALSE(CdgOpen(testenv::privateHome() + "/missing.cdg"));
    EXPECT_FALSE(CdgGraphics().isOpen());
    EXPECT_EQ(CdgDurationMs(), 0);
    ASSERT_EQ(testenv::notifier().warnings.size(), 1);
    EXPECT_TRUE(testenv::notifier().warnings[0].contains("missing.cdg"));
    CdgRenderTo(1000); // harmless without a file
}

// Writes the ARGB pixels of the shown area as a binary PPM picture.
void savePpm(const QString &path, const std::vector<quint32> &pixels)
{
    QFile f(path);
    // Saving pictures is only an aid for looking at them; a file that cannot be opened is skipped
    // without failing the test.
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QStringLiteral("P6 %1 %2 255\n").arg(CdgDecoder::kWidth).arg(CdgDecoder::kHeight).toLatin1());
    QByteArray rgb;
    rgb.reserve(static_cast<qsizetype>(pixels.size()) * 3);
    // PPM takes three bytes a pixel in the order red, green, blue, so the alpha byte is dropped.
    for (quint32 argb : pixels) {
        rgb.append(static_cast<char>((argb >> 16) & 0xFF));
        rgb.append(static_cast<char>((argb >> 8) & 0xFF));
        rgb.append(static_cast<char>(argb & 0xFF));
    }
    f.write(rgb);
}

// Opaque colours of the shown area and how many pixels each covers.
QHash<quint32, int> shownColours(const QString &ppmName)
{
    std::vector<quint32> pixels(CdgDecoder::kWidth * CdgDecoder::kHeight);
    CdgGraphics().copyShownArgb(pixels.data(), CdgDecoder::kWidth);
    // Set VONLIRA_SAVE_CDG_PICTURES to a folder to look at the pictures.
    if (qEnvironmentVariableIsSet("VONLIRA_SAVE_CDG_PICTURES"))
        savePpm(qEnvironmentVariable("VONLIRA_SAVE_CDG_PICTURES") + "/" + ppmName, pixels);
    QHash<quint32, int> counts;
    for (quint32 argb : pixels) {
        // Pixels that are not opaque, such as undrawn ones, are left out of the count.
        if ((argb >> 24) == 0xFF)
            ++counts[argb];
    }
    return counts;
}

// The file paints "Hello world this is karaoke" in white, then highlights it
// word by word in green over the same tiles (done by 5.5 s).
TEST(CdgGraphics, CorpusFileRendersReadableText)
{
    SKIP_WITHOUT_CORPUS();
    CdgCreateBitmaps();
    ASSERT_TRUE(CdgOpen(testenv::corpusFile("ghosttrax_test.cdg")));
    EXPECT_EQ(CdgDurationMs(), 7000);
    const quint32 black = 0xFF000000, white = 0xFFFFFFFF, green = 0xFF00FF00;

    CdgRenderTo(3000);
    const QHash<quint32, int> middle = shownColours("ghosttrax_3000ms.ppm");
    // At 3 seconds the highlight is part of the way through, so both text colours are on the
    // screen besides the background.
    EXPECT_EQ(middle.size(), 3);
    EXPECT_GT(middle.value(white), 200);
    EXPECT_GT(middle.value(green), 200);
    EXPECT_GT(middle.value(black), 40000);

    CdgRenderTo(CdgDurationMs());
    // 2,100 packets at 300 a second are the 7,000 ms checked above.
    EXPECT_EQ(CdgGraphics().packetsDecoded(), 2100);
    const QHash<quint32, int> last = shownColours("ghosttrax_end.ppm");
    // Text and background: the whole text is green now, pixel for pixel where it was.
    EXPECT_EQ(last.size(), 2);
    // The highlight only recolours the text, so each pixel that was white or green at 3 seconds
    // has to be green now, and the background keeps its exact count.
    EXPECT_EQ(last.value(green), middle.value(white) + middle.value(green));
    EXPECT_EQ(last.value(black), middle.value(black));

    CdgClose();
    EXPECT_EQ(CdgDurationMs(), 0);
}

} // namespace
