#pragma once
// The colour lists of the options dialog: named colours, each with its ARGB
// value, the options' default colours among them. A stored colour that no
// name gives is offered as one more entry, so showing the dialog and
// applying it keeps that colour.
//
// Thread: UI thread.

#include <QString>

#include <vector>

struct ColourChoice {
    QString name; // the text the list shows
    quint32 argb = 0;
};

// The named colours, in list order.
std::vector<ColourChoice> NamedColourChoices();

// The entries of a colour list that must show `stored`: the named colours,
// then `stored` itself when no named colour has that value.
std::vector<ColourChoice> ColourListEntries(quint32 stored);

// The entry holding `argb`; -1 when none.
int ColourEntryIndex(const std::vector<ColourChoice> &entries, quint32 argb);

// "#AARRGGBB".
QString ColourHexText(quint32 argb);
