/*
 * Maps a language code to its JSON resource and parses that into a LanguageTable of texts and
 * caption lists. An unreadable file or a document that is not an object gives nullopt, while a
 * missing section just leaves its part of the table empty.
 */
#include "shell/languages/language_tables.h"

#include "common/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

// The resources live in a static library: register them before the first read.
static void initLanguageResources()
{
    // Tables may be read from several threads, so the registration is guarded to run once.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(shell_languages); });
}

QString LanguageTablePath(const QString &code)
{
    // Two codes can share a file: "sp" and "es" both give ":/languages/es.json".
    static const QHash<QString, QString> files{
        {"it", "it"}, {"nl", "nl"}, {"sp", "es"}, {"es", "es"}, {"fr", "fr"}, {"de", "de"}, {"pt", "pt"},
    };
    const auto it = files.constFind(code);
    if (it == files.constEnd())
        return QString();
    return QStringLiteral(":/languages/%1.json").arg(*it);
}

std::optional<LanguageTable> ReadLanguageTable(const QString &path)
{
    initLanguageResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogText("ReadLanguageTable", "cannot open " + path);
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        LogText("ReadLanguageTable", path + ": " + error.errorString());
        return std::nullopt;
    }
    LanguageTable table;
    const QJsonObject texts = doc.object().value("texts").toObject();
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        if (it->isString())
            table.texts.insert(it.key(), it->toString());
    }
    const QJsonObject captions = doc.object().value("captions").toObject();
    for (auto it = captions.constBegin(); it != captions.constEnd(); ++it) {
        if (!it->isArray())
            continue;
        QStringList list;
        // A caption that is not a string becomes an empty one instead of being dropped, since
        // position is the option's value: ["A", 5, "C"] gives "A", "", "C", and "C" stays at index
        // 2.
        for (const QJsonValue &v : it->toArray())
            list << (v.isString() ? v.toString() : QString());
        table.captions.insert(it.key(), list);
    }
    return table;
}
