/*
 * Keeps the program's settings in globals and moves them between memory and a JSON file. The table
 * kOptions ties each key to its variable, and the loops for defaults, reading, range checks and
 * writing all walk it. A load assigns the defaults first, lets the file overwrite what it holds in
 * the right type, then resets values outside their range. When the file cannot be used, the
 * defaults stay and, unless the file was too large, are written out at once. The touch probe and
 * the folder paths have to be in place before a load, because the defaults consult them at that
 * moment.
 */
#include "common/options.h"

#include "common/ansi_codec.h"
#include "common/atomic_write.h"
#include "common/bounded_read.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/paths.h"
#include "common/texts.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

// These initial values are only placeholders until SetDefaultOptions or LOAD_OPTIONS runs:
// MAIN_VOLUME is 0 here, but its default in the table is 80. A new option needs a global here, an
// extern in the header, a table row and a higher kOptionCount.
bool FULLSCREEN_MIXER = false;
bool FULLSCREEN_SONGLIST = false;
quint32 KARAOKE_SIZE_MAIN = 0;
quint32 SONGLIST_SIZE = 0;
quint32 CONTROLS_SIZE = 0;
bool FAST_START = false;
bool FAST_AUDIO = false;
bool STOP_PLAYLIST = false;
bool CENTERED_KARAOKE = false;
bool AUTO_FULLSCREEN = false;
bool KAR_SHADOWS = false;
bool KAR_BOLD = false;
quint32 MAIN_VOLUME = 0;
bool SHOW_NEXTFLSCR = false;
bool SHOW_TIMEFLSCR = false;
bool FX_ANIMATION = false;
quint32 KAR_MODE_LINES = 0;
bool TR4_OFF = false;
qint32 TR4_NUMT = 0;
qint32 MAIN_BUFFER = 0;
bool MIDI_FX = false;
quint32 BACK_STYLE = 0;
quint32 PIC_STRETCHMODE = 0;
quint32 PIC_OPACITY = 0;
quint32 WAIT_BEFORE = 0;
bool WAIT_ALWAYS = false;
quint32 CHORD_BAR_SIZE = 0;
bool NO_AUTOSTART = false;
float TEXT_ZOOM = 0;
bool DONTSHOW_INFOFORM = false;
bool USE_VSE = false;
qint32 MIDIOUTINDEX = 0;
bool SHOW_BANK = false;
qint32 CHANGE_CHORD_NOTATION = 0;
bool USE_AUTO_MFX = false;
bool USE_PROGRESS_MELODY = false;
quint8 PLAYNEXT_MODE = 0;
qint32 METROAUDIO_MODE = 0;
bool USE_SOUND_REMAP = false;
qint32 FINE_PITCH = 0;
quint32 BACKCOLORACTIVE = 0;
quint32 BACKCOLORUNACTIVE = 0;
quint32 FORESYNCCOLOR = 0;
bool SONGLIST_MONOCHROMATIC = false;
qint16 ID_AUDIODEVICE = 0;
bool USE_CHORD_ANIMATION = false;
quint32 CHORD_BAR_CHORDNUM = 0;
bool USE_PROGRESS_CHORDS = false;
bool MIXER_ANIMATION = false;
bool HIGHLIGHT_ORPHANS = false;
quint32 KARMONITOR_MODE_LINES = 0;
bool CHECK_ALLDB = false;
quint32 KAR_SCROLL_TIME = 0;
quint32 KARMONITOR_SCROLL_TIME = 0;
qint16 SECONDAUDIO_MODE = 0;
qint16 VSE_DRUMFX_MODE = 0;
quint32 BACK_VOLUME = 0;
bool BACKTRACK_RESUME = false;
bool DONT_HIDE_SONGLIST = false;
bool SONGLIST_BOTTOM = false;
qint32 SONGLIST_ROWS = 0;
qint32 SONGLIST_COLS = 0;
bool CHECK_EXTDB = false;
qint32 CHORDS_CALCULATION = 0;
quint32 KARAOKE_SIZE_EXT = 0;
bool DISABLE_SONGLIST_DRAGSORT = false;
std::array<TOutRouting, 4> AUDIO_OUTPUTS;
qint32 CUE_OUT = 0;
quint32 CHORD_BAR_BACKCOLOR = 0;
quint32 CHORD_BAR_FORECOLOR = 0;
quint32 SONGBOOK_LYRSIZE = 0;
quint32 SONGBOOK_CHORDSIZE = 0;
quint32 HISTORY_MODE_SAVE = 0;
bool SONGBOOKMODE_MAINSCREEN = false;
qint32 KAREDITORFBLOCKSIZE = 0;
qint32 KAREDITORFSYNCROSIZE = 0;
qint32 VIDEO_AUDIODELAY = 0;
qint32 COLORA_ESEGUITE_MODE = 0;
bool VIDEO_KEEP_RATIO = false;
qint32 VIDEO_MAX_RESOLUTION = 0;
qint32 VIDEO_MAX_FPS = 0;
bool VIDEO_LEGACY_MODE = false;
bool LOG_ON = false;
QString IMAGE_PERC;
QString F10_CURRENTNAME;
QString WSYNCROPATH;

