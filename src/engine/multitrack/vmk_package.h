#pragma once
// The multitrack package (".vmk"): a zip archive of 2 to 16 WAV or MP3 tracks,
// the header record "_vmkheader.h" and optionally the synchronised text
// "vmk_syn.vtx", every member stored and encrypted with one fixed password.
//
// Only a song built to play unpacks a package, into the working folder of the
// song slot it will play on (LoadVmkPackage). Reading a header for an import
// or the multitrack tool reads it straight from the archive (ReadVmkHeader),
// and building a package uses a folder of its own, so neither touches the
// tracks of the loaded song.
//
// Thread: any; a working folder belongs to one build at a time (the song
// start's builds take turns).

#include "engine/multitrack/vmk_header.h"

#include "common/paths.h"
#include <QString>

#include <QStringList>

inline constexpr char kVmkPassword[] = "quibblewortsan";
inline constexpr char kVmkHeaderMember[] = "_vmkheader.h";
inline constexpr int kVmkMaxTracks = 16;

// True for a track member name: extension .wav or .mp3 in any letter case.
bool IsVmkTrackName(const QString &name);

// The tracks of a package out of its member (or file) names.
struct VmkTrackSelection {
    bool ok = false;
    QString error;
    // Track 0 is the main track as the member is spelled, then the other
    // track members in sorted order (upper-cased names), at most 16 in all.
    QStringList tracks;
    // Track members left out beyond the 16th.
    QStringList dropped;
};

// MainTrack (trailing blanks removed) must be the bare name of one track
// member, matched exactly or else case-insensitively; that member is track 0
// and no other track.
VmkTrackSelection SelectVmkTracks(const QString &mainTrack, const QStringList &memberNames);

// Reads the header record straight from the package, without unpacking, and
// checks that the main track it names is in the package. On failure logs
// "readVmk exception" with the reason and returns false.
bool ReadVmkHeader(const QString &packagePath, VMK_HEADER &header, QString *error = nullptr);

// Reads a header record file (6,597 bytes at least).
bool ReadVmkHeaderFile(const QString &headerPath, VMK_HEADER &header, QString *error = nullptr);

// Empties `folder` of files (sub-folders stay) or creates it, and unpacks the
// package into it. Gives the header member's path, or "" after a failure,
// which also removes the folder with its content.
QString ExtractVmkHeader(const QString &packagePath, const QString &folder, QString *error = nullptr);

// Writes the record as "_vmkheader.h" into folder (created when missing,
// nothing else in it touched) and gives its path, or "" when it fails. Fields
// that Windows-1252 cannot hold whole are named in *changedFields.
QString WriteVmkHeader(const VMK_HEADER &header, const QString &folder, QStringList *changedFields = nullptr,
                       QString *error = nullptr);

// A played build's unpacking: ExtractVmkHeader into `folder`, the header read
// from there and the tracks selected from its files; trackPaths holds full
// paths, the main track first. On failure logs "readVmk exception" with the
// reason and returns false.
bool LoadVmkPackage(const QString &packagePath, const QString &folder, VMK_HEADER &header,
                    QStringList &trackPaths, QString *error = nullptr);
