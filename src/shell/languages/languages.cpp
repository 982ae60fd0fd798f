/*
 * Defines the interface texts and caption arrays, starting in English, and refills them when a
 * language is loaded. One macro list, VONLIRA_LNG_TEXTS, is expanded twice here: into the
 * variables and into a table tying each name to its English text and variable. LoadLanguage works
 * through that table and the matching caption table, writing English first and the translation
 * over it. The lookup it installs reads the same variables, so it answers in the language loaded
 * last.
 */
#include "shell/languages/languages.h"

#include "common/texts.h"
#include "shell/languages/language_tables.h"

#include <QByteArray>
#include <QHash>

#include <mutex>

#define VONLIRA_LNG_DEFINE(name, english) QString name = QString::fromUtf8(english);
#define VONLIRA_LNG_DEFINE_AS(variable, name, english) QString variable = QString::fromUtf8(english);
// These variables are filled during static initialisation, whose order between source files is not
// fixed, so static initialisers elsewhere must not read them.
VONLIRA_LNG_TEXTS(VONLIRA_LNG_DEFINE, VONLIRA_LNG_DEFINE_AS)
#undef VONLIRA_LNG_DEFINE
#undef VONLIRA_LNG_DEFINE_AS

namespace {

// In this and the lists below, position is the option's stored value: index 3 here is "3 seconds".
// Reordering or inserting a caption would relabel saved settings.
constexpr const char *kWaitTimes[] = {"Starts immediately", "1 second",  "2 seconds", "3 seconds",
                                      "4 seconds",          "5 seconds", "6 seconds", "7 seconds",
                                      "8 seconds",          "9 seconds", "10 seconds"};
constexpr const char *kBackStyles[] = {"Blue",   "Light green", "Wine red",       "Blue sky",
                                       "Silver", "Total Black", "Custom Picture", "Random From a Folder"};
constexpr const char *kPictureModes[] = {"Center", "Fit", "Original", "Place", "Stretch", "Tile"};
constexpr const char *kSongListSizes[] = {"Extra Small", "Small", "Medium", "Medium-Big", "Big", "Biggest"};
constexpr const char *kKaraokeSizes[] = {"Extra Small",  "Small", "Small-Medium", "Medium", "Medium+",
                                         "Medium-Large", "Large", "Very Large",   "Huge",   "Maximum"};
constexpr const char *kKaraokeModes[] = {"No karaoke Dysplay", "2 Lines Karaoke", "4 Lines Karaoke",
                                         "Scrolling lines"};
constexpr const char *kControlSizes[] = {"Small controls", "Standard view", "Comfortable view",
                                         "Enlarged (125%)", "Very Enlarged (150%)"};

// A lost comma would silently join two captions and shift those after it; the changed count stops
// the build.
static_assert(std::size(kWaitTimes) == 11 && std::size(kBackStyles) == 8 && std::size(kPictureModes) == 6 &&
              std::size(kSongListSizes) == 6 && std::size(kKaraokeSizes) == 10 &&
              std::size(kKaraokeModes) == 4 && std::size(kControlSizes) == 5);

template <std::size_t N> std::array<QString, N> englishCaptions(const char *const (&english)[N])
{
    std::array<QString, N> captions;
    for (std::size_t i = 0; i < N; ++i)
        captions[i] = QString::fromUtf8(english[i]);
    return captions;
}

} // namespace

std::array<QString, 11> LngWaitTimes = englishCaptions(kWaitTimes);
std::array<QString, 8> LngBackStyles = englishCaptions(kBackStyles);
std::array<QString, 6> LngPictureModes = englishCaptions(kPictureModes);
std::array<QString, 6> LngSongListSizes = englishCaptions(kSongListSizes);
std::array<QString, 10> LngKaraokeSizes = englishCaptions(kKaraokeSizes);
std::array<QString, 4> LngKaraokeModes = englishCaptions(kKaraokeModes);
std::array<QString, 5> LngControlSizes = englishCaptions(kControlSizes);

