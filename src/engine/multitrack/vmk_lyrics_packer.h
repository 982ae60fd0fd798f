#pragma once
// The packing step of the karaoke editor's multitrack save: every member
// stored and encrypted with the package password, the percentage reported
// as it grows.
//
// Thread: any (the editor runs it on a worker thread).

#include "karaoke/editor/lyrics_save.h"

#include <atomic>

class VmkLyricsPacker final : public TLyricsPackagePort {
public:
    // The packing gives up (and makes no archive) once *cancel is true.
    explicit VmkLyricsPacker(const std::atomic<bool> *cancel = nullptr) : cancel_(cancel) {}
    bool pack(const QString &archivePath, const QStringList &files,
              const std::function<void(int percent)> &progress, QString *error) override;

private:
    const std::atomic<bool> *cancel_ = nullptr;
};
