#pragma once
// The interface languages: one variable per interface text (named Lng...) and
// seven caption arrays for the option lists, filled by LoadLanguage for a
// two-letter language code. Built in: "en" English, "it" Italian, "nl" Dutch,
// "es" or "sp" Spanish, "fr" French, "de" German, "pt" Portuguese.
//
// Thread: load on the UI thread at start-up; afterwards any thread may read.
// The first LoadLanguage installs the lookup of LngText (common/texts.h), so
// LngText("LngSearch", "Search") answers the loaded language.

#include "shell/languages/lng_english.h"

#include <QLocale>
#include <QString>

#include <array>
#include <span>

#define VONLIRA_LNG_DECLARE(name, english) extern QString name;
#define VONLIRA_LNG_DECLARE_AS(variable, name, english) extern QString variable;
VONLIRA_LNG_TEXTS(VONLIRA_LNG_DECLARE, VONLIRA_LNG_DECLARE_AS)
#undef VONLIRA_LNG_DECLARE
#undef VONLIRA_LNG_DECLARE_AS

// Option captions, indexed by the option's stored value.
extern std::array<QString, 11> LngWaitTimes;
extern std::array<QString, 8> LngBackStyles;   // by BACK_STYLE
extern std::array<QString, 6> LngPictureModes; // by PIC_STRETCHMODE
extern std::array<QString, 6> LngSongListSizes;
extern std::array<QString, 10> LngKaraokeSizes;
extern std::array<QString, 4> LngKaraokeModes; // by KAR_MODE_LINES, KARMONITOR_MODE_LINES
extern std::array<QString, 5> LngControlSizes; // by CONTROLS_SIZE

// Assigns the texts of the language `code` (compared exactly, lower case).
// "en" assigns every English text; another built-in code assigns English and
// then the texts its table holds, so a text the table lacks stays English.
// An unknown code changes nothing.
void LoadLanguage(const QString &code);
// The language the texts hold: the code of the last LoadLanguage that
// assigned them (empty before the first).
QString LastLoadedLanguage();

// The two-letter ISO 639 name of the user's locale; "en" when the locale has
// no language (the C locale).
QString GetOSLangID();
QString LanguageCodeOfLocale(const QLocale &locale);

// English first, then the language of the user's locale (its first two
// letters, lower case; logged as "GetOSLangID"). The program's start and the
// main window's creation both ask for it; the table is read once, unless
// another language was loaded in between.
void LoadInterfaceLanguage(const QLocale &locale = QLocale::system());

// A text with its "\r\n" and lone "\r" line breaks turned into "\n", as
// widgets and message boxes expect. LngText answers texts in this form.
QString LngDisplayText(const QString &text);

// The table of every text: its name, its English text and its variable.
struct LngTextEntry {
    const char *name;
    const char *english;
    QString *variable;
};
std::span<const LngTextEntry> LngTextEntries();

// The table of the caption arrays: name, English captions, the array itself.
struct LngCaptionEntry {
    const char *name;
    std::span<const char *const> english;
    std::span<QString> captions;
};
std::span<const LngCaptionEntry> LngCaptionEntries();
