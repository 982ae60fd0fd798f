#pragma once
// The translated tables, one JSON file per language shipped as a resource
// (":/languages/<file>.json"): {"texts": {name: text}, "captions": {name:
// [caption, ...]}}. A table may hold only part of the texts. Pure reading;
// any thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

struct LanguageTable {
    QHash<QString, QString> texts;
    QHash<QString, QStringList> captions;
};

// The resource path of the table for `code`, or an empty string for English
// (built in) and for codes that have no table.
QString LanguageTablePath(const QString &code);

// Reads and parses a table; nullopt (and a log line) when the file is missing
// or is not a table. Members of the wrong type are skipped.
std::optional<LanguageTable> ReadLanguageTable(const QString &path);
