// Interface languages: codes, the overlay on English, the caption arrays, the
// built-in tables and LngText through the installed lookup.

#include "common/log.h"
#include "common/options.h"
#include "common/texts.h"
#include "shell/languages/language_tables.h"
#include "shell/languages/languages.h"
#include "test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the interface texts, which are global variables that LoadLanguage overwrites, so the
// loaded language is state shared by all tests of the program. The fixture therefore loads English
// before and after each test. LngTextEntries and LngCaptionEntries tie each name to its variables
// and English text; a language table read by ReadLanguageTable is laid over that English, and
// LngText looks a text up by name. The tests follow this path from codes and locales through the
// tables to the texts a caller receives.
class Languages : public ::testing::Test {
protected:
    void SetUp() override { LoadLanguage("en"); }
    void TearDown() override { LoadLanguage("en"); }
};

// The variables hold English before any language is loaded.
TEST(LanguagesBeforeLoad, StartEnglish)
{
    // This test does without the fixture on purpose: its SetUp would load English first and hide
    // what the variables hold from the start.
    EXPECT_EQ(LngYes, "YES");
    EXPECT_EQ(LngTextLabel, "Text:");
    EXPECT_EQ(LngWaitTimes[1], "1 second");
    EXPECT_EQ(LngControlSizes[0], "Small controls");
}

// Codes are matched exactly. "sp" is a second code for Spanish, but "ES", "es_ES" and "e" are
// unknown and leave the English texts in place.
TEST_F(Languages, CodeTable)
{
    struct Case {
        const char *code;
        QString yes;    // LngYes after English, then the code
        QString search; // LngSearch
    };
    const Case cases[] = {
        {"en", "YES", "Search"}, {"it", "SI", "Cerca"},       {"es", "SÍ", "Buscar"},
        {"sp", "SÍ", "Buscar"},  {"fr", "OUI", "Rechercher"}, {"de", "JA", "Suchen"},
        {"nl", "JA", "Zoeken"},  {"pt", "SIM", "Pesquisa"},   {"ja", "YES", "Search"},
        {"", "YES", "Search"},   {"ES", "YES", "Search"},     {"es_ES", "YES", "Search"},
        {"zz", "YES", "Search"}, {"e", "YES", "Search"},
    };
    for (const Case &c : cases) {
        // English has to come first, because an unknown code changes nothing. Without this line
        // "ja" would still show "SIM" from the "pt" row before it.
        LoadLanguage("en");
        LoadLanguage(c.code);
        EXPECT_EQ(LngYes, c.yes) << c.code;
        EXPECT_EQ(LngSearch, c.search) << c.code;
    }
}

// An unknown code keeps the language already loaded; it does not go back to English.
// LoadInterfaceLanguage behaves differently, as the locale tests below show.
TEST_F(Languages, UnknownCodeChangesNothing)
{
    LoadLanguage("it");
    LoadLanguage("ja");
    EXPECT_EQ(LngCancel, "Annulla");
    EXPECT_EQ(LngKaraokeModes[0], "Nessuna visualizzazione karaoke");
}

TEST_F(Languages, PartialTablesFallBackToEnglishPerText)
{
    LoadLanguage("de");
    EXPECT_EQ(LngSearch, "Suchen");
    EXPECT_EQ(LngLocateFileDisk, "Locate file on disk");
    // An earlier language never leaks into the texts a table lacks.
    LoadLanguage("it");
    // Italian has its own text for LngLocateFileDisk and French has none. Getting English here
    // shows that loading a table first resets every text and then applies the entries it has.
    LoadLanguage("fr");
    EXPECT_EQ(LngSearch, "Rechercher");
    EXPECT_EQ(LngLocateFileDisk, "Locate file on disk");
    EXPECT_EQ(LngRec, "Rec");
}

