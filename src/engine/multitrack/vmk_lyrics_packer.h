#pragma once
// The packing step of the karaoke editor's multitrack save: every member
// stored and encrypted with the package password, the percentage reported
// as it grows.
//
// Thread: any (the editor runs it on a worker thread).

#include "karaoke/editor/lyrics_save.h"

class VmkLyricsPacker final : public TLyricsPackagePort {
public:
    bool pack(const QString &archivePath, const QStringList &files,
              const std::function<void(int percent)> &progress, QString *error) override;
};
