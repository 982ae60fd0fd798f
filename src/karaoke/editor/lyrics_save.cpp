/*
 * Writes edited lyric and chord marks back into a MIDI file, an MP3 or WAV file, or a package, and
 * reports the outcome as a code. SaveLyricsForKind picks the writer. The MIDI and audio writers
 * build the result in a temporary file, read it back and only then replace the target, so an
 * earlier failure leaves the target alone; a large WAV gets just a side file. The package writer
 * first updates two files in its work folder, then packs the folder into an archive beside the
 * target and renames that over it.
 */
#include "karaoke/editor/lyrics_save.h"

#include "karaoke/editor/midi_lyrics_rewrite.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/fileblocks/file_blocks.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/texts.h"
#include "karaoke/lyric_model.h"
#include "karaoke/textformats/sylt_writer.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "midifile/midi_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

constexpr int kVmkHeaderSize = 6597;
// Each flag is a 16-bit little-endian number, 0 or -1, so the fields at 6085 and 6087 lie side by
// side. Both fall inside the 6,597 bytes that SaveVmkText checks for before it sets them.
constexpr int kVmkHasSyncLyricsOffset = 6085;
constexpr int kVmkHasChordsOffset = 6087;
const char kVmkHeaderName[] = "_vmkheader.h";
const char kVmkSyncTextName[] = "vmk_syn.vtx";

std::unique_ptr<ChordMarkTable> chordTable(const std::vector<TLyricMark> &chords, int &count)
{
    // Slots from count on keep kUnusedChordPos and an empty text. Chords past the first 4,097 are
    // left out.
    auto table = std::make_unique<ChordMarkTable>(AUDIO_MARK{kUnusedChordPos, QString()});
    count = static_cast<int>(std::min<size_t>(chords.size(), size_t(kMaxSavedChords)));
    for (int i = 0; i < count; ++i)
        table->set(i, chords[static_cast<size_t>(i)]);
    return table;
}

QString syncTextOf(const std::vector<TLyricMark> &lyrics, const std::vector<TLyricMark> &chords,
                   bool bothAlways)
{
    int count = 0;
    const auto table = chordTable(chords, count);
    return BuildSyncTextBlocks(lyrics, *table, count, bothAlways);
}

// True when the target can be replaced: an existing file must be writable,
// a new one needs a writable folder.
bool targetWritable(const QString &target)
{
    const QFileInfo info(target);
    if (info.exists())
        return info.isFile() && info.isWritable();
    const QFileInfo dir(info.absolutePath());
    return dir.isDir() && dir.isWritable();
}

// A folder for working copies: the program's temporary folder when it exists.
QString workCopyFolder()
{
    if (!TempFolder.isEmpty() && QFileInfo(TempFolder).isDir())
        return TempFolder;
    return QDir::tempPath();
}

// Renames a finished temporary file over the target with the target's
// permissions; the errno of the rename on failure (the temporary removed).
int commitOver(const QString &temp, const QString &target)
{
    const QFileInfo old(target);
    // The rename puts the temporary file itself in the target's place, so without this step the
    // song would take on the temporary file's permissions.
    if (old.exists())
        QFile::setPermissions(temp, old.permissions());
    // The bytes are on the disk before their name replaces the song's.
    if (!SyncFile(temp)) {
        QFile::remove(temp);
        return EIO;
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        // errno is copied before the removal, which may change it. A zero would read as kSaveOk,
        // hence the fallback to kSaveFailed.
        const int err = errno;
        QFile::remove(temp);
        return err != 0 ? err : kSaveFailed;
    }
    SyncFolderOf(target);
    return kSaveOk;
}

bool textsFitAnsi(const TLyricsSaveInput &input)
{
    for (const TLyricMark &m : input.lyrics)
        if (!FitsAnsi(m.text))
            return false;
    for (const TLyricMark &m : input.chords)
        if (!FitsAnsi(m.text))
            return false;
    return true;
}

bool askUtf8(const TLyricsSaveInput &input)
{
    // An unset callback counts as a no, which the writers turn into kSaveDeclined.
    return input.askUtf8 && input.askUtf8();
}

} // namespace

void EditorMarksForSave(const std::vector<TLyricMark> &lyrics, const std::vector<TLyricMark> &chords,
                        TLyricsSaveInput &input)
{
    input.lyrics = lyrics;
    input.chords.assign(chords.begin(), chords.begin() + static_cast<qsizetype>(std::min<size_t>(
                                                             chords.size(), kMaxSavedChords)));
}

