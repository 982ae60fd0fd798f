#pragma once
// The program's sound banks: the SoundFont files that every MIDI stream of
// the built-in synthesiser plays with. Each bank is looked for in the banks
// folder of the data folder, then beside the program; a bank that is not
// there is served by the system's General MIDI SoundFont (Debian's
// /usr/share/sounds/sf2/), so with no bank of our own the GM font is font 0
// (instruments) and font 1 (drum kits) alike.
//
// Thread: UI thread (start-up, options dialog, sound-pack installer).

#include "audio/midi/midi_api.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The bank files in font order: instruments, drum kits, and the optional pack.
inline constexpr std::array<const char *, 4> kSoundBankFiles = {"H_dataI.gsf2", "H_dataD.gsf2",
                                                                "H_dataB.gsf2", "H_dataOpalM.gsf2"};

// 2, or 4 with the optional pack.
extern int SoundBankCount;
// The four font records (font handle, preset, bank); a handle of 0 is no font.
extern std::array<audio::MidiFont, 4> SoundBankFonts;

// Loads the banks and makes them the default fonts of new MIDI streams. A
// bank that fails to load is reported ("Error loading internal sounds.
// Reinstall the app") and its place is taken by the GM font; false when no
// font at all could be loaded.
bool LoadSoundBanks();
// Frees the fonts and sets the four handles to 0.
void UnloadSoundBanks();
// Reads a bank file; an empty array on any failure, when it is not a
// SoundFont 2 bank or is over audio::kMaxSoundFontBytes (then not read).
// (Our banks are plain SoundFont 2 files.)
bool ReadBankFile(const QString &path, QByteArray &bytes);
// Starts reading the GM font on a worker thread, so that the start's
// LoadSoundBanks, which runs on the UI thread while the main window is
// built, finds its 6 MB already read. ReadBankFile takes the bytes when the
// file's size and time are still those read (else it reads it again);
// LoadSoundBanks drops them when no bank needed the GM font. Thread: UI.
void PrefetchGmSoundFont();
// Offers the download of the optional bank pack (a yes/no question that
// does not wait).
void SuondsDownloadQuestion();

// Where a bank file is found ("" when nowhere), and the GM font's path.
QString FindSoundBankFile(const QString &name);
QString GmSoundFontPath();

// Run after the banks loaded (the instrument-name tables are built there).
void SetSoundBanksLoadedHook(std::function<void()> hook);
bool SoundBanksLoadedHookInstalled();
// The bank-pack download the online part offers: whether it can run now (a
// web service is configured) and the window that runs it when the user
// accepts. The question is asked only while both are there and it can run.
struct SoundPackOffer {
    std::function<bool()> available;
    std::function<void()> open;
};
void SetSoundPackDownloadHook(SoundPackOffer hook);
bool SoundPackDownloadHookInstalled();

// Test hook: search these folders instead of the data folder and the
// program's folder, and use this GM font path ("" none); empty restores.
void SetSoundBankSearchForTests(const QStringList &folders, const QString &gmFont);
