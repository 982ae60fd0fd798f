#pragma once
// Builds the ID3v2.3 tag with one synchronised-lyrics frame (SYLT) that the
// karaoke editor puts at the start of an MP3 file, and rewrites an MP3's
// leading tag: StripId3Tag removes everything before the first audio frame;
// MergeSyltTagIntoFile keeps the other frames of an existing v2.3 or v2.4
// tag and puts the new SYLT frame last in it.
//
// Thread: any; no shared state.

#include "common/fileblocks/file_blocks.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

struct TSyllableEntry {
    quint32 Pos = 0;
    QString Text;
};

// Language and descriptor of the frames this program writes.
inline constexpr char kSyltDescriptor[] = "XXXConverted from Vonlira vX.00";
inline constexpr char kSyltTrailerText[] = "Syncro by Vonlira  ";
inline constexpr quint32 kSyltTrailerTime = 99999999;

// The whole tag: header, SYLT frame header, encoding 0, descriptor, the
// entries (0x0A before a syllable that follows a "\n" entry, its text, a
// zero byte, its time, 0 written as 1) and the tail (0x0A, the trailer entry
// when asked for, 256 zero bytes). Texts are Windows-1252; the indexes of
// entries it cannot hold whole go to *notAnsi and make the result false
// (the bytes are built all the same, with "?" in their place).
bool BuildSyltTag(const std::vector<TSyllableEntry> &entries, bool withTrailer, QByteArray &bytes,
                  QList<int> *notAnsi = nullptr);

// Rewrites the file without everything before its first MPEG audio frame
// when that frame does not start at offset 0. 1 when done or nothing to do,
// 0 when the file could not be read or written (then it is unchanged).
int StripId3Tag(const QString &fileName, FileBlockStatus *status = nullptr);

// Puts a tag made by BuildSyltTag at the start of the file. When the file
// begins with an ID3v2.3 or v2.4 tag without unsynchronisation or an
// extended header, its frames are kept (any SYLT frame dropped) and the new
// SYLT frame is added last, its size in that version's encoding, with no
// padding after it; the audio from the first MPEG frame follows. Any other
// leading tag is removed as StripId3Tag does and the new tag inserted.
bool MergeSyltTagIntoFile(const QString &fileName, const QByteArray &syltTag,
                          FileBlockStatus *status = nullptr);