// Not in the option table, so it is neither loaded nor saved, and SetDefaultOptions leaves it
// alone.
bool EmbeddedMode = false;

namespace {

// The file holds 86 options and a few paths, some kilobytes: a file over
// 1 MiB is no options file, and is neither read nor written over.
constexpr qint64 kMaxOptionsFileBytes = 1024 * 1024;

// Tells the code which C++ type stands behind OptionDesc::var. The casts are unchecked, so the tag
// has to match the declared type of the global exactly: OptInt on a qint16 would write past the
// variable. The four integer tags share the default branches of the switches below and go through
// storeInteger and loadedInteger.
enum OptType { OptBool, OptUInt, OptInt, OptInt16, OptByte, OptReal, OptString, OptOutputs };
// Where a default comes from: DefaultValue takes it from the row, NoDefault leaves the variable as
// it is, DefaultTouch asks the touch probe, and DefaultImported copies ImportedSongsFolder. The
// last two are worked out at each call, not when the table is built.
enum DefaultKind { DefaultValue, NoDefault, DefaultTouch, DefaultImported };

// One row per option. The min and max fields count only when ranged is true, and both ends are
// allowed: the FINE_PITCH row accepts -100 to 100. Ranges work for the integer types only, because
// loadedInteger gives 0 for the others.
struct OptionDesc {
    const char *key;
    OptType type;
    void *var;
    DefaultKind defaultKind;
    // A double holds every 32-bit integer exactly, so colours such as 0xFFFFFAFA and negative
    // defaults such as -1 both fit in this one field. For a Boolean, anything but 0 means true.
    double number;    // default of numeric and Boolean options
    const char *text; // default of string options
    bool ranged = false;
    qint64 min = 0;
    qint64 max = 0;
};

// The 86 options in file order.
const OptionDesc kOptions[] = {
    {"FULLSCREEN_MIXER", OptBool, &FULLSCREEN_MIXER, DefaultValue, 0, ""},
    {"FULLSCREEN_SONGLIST", OptBool, &FULLSCREEN_SONGLIST, DefaultValue, 0, ""},
    {"KARAOKE_SIZE_MAIN", OptUInt, &KARAOKE_SIZE_MAIN, DefaultValue, 3, ""},
    {"SONGLIST_SIZE", OptUInt, &SONGLIST_SIZE, DefaultValue, 2, ""},
    {"CONTROLS_SIZE", OptUInt, &CONTROLS_SIZE, DefaultValue, 1, ""},
    {"FAST_START", OptBool, &FAST_START, DefaultValue, 1, ""},
    {"FAST_AUDIO", OptBool, &FAST_AUDIO, DefaultValue, 1, ""},
    {"STOP_PLAYLIST", OptBool, &STOP_PLAYLIST, DefaultValue, 0, ""},
    {"CENTERED_KARAOKE", OptBool, &CENTERED_KARAOKE, DefaultValue, 1, ""},
    {"AUTO_FULLSCREEN", OptBool, &AUTO_FULLSCREEN, DefaultValue, 0, ""},
    {"KAR_SHADOWS", OptBool, &KAR_SHADOWS, DefaultValue, 0, ""},
    {"KAR_BOLD", OptBool, &KAR_BOLD, DefaultValue, 1, ""},
    {"MAIN_VOLUME", OptUInt, &MAIN_VOLUME, DefaultValue, 80, ""},
    {"SHOW_NEXTFLSCR", OptBool, &SHOW_NEXTFLSCR, DefaultValue, 1, ""},
    {"SHOW_TIMEFLSCR", OptBool, &SHOW_TIMEFLSCR, DefaultValue, 1, ""},
    {"FX_ANIMATION", OptBool, &FX_ANIMATION, DefaultValue, 0, ""},
    {"KAR_MODE_LINES", OptUInt, &KAR_MODE_LINES, DefaultValue, 3, "", true, 0, 3},
    {"TR4_OFF", OptBool, &TR4_OFF, DefaultValue, 0, ""},
    {"TR4_NUMT", OptInt, &TR4_NUMT, DefaultValue, 3, "", true, 0, 15},
    {"MAIN_BUFFER", OptInt, &MAIN_BUFFER, DefaultValue, 100, ""},
    {"MIDI_FX", OptBool, &MIDI_FX, DefaultValue, 1, ""},
    {"BACK_STYLE", OptUInt, &BACK_STYLE, DefaultValue, 5, ""},
    {"PIC_STRETCHMODE", OptUInt, &PIC_STRETCHMODE, DefaultValue, 1, ""},
    {"PIC_OPACITY", OptUInt, &PIC_OPACITY, DefaultValue, 60, ""},
    {"WAIT_BEFORE", OptUInt, &WAIT_BEFORE, DefaultValue, 0, ""},
    {"WAIT_ALWAYS", OptBool, &WAIT_ALWAYS, DefaultValue, 0, ""},
    {"CHORD_BAR_SIZE", OptUInt, &CHORD_BAR_SIZE, DefaultValue, 2, ""},
    {"NO_AUTOSTART", OptBool, &NO_AUTOSTART, DefaultValue, 0, ""},
    {"TEXT_ZOOM", OptReal, &TEXT_ZOOM, DefaultValue, 1.0, ""},
    {"DONTSHOW_INFOFORM", OptBool, &DONTSHOW_INFOFORM, DefaultValue, 1, ""},
    {"USE_VSE", OptBool, &USE_VSE, DefaultValue, 1, ""},
    {"MIDIOUTINDEX", OptInt, &MIDIOUTINDEX, DefaultValue, -1, ""},
    {"SHOW_BANK", OptBool, &SHOW_BANK, NoDefault, 0, ""},
    {"CHANGE_CHORD_NOTATION", OptInt, &CHANGE_CHORD_NOTATION, DefaultValue, 0, ""},
    {"USE_AUTO_MFX", OptBool, &USE_AUTO_MFX, DefaultValue, 1, ""},
    {"USE_PROGRESS_MELODY", OptBool, &USE_PROGRESS_MELODY, DefaultValue, 1, ""},
    {"PLAYNEXT_MODE", OptByte, &PLAYNEXT_MODE, DefaultValue, 2, "", true, 0, 4},
    {"METROAUDIO_MODE", OptInt, &METROAUDIO_MODE, DefaultValue, 0, "", true, 0, 6},
    {"USE_SOUND_REMAP", OptBool, &USE_SOUND_REMAP, DefaultValue, 1, ""},
    {"FINE_PITCH", OptInt, &FINE_PITCH, DefaultValue, 0, "", true, -100, 100},
    {"BACKCOLORACTIVE", OptUInt, &BACKCOLORACTIVE, DefaultValue, 0xFFFFFAFA, ""},
    {"BACKCOLORUNACTIVE", OptUInt, &BACKCOLORUNACTIVE, DefaultValue, 0xFF808080, ""},
    {"FORESYNCCOLOR", OptUInt, &FORESYNCCOLOR, DefaultValue, 0xFFFF0000, ""},
    {"SONGLIST_MONOCHROMATIC", OptBool, &SONGLIST_MONOCHROMATIC, DefaultValue, 0, ""},
    {"ID_AUDIODEVICE", OptInt16, &ID_AUDIODEVICE, DefaultValue, 1, ""},
    {"USE_CHORD_ANIMATION", OptBool, &USE_CHORD_ANIMATION, DefaultValue, 1, ""},
    {"CHORD_BAR_CHORDNUM", OptUInt, &CHORD_BAR_CHORDNUM, DefaultValue, 4, ""},
    {"USE_PROGRESS_CHORDS", OptBool, &USE_PROGRESS_CHORDS, DefaultValue, 1, ""},
    {"MIXER_ANIMATION", OptBool, &MIXER_ANIMATION, DefaultValue, 1, ""},
    {"HIGHLIGHT_ORPHANS", OptBool, &HIGHLIGHT_ORPHANS, DefaultValue, 1, ""},
    {"KARMONITOR_MODE_LINES", OptUInt, &KARMONITOR_MODE_LINES, DefaultValue, 3, "", true, 0, 3},
    {"CHECK_ALLDB", OptBool, &CHECK_ALLDB, DefaultValue, 0, ""},
    {"KAR_SCROLL_TIME", OptUInt, &KAR_SCROLL_TIME, DefaultValue, 300, ""},
    {"KARMONITOR_SCROLL_TIME", OptUInt, &KARMONITOR_SCROLL_TIME, DefaultValue, 300, ""},
    {"SECONDAUDIO_MODE", OptInt16, &SECONDAUDIO_MODE, DefaultValue, 0, "", true, 0, 5},
    {"VSE_DRUMFX_MODE", OptInt16, &VSE_DRUMFX_MODE, DefaultValue, 0, ""},
    {"BACK_VOLUME", OptUInt, &BACK_VOLUME, DefaultValue, 30, ""},
    {"BACKTRACK_RESUME", OptBool, &BACKTRACK_RESUME, DefaultValue, 0, ""},
    {"DONT_HIDE_SONGLIST", OptBool, &DONT_HIDE_SONGLIST, DefaultValue, 0, ""},
    {"SONGLIST_BOTTOM", OptBool, &SONGLIST_BOTTOM, DefaultTouch, 0, ""},
    {"SONGLIST_ROWS", OptInt, &SONGLIST_ROWS, DefaultValue, 5, ""},
    {"SONGLIST_COLS", OptInt, &SONGLIST_COLS, DefaultValue, 4, ""},
    {"CHECK_EXTDB", OptBool, &CHECK_EXTDB, DefaultValue, 1, ""},
    {"CHORDS_CALCULATION", OptInt, &CHORDS_CALCULATION, DefaultValue, 1, "", true, 0, 2},
    {"KARAOKE_SIZE_EXT", OptUInt, &KARAOKE_SIZE_EXT, DefaultValue, 4, ""},
    {"DISABLE_SONGLIST_DRAGSORT", OptBool, &DISABLE_SONGLIST_DRAGSORT, DefaultTouch, 0, ""},
    {"AUDIO_OUTPUTS", OptOutputs, &AUDIO_OUTPUTS, DefaultValue, 0, ""},
    {"CUE_OUT", OptInt, &CUE_OUT, DefaultValue, 0, ""},
    {"CHORD_BAR_BACKCOLOR", OptUInt, &CHORD_BAR_BACKCOLOR, DefaultValue, 0xFFF5F5F5, ""},
    {"CHORD_BAR_FORECOLOR", OptUInt, &CHORD_BAR_FORECOLOR, DefaultValue, 0xFFFFFF00, ""},
    {"SONGBOOK_LYRSIZE", OptUInt, &SONGBOOK_LYRSIZE, DefaultValue, 18, ""},
    {"SONGBOOK_CHORDSIZE", OptUInt, &SONGBOOK_CHORDSIZE, DefaultValue, 14, ""},
    {"HISTORY_MODE_SAVE", OptUInt, &HISTORY_MODE_SAVE, DefaultValue, 0, ""},
    {"SONGBOOKMODE_MAINSCREEN", OptBool, &SONGBOOKMODE_MAINSCREEN, DefaultValue, 0, ""},
    {"KAREDITORFBLOCKSIZE", OptInt, &KAREDITORFBLOCKSIZE, DefaultValue, 11, ""},
    {"KAREDITORFSYNCROSIZE", OptInt, &KAREDITORFSYNCROSIZE, DefaultValue, 18, ""},
    {"VIDEO_AUDIODELAY", OptInt, &VIDEO_AUDIODELAY, DefaultValue, 150, ""},
    {"COLORA_ESEGUITE_MODE", OptInt, &COLORA_ESEGUITE_MODE, DefaultValue, 1, ""},
    {"VIDEO_KEEP_RATIO", OptBool, &VIDEO_KEEP_RATIO, DefaultValue, 1, ""},
    {"VIDEO_MAX_RESOLUTION", OptInt, &VIDEO_MAX_RESOLUTION, DefaultValue, 1024, ""},
    {"VIDEO_MAX_FPS", OptInt, &VIDEO_MAX_FPS, DefaultValue, 60, ""},
    {"VIDEO_LEGACY_MODE", OptBool, &VIDEO_LEGACY_MODE, DefaultValue, 0, ""},
    {"LOG_ON", OptBool, &LOG_ON, DefaultValue, 0, ""},
    {"IMAGE_PERC", OptString, &IMAGE_PERC, DefaultValue, 0, ""},
    {"F10_CURRENTNAME", OptString, &F10_CURRENTNAME, DefaultValue, 0, "F10-List1"},
    {"WSYNCROPATH", OptString, &WSYNCROPATH, DefaultImported, 0, ""},
};
// Adding or removing a row stops the build until kOptionCount in the header is changed as well.
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == kOptionCount);

