/*
 * Turns a locale into a language code and loads the interface texts for it, unless that language
 * is the last one loaded.
 */
#include "common/log.h"
#include "shell/languages/languages.h"

QString LanguageCodeOfLocale(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    // These two values name no actual language, so they count as English.
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("en");
    const QString code = QLocale::languageToCode(language, QLocale::ISO639);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QString GetOSLangID()
{
    return LanguageCodeOfLocale(QLocale::system());
}

void LoadInterfaceLanguage(const QLocale &locale)
{
    const QString id = LanguageCodeOfLocale(locale);
    LogText("GetOSLangID", id);
    const QString code = id.left(2).toLower();
    // The texts already hold this language: nothing to read again.
    if (LastLoadedLanguage() == code)
        return;
    // English goes in first, so the wanted language has the last word.
    LoadLanguage(QStringLiteral("en"));
    LoadLanguage(code);
}
