#pragma once
// The multitrack tool's logic: a main track picked by the user, the other
// WAV and MP3 files of its folder as the remaining tracks (2 to 16 in all),
// the tracks left out of transposition, the header built from the tool's
// texts, and the save: a file name from the user, a question when the
// header cannot hold some characters, and the package built on a worker.
// The tool keeps its own track list: it never touches the tables of the
// package the player has loaded, and a song start does not reset it.
//
// Thread: UI thread; the packing runs on VmkFileCreator's worker.

#include "common/player_state.h"
#include "common/worker_stop_list.h"
#include "engine/multitrack/vmk_header.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

inline constexpr int kVmkToolMaxTracks = 16;

// What a folder scan did.
struct VmkScanResult {
    // The tracks were taken (possibly with a message about the 16 limit).
    bool accepted = false;
    // The information box to show ("" for none).
    QString message;
    // Audio files found in the folder.
    int found = 0;
};

// What the tool needs to know of its main track: whether it opens as a song
// and the kind of lyrics found with it.
struct VmkTrackCheck {
    bool opens = false;
    TKarType karType = ktNoKar;
};
// Opens a file on the side, without touching the song that plays. The
// tool's owner installs the player's song check.
using VmkTrackProbe = std::function<VmkTrackCheck(const QString &path)>;

// The five texts of the tool's edits.
struct VmkToolTexts {
    QString Title;
    QString Artist;
    QString Author;
    QString GenNote;
    QString Key;
};

class VmkTool : public QObject {
    Q_OBJECT
public:
    explicit VmkTool(QObject *parent = nullptr);
    ~VmkTool() override;

    // Takes the tracks of the main track's folder. A refused folder (fewer
    // than two audio files) leaves the previous tracks as they were.
    VmkScanResult ScanTrackFolder(const QString &mainTrack);
    // Forgets the package made last (the "..." button).
    void reset();

    // Without a probe no main track counts as carrying lyrics.
    void setTrackProbe(VmkTrackProbe probe) { probe_ = std::move(probe); }
    bool hasTrackProbe() const { return static_cast<bool>(probe_); }

    void setNotTransposed(int track, bool on);
    quint32 notTransposedMask() const;
    // Tracks 0 .. VmkTrackCount - 1.
    QStringList trackPaths() const;
    bool hasTracks() const { return VmkTrackCount >= 2; }
    // The main track's folder name (the proposed title).
    QString folderName() const;

    // The header of the package: the texts, the main track's name, the
    // not-transposed mask and whether the main track carries synchronised
    // lyrics; everything else zero.
    VMK_HEADER buildHeader(const VmkToolTexts &texts, bool hasSyncLyrics) const;

    // The whole save: asks the user for the target (in ExportedSongsFolder,
    // the cleaned title proposed), asks again when the header cannot hold
    // some characters, then packs on a worker. saveFinished follows a
    // started save; false when nothing was started (cancelled, busy).
    void ButtonSaveClick(const VmkToolTexts &texts);
    // Packs to `target` (already ending in .vmk) without asking.
    bool startSave(const VMK_HEADER &header, const QString &target);
    bool saving() const;

    int VmkTrackCount = 0;
    std::array<QString, kVmkToolMaxTracks> VmkTrackPaths;
    std::array<QString, kVmkToolMaxTracks> VmkTrackNames;
    std::array<bool, kVmkToolMaxTracks> VmkNotTransposed{};
    QString MainTrackPath;
    // The package written last ("" when none).
    QString LastCreatedVmk;

signals:
    void saveStarted();
    void progressChanged(int percent);
    // ok with LastCreatedVmk set, or a failure; the message was shown.
    void saveFinished(bool ok);

private:
    // The main track opens as a song and carries lyrics of any kind.
    bool mainTrackHasSyncLyrics() const;
    void packFinished(const QString &resultPath, const QString &error);

    VmkTrackProbe probe_;
    struct Job;
    std::shared_ptr<Job> job_;
    WorkerStopRegistration registration_;
};

// The chosen name with the extension ".vmk" (its own extension replaced).
QString VmkTargetPath(const QString &chosen);
// The title cleaned of " * ( ) / \ ' for a file name.
QString VmkProposedFileName(const QString &title);
// For each header text the package cannot hold whole, its name and what it
// cannot hold ("Title: ♫ ж", "Key: too long"); empty when all fit.
QStringList VmkUnstorableTexts(const VMK_HEADER &header);