// The static sits inside the function so that it is built on first use, even if another file's
// static initialiser installs a probe early. Returning a reference lets SetTouchScreenProbe assign
// to it.
std::function<bool()> &touchProbe()
{
    static std::function<bool()> probe;
    return probe;
}

bool isTouchScreen()
{
    // Calling an empty std::function throws, hence the test first. Without a probe the touch
    // defaults are false.
    return touchProbe() ? touchProbe()() : false;
}

// Four entries with the member defaults of TOutRouting: device 1, pan mode 0.
const std::array<TOutRouting, 4> kDefaultOutputs{};

// Stores a JSON number into a variable of the option's width, truncating
// like an assignment to a narrower integer.
void storeInteger(const OptionDesc &d, qint64 v)
{
    // Truncation happens before any range check. For the one-byte PLAYNEXT_MODE, 300 is stored as
    // 44; checkRanges then finds 44 above the maximum of 4 and puts back the default 2.
    switch (d.type) {
    case OptUInt:
        *static_cast<quint32 *>(d.var) = static_cast<quint32>(v);
        break;
    case OptInt:
        *static_cast<qint32 *>(d.var) = static_cast<qint32>(v);
        break;
    case OptInt16:
        *static_cast<qint16 *>(d.var) = static_cast<qint16>(v);
        break;
    case OptByte:
        *static_cast<quint8 *>(d.var) = static_cast<quint8>(v);
        break;
    default:
        break;
    }
}

