#pragma once
// The MP3 and CD+G pair of a zip song, extracted into the temp folder under
// fixed names ("temp_" + the song channel slot + ".mp3" / ".cdg"); the
// names stored in the zip are never used as paths.
//
// Thread: checkCdgZipFile on the UI thread (it closes the CD+G reader);
// ExtractCdgZip on any.

#include <QString>

#include <functional>

// Closes the CD+G reader before its file is replaced. The engine installs
// it (its CD+G graphics close); without one nothing is closed.
void SetCdgReaderCloser(std::function<void()> closer);

// The two target files for the song channel slot.
QString CdgZipMp3Target(int slot);
QString CdgZipCdgTarget(int slot);

// Extracts the first member whose upper-cased name ends in "MP3" and, when
// there is one, the first ending in "CDG", for song slot `slot`; members with
// an encryption that cannot be read are passed over. 2 both, 1 MP3 only, 0 no
// MP3 member (nothing extracted); -1 when the zip cannot be opened or a
// member cannot be extracted whole (the reason in *error).
int checkCdgZipFile(const QString &zipFileName, int slot, QString *error = nullptr);
// The same into the given files, with nothing else touched (any thread).
int ExtractCdgZip(const QString &zipFileName, const QString &mp3Target, const QString &cdgTarget,
                  QString *error = nullptr);