TEST_F(Languages, CaptionArraySizesAndEnglish)
{
    // A name missing from this map gives size 0 through value(), so an array that is added or
    // renamed fails the comparison until it is listed here.
    const QHash<QString, std::size_t> sizes{
        {"LngWaitTimes", 11},    {"LngBackStyles", 8},   {"LngPictureModes", 6}, {"LngSongListSizes", 6},
        {"LngKaraokeSizes", 10}, {"LngKaraokeModes", 4}, {"LngControlSizes", 5},
    };
    ASSERT_EQ(LngCaptionEntries().size(), 7u);
    for (const LngCaptionEntry &c : LngCaptionEntries()) {
        EXPECT_EQ(c.captions.size(), sizes.value(c.name)) << c.name;
        // Other code walks both lists with one index, as the loop in EnglishTexts does, so a
        // shorter English list would be read past its end.
        EXPECT_EQ(c.english.size(), c.captions.size()) << c.name;
    }
    EXPECT_EQ(LngWaitTimes.size(), 11u);
    EXPECT_EQ(LngWaitTimes[0], "Starts immediately");
    EXPECT_EQ(LngWaitTimes[10], "10 seconds");
    EXPECT_EQ(LngBackStyles[7], "Random From a Folder");
    EXPECT_EQ(LngPictureModes[5], "Tile");
    EXPECT_EQ(LngSongListSizes[5], "Biggest");
    EXPECT_EQ(LngKaraokeSizes[9], "Maximum");
    EXPECT_EQ(LngKaraokeModes[0], "No karaoke Dysplay");
    EXPECT_EQ(LngControlSizes[4], "Very Enlarged (150%)");
}

// Compares the texts character for character, including what stands at their ends: one stops at an
// open quotation mark and the next begins with a space, because they are pieces of longer
// messages.
TEST_F(Languages, EnglishTexts)
{
    EXPECT_EQ(LngTypeEMail, "{type your e-mail}");
    EXPECT_EQ(LngNoCompatibleFilesFound, "No Compatible Files Found in \"");
    EXPECT_EQ(LngWantSelectAnotherFolder, " Do you want select another folder containing music files???");
    EXPECT_EQ(LngCurrentSonglist, "Current SongList : ");
    // The variables keep their line breaks as written, a lone "\r" here and "\r\n" in the next
    // text. Only LngText and LngDisplayText turn them into "\n".
    EXPECT_EQ(
        LngWantMoveFileS,
        "Do you want move your file/s in this folder?\rNB. Files will be deleted from previous folder.");
    EXPECT_EQ(
        LngCurrentDatabaseOverwrittenR,
        "The current database will be overwritten.\r\nIt is recommended to save a backup of the database "
        "before proceeding with the download.\r\n\r\nDo you want to save a backup of the database?");
    EXPECT_EQ(LngBrowseImport, "BROVSE / IMPORT");
    EXPECT_EQ(LngDisableDragReorderSong, "Disable drag to reorder the song list");

    // After another language, "en" assigns every English text again.
    LoadLanguage("it");
    LoadLanguage("en");
    // Goes through the entry lists instead of naming variables, so a new text or caption is
    // covered without a change here.
    for (const LngTextEntry &e : LngTextEntries())
        EXPECT_EQ(*e.variable, QString::fromUtf8(e.english)) << e.name;
    for (const LngCaptionEntry &c : LngCaptionEntries()) {
        for (std::size_t i = 0; i < c.captions.size(); ++i)
            EXPECT_EQ(c.captions[i], QString::fromUtf8(c.english[i])) << c.name << i;
    }
}

