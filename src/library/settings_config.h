#pragma once
// settings.config: the INI file in the user's documents folder that keeps the
// database window's grid layout, sort and font size and the display name of
// the open database. Every access opens the file, reads or writes one string
// and closes it. Thread: UI thread.

#include <QString>

// The file's path (documents folder + "settings.config").
QString SettingsConfigFile();

void WriteSettingsString(const QString &section, const QString &key, const QString &value);
QString ReadSettingsString(const QString &section, const QString &key, const QString &defaultValue);

// The saved layout of one grid column, stored as
// "Index|Position|Size|Header|MemberName|BackColor|ForeColor|Visible" with the
// colours as signed 32-bit decimals and Visible as "-1" or "0".
class TColumnProp {
public:
    int Index = 0;    // grid column index
    int Position = 0; // the column's original index
    int Size = 0;     // width in whole pixels
    QString Header;
    QString MemberName; // the bound SONGS field
    quint32 BackColor = 0;
    quint32 ForeColor = 0xFFFFFFFF;
    bool Visible = true;

    // False when the text has fewer than eight fields or its visibility is
    // no Boolean text; numbers that do not convert read as 0.
    bool LoadProp(const QString &prop);
    QString SaveProp() const;
};

// What the layout routines need of a grid; the database window implements it.
struct GridColumnState {
    int originalIndex = 0;
    double width = 0;
    QString header;
    QString memberName;
    bool visible = true;
};

class GridLayoutTarget {
public:
    virtual ~GridLayoutTarget() = default;
    virtual int columnCount() const = 0;
    virtual GridColumnState columnState(int column) const = 0;
    // The text colour of the view's palette (0xFFFFFFFF when there is none).
    virtual quint32 foreColor() const = 0;
    // The layout kept with a column; null when none is attached.
    virtual const TColumnProp *columnProp(int column) const = 0;
    // Attaches a layout to the column its Index names, applying it.
    virtual void attachColumnProp(const TColumnProp &prop) = 0;
};

// Reads column<i> of section grid for every column; a missing file or any
// entry that does not parse resets the layout. False when it was reset.
bool LoadGridLayout(GridLayoutTarget &grid);
// Writes every column's layout; resets when column 0 has none.
void SaveGridLayout(GridLayoutTarget &grid);
// Rebuilds the layout from the grid as it is now and writes it. Only the
// column keys are rewritten: the display name, font and sort stay.
void ResetGridLayout(GridLayoutTarget &grid);
