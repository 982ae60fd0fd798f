#include "engine/soundbanks/sound_banks.h"

#include "common/bounded_read.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/texts.h"
#include "common/ui_thread.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <future>
#include <vector>

int SoundBankCount = 2;
std::array<audio::MidiFont, 4> SoundBankFonts{};

namespace {

constexpr char kBanksFolder[] = "banks";
const char *const kGmFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"};

std::function<void()> &loadedHook()
{
    static std::function<void()> hook;
    return hook;
}

SoundPackOffer &downloadHook()
{
    static SoundPackOffer hook;
    return hook;
}

bool downloadCanRun()
{
    const SoundPackOffer &d = downloadHook();
    return d.available && d.open && d.available();
}

struct TestSearch {
    bool active = false;
    QStringList folders;
    QString gmFont;
};

TestSearch &testSearch()
{
    static TestSearch s;
    return s;
}

QStringList searchFolders()
{
    if (testSearch().active)
        return testSearch().folders;
    QStringList folders;
    if (!DataFolder.isEmpty())
        folders << QDir(DataFolder).filePath(QString::fromLatin1(kBanksFolder));
    folders << PathBesideExe(QString());
    return folders;
}

// A bank file read ahead on a worker: the bytes with the size and time the
// file had before they were read.
struct Prefetched {
    QString path;
    qint64 size = -1;
    QDateTime modified;
    BoundedRead read = BoundedRead::Missing;
    QString why;
    QByteArray bytes;
};

std::future<Prefetched> &prefetch()
{
    static std::future<Prefetched> f;
    return f;
}

// The bytes read ahead for `path` when its file is unchanged since; the
// read ahead is over either way.
bool takePrefetched(const QString &path, BoundedRead &read, QString &why, QByteArray &bytes)
{
    if (!prefetch().valid())
        return false;
    Prefetched p = prefetch().get();
    if (p.path != path)
        return false;
    const QFileInfo now(path);
    if (!now.isFile() || now.size() != p.size || now.lastModified() != p.modified)
        return false;
    read = p.read;
    why = p.why;
    bytes = std::move(p.bytes);
    return true;
}

} // namespace

void PrefetchGmSoundFont()
{
    const QString path = GmSoundFontPath();
    if (path.isEmpty() || prefetch().valid())
        return;
    prefetch() = std::async(std::launch::async, [path] {
        Prefetched p;
        p.path = path;
        const QFileInfo before(path);
        p.size = before.size();
        p.modified = before.lastModified();
        p.read = ReadWholeFileBounded(path, audio::kMaxSoundFontBytes, p.bytes, &p.why);
        return p;
    });
}