TEST_F(Languages, SampleRows)
{
    struct Row {
        const char *code;
        // The order must be the same as in the list "got" below, since the two are compared
        // position by position.
        QStringList texts; // LngYes, LngCancel, LngSearch, LngFolderDoesnTExist, LngCurrentSonglist,
                           // LngCloseApply, LngCenterKaraoke, LngWaitScanning
    };
    // Spaces at the ends and typographic signs count: the German song list text ends in a space
    // and the Spanish one does not, and the Dutch scanning text has a long dash where the German
    // has a hyphen.
    const Row rows[] = {
        {"de",
         {"JA", "Rückgängig", "Suchen", "Der Ordner existiert nicht",
          "Aktuelle Songliste : ", "ÜBERNEHMEN UND SPEICHERN", "Karaoke zentriert", "Warten - Scanning"}},
        {"fr",
         {"OUI", "Annuler", "Rechercher", "Le dossier n'existe pas", "Liste de chanson actuelle : ",
          "FERMER ET APPLIQUER", "Centrer Karaoke", "Attendez - scan en cours"}},
        {"es",
         {"SÍ", "Cancelar", "Buscar", "“Esa carpeta no existe”", "Lista de canciones actuales :",
          "CERRAR Y APLICAR", "Centralizar Karaoke", "¡Espere - digitalizando!"}},
        {"nl",
         {"JA", "Annuleer", "Zoeken", "De map bestaat niet", "Huidige Songlijst:", "SLUIT EN PAS TOE",
          "Centreer Karaoke", "Wacht – scanning"}},
        {"pt",
         {"SIM", "Cancelar", "Pesquisa", "A pasta não existe", "Lista de músicas atual:", "APLICAR E SALVAR",
          "Karaokê centralizado", "Espera - varredura"}},
        {"it",
         {"SI", "Annulla", "Cerca", "La cartella non esiste", "Songlist corrente : ", "APPLICA E SALVA",
          "Karaoke centrato", "Attesa - scansione"}},
    };
    for (const Row &r : rows) {
        LoadLanguage("en");
        LoadLanguage(r.code);
        const QStringList got{
            LngYes,        LngCancel,        LngSearch,      LngFolderDoesnTExist, LngCurrentSonglist,
            LngCloseApply, LngCenterKaraoke, LngWaitScanning};
        EXPECT_EQ(got, r.texts) << r.code;
    }
}

// Every table parses, names only known texts and arrays, keeps the line breaks
// of the English text, and Italian holds every text and caption.
TEST_F(Languages, BuiltInTables)
{
    QHash<QString, QString> english;
    for (const LngTextEntry &e : LngTextEntries())
        english.insert(e.name, QString::fromUtf8(e.english));
    QHash<QString, std::size_t> arrays;
    for (const LngCaptionEntry &c : LngCaptionEntries())
        arrays.insert(c.name, c.captions.size());

    // English is left out because it has no table file, and "sp" because it shares the path of
    // "es".
    for (const char *code : {"it", "nl", "es", "fr", "de", "pt"}) {
        const std::optional<LanguageTable> table = ReadLanguageTable(LanguageTablePath(code));
        // Must be an ASSERT: the lines below read through the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(table) << code;
        // A table may lack texts, which then show in English, so this is only a lower bound that
        // catches a table cut short.
        EXPECT_GT(table->texts.size(), 90) << code;
        for (auto it = table->texts.constBegin(); it != table->texts.constEnd(); ++it) {
            // Stops before the lookups below, because operator[] on this hash would insert an
            // empty text for an unknown name and compare against that.
            ASSERT_TRUE(english.contains(it.key())) << code << " " << it.key().toStdString();
            EXPECT_FALSE(it->trimmed().isEmpty()) << code << " " << it.key().toStdString();
            // This count and the next one work together. A translation with "\r\n" where English
            // has a lone "\r" has the same number of "\r" and fails only here; one with a bare
            // "\n" instead fails only in the second count.
            EXPECT_EQ(it->count("\r\n"), english[it.key()].count("\r\n"))
                << code << " " << it.key().toStdString();
            EXPECT_EQ(it->count('\r'), english[it.key()].count('\r'))
                << code << " " << it.key().toStdString();
        }
        // Unlike the texts, the caption arrays may not be partial: each table must bring all
        // seven, and each array in its full length.
        EXPECT_EQ(table->captions.size(), 7) << code;
        for (auto it = table->captions.constBegin(); it != table->captions.constEnd(); ++it) {
            ASSERT_TRUE(arrays.contains(it.key())) << code << " " << it.key().toStdString();
            EXPECT_EQ(std::size_t(it->size()), arrays[it.key()]) << code << " " << it.key().toStdString();
        }
    }
    const std::optional<LanguageTable> italian = ReadLanguageTable(LanguageTablePath("it"));
    ASSERT_TRUE(italian);
    // The loop has already shown that every Italian name is a known one, so an equal count means
    // that none is missing.
    EXPECT_EQ(std::size_t(italian->texts.size()), LngTextEntries().size());
    EXPECT_EQ(std::size_t(italian->captions.size()), LngCaptionEntries().size());
}

