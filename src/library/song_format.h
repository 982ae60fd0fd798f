#pragma once
// The library's media kinds, their stored names and the one classifier that
// tells a file's kind from its name, for the library and for the player.
// Functions of the name alone, except that GetSongFormatMime looks beside an
// MP3 for its .cdg; any thread.

#include "common/player_state.h"

#include <QString>

#include <array>

// Stored as its ordinal 0 to 13. `Unknown` (255) marks a stored MIME text
// that matches no name.
enum class TVonliraSongFormatMime : quint8 {
    MID = 0,
    KAR,
    MP3,
    WAVE,
    CDG, // an MP3 with CD+G graphics beside it
    PDF,
    TXT,
    IMG,
    VID,
    YTB, // online-video file
    YTC, // entry of the online-video catalogue
    ZIP,
    VMK, // multitrack package
    NONE,
    Unknown = 255,
};

inline constexpr int kMimeKindCount = 14;

// The text stored in SONGS.MIME for each kind ("WAV" for WAVE, "" for NONE).
extern const std::array<const char *, kMimeKindCount> MimeNames;

// The stored name of a kind; "" for NONE and for Unknown.
QString MimeName(TVonliraSongFormatMime kind);

// Index 0..13 of the name whose text equals the first three letters of
// `text` upper-cased; -1 when none. An empty text gives 13 (NONE).
int IndexOfMimePrefix(const QString &text);

// The kind read back from a stored MIME text; Unknown when no name matches.
TVonliraSongFormatMime MimeFromText(const QString &text);

// Whether a song of a stored MIME text (any case, blanks around it ignored)
// can carry a media file (MEDIA1): MID, KAR, MP3, CDG, WAV, VID, ZIP, VMK.
bool MimeTakesMedia(const QString &text);

// The kind a file's name gives, by its last three letters in any case (four
// for ".midi" and ".jpeg"): MID, KAR, MP3, WAV, TXT, IMG (jpg, jpeg, gif, bmp,
// png), PDF, VID (mp4, avi, 3gp), YTB, ZIP, VMK; NONE for any other. An MP3
// stays MP3 here: whether it is a CDG song needs a look beside it.
TVonliraSongFormatMime SongFormatOfName(const QString &fileName);

// The kind of a file for the library and the song start: the kind of its
// name, where an MP3 is CDG when a .cdg file of the same name lies beside it
// (exact name first, then any case) or when `hint` is "CDG" in any case.
TVonliraSongFormatMime GetSongFormatMime(const QString &fileName, const QString &hint = QString());

// The player's kind of a library kind: MID and KAR play as MIDI; MP3, WAV,
// CDG and ZIP as audio; VMK as a multitrack song; PDF, TXT, IMG, VID, YTB and
// YTC (the online-video catalogue) as themselves; NONE and Unknown as none.
TMediaFileType MediaFileTypeOf(TVonliraSongFormatMime kind);
// The player's kind of a file from its name, so a file is the same kind
// wherever it is opened: MediaFileTypeOf(SongFormatOfName(fileName)).
TMediaFileType GetMediaFileType(const QString &fileName);