QString FindSoundBankFile(const QString &name)
{
    for (const QString &folder : searchFolders()) {
        const QString path = FindFileInFolder(folder, name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString GmSoundFontPath()
{
    if (testSearch().active)
        return testSearch().gmFont;
    for (const char *path : kGmFonts)
        if (QFileInfo::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

bool ReadBankFile(const QString &path, QByteArray &bytes)
{
    QString why;
    BoundedRead read = BoundedRead::Missing;
    if (!takePrefetched(path, read, why, bytes))
        read = ReadWholeFileBounded(path, audio::kMaxSoundFontBytes, bytes, &why);
    if (read == BoundedRead::TooLarge)
        LogText(QStringLiteral("sound bank not read"), path + QStringLiteral(": ") + why);
    if (read != BoundedRead::Ok || bytes.size() < 12 || !bytes.startsWith("RIFF") ||
        bytes.mid(8, 4) != "sfbk") {
        bytes.clear();
        return false;
    }
    return true;
}

void UnloadSoundBanks()
{
    VONLIRA_ASSERT_UI_THREAD();
    std::vector<quint32> freed;
    for (audio::MidiFont &f : SoundBankFonts) {
        if (f.font && std::find(freed.begin(), freed.end(), f.font) == freed.end()) {
            audio::midiFontUnload(f.font, -1, -1);
            audio::midiFontFree(f.font);
            freed.push_back(f.font);
        }
        f = audio::MidiFont{0, -1, 0};
    }
    audio::midiStreamSetFonts(0, {});
}

void SuondsDownloadQuestion()
{
    Prompter *p = CurrentPrompter();
    const QString text =
        LngText("LngDownloadOpalSoundBank",
                "Download OPAL GOLD sound bank?\r\nIf you choose 'NO' basic Vonlira Synth Engine "
                "sounds will be used.");
    if (!p) {
        LogText(QStringLiteral("SuondsDownloadQuestion"), text);
        return;
    }
    p->askYesNo(text, [](bool yes) {
        if (yes && downloadHook().open)
            downloadHook().open();
    });
}

namespace {

// Four banks when the optional pair is installed, else two (and, unless it
// cannot work, the offer to download the pair). Without our own synthesiser
// the count stays as it is.
void settleBankCount()
{
    if (!USE_VSE)
        return;
    if (!FindSoundBankFile(QString::fromLatin1(kSoundBankFiles[2])).isEmpty() &&
        !FindSoundBankFile(QString::fromLatin1(kSoundBankFiles[3])).isEmpty()) {
        SoundBankCount = 4;
        return;
    }
    SoundBankCount = 2;
    USE_SOUND_REMAP = false;
    // Asked only when its Yes can work: without a web service there is
    // nothing to download from.
    if (!EmbeddedMode && downloadCanRun())
        SuondsDownloadQuestion();
}

// Opens the banks into SoundBankFonts: ours where they are, the GM font
// (read once) in the place of one that is missing or broken. True when a
// bank of ours was there but did not open.
bool openBankFonts()
{
    bool failed = false;
    quint32 gmFont = 0;
    bool gmTried = false;
    const auto fallback = [&]() -> quint32 {
        if (!gmTried) {
            gmTried = true;
            QByteArray bytes;
            const QString gm = GmSoundFontPath();
            if (!gm.isEmpty() && ReadBankFile(gm, bytes))
                gmFont = audio::midiFontInitMemory(bytes);
        }
        return gmFont;
    };
    for (int i = 0; i < SoundBankCount; ++i) {
        quint32 font = 0;
        const QString path = FindSoundBankFile(QString::fromLatin1(kSoundBankFiles[static_cast<size_t>(i)]));
        if (!path.isEmpty()) {
            QByteArray bytes;
            if (ReadBankFile(path, bytes))
                font = audio::midiFontInitMemory(bytes);
            if (!font) {
                LogText(QStringLiteral("Sound bank not loaded"), path);
                failed = true;
            }
        }
        if (!font)
            font = fallback();
        SoundBankFonts[static_cast<size_t>(i)] = audio::MidiFont{font, -1, 0};
    }
    // A GM font read ahead that no bank needed.
    if (prefetch().valid())
        prefetch() = {};
    return failed;
}

// Gives the opened banks to the synthesisers and loads each font once;
// the message when some did not open. False when none did.
bool installBankFonts(bool failed)
{
    std::vector<audio::MidiFont> fonts;
    for (int i = 0; i < SoundBankCount; ++i)
        if (SoundBankFonts[static_cast<size_t>(i)].font)
            fonts.push_back(SoundBankFonts[static_cast<size_t>(i)]);
    if (failed || static_cast<int>(fonts.size()) < SoundBankCount) {
        // The program carries on with what did load.
        ShowInfoMessage(LngText("LngErrorLoadingSounds", "Error loading internal sounds. Reinstall the app"));
    }
    if (fonts.empty())
        return false;
    audio::midiStreamSetFonts(0, fonts);
    std::vector<quint32> loaded;
    for (int i = 0; i < SoundBankCount; ++i) {
        const quint32 font = SoundBankFonts[static_cast<size_t>(i)].font;
        if (!font)
            continue;
        if (std::find(loaded.begin(), loaded.end(), font) != loaded.end() ||
            audio::midiFontLoad(font, -1, -1)) {
            loaded.push_back(font);
            LogInt(QStringLiteral("Sfload OK"), i);
        }
    }
    return true;
}

} // namespace

bool LoadSoundBanks()
{
    VONLIRA_ASSERT_UI_THREAD();
    UnloadSoundBanks();
    settleBankCount();
    const bool failed = openBankFonts();
    if (!USE_VSE)
        return true;
    if (!installBankFonts(failed))
        return false;
    if (loadedHook())
        loadedHook()();
    return true;
}

void SetSoundBanksLoadedHook(std::function<void()> hook)
{
    loadedHook() = std::move(hook);
}

bool SoundBanksLoadedHookInstalled()
{
    return static_cast<bool>(loadedHook());
}

void SetSoundPackDownloadHook(SoundPackOffer hook)
{
    downloadHook() = std::move(hook);
}

bool SoundPackDownloadHookInstalled()
{
    return downloadHook().available && downloadHook().open;
}

void SetSoundBankSearchForTests(const QStringList &folders, const QString &gmFont)
{
    TestSearch &s = testSearch();
    s.active = !folders.isEmpty() || !gmFont.isEmpty();
    s.folders = folders;
    s.gmFont = gmFont;
}
