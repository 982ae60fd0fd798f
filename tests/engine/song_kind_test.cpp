// A file is the same kind wherever the player meets it: announced as the
// next song, checked by a check-only start, opened as a side file, and as
// the library's classifier says.

#include "player_fixture.h"

#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/next_song.h"
#include "engine/player/song_start.h"
#include "library/song_format.h"

using namespace playertest;

namespace {

// Writes each name as an empty file and asks the library classifier, the next-song announcement,
// the check-only start and the side-file detection what it is. With no content to read, the answer
// has to come from the name and, for CDG, from the file beside it. The last two steps of each
// round go through the globals SongExtraFile and CurrentMedia.
class SongKind : public PlayerTest {};

TEST_F(SongKind, TheSongStartTheNextSongAndTheLibraryAgree)
{
    using M = TVonliraSongFormatMime;
    struct Case {
        const char *name;
        M format;
        TMediaFileType kind;
        TExtraFile extra;
    };
    const Case cases[] = {
        {"a.mid", M::MID, mftMidi, efNone},
        {"b.MIDI", M::MID, mftMidi, efNone},
        {"c.midi", M::MID, mftMidi, efNone},
        {"D.KAR", M::KAR, mftMidi, efNone},
        {"e.Mp3", M::MP3, mftAudio, efNone},
        {"with cdg.mp3", M::CDG, mftAudio, efNone}, // "with cdg.CDG" lies beside it
        {"f.WAV", M::WAVE, mftAudio, efNone},
        {"mp3 and cdg.zip", M::ZIP, mftAudio, efNone},
        {"g.VMK", M::VMK, mftVMK, efNone},
        {"h.avi", M::VID, mftVideo, efNone},
        {"i.MP4", M::VID, mftVideo, efNone},
        {"j.3gp", M::VID, mftVideo, efNone},
        {"k.ytb", M::YTB, mftYTB, efNone},
        {"l.PDF", M::PDF, mftPdf, efPdf},
        {"m.Txt", M::TXT, mftTxt, efText},
        {"n.JPEG", M::IMG, mftImg, efImage},
        {"o.png", M::IMG, mftImg, efImage},
        {"p.cdg", M::NONE, mftnone, efNone},
        {"q.ogg", M::NONE, mftnone, efNone},
        {"no extension", M::NONE, mftnone, efNone},
    };
    // Has to exist before the loop reaches "with cdg.mp3", whose format is CDG only through this
    // neighbour; its kind stays mftAudio.
    writeFile(songPath(QStringLiteral("with cdg.CDG")), QByteArray());
    for (const Case &c : cases) {
        const QString path = songPath(QString::fromUtf8(c.name));
        writeFile(path, QByteArray());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetSongFormatMime(path), c.format);
        EXPECT_EQ(MediaFileTypeOf(c.format), c.kind);
        EXPECT_EQ(GetMediaFileType(path), c.kind);

        QString caption;
        SetNextSong(-1, path, caption);
        EXPECT_EQ(NextMedia.tipo, c.kind);
        // An empty file holds no song to open, yet the check still has to report the kind.
        EXPECT_EQ(CheckSongFile(path).tipo, c.kind);

        SongExtraFile = path;
        // Cleared each round so an earlier answer can't pass for a new one: "p.cdg" expects efNone
        // right after "o.png" gave efImage.
        CurrentMedia.ExtraType = efNone;
        DetectExtraFileType();
        EXPECT_EQ(CurrentMedia.ExtraType, c.extra);
    }
}

} // namespace
