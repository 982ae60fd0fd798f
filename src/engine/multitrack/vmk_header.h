#pragma once
// The header record of a multitrack package ("_vmkheader.h", 6,597 bytes,
// packed, little-endian) and its codec. Text fields are Windows-1252, padded
// with zero bytes; a text that fills its field has no terminator. Readers take
// the bytes up to the first zero, read them as stored texts (UTF-8 when
// valid, else Windows-1252, as quick-list names) and strip trailing blanks.
//
// Thread: any (plain values).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace VmkLayout {
inline constexpr int kTextWidth = 255;
inline constexpr int kTitle = 0;
inline constexpr int kArtist = 255;
inline constexpr int kAuthor = 510;
inline constexpr int kGenNote = 765;
inline constexpr int kKey = 1020;
inline constexpr int kKeyWidth = 4;
inline constexpr int kMainTrack = 1024;
inline constexpr int kReserved1 = 1279;
inline constexpr int kReserved2 = 1534;
inline constexpr int kTrackNames = 1789;
inline constexpr int kTrackCount = 16;
inline constexpr int kMarkerNames = 5869;
inline constexpr int kMarkerNameWidth = 16;
inline constexpr int kMarkerCount = 10;
inline constexpr int kMarkerPositions = 6029;
inline constexpr int kNotTransposedMask = 6069;
inline constexpr int kReservedWords = 6073;
inline constexpr int kHasSyncLyrics = 6085;
inline constexpr int kHasChords = 6087;
inline constexpr int kReservedTail = 6089;
inline constexpr int kSize = 6597;
} // namespace VmkLayout

struct VMK_HEADER {
    QString Title;
    QString Artist;
    QString Author;
    QString GenNote;
    QString Key;
    QString MainTrack;
    std::array<QString, VmkLayout::kTrackCount> TrackNames;
    std::array<QString, VmkLayout::kMarkerCount> MarkerNames;
    // Milliseconds from the song start; a slot is used when above 0.
    std::array<qint32, VmkLayout::kMarkerCount> MarkerPositions{};
    // Bit i set: track i is left out of key transposition (bits 0-15; a record
    // read keeps only those).
    quint32 NotTransposedMask = 0;
    bool HasSyncLyrics = false;
    bool HasChords = false;

    bool operator==(const VMK_HEADER &) const = default;
};

// The 6,597 bytes of the record; reserved bytes are zero. Every field whose
// text Windows-1252 cannot hold whole (a character without a byte, a text
// longer than the field, or bytes that would read back as another text) is
// named in *changedFields ("Title", "MarkerNames[3]").
QByteArray EncodeVmkHeader(const VMK_HEADER &header, QStringList *changedFields = nullptr);

// Reads a record; false when fewer than 6,597 bytes are given.
bool DecodeVmkHeader(const QByteArray &bytes, VMK_HEADER &header);

// One used marker slot.
struct VmkMarker {
    QString name;
    qint32 positionMs = 0;
};

// The used marker slots (position above 0) in slot order.
QList<VmkMarker> VmkHeaderMarkers(const VMK_HEADER &header);