// Every text the program asks for by name has its line in the tables: a
// name missing there would show English in every language.
TEST_F(Languages, EveryNameTheSourcesAskForIsInTheTables)
{
    QSet<QString> known;
    for (const LngTextEntry &e : LngTextEntries())
        known.insert(QString::fromUtf8(e.name));
    // The sources are read from disk while the test runs, so the source tree must still be where
    // it was at build time.
    const QString sources = QDir(QStringLiteral(VONLIRA_FIXTURES_DIR "/../../src")).absolutePath();
    // Finds only calls with the name written out as a literal directly after the parenthesis. A
    // name passed in a variable, or put on the next line, is not checked.
    const QRegularExpression asked(QStringLiteral("LngText\\(\"(Lng\\w+)\""));
    int files = 0;
    QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = asked.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            EXPECT_TRUE(known.contains(name)) << name.toStdString() << " in " << f.fileName().toStdString();
        }
    }
    // With a wrong folder the loop would find no files and the test would pass without checking
    // anything; this count prevents that.
    EXPECT_GT(files, 100) << sources.toStdString();
}

TEST_F(Languages, TablePathsAndUnreadableTables)
{
    EXPECT_EQ(LanguageTablePath("es"), LanguageTablePath("sp"));
    // An empty path means that there is no table for the code. English gives the same answer as an
    // unknown code, since its texts are compiled into the entries.
    EXPECT_TRUE(LanguageTablePath("en").isEmpty());
    EXPECT_TRUE(LanguageTablePath("xx").isEmpty());
    // A missing table gives an empty optional, both for a path in the Qt resources and for one on
    // disk.
    EXPECT_FALSE(ReadLanguageTable(":/languages/none.json"));
    EXPECT_FALSE(ReadLanguageTable(testenv::privateHome() + "/missing.json"));
}

