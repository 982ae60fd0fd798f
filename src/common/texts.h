#pragma once
// Interface texts by key. Until the language tables are installed every key
// answers its English text; the language module installs a lookup that
// answers the chosen language.

#include <QString>

#include <functional>

using TextLookup = std::function<QString(const char *key)>;

// Installs the language tables' lookup; an empty result falls back to English.
void SetTextLookup(TextLookup lookup);

// The interface text of `key`, or `english` when no table holds it.
QString LngText(const char *key, const char *english);