namespace {

// #name turns the identifier into the string used as the key in the JSON tables and by lookupText.
// In the _AS form the variable has a different C++ name from that key.
#define VONLIRA_LNG_ENTRY(name, english) LngTextEntry{#name, english, &name},
#define VONLIRA_LNG_ENTRY_AS(variable, name, english) LngTextEntry{#name, english, &variable},
const LngTextEntry kTexts[] = {VONLIRA_LNG_TEXTS(VONLIRA_LNG_ENTRY, VONLIRA_LNG_ENTRY_AS)};
#undef VONLIRA_LNG_ENTRY
#undef VONLIRA_LNG_ENTRY_AS

// N is deduced from both arguments, so an English list and an array of different lengths do not
// compile. The entry only refers to the two arrays, and writing through it changes the Lng...
// array itself.
template <std::size_t N>
LngCaptionEntry captionEntry(const char *name, const char *const (&english)[N],
                             std::array<QString, N> &captions)
{
    return LngCaptionEntry{name, std::span<const char *const>(english), std::span<QString>(captions)};
}

const LngCaptionEntry kCaptions[] = {
    captionEntry("LngWaitTimes", kWaitTimes, LngWaitTimes),
    captionEntry("LngBackStyles", kBackStyles, LngBackStyles),
    captionEntry("LngPictureModes", kPictureModes, LngPictureModes),
    captionEntry("LngSongListSizes", kSongListSizes, LngSongListSizes),
    captionEntry("LngKaraokeSizes", kKaraokeSizes, LngKaraokeSizes),
    captionEntry("LngKaraokeModes", kKaraokeModes, LngKaraokeModes),
    captionEntry("LngControlSizes", kControlSizes, LngControlSizes),
};

// Writes every text and caption, so nothing of the previously loaded language remains where the
// next table has a gap.
void assignEnglish()
{
    for (const LngTextEntry &e : kTexts)
        *e.variable = QString::fromUtf8(e.english);
    for (const LngCaptionEntry &c : kCaptions) {
        for (std::size_t i = 0; i < c.captions.size(); ++i)
            c.captions[i] = QString::fromUtf8(c.english[i]);
    }
}

// Overwrites only where the table has a non-empty text; a missing name comes back from value() as
// an empty string and is skipped too. assignEnglish must run first to give the gaps their English.
void assignTable(const LanguageTable &table)
{
    for (const LngTextEntry &e : kTexts) {
        const QString text = table.texts.value(QString::fromLatin1(e.name));
        if (!text.isEmpty())
            *e.variable = text;
    }
    for (const LngCaptionEntry &c : kCaptions) {
        const QStringList list = table.captions.value(QString::fromLatin1(c.name));
        // Stops at the shorter of the two: for the five LngControlSizes, a list "A", "", "C"
        // replaces indexes 0 and 2, while 1, 3 and 4 stay English. Surplus captions are ignored.
        for (std::size_t i = 0; i < c.captions.size() && i < std::size_t(list.size()); ++i) {
            if (!list[qsizetype(i)].isEmpty())
                c.captions[i] = list[qsizetype(i)];
        }
    }
}

QString lookupText(const char *key)
{
    // Built at the first call and kept. It stores pointers to the variables, not their texts, so a
    // later LoadLanguage shows through without a rebuild. An unknown key gives a null string.
    static const QHash<QByteArray, QString *> byName = [] {
        QHash<QByteArray, QString *> h;
        for (const LngTextEntry &e : kTexts)
            h.insert(QByteArray(e.name), e.variable);
        return h;
    }();
    const QString *variable = byName.value(QByteArray(key), nullptr);
    return variable ? LngDisplayText(*variable) : QString();
}

void installLookup()
{
    static std::once_flag once;
    std::call_once(once, [] { SetTextLookup(&lookupText); });
}

} // namespace

std::span<const LngTextEntry> LngTextEntries()
{
    return kTexts;
}

std::span<const LngCaptionEntry> LngCaptionEntries()
{
    return kCaptions;
}

namespace {
QString g_lastLoaded;
} // namespace

QString LastLoadedLanguage()
{
    return g_lastLoaded;
}

// Installs the lookup first, so even an unknown code leaves LngText with it. The code is
// remembered as given: after "sp", LastLoadedLanguage() answers "sp", not "es".
void LoadLanguage(const QString &code)
{
    installLookup();
    // English has no table file, so it must be handled before LanguageTablePath, whose empty
    // answer means no change.
    if (code == QLatin1String("en")) {
        assignEnglish();
        g_lastLoaded = code;
        return;
    }
    const QString path = LanguageTablePath(code);
    if (path.isEmpty())
        return;
    // Read completely before anything is assigned, so a failed read leaves the present texts and
    // g_lastLoaded as they were.
    const std::optional<LanguageTable> table = ReadLanguageTable(path);
    if (!table)
        return;
    assignEnglish();
    assignTable(*table);
    g_lastLoaded = code;
}

QString LngDisplayText(const QString &text)
{
    QString out = text;
    // Pairs go first: were the lone "\r" replaced before them, "a\r\nb" would become "a\n\nb" with
    // an extra blank line.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}
