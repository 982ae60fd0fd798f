// The karaoke editor's preview after END Syncro with only the first pieces
// tapped: the song's chords go on long after the new lyrics end. The preview
// (the blocks as marks) and the main window's song book of the saved song
// (the lyric model the save fills) must lay them out alike, with every chord
// inside the viewport.

#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/lyrics_save.h"
#include "karaoke/editor/tap_sync.h"
#include "karaoke/lyric_model.h"
#include "karaoke/songbook/song_book.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class FixedPitchMeasure : public KaraokeTextMeasure {
public:
    double textWidth(const QString &text, int, bool) const override { return 10.0 * text.size(); }
    double rowHeight(int pixelSize, bool) const override { return pixelSize + 2.0; }
};

constexpr double kWidth = 300.0;

std::vector<std::pair<qint32, double>> placesOf(const TSongBook &book)
{
    std::vector<std::pair<qint32, double>> places;
    for (const TChordPlace &c : book.Chords())
        places.emplace_back(c.LineIdx, c.X);
    return places;
}

TEST(EditorPreview, RemainingChordsAfterEndWrapLikeTheSongBookOfTheSavedSong)
{
    TKaraokeEditorDoc doc;
    const std::vector<TLyricMark> lyrics{{1000, "old "}, {2000, "lyrics"}};
    std::vector<TLyricMark> chords;
    const char *names[] = {"C", "G", "Am", "F"};
    for (quint32 i = 0; i < 40; ++i)
        chords.push_back({1000 + i * 1000, QString::fromLatin1(names[i % 4])});
    doc.LoadData(lyrics, chords, 60);

    // Four of ten pieces tapped, then END Syncro.
    TTapSyncRecorder rec;
    rec.Prepare(false, false);
    rec.SetBlocks({{QStringLiteral("u"), false},
                   {QStringLiteral("no "), false},
                   {QString(), true},
                   {QStringLiteral("d"), false},
                   {QStringLiteral("ue"), false},
                   {QString(), true},
                   {QStringLiteral("tre"), false},
                   {QString(), true},
                   {QStringLiteral("quat"), false},
                   {QStringLiteral("tro"), false}});
    ASSERT_TRUE(rec.Arm());
    for (quint32 t : {5000u, 5500u, 6000u, 6500u})
        rec.Tap(t);
    ASSERT_TRUE(rec.EndSync(doc));

    FixedPitchMeasure measure;
    std::vector<TLyricMark> marks, chordMarks;
    doc.ToMarks(marks, chordMarks);
    TSongBook preview(measure);
    preview.SetViewportSize(kWidth, 400.0);
    preview.LoadData(marks, chordMarks);
    preview.Paint();

    LyricModel saved;
    doc.ToMarks(marks, chordMarks, doc.EditorLengthMs());
    StoreEditorMarksInLyricModel(saved, marks, chordMarks);
    TSongBook songBook(measure);
    songBook.SetViewportSize(kWidth, 400.0);
    LoadSongBookFromLyricModel(songBook, saved);
    songBook.Paint();

    ASSERT_EQ(preview.LyricLineCount(), 2u);
    EXPECT_GT(preview.Lines().size(), preview.LyricLineCount()); // rows of chords below
    EXPECT_EQ(preview.Lines().size(), songBook.Lines().size());
    EXPECT_EQ(placesOf(preview), placesOf(songBook));
    ASSERT_EQ(preview.Chords().size(), 40u);
    for (const TChordPlace &c : preview.Chords())
        EXPECT_LE(c.X + 10.0 * c.Text.size(), kWidth - preview.MarginLeft()) << c.Pos;
}

} // namespace