void StoreEditorMarksInLyricModel(LyricModel &model, const std::vector<TLyricMark> &lyrics,
                                  const std::vector<TLyricMark> &chords)
{
    model.AudioMarks = lyrics;
    model.AudioMarkCount = static_cast<int>(model.AudioMarks.size());
    model.LineTexts.clear();
    int line = 0;
    for (AUDIO_MARK &m : model.AudioMarks)
        AddMarkToLines(model, line, m.text);
    BuildSyllableTimes(model);

    // The old chords go first: with a shorter new list, earlier marks would otherwise remain in
    // the slots past count.
    ClearChordMarks(model);
    const int count = static_cast<int>(std::min<size_t>(chords.size(), kMaxSavedChords));
    for (int i = 0; i < count; ++i)
        model.ChordMarks.set(i, chords[static_cast<size_t>(i)]);
    model.ChordMarkCount = count;
}

QString BuildVonliraSaveBlock(const std::vector<TLyricMark> &lyrics, const std::vector<TLyricMark> &chords)
{
    return syncTextOf(lyrics, chords, true);
}

int LyricsSaveAudioKind(const QString &fileName)
{
    // Only the last extension counts, in upper or lower case: "live.take.MP3" gives 2. The content
    // of the file is not looked at.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("mp3"))
        return 2;
    if (ext == QLatin1String("wav"))
        return 3;
    return 0;
}

bool IsLargeWavSong(const QString &fileName)
{
    // A WAV of exactly 100,000,000 bytes is still rewritten; one byte more sends its lyrics to the
    // side file.
    return LyricsSaveAudioKind(fileName) == 3 && GetFileSizeBytes(fileName) > kLargeWavBytes;
}

bool MidiFileIncomplete(const TMidiFile2 &file)
{
    if (file.isDamaged())
        return true;
    for (const auto &track : file.tracks())
        if (!track->FEndOfTrack)
            return true;
    return false;
}

int SaveMidiText(const QString &target, const TLyricsSaveInput &input)
{
    TMidiFile2 midi;
    if (!midi.ReadFromFile(input.songFile)) {
        LogText(QStringLiteral("Lyrics save"), QStringLiteral("MIDI file not read: ") + midi.lastError());
        return kSaveMidiNotRead;
    }
    if (MidiFileIncomplete(midi)) {
        // Writing back what was read would silently drop the unreadable rest.
        LogText(QStringLiteral("Lyrics save"),
                QStringLiteral("MIDI file damaged, not saved: ") + input.songFile);
        return kSaveMidiNotRead;
    }
    MidiLyricsPlan plan = PlanMidiLyricsSave(midi);
    // The new texts take the encoding of the texts kept: a file that reads
    // as UTF-8 stays so, and one in Windows-1252 is asked about once when
    // the new texts do not fit it (its kept texts then become UTF-8 too).
    bool utf8 = plan.keptUtf8Texts && !plan.keptAnsiTexts;
    if (!utf8 && !textsFitAnsi(input)) {
        if (!askUtf8(input))
            return kSaveDeclined;
        utf8 = true;
        if (plan.keptAnsiTexts)
            ConvertKeptTextsToUtf8(plan);
    }
    // Checked before the plan is filled and the temporary file made, so a target that cannot be
    // written costs no further work.
    if (!targetWritable(target))
        return kSaveFailed;
    AddEditorLyrics(plan, midi, input.lyrics, input.chords, utf8);

    // The new file is made in the work folder first (not produced: -2), then
    // put over the target in one step (the target refused: -1).
    QTemporaryFile made(workCopyFolder() + QStringLiteral("/lyrics-save-XXXXXX.mid"));
    if (!made.open())
        return kSaveNotProduced;
    // Closed so that the track writer can open the file by its name. Closing does not delete it;
    // QTemporaryFile removes it when made goes out of scope, whichever return is taken.
    made.close();
    QString error;
    if (!midi.SaveTracksToFile(made.fileName(), plan.format, plan.tracks, &error)) {
        LogText(QStringLiteral("Lyrics save"), error);
        return kSaveNotProduced;
    }
    QByteArray bytes;
    FileBlockStatus status = FileBlockStatus::Ok;
    // The whole result is in memory before the target is touched, so a failed read here returns -2
    // with the old song still in place.
    if (!ReadWholeSongFile(made.fileName(), bytes, &status))
        return kSaveNotProduced;
    if (!WriteFileAtomic(target, bytes, &error)) {
        LogText(QStringLiteral("Lyrics save"), error);
        return kSaveFailed;
    }
    return kSaveOk;
}

