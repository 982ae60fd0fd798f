/*
 * Turns a media file into a song row in two stages: probing collects kind, texts, tempo and
 * karaoke flag without touching the database, then writeRow hands a filled song to SongCache.
 * ImportSongFile runs both stages, while ImportProbedSongFile takes a probe made earlier, possibly
 * on another thread. Both repeat the same checks first, so SongCache must already have an import
 * active. Files are opened through one process-wide probe function, which has to be installed
 * before the first import.
 */
#include "library/media_import.h"

#include "common/ansi_codec.h"
#include "common/log.h"
#include "common/ui_thread.h"
#include "library/generic_track_names.h"
#include "library/song_cache.h"
#include "library/song_format.h"
#include "midifile/midi_file.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

SongProbe &probeSlot()
{
    static SongProbe probe;
    return probe;
}

constexpr quint32 kDefaultTempo = 500000; // microseconds per quarter: 120 bpm
constexpr int kTitleEventLimit = 1000;

int bpmOfTempo(quint32 tempo)
{
    // 60,000,000 microseconds per minute divided by the tempo, rounded: 500,000 gives 120 and
    // 600,000 gives 100. Zero is replaced by the default, which also avoids a division by zero.
    return static_cast<int>(std::lround(60000000.0 / (tempo > 0 ? tempo : kDefaultTempo)));
}

SongProbeResult probe(const QString &fileName)
{
    // Without an installed probe the default result has streamCreated false, so callers treat the
    // file as one that did not open.
    if (!probeSlot()) {
        LogText(QStringLiteral("invalid file "), fileName);
        return SongProbeResult();
    }
    return probeSlot()(fileName);
}

bool hasKaraoke(const SongProbeResult &r)
{
    return r.streamCreated && r.karType != ktNoKar;
}

QString cleanText(const QString &text)
{
    return RemoveFileNameSigns(text.trimmed());
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("-1") : QStringLiteral("0");
}

ImportFileProbe failedProbe(ImportFileProbe &p)
{
    // Only the flag changes; the kind and title found so far stay in the returned copy, and
    // writeRow refuses it by the flag.
    p.opened = false;
    return p;
}

// What stops a file before its row: no import running, a list out of
// range (failed) or the file already in the database (a duplicate).
int checkBeforeRow(const QString &FileName, int SonglistId)
{
    // The null test comes first because the later tests call through SongCache.
    if (!SongCache || !SongCache->importActive() || SonglistId < 1 || SonglistId > 40)
        return kImportFailed;
    if (SongCache->CheckDuplicate(FileName)) {
        LogText(QStringLiteral("Skip duplicate"), FileName);
        return kImportDuplicate;
    }
    return kImportDone;
}

int writeRow(const QString &FileName, const ImportFileProbe &p, int SonglistId)
{
    if (!p.opened)
        return kImportFailed;
    TVonliraSong song;
    song.SonglistId = SonglistId;
    song.Filename = FileName;
    song.Title = p.title;
    song.Author = p.author;
    song.Singer = p.singer;
    song.Mime = p.kind;
    song.Karaoke = p.karaoke;
    song.Chords = false;
    song.TempoOld = p.tempoOld;
    // The playback settings from here on are fixed starting values that do not depend on the
    // probe; only tempoOld records what the file had.
    song.TempoNew = 100;
    song.GeneralVolume = 100;
    song.Transpose = 0;
    song.StartPos = 0;
    song.EndPos = 0;
    song.MD5 = QStringLiteral("00000000000000000000000000000000");
    LogText(QStringLiteral("Start import"), FileName);
    const bool ok = SongCache->ImportSong(song);
    const QString sep = QStringLiteral("\n\r");
    LogText(ok ? QStringLiteral("End Import") : QStringLiteral("KO import"),
            p.title + sep + p.singer + sep + QString::number(p.tempoOld) + sep + flagText(p.karaoke));
    return ok ? kImportDone : kImportFailed;
}

} // namespace

void SetSongProbe(SongProbe probe)
{
    probeSlot() = std::move(probe);
}

const SongProbe &CurrentSongProbe()
{
    return probeSlot();
}

bool CheckSongPlayable(const QString &FileName)
{
    return hasKaraoke(probe(FileName));
}

