/*
 * Converts between the global options and the plain control values of a dialog, page by page.
 * OptionsToControls runs one show function per page over a fresh struct; ControlsToOptions runs
 * the matching store functions over the struct that comes back. Where indexIn finds no entry it
 * gives -1, and the store helpers skip -1, so an option its list cannot show survives an apply.
 * Slider and number-box values are clamped in both directions instead. A page's show and store
 * functions must keep the same pairing and offsets, or applying an untouched dialog would change
 * options.
 */
#include "shell/mainwindow/options_dialog_values.h"

#include <algorithm>
#include <cmath>

namespace {

// The entry that shows `value` in a list of `count` entries numbered from 0.
int indexIn(qint64 value, int count)
{
    // The test runs on the 64-bit value before it is narrowed to int, so a huge unsigned number
    // fails the upper bound instead of being cut to a small one. With count 5, values 0 to 4 pass
    // and 5 gives -1; with count 0 every value gives -1.
    return value >= 0 && value < count ? static_cast<int>(value) : -1;
}

// Stores a list's index into an option; a list with no selection keeps it.
template <typename T> void storeIndex(T &option, int index, int offset = 0)
{
    // The offset undoes the shift made when the page was shown: index 0 stores -100 with offset
    // -100, and 3 with offset 3. Only the lower end is tested, so the index must come from a list
    // of the expected length.
    if (index >= 0)
        option = static_cast<T>(index + offset);
}

// The scroll time of a list entry; an index that is none of the list's
// (no selection) keeps the option's value.
template <typename T> void storeScrollTime(T &option, int index)
{
    // Unlike storeIndex, this stores the time found at the index, so the upper bound also guards
    // the array access.
    if (index >= 0 && index < static_cast<int>(ScrollTimeChoices.size()))
        option = static_cast<T>(ScrollTimeChoices[static_cast<size_t>(index)]);
}

// Both ends are included: sizes(10, 60) gives 51 texts, "10" first and "60" last.
QStringList sizes(int from, int to)
{
    QStringList list;
    for (int s = from; s <= to; ++s)
        list << QString::number(s);
    return list;
}

// Matches by decimal text, so only an exact size is found. In the lyric list 18 gives index 8; 61
// gives -1, which storeSongBookSize later skips.
int sizeIndex(const QStringList &list, quint32 size)
{
    return static_cast<int>(list.indexOf(QString::number(size)));
}

// The fallback serves only an entry whose text is no number. A missing selection leaves the option
// alone and never reaches it.
void storeSongBookSize(quint32 &option, const QStringList &list, int index, quint32 fallback)
{
    if (index >= 0 && index < list.size())
        option = SongBookSizeFromText(list.at(index), fallback);
}

} // namespace

QStringList SongBookLyricSizes()
{
    return sizes(10, 60);
}

QStringList SongBookChordSizes()
{
    return sizes(8, 48);
}

// The entry order differs from the numeric order: 1 is entry 1, -1 is entry 2 and everything else
// is entry 0. A value such as 5 therefore shows as entry 0, and applying the dialog stores 0 in
// its place.
int ChordNotationIndex(qint32 notation)
{
    if (notation == 1)
        return 1;
    if (notation == -1)
        return 2;
    return 0;
}

// Reverses ChordNotationIndex for entries 0 to 2. Any other index, -1 included, gives 0, so a
// caller that wants to keep the option must test for a selection first.
qint32 ChordNotationValue(int index)
{
    if (index == 1)
        return 1;
    if (index == 2)
        return -1;
    return 0;
}

// Times are not rounded to the nearest choice. An unlisted one gives -1, which makes
// storeScrollTime keep the option.
int ScrollTimeIndex(quint32 ms)
{
    const auto it = std::find(ScrollTimeChoices.begin(), ScrollTimeChoices.end(), ms);
    return it == ScrollTimeChoices.end() ? -1 : static_cast<int>(it - ScrollTimeChoices.begin());
}

// Never returns -1: an unlisted size such as 800 shows entry 4, and applying that entry stores
// 1024.
int VideoSizeIndex(qint32 size)
{
    const auto it = std::find(kVideoSizeChoices.begin(), kVideoSizeChoices.end(), size);
    return it == kVideoSizeChoices.end() ? kVideoSizeFallbackIndex
                                         : static_cast<int>(it - kVideoSizeChoices.begin());
}