// Widens the stored value to 64 bits without changing it: the unsigned colour 0xFFFFFAFA comes
// back as 4294966010, not as a negative number. The load uses this as the fallback, checkRanges
// compares it, and serialise writes it.
qint64 loadedInteger(const OptionDesc &d)
{
    switch (d.type) {
    case OptUInt:
        return *static_cast<quint32 *>(d.var);
    case OptInt:
        return *static_cast<qint32 *>(d.var);
    case OptInt16:
        return *static_cast<qint16 *>(d.var);
    case OptByte:
        return *static_cast<quint8 *>(d.var);
    default:
        return 0;
    }
}

// A flag option: stored as an atomic, as LOG_ON is read on every thread
// (a relaxed store of a bool costs what a plain one does).
void storeBool(const OptionDesc &d, bool value)
{
    std::atomic_ref<bool>(*static_cast<bool *>(d.var)).store(value, std::memory_order_relaxed);
}

void setDefault(const OptionDesc &d)
{
    // Leaves before any write, so SHOW_BANK keeps its current value even when the defaults are
    // assigned again.
    if (d.defaultKind == NoDefault)
        return;
    switch (d.type) {
    case OptBool:
        storeBool(d, d.defaultKind == DefaultTouch ? isTouchScreen() : d.number != 0);
        break;
    case OptReal:
        *static_cast<float *>(d.var) = static_cast<float>(d.number);
        break;
    // The imported path is read now, so a later change of ImportedSongsFolder does not reach
    // WSYNCROPATH until the defaults are assigned again.
    case OptString:
        *static_cast<QString *>(d.var) =
            d.defaultKind == DefaultImported ? ImportedSongsFolder : QString::fromUtf8(d.text);
        break;
    case OptOutputs:
        *static_cast<std::array<TOutRouting, 4> *>(d.var) = kDefaultOutputs;
        break;
    default:
        // The cast to 64 bits comes first so that large unsigned defaults and negative ones both
        // reach storeInteger intact.
        storeInteger(d, static_cast<qint64>(d.number));
        break;
    }
}