TEST_F(Languages, DisplayLineBreaks)
{
    struct Case {
        QString in;
        QString out;
    };
    // "\r\n" is one break and a lone "\r" is another, so "\r\r\n" gives two. Replacing each "\r"
    // on its own first would give three. Text that has only "\n" is unchanged, so converting twice
    // does no harm.
    const Case cases[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"},   {"a\r\n\r\nb", "a\n\nb"},
        {"a\nb", "a\nb"},   {"\r\r\n", "\n\n"}, {"plain", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LngDisplayText(c.in), c.out) << c.in.toStdString();
}

TEST_F(Languages, LngTextAnswersTheLoadedLanguage)
{
    EXPECT_EQ(LngText("LngSearch", "Search"), "Search");
    LoadLanguage("it");
    EXPECT_EQ(LngText("LngSearch", "Search"), "Cerca");
    EXPECT_EQ(LngText("LngLocateFileDisk", "Locate file on disk"), "Trova il file sul disco");
    // Line breaks arrive ready for widgets.
    EXPECT_EQ(LngText("LngWantMoveFileS", ""), "Vuoi spostare i tuoi file in questa cartella?\nNB. I file "
                                               "verranno eliminati dalla cartella precedente.");
    // For this text the name and the variable differ: the tables call it LngText, which in C++ is
    // already the function, so the variable is LngTextLabel.
    EXPECT_EQ(LngText("LngText", "Text:"), "Testo:");
    EXPECT_EQ(LngTextLabel, "Testo:");
    // A key no table knows answers the caller's English.
    EXPECT_EQ(LngText("LngNoSuchText", "Fallback"), "Fallback");
    LoadLanguage("de");
    EXPECT_EQ(LngText("LngSearch", "Search"), "Suchen");
    EXPECT_EQ(LngText("LngLocateFileDisk", "Locate file on disk"), "Locate file on disk");
}

TEST_F(Languages, LocaleChoosesTheLanguage)
{
    struct Case {
        QLocale locale;
        QString code;
        QString search;
    };
    // Only the language of the locale counts, not the country: Austria gives "de" and Mexico "es".
    // Japanese keeps its code "ja" although it has no table, and the C locale gives "en".
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Austria), "de", "Suchen"},
        {QLocale(QLocale::Spanish, QLocale::Mexico), "es", "Buscar"},
        {QLocale(QLocale::Italian, QLocale::Switzerland), "it", "Cerca"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "pt", "Pesquisa"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "ja", "Search"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "en", "Search"},
        {QLocale::c(), "en", "Search"},
    };
    // Static so that the log sink, a lambda without captures, can reach it. It outlives the test,
    // so it is cleared first in case the test runs again in the same process.
    static QStringList logged;
    logged.clear();
    LOG_ON = true;
    SetLogSink([](const QString &line) { logged << line; });
    for (const Case &c : cases) {
        EXPECT_EQ(LanguageCodeOfLocale(c.locale), c.code) << c.locale.name().toStdString();
        // Starting from Italian makes the cases that expect "Search" meaningful: the texts must
        // really go back to English, while LoadLanguage("ja") alone would leave "Cerca".
        LoadLanguage("it");
        LoadInterfaceLanguage(c.locale);
        EXPECT_EQ(LngSearch, c.search) << c.locale.name().toStdString();
    }
    // The sink and the log switch are global, so both are put back before later tests run.
    SetLogSink(nullptr);
    LOG_ON = false;
    // Depends on the order of the cases: German comes first, so the first line logged must end in
    // "de".
    EXPECT_EQ(logged.first(), "GetOSLangID log: de");
    // The machine's own locale is not known here, so the test checks only that both ways to the
    // code agree and that it has at least two letters.
    EXPECT_EQ(GetOSLangID(), LanguageCodeOfLocale(QLocale::system()));
    EXPECT_GE(GetOSLangID().size(), 2);
}

// The start and the main window both ask for the interface language; the
// second reads nothing again, but a language loaded in between (a table, or
// a code without one) never stays.
TEST_F(Languages, TheInterfaceLanguageAskedAgainEndsInTheLocalesLanguage)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    // A step is one of two calls, chosen by whether load is null. When load is set, the locale is
    // left at its default and never read.
    struct Step {
        const char *load; // LoadLanguage(load), or null for LoadInterfaceLanguage(locale)
        QLocale locale;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        QString search; // LngSearch at the end
    };
    // The last case is the hardest for a shortcut that skips repeated requests: Japanese was also
    // the previous locale asked for, yet the Italian loaded in between must give way to English.
    const Case cases[] = {
        {"twice", {{nullptr, german}, {nullptr, german}}, "Suchen"},
        {"another table between", {{nullptr, german}, {"it", {}}, {nullptr, german}}, "Suchen"},
        {"another locale", {{nullptr, german}, {nullptr, QLocale::c()}}, "Search"},
        {"a code without a table after a table", {{"it", {}}, {"ja", {}}, {nullptr, japanese}}, "Search"},
        {"a locale without a table, twice", {{nullptr, japanese}, {"it", {}}, {nullptr, japanese}}, "Search"},
    };
    for (const Case &c : cases) {
        // Each case starts from English texts, so no translation left by the case before it can
        // make the final comparison pass.
        LoadLanguage("en");
        for (const Step &step : c.steps) {
            if (step.load)
                LoadLanguage(QString::fromLatin1(step.load));
            else
                LoadInterfaceLanguage(step.locale);
        }
        EXPECT_EQ(LngSearch, c.search) << c.name;
    }
}

} // namespace