qint32 VideoSizeValue(int index)
{
    // The range test covers both -1 and an index past the end, so the array is read only inside
    // its bounds: 6 gives 1920, while 7 gives the fallback 1024.
    return index >= 0 && index < static_cast<int>(kVideoSizeChoices.size())
               ? kVideoSizeChoices[static_cast<size_t>(index)]
               : kVideoSizeChoices[kVideoSizeFallbackIndex];
}

// Works like VideoSizeIndex: 24 is entry 3, while 25 is not listed and shows entry 7, which is 60.
int VideoFpsIndex(qint32 fps)
{
    const auto it = std::find(kVideoFpsChoices.begin(), kVideoFpsChoices.end(), fps);
    return it == kVideoFpsChoices.end() ? kVideoFpsFallbackIndex
                                        : static_cast<int>(it - kVideoFpsChoices.begin());
}

qint32 VideoFpsValue(int index)
{
    return index >= 0 && index < static_cast<int>(kVideoFpsChoices.size())
               ? kVideoFpsChoices[static_cast<size_t>(index)]
               : kVideoFpsChoices[kVideoFpsFallbackIndex];
}

quint32 SongBookSizeFromText(const QString &text, quint32 fallback)
{
    bool ok = false;
    // toUInt clears ok for empty, negative, too large or partly numeric text, so " 18 " gives 18
    // but "18pt" gives the fallback. A number outside the song-book lists is returned as it is,
    // without clamping.
    const uint size = text.trimmed().toUInt(&ok);
    return ok ? size : fallback;
}