// The integer reader: the member as a 64-bit integer when it is a JSON number.
qint64 readInteger(const QJsonObject &o, const char *key, qint64 current)
{
    // A missing key gives an undefined value, which is not a number, so it takes the same way out
    // as a string or a Boolean: the current value stays.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return current;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return current;
    // The smallest 64-bit integer serves as the mark for "not a whole number that fits". Should
    // the file really hold that number, it falls through to the magnitude test below and is
    // refused there.
    const qint64 asInt = v.toInteger(std::numeric_limits<qint64>::min());
    if (asInt != std::numeric_limits<qint64>::min())
        return asInt;
    // Converting a double outside the 64-bit range is undefined in C++, so values near the limit
    // of about 9.22e18 are turned away before the cast.
    if (d >= 9.2e18 || d <= -9.2e18)
        return current;
    // Only fractions get here, and they are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<qint64>(d);
}

void readOption(const OptionDesc &d, const QJsonObject &o)
{
    // Each branch writes only if the member has the expected JSON type. Otherwise the variable
    // keeps what it had, which during a load is the default assigned just before.
    const QJsonValue v = o.value(QLatin1String(d.key));
    switch (d.type) {
    case OptBool:
        // Strictly true or false: a 1 or a "true" in quotes is ignored.
        if (v.isBool())
            storeBool(d, v.toBool());
        break;
    case OptReal:
        if (v.isDouble())
            *static_cast<float *>(d.var) = static_cast<float>(v.toDouble());
        break;
    case OptString:
        if (v.isString())
            *static_cast<QString *>(d.var) = v.toString();
        break;
    case OptOutputs: {
        auto &outs = *static_cast<std::array<TOutRouting, 4> *>(d.var);
        if (!v.isArray())
            break;
        const QJsonArray arr = v.toArray();
        // The target has four elements, so further entries in the file are ignored, and a shorter
        // array leaves the remaining outputs at their defaults.
        for (qsizetype i = 0; i < arr.size() && i <= 3; ++i) {
            // A skipped entry still uses up its position: in [null, {...}] the object sets the
            // second output, not the first.
            if (!arr.at(i).isObject())
                continue;
            const QJsonObject e = arr.at(i).toObject();
            // Each member falls back on its own, so an entry with only PanMode keeps the device
            // number it had.
            outs[i].AudioOutID = static_cast<qint32>(readInteger(e, "AudioOutID", outs[i].AudioOutID));
            outs[i].PanMode = static_cast<qint32>(readInteger(e, "PanMode", outs[i].PanMode));
        }
        break;
    }
    default:
        // Passing the current value as the fallback makes a missing or unusable number store the
        // same value again.
        storeInteger(d, readInteger(o, d.key, loadedInteger(d)));
        break;
    }
}