void TitleFromMidiFile(const TMidiFile2 &file, QString &Title, QString &Singer, int &TempoBpm)
{
    Title.clear();
    Singer.clear();
    const TTempoData *first = file.GetTempo(0);
    TempoBpm = bpmOfTempo(first ? first->Tempo : kDefaultTempo);
    const MFile2EventTable &events = file.events();
    // The limit counts events of every type, so a title placed after the first 1,000 events is not
    // found.
    const size_t limit = std::min<size_t>(events.size(), kTitleEventLimit);
    int sysexTexts = 0;
    for (size_t i = 0; i < limit; ++i) {
        const MFile2Events &ev = events[i];
        if (ev.Event == 0xFF && ev.Data1 == 0x03) {
            // The first non-empty track name wins, and a title already taken from a
            // system-exclusive text is kept.
            if (Title.isEmpty())
                Title = DecodeUtf8OrAnsi(ev.Msg);
        } else if (ev.Event == 0xF0) {
            // Data bytes: ... [4] text kind 2..11, [5 .. size-3] the text, then
            // two closing bytes. Shorter messages carry no text.
            const QByteArray &m = ev.Msg;
            // Guards the length below: size - 7 must not be negative, because mid() would then
            // return everything up to the end. With 12 bytes the text is the 5 bytes at 5 to 9;
            // with exactly 7 it is empty.
            if (m.size() < 7)
                continue;
            const quint8 kind = static_cast<quint8>(m.at(4));
            if (kind < 2 || kind > 11)
                continue;
            const QString text = DecodeUtf8OrAnsi(m.mid(5, m.size() - 7));
            // The order of the texts decides their role, not their kind byte. The first overwrites
            // a track name found earlier, even when it is empty itself.
            if (sysexTexts == 0)
                Title = text;
            else if (sysexTexts == 1)
                Singer = text;
            // Counted for later texts too, so a third or fourth one changes neither title nor
            // singer. Messages rejected above do not count.
            ++sysexTexts;
        }
    }
    Title = Title.trimmed();
    Title.remove(QLatin1Char('"'));
    Singer = Singer.trimmed();
}

void TitleFromMidiFile(const QString &fileName, QString &Title, QString &Singer, int &TempoBpm)
{
    TMidiFile2 file;
    if (!file.ReadFromFile(fileName)) {
        Title.clear();
        Singer.clear();
        TempoBpm = bpmOfTempo(kDefaultTempo);
        return;
    }
    TitleFromMidiFile(file, Title, Singer, TempoBpm);
}

ImportFileProbe ProbeImportFile(const QString &FileName)
{
    ImportFileProbe p;
    const QString fileTitle = QFileInfo(FileName).completeBaseName();
    // The file name without its last extension is the title unless a case below finds a better
    // one.
    p.title = fileTitle;
    using F = TVonliraSongFormatMime;
    p.kind = GetSongFormatMime(FileName);
    switch (p.kind) {
    case F::MID:
    case F::KAR: {
        const SongProbeResult r = probe(FileName);
        if (!r.streamCreated)
            return failedProbe(p);
        p.karaoke = hasKaraoke(r);
        // Only this karaoke type has its title and singer read from the events, at the cost of
        // opening the file a second time. Other MIDI files keep the file name as title and use the
        // tempo the probe already returned.
        if (r.karType == ktSysex) {
            int bpm = 0;
            TitleFromMidiFile(FileName, p.title, p.singer, bpm);
            p.tempoOld = bpm;
        } else {
            p.tempoOld = bpmOfTempo(r.firstMidiTempo);
        }
        p.title = cleanText(p.title);
        p.singer = cleanText(p.singer);
        // Tested after cleaning, so the comparison sees the text that would be stored. The
        // fallback is the file name as it stands, not its cleaned form.
        if (IsGenericTrackName(p.title))
            p.title = fileTitle;
        break;
    }
    case F::MP3:
    case F::WAVE:
    case F::CDG: {
        const SongProbeResult r = probe(FileName);
        if (!r.streamCreated)
            return failedProbe(p);
        p.karaoke = hasKaraoke(r);
        p.tempoOld = 100;
        break;
    }
    case F::ZIP: {
        // The check extracts the archive to names of its own.
        const SongProbeResult r = probe(FileName);
        if (!r.streamCreated)
            return failedProbe(p);
        // Title and tempo keep their initial values here: the archive's file name and 0.
        p.karaoke = hasKaraoke(r);
        break;
    }
    case F::VMK: {
        // The check reads the header straight from the package.
        const SongProbeResult r = probe(FileName);
        if (!r.streamCreated)
            return failedProbe(p);
        p.karaoke = hasKaraoke(r);
        // Strips white space at the end only, before the file name signs are removed.
        auto headerText = [](const QString &text) {
            QString t = text;
            while (!t.isEmpty() && t.back().isSpace())
                t.chop(1);
            return RemoveFileNameSigns(t);
        };
        // The header replaces the file name even when its title is empty; there is no fallback as
        // for MIDI.
        p.title = headerText(r.headerTitle);
        p.singer = headerText(r.headerArtist);
        p.author = headerText(r.headerAuthor);
        break;
    }
    // opened stays true, so these files still get a row, with the file name as title, tempo 0 and
    // no karaoke flag.
    default:
        // Videos, documents, pictures and the rest are not opened.
        break;
    }
    return p;
}

int ImportProbedSongFile(const QString &FileName, const ImportFileProbe &probed, int SonglistId)
{
    VONLIRA_ASSERT_UI_THREAD();
    const int checked = checkBeforeRow(FileName, SonglistId);
    // The checks run now, not at probing time, since the same file may have been imported since it
    // was probed.
    return checked != kImportDone ? checked : writeRow(FileName, probed, SonglistId);
}

int ImportSongFile(const QString &FileName, int SonglistId)
{
    VONLIRA_ASSERT_UI_THREAD();
    const int checked = checkBeforeRow(FileName, SonglistId);
    // The file is probed only when the checks passed, so a duplicate or a missing import costs no
    // opening of the file.
    return checked != kImportDone ? checked : writeRow(FileName, ProbeImportFile(FileName), SonglistId);
}