namespace {

// The general page from the options.
void showGeneralPage(OptionsDialogValues &v)
{
    v.stopPlaylist = STOP_PLAYLIST;
    v.fullscreenMixer = FULLSCREEN_MIXER;
    v.controlsSize = indexIn(CONTROLS_SIZE, kControlSizeEntries);
    v.autoFullscreen = AUTO_FULLSCREEN;
    v.showNextFullscreen = SHOW_NEXTFLSCR;
    v.fxAnimation = FX_ANIMATION;
    v.showTimeFullscreen = SHOW_TIMEFLSCR;
    // The option's value is itself the index, so 0 to 10 select an entry and 11 shows no
    // selection.
    v.waitSeconds = indexIn(WAIT_BEFORE, kWaitEntries);
    v.waitAlways = WAIT_ALWAYS;
    v.disableAutostart = NO_AUTOSTART;
    v.progressMelody = USE_PROGRESS_MELODY;
    v.dontHideSongList = DONT_HIDE_SONGLIST;
}

// The general page into the options.
void storeGeneralPage(const OptionsDialogValues &v)
{
    STOP_PLAYLIST = v.stopPlaylist;
    FULLSCREEN_MIXER = v.fullscreenMixer;
    storeIndex(CONTROLS_SIZE, v.controlsSize);
    AUTO_FULLSCREEN = v.autoFullscreen;
    SHOW_NEXTFLSCR = v.showNextFullscreen;
    FX_ANIMATION = v.fxAnimation;
    SHOW_TIMEFLSCR = v.showTimeFullscreen;
    storeIndex(WAIT_BEFORE, v.waitSeconds);
    WAIT_ALWAYS = v.waitAlways;
    NO_AUTOSTART = v.disableAutostart;
    USE_PROGRESS_MELODY = v.progressMelody;
    DONT_HIDE_SONGLIST = v.dontHideSongList;
}

// The MIDI page from the options.
void showMidiPage(OptionsDialogValues &v, int midiPortCount, int openMidiPort)
{
    v.turboStart = FAST_START;
    v.turboAudio = FAST_AUDIO;
    v.melodyMute = TR4_OFF;
    v.melodyTrack = indexIn(TR4_NUMT, kMelodyTrackEntries);
    v.bankInfo = SHOW_BANK;
    v.soundRemap = USE_SOUND_REMAP;
    v.autoMfx = USE_AUTO_MFX;
    v.midiFx = MIDI_FX;
    v.useSynth = USE_VSE;
    // An open port takes precedence even when it lies outside the list: the result is then no
    // selection, not the stored port. Applying the dialog writes the shown port to MIDIOUTINDEX.
    v.midiOut = indexIn(openMidiPort >= 0 ? openMidiPort : MIDIOUTINDEX, midiPortCount);
    // Moves -100..100 onto entries 0..200, with 0 at entry 100. Widening before the addition keeps
    // an extreme value from overflowing, so it reaches the range test intact.
    v.fineTune = indexIn(static_cast<qint64>(FINE_PITCH) + 100, kFineTuneEntries);
    v.drumFxMode = indexIn(VSE_DRUMFX_MODE, kDrumFxEntries);
}

// The MIDI page into the options.
void storeMidiPage(const OptionsDialogValues &v)
{
    FAST_START = v.turboStart;
    FAST_AUDIO = v.turboAudio;
    TR4_OFF = v.melodyMute;
    storeIndex(TR4_NUMT, v.melodyTrack);
    SHOW_BANK = v.bankInfo;
    USE_SOUND_REMAP = v.soundRemap;
    USE_AUTO_MFX = v.autoMfx;
    MIDI_FX = v.midiFx;
    USE_VSE = v.useSynth;
    // A port list with no selection keeps the port chosen before.
    storeIndex(MIDIOUTINDEX, v.midiOut);
    // The reverse of the shift in showMidiPage: entry 0 stores -100, entry 200 stores 100.
    storeIndex(FINE_PITCH, v.fineTune, -100);
    storeIndex(VSE_DRUMFX_MODE, v.drumFxMode);
}

// The karaoke and chords page from the options.
void showKaraokePage(OptionsDialogValues &v)
{
    v.chordBar = indexIn(CHORD_BAR_SIZE, kChordBarEntries);
    // Entries 0 to 5 stand for 3 to 8 chords. The subtraction is done in signed 64 bits, so a
    // stored 2 becomes -1 and shows no selection.
    v.chordCells = indexIn(static_cast<qint64>(CHORD_BAR_CHORDNUM) - 3, kChordCellEntries);
    v.chordNotation = ChordNotationIndex(CHANGE_CHORD_NOTATION);
    v.progressChords = USE_PROGRESS_CHORDS;
    v.karDisplay = indexIn(KAR_MODE_LINES, kKarDisplayEntries);
    v.scrollSpeed = ScrollTimeIndex(KAR_SCROLL_TIME);
    v.karDisplayMonitor = indexIn(KARMONITOR_MODE_LINES, kKarDisplayEntries);
    v.scrollSpeedMonitor = ScrollTimeIndex(KARMONITOR_SCROLL_TIME);
    // Colours travel as raw values, not list indexes, so every stored value passes through both
    // directions unchanged.
    v.foreColour = FORESYNCCOLOR;
    v.backColour = BACKCOLORACTIVE;
    v.inactiveColour = BACKCOLORUNACTIVE;
    v.bold = KAR_BOLD;
    v.centered = CENTERED_KARAOKE;
    v.shadows = KAR_SHADOWS;
    v.karSize = indexIn(KARAOKE_SIZE_MAIN, kKarSizeEntries);
    v.karSizeExt = indexIn(KARAOKE_SIZE_EXT, kKarSizeEntries);
    v.chordsCalculation = indexIn(CHORDS_CALCULATION, kChordsCalcEntries);
    v.chordsColour = CHORD_BAR_FORECOLOR;
    // The option named for the back colour holds the current chord's colour; storeKaraokePage has
    // to keep the same pairing.
    v.currentChordColour = CHORD_BAR_BACKCOLOR;
    v.bookLyricsSize = sizeIndex(SongBookLyricSizes(), SONGBOOK_LYRSIZE);
    v.bookChordsSize = sizeIndex(SongBookChordSizes(), SONGBOOK_CHORDSIZE);
    v.songBookMainScreen = SONGBOOKMODE_MAINSCREEN;
}

// The karaoke and chords page into the options.
void storeKaraokePage(const OptionsDialogValues &v)
{
    storeIndex(CHORD_BAR_SIZE, v.chordBar);
    storeIndex(CHORD_BAR_CHORDNUM, v.chordCells, 3);
    // ChordNotationValue answers 0 for -1, so without this test a list with no selection would
    // reset the notation.
    if (v.chordNotation >= 0)
        CHANGE_CHORD_NOTATION = ChordNotationValue(v.chordNotation);
    USE_PROGRESS_CHORDS = v.progressChords;
    storeIndex(KAR_MODE_LINES, v.karDisplay);
    storeScrollTime(KAR_SCROLL_TIME, v.scrollSpeed);
    storeIndex(KARMONITOR_MODE_LINES, v.karDisplayMonitor);
    storeScrollTime(KARMONITOR_SCROLL_TIME, v.scrollSpeedMonitor);
    FORESYNCCOLOR = v.foreColour;
    BACKCOLORACTIVE = v.backColour;
    BACKCOLORUNACTIVE = v.inactiveColour;
    KAR_BOLD = v.bold;
    CENTERED_KARAOKE = v.centered;
    KAR_SHADOWS = v.shadows;
    storeIndex(KARAOKE_SIZE_MAIN, v.karSize);
    storeIndex(KARAOKE_SIZE_EXT, v.karSizeExt);
    storeIndex(CHORDS_CALCULATION, v.chordsCalculation);
    CHORD_BAR_FORECOLOR = v.chordsColour;
    CHORD_BAR_BACKCOLOR = v.currentChordColour;
    // The index counts into the same generated list that showKaraokePage searched, so both sides
    // must call the same list function: lyric index 8 reads "18" back.
    storeSongBookSize(SONGBOOK_LYRSIZE, SongBookLyricSizes(), v.bookLyricsSize, kSongBookLyricsFallback);
    storeSongBookSize(SONGBOOK_CHORDSIZE, SongBookChordSizes(), v.bookChordsSize, kSongBookChordsFallback);
    SONGBOOKMODE_MAINSCREEN = v.songBookMainScreen;
}

// The pictures and song-list page from the options.
void showSongListPage(OptionsDialogValues &v)
{
    v.backStyle = indexIn(BACK_STYLE, kBackStyleEntries);
    v.pictureMode = indexIn(PIC_STRETCHMODE, kPictureModeEntries);
    // Compared as unsigned, so a stored 0 shows as 10 and anything above 100 as 100. Applying the
    // dialog then stores the limited value.
    v.opacity = static_cast<int>(std::clamp<quint32>(PIC_OPACITY, kOpacityMin, kOpacityMax));
    v.monochromatic = SONGLIST_MONOCHROMATIC;
    v.songListSize = indexIn(SONGLIST_SIZE, kSongListSizeEntries);
    v.highlightOrphans = HIGHLIGHT_ORPHANS;
    v.songListPosition = SONGLIST_BOTTOM ? 1 : 0;
    v.rows = std::clamp<qint32>(SONGLIST_ROWS, kRowsMin, kRowsMax);
    v.columns = std::clamp<qint32>(SONGLIST_COLS, kColumnsMin, kColumnsMax);
    v.playedSongs = indexIn(COLORA_ESEGUITE_MODE, kPlayedSongsEntries);
    v.disableDragSort = DISABLE_SONGLIST_DRAGSORT;
}

// The pictures and song-list page into the options.
void storeSongListPage(const OptionsDialogValues &v)
{
    storeIndex(BACK_STYLE, v.backStyle);
    storeIndex(PIC_STRETCHMODE, v.pictureMode);
    PIC_OPACITY = static_cast<quint32>(std::clamp(v.opacity, kOpacityMin, kOpacityMax));
    SONGLIST_MONOCHROMATIC = v.monochromatic;
    storeIndex(SONGLIST_SIZE, v.songListSize);
    HIGHLIGHT_ORPHANS = v.highlightOrphans;
    // Without this test an index of -1 would compare unequal to 1 and store false.
    if (v.songListPosition >= 0)
        SONGLIST_BOTTOM = v.songListPosition == 1;
    SONGLIST_ROWS = std::clamp(v.rows, kRowsMin, kRowsMax);
    SONGLIST_COLS = std::clamp(v.columns, kColumnsMin, kColumnsMax);
    storeIndex(COLORA_ESEGUITE_MODE, v.playedSongs);
    DISABLE_SONGLIST_DRAGSORT = v.disableDragSort;
}

// The audio page from the options.
void showAudioPage(OptionsDialogValues &v, const std::array<TOutRouting, 4> &liveRouting,
                   int audioDeviceCount)
{
    v.audioOut = indexIn(ID_AUDIODEVICE, audioDeviceCount);
    v.audioMode = indexIn(METROAUDIO_MODE, kAudioModeEntries);
    v.secondAudioMode = indexIn(SECONDAUDIO_MODE, kSecondAudioModeEntries);
    v.buffer = std::clamp<qint32>(MAIN_BUFFER, kBufferMin, kBufferMax);
    // Shows the routing passed in, while storeAudioPage writes to AUDIO_OUTPUTS. Applying the
    // dialog thus copies the routing in use into the options, even when the user touched nothing.
    for (size_t i = 0; i < liveRouting.size(); ++i) {
        v.outDevice[i] = indexIn(liveRouting[i].AudioOutID, audioDeviceCount);
        v.outMode[i] = indexIn(liveRouting[i].PanMode, kOutModeEntries);
    }
    v.preCue = indexIn(CUE_OUT, kPreCueEntries);
}

// The audio page into the options.
void storeAudioPage(const OptionsDialogValues &v)
{
    storeIndex(ID_AUDIODEVICE, v.audioOut);
    storeIndex(METROAUDIO_MODE, v.audioMode);
    storeIndex(SECONDAUDIO_MODE, v.secondAudioMode);
    MAIN_BUFFER = std::clamp(v.buffer, kBufferMin, kBufferMax);
    // outDevice and outMode hold four entries, so AUDIO_OUTPUTS must not be longer. An output with
    // no selection keeps its stored device or mode.
    for (size_t i = 0; i < AUDIO_OUTPUTS.size(); ++i) {
        storeIndex(AUDIO_OUTPUTS[i].AudioOutID, v.outDevice[i]);
        storeIndex(AUDIO_OUTPUTS[i].PanMode, v.outMode[i]);
    }
    storeIndex(CUE_OUT, v.preCue);
}

// The video page from the options.
void showVideoPage(OptionsDialogValues &v)
{
    v.videoLegacy = VIDEO_LEGACY_MODE;
    v.videoKeepRatio = VIDEO_KEEP_RATIO;
    v.videoSize = VideoSizeIndex(VIDEO_MAX_RESOLUTION);
    v.videoFps = VideoFpsIndex(VIDEO_MAX_FPS);
    v.avSync = std::clamp<qint32>(VIDEO_AUDIODELAY, kAvSyncMin, kAvSyncMax);
}

// The video page into the options.
void storeVideoPage(const OptionsDialogValues &v)
{
    VIDEO_KEEP_RATIO = v.videoKeepRatio;
    // No selection test is needed for the size and the rate: both helpers always return a listed
    // value, so -1 overwrites the option with the fallback.
    VIDEO_MAX_RESOLUTION = VideoSizeValue(v.videoSize);
    VIDEO_MAX_FPS = VideoFpsValue(v.videoFps);
    VIDEO_AUDIODELAY = std::clamp(v.avSync, kAvSyncMin, kAvSyncMax);
}

} // namespace

OptionsDialogValues OptionsToControls(const std::array<TOutRouting, 4> &liveRouting, int audioDeviceCount,
                                      int midiPortCount, int openMidiPort)
{
    // Starts from the struct's defaults. Each page function fills its own fields and reads none
    // that another page filled, so their order does not matter.
    OptionsDialogValues v;
    showGeneralPage(v);
    showMidiPage(v, midiPortCount, openMidiPort);
    showKaraokePage(v);
    showSongListPage(v);
    showAudioPage(v, liveRouting, audioDeviceCount);
    showVideoPage(v);
    return v;
}

void ControlsToOptions(const OptionsDialogValues &v)
{
    storeGeneralPage(v);
    storeMidiPage(v);
    storeKaraokePage(v);
    storeSongListPage(v);
    storeAudioPage(v);
    storeVideoPage(v);
}