// Values that index tables fall back to their default when out of range.
void checkRanges()
{
    // Has to run after all options are read, as it looks at the stored variables and not at the
    // JSON.
    for (const OptionDesc &d : kOptions) {
        if (!d.ranged)
            continue;
        const qint64 v = loadedInteger(d);
        // Both limits are valid values: TR4_NUMT keeps 15, while 16 goes back to its default 3.
        if (v < d.min || v > d.max) {
            LogText(QString::fromLatin1(d.key), QStringLiteral("out of range, default used"));
            setDefault(d);
        }
    }
    // The outputs have no range in the table, so their pan mode is checked here. Only the pan mode
    // is reset; the device number of the same output stays.
    for (TOutRouting &r : AUDIO_OUTPUTS)
        if (r.PanMode < 0 || r.PanMode > 2)
            r.PanMode = 0;
}

// JSON string with every character below 32 or above 127 as a \u escape.
QByteArray jsonString(const QString &s)
{
    QByteArray out = "\"";
    for (QChar c : s) {
        const ushort u = c.unicode();
        // A quote or backslash copied as it is would end or alter the JSON string. Windows paths
        // depend on this: C:\a is written as C:\\a.
        if (u == '"')
            out += "\\\"";
        else if (u == '\\')
            out += "\\\\";
        else if (u < 32 || u > 127)
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        else
            out += static_cast<char>(u);
    }
    return out + '"';
}

