// The rules of the main window's whole-look routines: song-kind captions
// and colours, the empty song, the chord bar, the controls and song-list
// sizes, the panel styles and picture modes, the start captions, the melody
// bar's place and the texts taken from the language table.

#include "common/options.h"
#include "common/player_state.h"
#include "shell/mainwindow/main_window_helpers.h"
#include "shell/widgets/karaoke_panel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates a one-byte file so that lookups on disk find something. ASSERT_TRUE returns only from
// this helper: when a file can't be opened the failure is recorded, but the calling test runs on.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(MainWindowHelpers, SongKindCaptions)
{
    // Indexed by the numeric value of TMediaFileType, so the order of the enum matters: values 6,
    // 7 and 8 share one caption, and 10 is the last value with an entry here.
    const char *expected[] = {"Midi",    "Audio",   "Pdf",     "Text", "Image", "Video",
                              "Youtube", "Youtube", "Youtube", "VMK",  "None"};
    for (int kind = 0; kind <= 10; ++kind)
        EXPECT_EQ(SongKindCaption(static_cast<TMediaFileType>(kind)), QString::fromLatin1(expected[kind]))
            << kind;
    // A number outside the enum, such as 42 cast from a stored value, must fall back to the
    // caption of an empty song.
    EXPECT_EQ(SongKindCaption(static_cast<TMediaFileType>(42)), QStringLiteral("None"));
}

TEST(MainWindowHelpers, SongKindColoursLookBesideAudioSongs)
{
    QTemporaryDir dir;
    const QString withCdg = dir.filePath(QStringLiteral("duet.mp3"));
    touch(withCdg);
    touch(dir.filePath(QStringLiteral("DUET.CDG"))); // found whatever its case
    // The archive also gets a .cdg beside it, so this case shows which rule wins: pack.zip keeps
    // the archive colour 0xFF1EB9FF, not the 0xFF1ED0FF that duet.mp3 gets from its companion.
    const QString zip = dir.filePath(QStringLiteral("pack.zip"));
    touch(zip);
    touch(dir.filePath(QStringLiteral("pack.cdg")));
    const QString plain = dir.filePath(QStringLiteral("solo.mp3"));
    touch(plain);

    // Only audio songs are given file names, since the name matters for them alone here.
    // "/nowhere/x.ZiP" doesn't exist, yet it gets the archive colour, so the extension decides
    // that case, in either letter case and without opening the file. An audio song with no name
    // gets the plain audio colour.
    struct {
        TMediaFileType kind;
        QString file;
        quint32 colour;
    } const cases[] = {
        {mftMidi, QString(), 0xFFFFFFFF},  {mftAudio, zip, 0xFF1EB9FF},
        {mftAudio, withCdg, 0xFF1ED0FF},   {mftAudio, plain, 0xFFFE6A6A},
        {mftAudio, QString(), 0xFFFE6A6A}, {mftAudio, QStringLiteral("/nowhere/x.ZiP"), 0xFF1EB9FF},
        {mftPdf, QString(), 0xFFFFD700},   {mftTxt, QString(), 0xFFDEB887},
        {mftImg, QString(), 0xFFE9967A},   {mftVideo, QString(), 0xFF00FF00},
        {mftYTB, QString(), 0xFF48D1CC},   {mftYTBS, QString(), 0xFF48D1CC},
        {mftYTBC, QString(), 0xFF48D1CC},  {mftVMK, QString(), 0xFFFF4500},
        {mftnone, QString(), 0xFFA9A9A9},
    };
    for (const auto &c : cases) {
        MEDIA_FILE m;
        m.tipo = c.kind;
        m.filename = c.file;
        EXPECT_EQ(SongKindColour(m), c.colour) << int(c.kind) << " " << c.file.toStdString();
    }
}

TEST(MainWindowHelpers, ClearCurrentSongEmptiesTheSongAndTellsTheView)
{
    // Fields of several sorts are filled first, so that a routine which resets only some of them
    // fails the whole-record comparison below.
    CurrentMedia.id = 7;
    CurrentMedia.filename = QStringLiteral("/songs/a.kar");
    CurrentMedia.tipo = mftMidi;
    CurrentMedia.KarType = ktLyrics;
    CurrentMedia.OvTone = 2;
    CurrentMedia.OrigTempo = 120;
    CurrentMedia.title = QStringLiteral("A");
    int viewCalls = 0;
    ClearCurrentSong([&viewCalls] { ++viewCalls; });
    EXPECT_EQ(viewCalls, 1);
    // An emptied song is a default MEDIA_FILE except for OvTone, which must be 255. Comparing with
    // an untouched default record would miss that rule.
    MEDIA_FILE empty;
    empty.OvTone = 255;
    EXPECT_EQ(CurrentMedia, empty);
    EXPECT_EQ(CurrentMedia.tipo, mftnone);
    // The callback is optional, and clearing a song that is already empty must leave the same
    // record.
    ClearCurrentSong(); // without a view
    EXPECT_EQ(CurrentMedia, empty);
}

