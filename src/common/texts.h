#pragma once
// Interface texts by key. Until the language tables are installed every key
// answers its English text; the language module installs a lookup that
// answers the chosen language.
//
// Threads: LngText may be called on any thread (the web upload's worker
// builds its status and error texts with it), as long as SetTextLookup and
// the loading of a language table run only at start-up on the UI thread,
// before any worker starts; after that the lookup and the tables are only
// read. Changing the language later while a worker runs would race.

#include <QString>

#include <functional>

using TextLookup = std::function<QString(const char *key)>;

// Installs the language tables' lookup; an empty result falls back to English.
void SetTextLookup(TextLookup lookup);

// The interface text of `key`, or `english` when no table holds it.
QString LngText(const char *key, const char *english);