QByteArray jsonFloat(float f)
{
    // JSON has no notation for infinity or NaN, and writing one would make the whole file fail to
    // parse at the next load. The 1 is also the default of TEXT_ZOOM, the only real option.
    if (!std::isfinite(f))
        return "1";
    char buf[64];
    // Gives the shortest text that reads back as the same float, whatever the locale: 0.1f becomes
    // 0.1 and never 0,1. The buffer is far larger than any such text, so the error code needs no
    // test.
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    return QByteArray(buf, static_cast<qsizetype>(res.ptr - buf));
}

QByteArray serialise()
{
    // The text is put together by hand in table order, whereas QJsonObject would sort the keys.
    // Starting with "_schema" lets each option simply begin with a comma. The load does not read
    // "_schema", and keys that are not in the table disappear from the file at the next save.
    QByteArray out =
        "{\"_schema\":" + QByteArray::number(VersionToSchema(QString::fromLatin1(kProgramVersion)));
    for (const OptionDesc &d : kOptions) {
        out += ",\"";
        // Keys are written without escaping, so a new one must contain no quote, backslash or
        // control character.
        out += d.key;
        out += "\":";
        switch (d.type) {
        case OptBool:
            out += *static_cast<bool *>(d.var) ? "true" : "false";
            break;
        case OptReal:
            out += jsonFloat(*static_cast<float *>(d.var));
            break;
        case OptString:
            out += jsonString(*static_cast<QString *>(d.var));
            break;
        case OptOutputs: {
            out += '[';
            const auto &outs = *static_cast<std::array<TOutRouting, 4> *>(d.var);
            for (size_t i = 0; i < outs.size(); ++i) {
                if (i)
                    out += ',';
                // The member names must stay the same as those readOption looks up, or saved
                // outputs would come back as defaults.
                out += "{\"AudioOutID\":" + QByteArray::number(outs[i].AudioOutID) +
                       ",\"PanMode\":" + QByteArray::number(outs[i].PanMode) + '}';
            }
            out += ']';
            break;
        }
        default:
            out += QByteArray::number(loadedInteger(d));
            break;
        }
    }
    return out + '}';
}

} // namespace

void SetTouchScreenProbe(std::function<bool()> probe)
{
    // Takes effect the next time defaults are assigned; options already set do not change. An
    // empty function removes the probe.
    touchProbe() = std::move(probe);
}

bool TouchScreenProbeInstalled()
{
    return static_cast<bool>(touchProbe());
}

QStringList OptionKeys()
{
    QStringList keys;
    for (const OptionDesc &d : kOptions)
        keys << QString::fromLatin1(d.key);
    return keys;
}