// The first argument is the stored bar size, where 0 hides the bar. The second is the number of
// chords shown besides the current one, so itemsShown is that number plus one: 0 gives 1, 2 gives
// 3 and 8 gives 9. Anything larger is held at 9.
TEST(MainWindowHelpers, ChordBarLayout)
{
    EXPECT_FALSE(ChordBarLayoutFor(0, 2).visible);
    const ChordBarLayout l = ChordBarLayoutFor(2, 2);
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.height, 32);
    EXPECT_EQ(l.itemFontSize, 22);
    EXPECT_DOUBLE_EQ(l.currentFontSize, 22 * 1.125);
    // The previous, the current and the next chord.
    EXPECT_EQ(l.itemsShown, 3);
    EXPECT_EQ(l.columns, 3);
    EXPECT_EQ(ChordBarLayoutFor(1, 0).itemsShown, 1);
    EXPECT_EQ(ChordBarLayoutFor(1, 8).itemsShown, 9);
    EXPECT_EQ(ChordBarLayoutFor(1, 4000000000u).itemsShown, 9);
    // A stored size far out of range stays a sane bar.
    const ChordBarLayout huge = ChordBarLayoutFor(4000000000u, 2);
    // 4000000000 doesn't fit a signed 32-bit int and would turn negative if it were simply
    // converted, so a positive height and font size show that the size was bounded first.
    EXPECT_GT(huge.height, 0);
    EXPECT_GT(huge.itemFontSize, 0);
}

TEST(MainWindowHelpers, ControlsAndSongListSizes)
{
    // The full-screen label doesn't grow in step with the scale: sizes 3 and 4 differ in scale,
    // 1.25 against 1.5, but both use 16.
    struct {
        quint32 size;
        double scale;
        int label;
    } const scales[] = {{0, 0.8, 10}, {1, 1.0, 12}, {2, 1.125, 15}, {3, 1.25, 16}, {4, 1.5, 16}};
    for (const auto &c : scales) {
        const auto s = ControlsScaleFor(c.size);
        // The result may be empty, so it has to be asserted before it is dereferenced; an EXPECT
        // would go on to read a missing value.
        ASSERT_TRUE(s) << c.size;
        EXPECT_DOUBLE_EQ(s->scale, c.scale) << c.size;
        EXPECT_EQ(s->fullScreenLabelSize, c.label) << c.size;
    }
    // Size 5 is the first one past the table and yields no result rather than the nearest valid
    // size.
    EXPECT_FALSE(ControlsScaleFor(5));

    struct {
        quint32 size;
        int row, font, width;
    } const lists[] = {
        {0, 20, 10, 180}, {1, 30, 12, 220}, {2, 40, 16, 280}, {3, 60, 20, 330}, {4, 80, 24, 380}};
    for (const auto &c : lists) {
        const auto s = SongListSizeFor(c.size);
        ASSERT_TRUE(s) << c.size;
        EXPECT_EQ(s->rowHeight, c.row);
        EXPECT_EQ(s->fontSize, c.font);
        EXPECT_EQ(s->width, c.width);
    }
    EXPECT_FALSE(SongListSizeFor(5));
}

TEST(MainWindowHelpers, TheKaraokePanelTakesItsStyleAndPicturePlacementFromTheOptions)
{
    struct Case {
        quint32 backStyle, stretchMode, opacity;
        int style; // expected, after the previous case
        PicturePlacement placement;
        double expectedOpacity;
    };
    // The order of the rows matters. Back styles 7 and 8 are unknown and keep the style set before
    // them: 7 leaves the 5 of the third row, 8 leaves the 2 of the fifth. Opacity is stored in
    // percent, so 40 becomes 0.4.
    const Case cases[] = {
        {0, 0, 100, 0, PicturePlacement::Centre, 1.0},  {4, 5, 40, 4, PicturePlacement::Tile, 0.4},
        {5, 4, 100, 5, PicturePlacement::Stretch, 1.0}, {7, 1, 0, 5, PicturePlacement::Fit, 0.0},
        {2, 3, 50, 2, PicturePlacement::Place, 0.5},    {8, 6, 50, 2, PicturePlacement::Place, 0.5},
    };
    // One panel serves all rows, because a fresh one for each would lose the earlier style that
    // the unknown values must keep.
    KaraokePanel panel;
    for (const Case &c : cases) {
        BACK_STYLE = c.backStyle;
        PIC_STRETCHMODE = c.stretchMode;
        PIC_OPACITY = c.opacity;
        // The panel is asked to read the option globals here, so they must be set before this
        // call.
        panel.applyLookOptions();
        EXPECT_EQ(panel.styleIndex(), c.style) << c.backStyle;
        EXPECT_EQ(panel.placement(), c.placement) << c.stretchMode;
        EXPECT_DOUBLE_EQ(panel.backgroundOpacity(), c.expectedOpacity) << c.opacity;
    }
}

TEST(MainWindowHelpers, StartCaptionsAndTexts)
{
    EXPECT_EQ(StartButtonCaptions(true), std::make_pair(QStringLiteral("LOAD"), QStringLiteral("LOAD")));
    EXPECT_EQ(StartButtonCaptions(false),
              std::make_pair(QStringLiteral("START / NEXT"), QStringLiteral("START")));

    const auto texts = MainWindowTexts();
    QStringList names;
    for (const auto &[name, text] : texts) {
        names << name;
        EXPECT_FALSE(text.isEmpty()) << name.toStdString();
    }
    // The whole list is compared, so a renamed, missing, added or reordered entry fails. The
    // lookup of texts[0] below relies on ButtonBook being first.
    EXPECT_EQ(names, (QStringList{"ButtonBook", "ButtonWebGo", "Label5", "ButtonAddF10", "ButtonDelF10",
                                  "ButtonClearF10", "SlistSpButton11", "CheckAllSonglist", "CheckSearchEx"}));
    EXPECT_EQ(texts[0].second, QStringLiteral("BOOK"));
}

} // namespace
