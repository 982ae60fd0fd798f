#pragma once
// Installing the optional sound-bank pack from a downloaded zip archive into
// the banks folder. The pack must hold exactly the two optional banks
// ("H_dataB.gsf2" and "H_dataOpalM.gsf2", any letter case) and each must
// read as a non-empty SoundFont bank. The members are extracted by base name
// to temporary names, checked, and only then renamed over the banks; on any
// failure the temporaries are deleted and the banks already there are kept.
//
// Thread: any (the download worker runs it).

#include <QString>

#include <functional>

enum class SoundPackStatus {
    Installed,
    NotAnArchive, // the file is no zip archive (an HTML page, a cut download)
    WrongMembers, // not exactly the two bank files
    BadBank,      // a member that is no SoundFont bank, or cannot be read
    FileError,    // the banks folder or a file in it cannot be written
};

struct SoundPackResult {
    SoundPackStatus status = SoundPackStatus::FileError;
    QString error;
    bool ok() const { return status == SoundPackStatus::Installed; }
};

// The two bank files of the pack, in their installed spelling.
inline constexpr char kPackBankB[] = "H_dataB.gsf2";
inline constexpr char kPackBankOpal[] = "H_dataOpalM.gsf2";
// Older files of the pack that an installation removes from the banks folder.
inline constexpr char kPackOldB[] = "H_dataB.dat";
inline constexpr char kPackOldOpal[] = "H_dataOpalM.dat";

// The banks folder of the data folder ("<data folder>/banks").
QString SoundPackBanksFolder(const QString &dataFolder);

// Installs the pack. `progress` gets (member, members) before each member is
// extracted (1-based).
SoundPackResult InstallSoundPackArchive(const QString &zipPath, const QString &banksFolder,
                                        const std::function<void(int member, int members)> &progress = {});