int SaveAudioText(const QString &target, const TLyricsSaveInput &input)
{
    const int kind = LyricsSaveAudioKind(input.songFile);
    if (kind != 2 && kind != 3)
        return kSaveNotMp3OrWav;

    // The target is not used on this path: the side file's name comes from the song file. Nothing
    // is asked about the encoding either.
    if (IsLargeWavSong(input.songFile)) {
        // Too large to rewrite: the blocks go to the side file (UTF-8).
        QString error;
        if (!WriteSyncTextFile(SyncTextSideFileName(input.songFile),
                               syncTextOf(input.lyrics, input.chords, false), &error)) {
            LogText(QStringLiteral("Lyrics save"), error);
            return kSaveFailed;
        }
        return kSaveOk;
    }
    if (!targetWritable(target))
        return kSaveFailed;

    QByteArray song;
    FileBlockStatus status = FileBlockStatus::Ok;
    if (!ReadWholeSongFile(input.songFile, song, &status))
        return kSaveFailed;
    QTemporaryFile copy(workCopyFolder() + QStringLiteral("/lyrics-save-XXXXXX.") +
                        QFileInfo(input.songFile).suffix());
    // A write may take fewer bytes than asked, so the count is compared with the song's size. The
    // flush matters because the helpers below open the copy by name and would miss bytes still in
    // the buffer.
    if (!copy.open() || copy.write(song) != song.size() || !copy.flush())
        return kSaveFailed;
    copy.close();
    const QString work = copy.fileName();

    // Old blocks are cleared before the new ones are appended, or the file would hold both. This
    // also runs when the new text turns out empty, so saving without marks still takes the old
    // blocks out.
    RemoveMarkedBlock(work, kSyncTextOpenTag, kSyncTextCloseTag);
    RemoveMarkedBlock(work, kSyncChordOpenTag, kSyncChordCloseTag);
    RemoveMarkedBlocks(work, "LYRICSBEGIN", "LYRICS200", 3);
    RemoveMarkedBlocks(work, "COLORSBEGININD0000211LYR", "COLORS200", 3);
    RemoveMarkedBlocks(work, "CHORDSBEGIN", "CHORDS200", 3);
    TruncateFileAtMarker(work, "LYRICSBEGIN", 64000, 20);

    const QString text = syncTextOf(input.lyrics, input.chords, false);
    if (!text.isEmpty()) {
        status = FileBlockStatus::Ok;
        // Windows-1252 is tried first, and only NotAnsi leads to the question; any other failure
        // ends the save. Up to here only the working copy has changed, so each of these returns
        // leaves the song as it was.
        if (!AppendTextBeforeId3v1(work, text, false, BlockTextEncoding::Ansi, &status)) {
            if (status != FileBlockStatus::NotAnsi)
                return kSaveFailed;
            if (!askUtf8(input))
                return kSaveDeclined;
            if (!AppendTextBeforeId3v1(work, text, false, BlockTextEncoding::Utf8, &status))
                return kSaveFailed;
        }
    }

    // With mp3PlusLoaded the tag step is skipped altogether, and the new lyrics stand only in the
    // text blocks appended above.
    if (kind == 2 && !input.mp3PlusLoaded) {
        int syllables = 0;
        std::vector<TSyllableEntry> entries;
        entries.reserve(input.lyrics.size());
        for (const TLyricMark &m : input.lyrics) {
            // Line breaks and empty texts are not counted, but they still go into entries and so
            // reach the frame with their positions.
            if (!m.text.isEmpty() && m.text != QLatin1String("\n"))
                ++syllables;
            entries.push_back(TSyllableEntry{m.pos, m.text});
        }
        // A frame needs at least two counted texts. "A", "\n", "ve" counts 2 and is merged; "A",
        // "\n" counts 1 and goes to StripId3Tag, where any result but 1 fails the save.
        if (syllables > 1) {
            QByteArray tag;
            // The frame stays Windows-1252; characters it cannot hold become "?".
            BuildSyltTag(entries, true, tag);
            if (!MergeSyltTagIntoFile(work, tag))
                return kSaveFailed;
        } else if (StripId3Tag(work) != 1) {
            return kSaveFailed;
        }
    }

    QByteArray result;
    if (!ReadWholeSongFile(work, result, &status))
        return kSaveFailed;
    QString error;
    if (!WriteFileAtomic(target, result, &error)) {
        LogText(QStringLiteral("Lyrics save"), error);
        return kSaveFailed;
    }
    return kSaveOk;
}