qint64 VersionToSchema(const QString &version)
{
    QStringList parts;
    SplitString('.', version, parts);
    // Pads to three parts so that the indexing below is valid: "1.2" is treated as "1.2." and
    // gives 1200.
    while (parts.size() < 3)
        parts << QString();
    // The middle part is not padded, so its length shifts the digits in front: "1.2.10" joins to
    // "01210", which is 1210, and "1.12.3" joins to "011203", which is 11203. Parts after the
    // third are ignored.
    const QString joined = parts[0].rightJustified(2, '0') + parts[1] + parts[2].rightJustified(2, '0');
    bool ok = false;
    const qint64 v = joined.toLongLong(&ok);
    // A part that is not a number, as in "1.2.b", makes the whole result 0.
    return ok ? v : 0;
}

void SetDefaultOptions()
{
    for (const OptionDesc &d : kOptions)
        setDefault(d);
}

void LOAD_OPTIONS()
{
    // Comes before the read so that keys missing from the file, for instance one written before an
    // option existed, end up with their defaults.
    SetDefaultOptions();
    bool failed = false;
    bool invalidContent = false;
    QByteArray bytes;
    QString readError;
    const BoundedRead read = ReadWholeFileBounded(OptionsFile, kMaxOptionsFileBytes, bytes, &readError);
    if (read == BoundedRead::TooLarge)
        LogText(QStringLiteral("LOAD_OPTIONS"), OptionsFile + QStringLiteral(": ") + readError);
    // A missing file arrives here as well, which is the normal case at a first start.
    if (read != BoundedRead::Ok) {
        failed = true;
    } else {
        // SAVE_OPTIONS puts this UTF-8 byte order mark in front. It is optional here, so a file
        // saved by an editor without it loads too.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
        // Valid JSON is not enough: an array at the top level counts as invalid content too.
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            LogText(QStringLiteral("LOAD_OPTIONS"),
                    QStringLiteral("File opzioni non valido o vecchio formato"));
            failed = true;
            invalidContent = true;
        } else {
            const QJsonObject o = doc.object();
            for (const OptionDesc &d : kOptions)
                readOption(d, o);
            // Not before the loop has ended, since values are stored unchecked and some of them
            // index tables.
            checkRanges();
        }
    }
    if (failed) {
        if (!EmbeddedMode)
            ShowInfoMessageNoWait(
                LngText("LngFirstStartNoOption",
                        "FIRST START - No Option files found!Default options will be used."));
        // A file we cannot read is kept aside, never deleted.
        if (invalidContent) {
            // QFile::rename does not replace an existing file, so an older .bad file has to go
            // first; only the latest rejected file is kept. The rename also frees the name for the
            // new file that SAVE_OPTIONS writes below.
            const QString bad = OptionsFile + QStringLiteral(".bad");
            QFile::remove(bad);
            QFile::rename(OptionsFile, bad);
        }
        SetDefaultOptions();
    }
    // Overrides the file on every load, so the song list never starts in full screen even if that
    // state was saved. It stands before the save so that a newly written file holds false too.
    FULLSCREEN_SONGLIST = false;
    // A file refused as too large stays as it is: the defaults live in memory.
    if (failed && read != BoundedRead::TooLarge)
        SAVE_OPTIONS();
}

bool SAVE_OPTIONS()
{
    // The load strips the same three bytes again. The text is built in full before the file is
    // touched.
    QByteArray bytes = "\xEF\xBB\xBF" + serialise();
    QString error;
    // Whatever holds the name when it is that large, the program did not write it.
    const bool foreign = QFileInfo(OptionsFile).size() > kMaxOptionsFileBytes;
    // A missing file has size 0 and so does not count as foreign, which lets the first save create
    // it.
    if (foreign)
        error = OptionsFile + QStringLiteral(": too large for an options file, kept as it is");
    // The order matters: the write is attempted only when there is a path and the existing file is
    // not foreign. With an empty path the error text stays empty.
    if (OptionsFile.isEmpty() || foreign || !WriteFileAtomic(OptionsFile, bytes, &error)) {
        LogText(QStringLiteral("SAVE_OPTIONS"), error);
        // Shown in embedded mode as well, unlike the first-start notice. The options in memory are
        // unchanged, so the caller can simply save again.
        ShowInfoMessage(QStringLiteral("ERROR :Cannot save Options"));
        return false;
    }
    return true;
}