int SaveVmkText(const QString &target, const QString &workFolder, const TLyricsSaveInput &input,
                TLyricsPackagePort &port, const std::function<void(int percent)> &progress)
{
    const QString headerPath = QDir(workFolder).filePath(QString::fromLatin1(kVmkHeaderName));
    QFile headerFile(headerPath);
    if (!headerFile.open(QIODevice::ReadOnly))
        return kSaveFailed;
    // One byte more than the header size is asked for, so a file that is too long shows up as
    // 6,598 bytes. Reading just 6,597 would let it pass the check below.
    QByteArray header = headerFile.read(kVmkHeaderSize + 1);
    headerFile.close();
    if (header.size() != kVmkHeaderSize) {
        LogText(QStringLiteral("Lyrics save"),
                QStringLiteral("package header has %1 bytes").arg(header.size()));
        return kSaveFailed;
    }
    if (!targetWritable(target))
        return kSaveFailed;

    // The flags follow whether the mark lists are empty, not what the text member holds: that one
    // gets both blocks even without marks.
    qToLittleEndian<qint16>(input.lyrics.empty() ? 0 : -1, header.data() + kVmkHasSyncLyricsOffset);
    qToLittleEndian<qint16>(input.chords.empty() ? 0 : -1, header.data() + kVmkHasChordsOffset);
    QString error;
    // These two writes change the work folder itself. If packing fails later, the folder keeps the
    // new header and text while the target stays as it was.
    if (!WriteFileAtomic(headerPath, header, &error) ||
        !WriteSyncTextFile(QDir(workFolder).filePath(QString::fromLatin1(kVmkSyncTextName)),
                           BuildVonliraSaveBlock(input.lyrics, input.chords), &error)) {
        LogText(QStringLiteral("Lyrics save"), error);
        return kSaveFailed;
    }

    // Listed after the writes above, so that a text member created just now is packed too, and
    // before the archive exists, so that it cannot be listed itself.
    QStringList names = QDir(workFolder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    // Comparing in upper case gives the same order whatever the case of the names. "_vmkheader.h"
    // comes after "vmk_syn.vtx", because '_' follows 'V' in the character codes.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
    QStringList files;
    for (const QString &name : names)
        files.append(QDir(workFolder).filePath(name));

    const QFileInfo targetInfo(target);
    // The archive is made in the target's folder because std::rename cannot move a file to another
    // file system. The random id keeps the name from meeting an existing file, and filling both
    // places in one arg call leaves a "%2" in the song's name as plain text.
    const QString archive = targetInfo.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(targetInfo.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    if (!port.pack(archive, files, progress, &error)) {
        LogText(QStringLiteral("Lyrics save"), error);
        QFile::remove(archive);
        return kSaveFailed;
    }
    // A packer that reports success without leaving a file gives -2, and the rename is not tried.
    if (!QFileInfo::exists(archive))
        return kSaveNotProduced;
    return commitOver(archive, target);
}

int SaveLyricsForKind(TMediaFileType kind, const QString &target, const TLyricsSaveInput &input,
                      const QString &workFolder, TLyricsPackagePort *port)
{
    switch (kind) {
    case mftMidi:
        return SaveMidiText(target, input);
    case mftAudio:
        return SaveAudioText(target, input);
    case mftVMK:
        // A package without a port fails with -1. No progress callback is passed on this route.
        return port ? SaveVmkText(target, workFolder, input, *port) : kSaveFailed;
    default:
        return kSaveFailed;
    }
}

QString LyricsSaveMessage(int code)
{
    if (code == kSaveOk)
        return LngText("LngKarEdSaved", "Saved");
    // Each code but 0 is shown as a number, for example "Errore salvataggio - codice: -3" when no
    // translation replaces the text.
    return LngText("LngKarEdSaveErrorCode", "Errore salvataggio - codice: ") + QString::number(code);
}
